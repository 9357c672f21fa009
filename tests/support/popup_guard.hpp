// Keeps a driver's script from ever waiting on a popup menu. A menu runs a loop of its own until a
// key or a click ends it, so a script that opens one (a right click, a button's menu) without
// queuing its keys would hold the driver for good. The guard follows the toolkit's popup windows
// as SDL shows and hides them; one still open after the patience gets a close request, then
// Escape, each patience again, up to three times. The command then failed: when the escaped
// popup closes, the guard prints the error line ({"error": ...}) on standard output, among the
// driver's answers to the command.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "kstv_ui_test.h"

namespace kstv::test {

class PopupGuard {
public:
    explicit PopupGuard(std::chrono::milliseconds patience = std::chrono::seconds(2))
        : patience_(patience), ui_thread_(SDL_ThreadID()) {
        SDL_AddEventWatch(&PopupGuard::watch, this);
        thread_ = std::thread([this] { run(); });
    }
    ~PopupGuard() {
        SDL_DelEventWatch(&PopupGuard::watch, this);
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    PopupGuard(const PopupGuard&) = delete;
    PopupGuard& operator=(const PopupGuard&) = delete;

private:
    using Clock = std::chrono::steady_clock;
    struct Open {
        uint32_t window_id;
        Clock::time_point since;
        int escapes;
    };

    // Sees every event as it is queued, on the thread that queues it; only the UI thread's
    // window events matter (SDL shows and hides windows there).
    static int watch(void* user, SDL_Event* e) {
        auto* self = static_cast<PopupGuard*>(user);
        if (e->type != SDL_WINDOWEVENT || SDL_ThreadID() != self->ui_thread_) return 1;
        const uint32_t id = e->window.windowID;
        if (e->window.event == SDL_WINDOWEVENT_SHOWN) {
            SDL_Window* w = SDL_GetWindowFromID(id);
            if (w == nullptr || (SDL_GetWindowFlags(w) & SDL_WINDOW_POPUP_MENU) == 0) return 1;
            std::lock_guard lock(self->mutex_);
            self->open_.push_back({id, Clock::now(), 0});
        } else if (e->window.event == SDL_WINDOWEVENT_HIDDEN) {
            int escapes = 0;
            {
                std::lock_guard lock(self->mutex_);
                const auto it = std::find_if(self->open_.begin(), self->open_.end(),
                                             [id](const Open& o) { return o.window_id == id; });
                if (it == self->open_.end()) return 1;
                escapes = it->escapes;
                self->open_.erase(it);
            }
            if (escapes > 0) {
                const std::string message = "popup menu stayed open with no keys for it: closed after " +
                                            std::to_string(self->patience_.count() * escapes) + " ms";
                std::cout << nlohmann::json{{"error", message}}.dump() << "\n";
                std::cout.flush();
            }
        }
        return 1;
    }

    void run() {
        std::unique_lock lock(mutex_);
        while (!wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stop_; })) {
            const Clock::time_point now = Clock::now();
            std::vector<Open> due;
            for (Open& o : open_) {
                if (o.escapes >= 3 || now - o.since < patience_) continue;
                o.since = now;
                ++o.escapes;
                due.push_back(o);
            }
            if (due.empty()) continue;
            // SDL calls the watch under its own lock while the watch takes ours: queue unlocked.
            lock.unlock();
            for (const Open& o : due) {
                if (o.escapes == 1) {
                    SDL_Event close{};
                    close.type = SDL_WINDOWEVENT;
                    close.window.event = SDL_WINDOWEVENT_CLOSE;
                    close.window.windowID = o.window_id;
                    SDL_PushEvent(&close);
                } else {
                    // The keyboard's window is the menu while it runs.
                    kstv_ui_test_key(nullptr, SDLK_ESCAPE, 1, 0, 0);
                    kstv_ui_test_key(nullptr, SDLK_ESCAPE, 0, 0, 0);
                }
            }
            lock.lock();
        }
    }

    const std::chrono::milliseconds patience_;
    const SDL_threadID ui_thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Open> open_;
    bool stop_ = false;
    std::thread thread_;
};

// The guard of the process, from the first call to its end (the caller's thread is the UI thread).
inline void guard_popups() { static PopupGuard guard; }

}  // namespace kstv::test
