// An encryption or decryption pass over a folder tree, run as a background task so the window
// keeps painting: the progress is read by the painter, a small ticker asks for a repaint a few
// times a second (one large file can keep the task inside a single cipher call for a while), and
// the report is taken once the task has ended. The password lives in the secure heap until then.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "encryption.hpp"
#include "kstv_task.h"
#include "kstv_ui.h"
#include "secret_text.hpp"

namespace kestova::shell {

class FolderPass {
public:
    enum Kind { encrypt, decrypt };

    // `window` gets the repaint requests; null for none.
    FolderPass(Kind kind, std::string folder, std::string name, SecretText password, kstv_ui_window* window);
    // Asks the task to stop after its current file and waits for it.
    ~FolderPass();
    FolderPass(const FolderPass&) = delete;
    FolderPass& operator=(const FolderPass&) = delete;

    // Submits the task (runs the pass here, on the calling thread, when the scheduler refuses).
    void start();

    const Kind kind;
    const std::string folder;  // the top folder's path
    const std::string name;    // its name, for the progress line

    bool done() const;
    PassProgress progress() const;
    // The report; complete once done() answers true.
    PassReport report() const;

private:
    static int32_t run(kstv_cancel_token* token, void* user);
    void work(kstv_cancel_token* token);
    void tick();

    SecretText password_;
    kstv_ui_window* window_;
    kstv_task* task_ = nullptr;
    mutable std::mutex lock_;
    std::condition_variable ended_;
    PassProgress progress_;
    PassReport report_;
    bool done_ = false;
    std::thread ticker_;
};

}  // namespace kestova::shell
