#include "close_question.hpp"

namespace kestova::app {

namespace {

struct Labels {
    const char* english;
    const char* spanish;
};

// In the order of UnsavedChoice.
constexpr Labels kChoices[] = {{"Save", "Guardar"}, {"Don't Save", "No guardar"}, {"Cancel", "Cancelar"}};

// The toolkit's close callback; `user` is the CloseGuard.
void on_close(void* user) {
    auto* guard = static_cast<CloseGuard*>(user);
    if (guard == nullptr || !confirm_close(guard->window, *guard)) return;
    // Closing may destroy the guard's owner, and the guard with it: the call runs on a copy.
    const std::function<void()> close = guard->close;
    close();
}

}  // namespace

UnsavedChoice ask_unsaved_changes(kstv_ui_window* window, const char* title, bool spanish) {
    if (window == nullptr) return UnsavedChoice::cancel;
    const char* items[3];
    for (int i = 0; i < 3; ++i) items[i] = spanish ? kChoices[i].spanish : kChoices[i].english;
    switch (kstv_ui_list_dialog(window, title, items, 3, 0, nullptr)) {
        case 0: return UnsavedChoice::save;
        case 1: return UnsavedChoice::discard;
        default: return UnsavedChoice::cancel;
    }
}

bool confirm_close(kstv_ui_window* window, const CloseGuard& guard) {
    if (!guard.modified()) return true;
    const bool spanish = guard.spanish();
    switch (ask_unsaved_changes(window, spanish ? guard.title_es : guard.title_en, spanish)) {
        case UnsavedChoice::discard: return true;
        case UnsavedChoice::save: return guard.save() && !guard.modified();
        case UnsavedChoice::cancel: break;
    }
    return false;
}

kstv_result install_close_question(kstv_ui_window* window, CloseGuard* guard) {
    if (guard != nullptr) guard->window = window;
    return kstv_ui_set_close_callback(window, &on_close, guard);
}

}  // namespace kestova::app
