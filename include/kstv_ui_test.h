/*
 * kstv_ui_test.h: the toolkit's test seam.
 *
 * Lets tests drive windows headless (the SDL "offscreen" video driver, no display server): input
 * is queued as if the window system had sent it, the queue is pumped without a blocking loop, and
 * the last presented frame is read back. The programs never call these functions.
 *
 * Injection: every kstv_ui_test_* input call queues one event behind those already queued and
 * returns at once; it is handled by the next kstv_ui_test_pump, kstv_ui_run_event_loop or modal
 * loop (a popup menu). A NULL window means the toolkit window that has the keyboard focus when
 * the event is handled: the window last shown or pressed, or the popup menu while one is open. So
 * a test can queue Down, Down, Return and then call kstv_ui_show_context_menu. Points are client
 * pixels; modifiers are SDL_Keymod bits (KMOD_SHIFT 0x3, KMOD_CTRL 0xC0, KMOD_LALT 0x100,
 * KMOD_RALT 0x200, KMOD_MODE 0x4000); keys are SDL keycodes.
 */
#ifndef KSTV_UI_TEST_H
#define KSTV_UI_TEST_H

#include <stddef.h>

#include "kstv_ui.h"

/* Mouse buttons of kstv_ui_test_mouse_button (SDL's numbers). */
#define KSTV_TEST_BUTTON_LEFT  1
#define KSTV_TEST_BUTTON_RIGHT 3

/* A button press (down non-zero) or release at the point; `time_ms` is the event's time, which
 * decides double clicks (a second left press within 500 ms and 2 pixels on each axis). */
KSTV_API void kstv_ui_test_mouse_button(kstv_ui_window* window, int32_t button, int32_t down, int32_t x, int32_t y,
                                        uint16_t modifiers, uint32_t time_ms);

/* The pointer moved to the point; `buttons` are the SDL button-mask bits held (1 left, 4 right). */
KSTV_API void kstv_ui_test_mouse_move(kstv_ui_window* window, int32_t x, int32_t y, uint32_t buttons,
                                      uint16_t modifiers);

/* The pointer left the window. */
KSTV_API void kstv_ui_test_mouse_leave(kstv_ui_window* window);

/* A key press (down non-zero) or release; repeat non-zero marks an auto-repeat. */
KSTV_API void kstv_ui_test_key(kstv_ui_window* window, int32_t keycode, int32_t down, uint16_t modifiers,
                               int32_t repeat);

/* Typed text (UTF-8, up to the NUL), as an input method delivers it, with the modifiers held. */
KSTV_API void kstv_ui_test_text(kstv_ui_window* window, const char* text, uint16_t modifiers);

/* A wheel turn in 1/120 notch units at the point (positive dy away from the user, positive dx to
 * the right); flipped non-zero marks a wheel whose direction the system reverses. */
KSTV_API void kstv_ui_test_wheel(kstv_ui_window* window, int32_t dx, int32_t dy, int32_t flipped, int32_t x,
                                 int32_t y, uint16_t modifiers);

/* Files dropped together at the point (UTF-8 paths, copied). */
KSTV_API void kstv_ui_test_drop(kstv_ui_window* window, const char* const* paths, int32_t count, int32_t x,
                                int32_t y);

/* A close request from the window manager. */
KSTV_API void kstv_ui_test_close(kstv_ui_window* window);

/* The window system resized the client area; 0 x 0 is what minimising sends. */
KSTV_API void kstv_ui_test_resize(kstv_ui_window* window, int32_t width, int32_t height);

/* The window moved to a display of another DPI (the DPI-change message). */
KSTV_API void kstv_ui_test_set_dpi(kstv_ui_window* window, int32_t dpi);

/* Handles queued events and due repaints until nothing is pending and max_ms have passed since
 * the call began; events queued meanwhile are handled too, for at most 64 rounds, so a paint that
 * keeps requesting repaints cannot hold the pump. A quit message is left queued and stops the
 * pump: answers 1 then, else 0. */
KSTV_API int32_t kstv_ui_test_pump(int32_t max_ms);

/* The DPI the system reports (0 restores what the display says; the offscreen display says
 * nothing, which reads as 96). Applies to windows created afterwards and to DPI queries. */
KSTV_API void kstv_ui_test_set_system_dpi(int32_t dpi);

typedef struct kstv_ui_test_monitor {
    int32_t x, y, width, height;                     /* whole monitor */
    int32_t work_x, work_y, work_width, work_height; /* work area */
    int32_t primary;
} kstv_ui_test_monitor;

/* Replaces the displays the toolkit sees with `count` monitors, in enumeration order (copied);
 * NULL or count 0 restores the real displays. */
KSTV_API void kstv_ui_test_set_monitors(const kstv_ui_test_monitor* monitors, int32_t count);

/* Puts content on the clipboard as another program offers it: a KSTV_UI_CLIPBOARD_TEXT item goes
 * on the system clipboard byte for byte (invalid UTF-8 included), the system text is emptied when
 * there is none, and the other items are offered to kstv_ui_clipboard_get_data. Checks and results
 * as kstv_ui_clipboard_set_data. */
KSTV_API kstv_result kstv_ui_test_set_clipboard(const kstv_ui_clipboard_item* items, int32_t count);

typedef struct kstv_ui_test_window_state {
    char title[256];
    int32_t x, y, width, height;   /* outer position and size (equal to the client size) */
    int32_t client_width, client_height;
    int32_t dpi;
    float ui_scale;
    float scale;                   /* dpi / 96 x ui_scale */
    int32_t borderless;
    int32_t visible;
    int32_t native_exists;
    int32_t paint_count;           /* paints since creation */
} kstv_ui_test_window_state;

/* Fills *info for the window. 2 for NULL info, 5 for an unknown window. */
KSTV_API kstv_result kstv_ui_test_window_info(kstv_ui_window* window, kstv_ui_test_window_state* info);

/* 1 while the window or dialog exists (created and not yet destroyed), else 0. Reads only the
 * toolkit's list of windows, so any thread may ask (window_info reads the native window, which
 * only the UI thread may touch). */
KSTV_API int32_t kstv_ui_test_window_exists(kstv_ui_window* window);

/* The last presented frame: *width and *height are set (each may be NULL); when `out` is given
 * and holds `capacity` pixels or more, the frame is copied as opaque BGRA, rows 4 x width bytes.
 * 2 when out is too small, 5 for an unknown window, 6 when nothing was presented yet. */
KSTV_API kstv_result kstv_ui_test_capture_pixels(kstv_ui_window* window, uint32_t* out, size_t capacity,
                                                 int32_t* width, int32_t* height);

/* The last presented frame as a PNG file at `path` (UTF-8). Results as above, 4 when the file
 * cannot be written. */
KSTV_API kstv_result kstv_ui_test_capture_png(kstv_ui_window* window, const char* path);

/* Where the last popup menu opened, in screen pixels, and the ribbon item it hangs from when a
 * command of a pressed item opened it, or the button kstv_ui_show_menu_below named (anchored 1). 6 when no menu has opened yet, 2 for NULL. */
typedef struct kstv_ui_test_menu_place {
    int32_t x, y, width, height;
    int32_t anchored;
    int32_t anchor_x, anchor_y, anchor_width, anchor_height;
} kstv_ui_test_menu_place;
KSTV_API kstv_result kstv_ui_test_last_menu(kstv_ui_test_menu_place* out);

/* Called once, inside the loop of the next dialog the toolkit opens, as soon as it has shown:
 * with the dialog's handle (usable with the calls above: injection, window info, capture), its
 * window class ("KestovaPromptWindow", "KestovaDialogWindow", "KestovaListWindow",
 * "KestovaColorWindow", "KestovaTextEditorWindow", "KestovaFileWindow") and its title. The test
 * queues its answer from there; the callback may arm the next one (a nested dialog). NULL
 * disarms. */
typedef void (*kstv_ui_test_dialog_fn)(kstv_ui_window* dialog, const char* class_name, const char* title, void* user);
KSTV_API void kstv_ui_test_on_next_dialog(kstv_ui_test_dialog_fn fn, void* user);

/* The texts of an open dialog's labels (a message box's message, a prompt's label), one a line,
 * as UTF-8 into the caller's buffer of `capacity` bytes, cut at a character boundary and
 * NUL-terminated; *length (when not NULL) receives the whole text's length in bytes. A handle
 * that is no open dialog gives KSTV_ERR_NOT_FOUND. */
KSTV_API kstv_result kstv_ui_test_dialog_text(kstv_ui_window* dialog, char* out, size_t capacity, size_t* length);

/* The texts of a window's ribbon, one a line, as UTF-8 into the caller's buffer as
 * kstv_ui_test_dialog_text fills it: every tab caption, the corner button's label, then tab `tab`'s
 * group captions and the labels and combo texts of its items; empty texts are left out. 5 for an
 * unknown window, 2 for a tab it lacks. */
KSTV_API kstv_result kstv_ui_test_ribbon_texts(kstv_ui_window* window, int32_t tab, char* out, size_t capacity,
                                               size_t* length);

/* ---- Ribbon icons ----------------------------------------------------------------------------
 * What the ribbon drew for the icons of its small and big buttons, counted for the whole process
 * (every window and off-screen render): icons drawn from a named icon file, and bar marks drawn
 * in place of an icon, which items with neither a loadable icon nor a label fall back to; and the
 * group captions it had to shorten.
 */

typedef struct kstv_ui_test_ribbon_icons {
    int64_t named_files;    /* item icons drawn from their named file */
    int64_t fallback_marks; /* bar marks drawn in place of an item's icon */
    char missing[1024];     /* "command icon-name" of each item behind a bar mark, one a line, in the
                               order first drawn; whole lines only, NUL-terminated */
    int64_t cut_captions;   /* group captions drawn shortened (with an ellipsis) */
    char cut[512];          /* those captions whole, one a line, as `missing` */
} kstv_ui_test_ribbon_icons;

/* Fills *out (when not NULL) with the counts since the process began or the last reset; reset
 * non-zero then starts them afresh. */
KSTV_API void kstv_ui_test_ribbon_icon_counts(kstv_ui_test_ribbon_icons* out, int32_t reset);

/* A paint callback (kstv_paint_fn) for a visual check of named icons: a light sheet of cells of
 * 168 x 72 x scale pixels, as many columns as the width holds, each showing one icon as ribbon
 * buttons draw it (its file from the icon folder, else the bar mark) at 30, 22 and 16 x scale
 * pixels with its name below. `user` points to a NULL-terminated array of icon names (UTF-8);
 * NULL draws the bare sheet. x and y are ignored; a scale of 0 or less draws as 1. */
KSTV_API void kstv_ui_test_named_icon_sheet_draw(kstv_canvas* canvas, int32_t x, int32_t y, int32_t width,
                                                 int32_t height, float scale, void* user);

#endif /* KSTV_UI_TEST_H */
