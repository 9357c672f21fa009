// The open and save file dialogs ("KestovaFileWindow"): the toolkit's own chooser with a folder
// list, a filtered file list, the filter choice and a name field taking names and paths.
#include <limits.h>
#include <algorithm>
#include <stdlib.h>

#include <cstring>
#include <initializer_list>

#include "../guarded.hpp"
#include "../utf_text.hpp"
#include "dialog_text.hpp"
#include "dialog_window.hpp"
#include "draw_text.hpp"
#include "folder_listing.hpp"
#include "kstv_platform/error.hpp"
#include "kstv_platform/folders.hpp"
#include "kstv_platform/ui_language.hpp"
#include "kstv_ui.h"

namespace kestova::ui::internal {

namespace {

// Shows the open and save choosers and returns the chosen path to the C callers. run_file_dialog()
// checks the arguments, has make_setup() copy the options, runs a FileChooser modally and copies
// its path out. Inside the chooser navigate() loads a folder and refresh_files() filters it, while
// a picked or typed name ends in finish_with(), which alone accepts a path. Saving may open a
// ReplaceQuestion as a second modal dialog on top. The ids here tell activated() and changed()
// which list reported.
constexpr int32_t kFolderList = 1401, kFileList = 1402, kNameEdit = 1403, kFilterList = 1404, kPathLabel = 1405;
constexpr int32_t kMessageLabel = 1406;

// The chooser's own words, in the user's UI language as the programs read it: the chooser stands in
// for the system's, which speaks the user's language.
struct ChooserTexts {
    // Both tables below fill these fields by position, so a field added or moved here needs the
    // same change in each table; neighbours of the same type would otherwise swap without a
    // compile error. The char fields go into std::string titles and list rows, the char32_t ones
    // into labels, buttons and messages.
    const char* open_title;
    const char* save_title;
    const char32_t* file_name;
    const char32_t* type;
    const char* all_files;
    const char32_t* open;
    const char32_t* save;
    const char32_t* ok;
    const char32_t* cancel;
    const char32_t* cannot_open_folder;
    const char32_t* file_not_found;
    const char32_t* folder_not_found;
    const char* replace_title;
    const char32_t* replace_before;  // before the quoted name
    const char32_t* replace_after;
};

constexpr ChooserTexts kEnglish{"Open",
                                "Save As",
                                U"File name:",
                                U"Type:",
                                "All files",
                                U"Open",
                                U"Save",
                                U"OK",
                                U"Cancel",
                                U"Cannot open folder: ",
                                U"File not found: ",
                                U"Folder not found: ",
                                "Confirm Save As",
                                U"\"",
                                U"\" already exists. Replace it?"};
constexpr ChooserTexts kSpanish{"Abrir",
                                "Guardar como",
                                U"Nombre de archivo:",
                                U"Tipo:",
                                "Todos los archivos",
                                U"Abrir",
                                U"Guardar",
                                U"Aceptar",
                                U"Cancelar",
                                U"No se puede abrir la carpeta: ",
                                U"No se encuentra el archivo: ",
                                U"No se encuentra la carpeta: ",
                                "Confirmar Guardar como",
                                U"\"",
                                U"\" ya existe. \u00BFDesea reemplazarlo?"};

// Every language other than "en" gets the Spanish table. Both tables are constants that live as
// long as the program, so callers may keep the reference.
const ChooserTexts& chooser_texts() { return kstv::platform::ui_language() == "en" ? kEnglish : kSpanish; }

// A button row's width for these captions: the 84-pixel buttons, wider when a caption needs it.
int32_t button_width(const Style& st, std::initializer_list<const char32_t*> captions) {
    float widest = 0;
    for (const char32_t* c : captions) widest = std::max(widest, measure_chars(c, st.font));
    // A caption 70 pixels wide at scale 1 needs 70 + 24 = 94, more than 84, so every button in the
    // row becomes 94 wide.
    return std::max(st.px(84), static_cast<int32_t>(widest) + st.px(24));
}

struct Filter {
    std::string name;
    std::vector<std::string> patterns;
};

// Owns copies of everything taken from the caller's options, so the chooser does not depend on
// those pointers while it runs.
struct ChooserSetup {
    bool save = false;
    bool overwrite_prompt = false;
    std::string default_extension;
    std::vector<Filter> filters;
    int32_t selected_filter = 0;
    std::string folder;
    std::string file_name;
};

// A yes-or-no question before a file is replaced.
class ReplaceQuestion final : public DialogWindow {
public:
    ReplaceQuestion(const Style& s, const std::u32string& name, const ChooserTexts& t)
        : DialogWindow("KestovaPromptWindow", t.replace_title, s) {
        const Style& st = style();
        // This width must stay equal to the one confirm_replace() passes to open(), or the buttons
        // no longer line up with the right edge.
        const int32_t m = st.px(12), w = st.px(360);
        const std::u32string text = t.replace_before + name + t.replace_after;
        // The wrapped text decides the height, with one line of 18 pixels as the minimum; the
        // buttons and the dialog height follow from it, so a long file name makes the dialog
        // taller.
        const int32_t th = std::max(st.px(18), Label::wrapped_height(text, static_cast<float>(w - 2 * m), st.font) + st.px(4));
        add<Label>(1002, text, true, false)->rect = {m, m, w - 2 * m, th};
        const int32_t top = m + th + st.px(14);
        const int32_t bw = button_width(st, {t.ok, t.cancel});
        add<Button>(1, t.ok, Button::Kind::primary)->rect = {w - 2 * bw - st.px(8) - m, top, bw, st.px(26)};
        Button* cancel = add<Button>(2, t.cancel, Button::Kind::secondary);
        cancel->rect = {w - bw - m, top, bw, st.px(26)};
        height_ = top + st.px(26) + m;
        set_focus_widget(cancel);
    }
    int32_t height() const { return height_; }

private:
    // The content height worked out by the constructor. The base class has its own private
    // height_, which is set only when this value is passed to open().
    int32_t height_ = 0;
};

class FileChooser final : public DialogWindow {
public:
    FileChooser(std::string title, const Style& s, ChooserSetup setup, const ChooserTexts& texts)
        : DialogWindow("KestovaFileWindow", std::move(title), s), setup_(std::move(setup)), texts_(texts) {
        const Style& st = style();
        const int32_t m = st.px(12);
        width_ = st.px(640);
        // Widgets are created in Tab order, so moving an add() call also changes how the focus
        // travels.
        path_label_ = add<Label>(kPathLabel, U"", false, false);
        path_label_->rect = {m, m, width_ - 2 * m, st.px(18)};
        const int32_t lists_top = m + st.px(18) + st.px(6);
        const int32_t row_h = st.px(24);
        folders_ = add<ScrollList>(kFolderList, std::vector<std::string>{}, 1, 0, row_h, 12);
        folders_->rect = {m, lists_top, st.px(200), 12 * row_h};
        files_ = add<ScrollList>(kFileList, std::vector<std::string>{}, 1, 0, row_h, 12);
        // At scale 1 the folder list ends at 212, so this list starts at 224 and is 640 - 212 - 24
        // = 404 wide, ending at 628, one margin before the edge.
        files_->rect = {folders_->rect.right() + m, lists_top, width_ - folders_->rect.right() - 2 * m, 12 * row_h};
        files_->placeholder.clear();
        folders_->placeholder.clear();
        const int32_t name_top = lists_top + 12 * row_h + m;
        // The captions' column: 80 pixels, or as wide as the longer caption.
        const int32_t caption_w = std::max(
            st.px(80), static_cast<int32_t>(std::max(measure_chars(texts_.file_name, st.font), measure_chars(texts_.type, st.font))) +
                           st.px(4));
        const int32_t field_left = m + caption_w + st.px(4);
        add<Label>(0, texts_.file_name, false, false)->rect = {m, name_top, caption_w, st.px(24)};
        name_ = add<TextEdit>(kNameEdit, TextEdit::Options{});
        name_->rect = {field_left, name_top, width_ - field_left - m, st.px(24)};
        const int32_t type_top = name_top + st.px(24) + st.px(8);
        std::vector<std::string> names;
        for (const Filter& f : setup_.filters) names.push_back(f.name);
        // This row has no matching entry in setup_.filters, which refresh_files() detects by its
        // index and answers with an empty pattern list.
        if (names.empty()) names.push_back(texts_.all_files);
        // One to three rows are shown: a single filter takes 1, seven filters still take 3.
        const int32_t filter_rows = std::clamp(static_cast<int32_t>(names.size()), 1, 3);
        add<Label>(0, texts_.type, false, false)->rect = {m, type_top, caption_w, st.px(24)};
        filter_list_ = add<ScrollList>(kFilterList, std::move(names), 1, 0, row_h, filter_rows);
        filter_list_->rect = {field_left, type_top, width_ - field_left - m, filter_rows * row_h};
        filter_list_->set_current(setup_.selected_filter);
        const int32_t message_top = type_top + filter_rows * row_h + st.px(8);
        message_ = add<Label>(kMessageLabel, U"", false, false);
        message_->rect = {m, message_top, width_ - 2 * m, st.px(18)};
        const int32_t top = message_top + st.px(18) + st.px(8);
        // Measures both the save and the open caption, so the buttons have the same width in
        // either mode.
        const int32_t bw = button_width(st, {texts_.save, texts_.open, texts_.cancel});
        add<Button>(1, setup_.save ? texts_.save : texts_.open, Button::Kind::primary)->rect = {
            width_ - 2 * bw - st.px(8) - m, top, bw, st.px(26)};
        add<Button>(2, texts_.cancel, Button::Kind::secondary)->rect = {width_ - bw - m, top, bw, st.px(26)};
        height_ = top + st.px(26) + m;
        // Must come after all lists and labels exist, since navigate() and refresh_files() write
        // to them. An empty or unreadable start folder makes it answer false; a fallback that
        // loads also clears the error message left by the first attempt.
        if (!navigate(setup_.folder)) navigate(fallback_folder());
        name_->set_text(to_chars(setup_.file_name));
        name_->select_all();
        set_focus_widget(name_);
        // Until now changed() returns at once, so notifications raised while the widgets are being
        // filled do not touch the name field or the file list.
        ready_ = true;
    }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    const std::string& chosen() const { return chosen_; }

protected:
    void on_command(int32_t id) override {
        // Cancel works whatever has the focus. Command 1 depends on it: Enter in the folder list
        // opens the folder, in the file list it takes the current file, and anywhere else, or with
        // no current file, it takes the typed name.
        if (id == 2) return finish(false);
        if (id != 1) return;
        if (focused() == folders_) return open_folder_item();
        if (focused() == files_ && files_->current() >= 0) return choose(files_->current());
        accept_typed();
    }
    void activated(int32_t id) override {
        if (id == kFolderList) open_folder_item();
        else if (id == kFileList && files_->current() >= 0) choose(files_->current());
    }
    void changed(int32_t id) override {
        if (!ready_) return;
        // Rows and shown_files_ share their indexes, so the current row leads straight to its
        // entry. The field gets the display form, while choose() builds the path from the entry's
        // real name.
        if (id == kFileList && files_->current() >= 0)
            name_->set_text(to_chars(shown_files_[static_cast<std::size_t>(files_->current())].display));
        else if (id == kFilterList) refresh_files();
    }

private:
    // Tries the documents folder, then the home folder, and ends at "/", so the answer is never
    // empty.
    static std::string fallback_folder() {
        const std::string docs = kstv::platform::documents_dir();
        if (is_folder(docs)) return docs;
        const std::string home = kstv::platform::home_dir();
        return is_folder(home) ? home : "/";
    }

    bool navigate(const std::string& folder) {
        if (folder.empty()) return false;
        FolderListing listing = list_folder(folder);
        // On failure nothing but the message has changed: the current folder and both lists stay
        // as they were, and the user can go on from there.
        if (!listing.readable) {
            message_->set_text(texts_.cannot_open_folder + to_chars(folder));
            return false;
        }
        char resolved[PATH_MAX];
        // realpath removes "..", "." and links, so the path label and parent_of() work on the real
        // location. If it fails, the folder is kept as given.
        current_ = realpath(folder.c_str(), resolved) != nullptr ? std::string(resolved) : folder;
        listing_ = std::move(listing);
        std::vector<std::string> names;
        // The ".." row shifts the folder rows by one everywhere except in the root;
        // open_folder_item() has to undo the same shift.
        if (current_ != "/") names.push_back("..");
        for (const FolderEntry& e : listing_.folders) names.push_back(e.display);
        folders_->set_items(std::move(names));
        path_label_->set_text(to_chars(sanitize_utf8(current_)));
        message_->set_text(U"");
        refresh_files();
        return true;
    }

    void refresh_files() {
        const int32_t f = filter_list_->current();
        // Static, because the reference below may bind to it; an index outside the filters, as
        // with the lone "All files" row, selects it.
        static const std::vector<std::string> all;
        const std::vector<std::string>& patterns =
            f >= 0 && f < static_cast<int32_t>(setup_.filters.size()) ? setup_.filters[static_cast<std::size_t>(f)].patterns : all;
        shown_files_.clear();
        std::vector<std::string> names;
        for (const FolderEntry& e : listing_.files)
            if (matches_any(e.name, patterns)) {
                // Filled in step with the names, so row i of the list is always shown_files_[i].
                // Filtering uses the listing already loaded and does not read the folder again.
                shown_files_.push_back(e);
                names.push_back(e.display);
            }
        files_->set_items(std::move(names));
    }

    void open_folder_item() {
        const int32_t i = folders_->current();
        if (i < 0) return;
        const bool has_up = current_ != "/";
        if (has_up && i == 0) {
            // An empty parent means the root, and navigate() would refuse an empty path.
            navigate(parent_of(current_).empty() ? "/" : parent_of(current_));
            return;
        }
        // In "/home" row 0 is "..", so row 1 is folders[0]; in "/" row 0 is already folders[0].
        const std::size_t k = static_cast<std::size_t>(i - (has_up ? 1 : 0));
        if (k < listing_.folders.size()) navigate(join_path(current_, listing_.folders[k].name));
    }

    // The index is not checked here: callers must pass a current row that is not negative.
    void choose(int32_t index) { finish_with(join_path(current_, shown_files_[static_cast<std::size_t>(index)].name)); }

    void accept_typed() {
        const std::string typed = to_utf8(name_->text());
        if (typed.empty()) return;
        std::string path;
        if (typed[0] == '/') path = typed;
        else if (typed == "~" || typed.rfind("~/", 0) == 0) path = kstv::platform::home_dir() + typed.substr(1);
        else path = join_path(current_, typed);
        if (is_folder(path)) {
            // A typed folder is entered instead of accepted. The field is emptied only on success;
            // otherwise the text stays for correction beside the message from navigate().
            if (navigate(path)) name_->set_text(U"");
            return;
        }
        const std::size_t slash = path.find_last_of('/');
        const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
        // Only the last part is searched for a dot, so "/a.b/notes" still counts as having no
        // extension.
        if (!setup_.default_extension.empty() && last.find('.') == std::string::npos) {
            const std::string with_ext = path + "." + setup_.default_extension;
            // With the extension "txt", saving "notes" always gives "notes.txt". Opening does so
            // only if "notes" is not a file and "notes.txt" is, so files without an extension can
            // still be opened.
            if (setup_.save || (!is_file(path) && is_file(with_ext))) path = with_ext;
        }
        finish_with(path);
    }

    // Each early return leaves the chooser open with chosen_ untouched, so the user can correct
    // the choice.
    void finish_with(const std::string& path) {
        if (!setup_.save) {
            if (!is_file(path)) {
                message_->set_text(texts_.file_not_found + to_chars(sanitize_utf8(path)));
                return;
            }
        } else {
            const std::string parent = parent_of(path);
            // A path without a parent part is checked against the working directory.
            if (!is_folder(parent.empty() ? "." : parent)) {
                message_->set_text(texts_.folder_not_found + to_chars(sanitize_utf8(parent)));
                return;
            }
            if (is_folder(path)) return;
            // The order matters: the question appears only when the prompt was requested and the
            // file exists. Answering no returns to the chooser.
            if (setup_.overwrite_prompt && is_file(path) && !confirm_replace(path)) return;
        }
        chosen_ = path;
        finish(true);
    }

    bool confirm_replace(const std::string& path) {
        // The chooser describes itself as the owner, so the question is centred on it and uses its
        // scale.
        OwnerInfo me;
        me.known = true;
        me.handle = handle();
        me.native_id = native_id();
        me.native = sdl_window();
        me.dpi = window_dpi();
        const std::size_t slash = path.find_last_of('/');
        // Without a slash, npos + 1 wraps to 0 and the whole path is shown as the name.
        auto question = std::make_shared<ReplaceQuestion>(style(), to_chars(sanitize_utf8(path.substr(slash + 1))), texts_);
        if (!question->open(me, style().px(360), question->height())) return false;
        run_modal(question, me);
        // accepted() starts as false, so a question that ends without an answer, for instance on a
        // quit, does not allow the replacement.
        return question->accepted();
    }

    ChooserSetup setup_;
    const ChooserTexts& texts_;
    Label* path_label_ = nullptr;
    Label* message_ = nullptr;
    ScrollList* folders_ = nullptr;
    ScrollList* files_ = nullptr;
    ScrollList* filter_list_ = nullptr;
    TextEdit* name_ = nullptr;
    std::string current_;
    FolderListing listing_;
    std::vector<FolderEntry> shown_files_;
    std::string chosen_;
    bool ready_ = false;
    // Content size from the constructor, handed to open() by run_file_dialog(); the base class
    // keeps its own private pair of the same names.
    int32_t width_ = 0, height_ = 0;
};

std::string text_or_empty(const char* s) { return s == nullptr ? std::string() : std::string(s); }

ChooserSetup make_setup(const kstv_ui_file_dialog_options& o, bool save) {
    ChooserSetup s;
    s.save = save;
    s.overwrite_prompt = save && o.overwrite_prompt != 0;
    s.default_extension = text_or_empty(o.default_extension);
    if (o.filters != nullptr && o.filter_count > 0) {
        // Filters come as pairs of strings, name then patterns, so a count of 2 reads four
        // pointers. Null strings count as empty.
        for (int32_t i = 0; i < o.filter_count; ++i)
            s.filters.push_back({sanitize_utf8(text_or_empty(o.filters[2 * i])),
                                 split_patterns(text_or_empty(o.filters[2 * i + 1]))});
        // An index outside the filters selects the first one.
        s.selected_filter = o.selected_filter >= 0 && o.selected_filter < o.filter_count ? o.selected_filter : 0;
    }
    const std::string initial = text_or_empty(o.initial_path);
    if (!initial.empty()) {
        if (is_folder(initial)) {
            s.folder = initial;
        } else {
            const std::size_t slash = initial.find_last_of('/');
            // A bare name leaves the folder empty, which sends the chooser to its fallback folder
            // with the name filled in.
            if (slash == std::string::npos) {
                s.file_name = initial;
            } else {
                // "/home/a.txt" splits into "/home" and "a.txt". For "/a.txt" the slash is at 0
                // and the part before it would be empty, so the root is named explicitly.
                s.folder = slash == 0 ? "/" : initial.substr(0, slash);
                s.file_name = initial.substr(slash + 1);
            }
        }
    }
    return s;
}

kstv_result run_file_dialog(kstv_ui_window* window, const kstv_ui_file_dialog_options* options, char* out_path,
                            int32_t cap, int32_t* out_len, kstv_error* err, bool save) {
    using kstv::platform::set_error;
    if (options == nullptr || out_path == nullptr || cap <= 0)
        return set_error(err, KSTV_ERR_INVALID_ARG, "invalid file-dialog args");
    const OwnerInfo owner = resolve_owner(window);
    // Zeroed early, so a cancelled dialog and the failures that follow report length 0. Invalid
    // arguments return before this and leave it untouched.
    if (out_len != nullptr) *out_len = 0;
    const Style style = make_style(dialog_scale(owner), dark_palette());
    const ChooserTexts& texts = chooser_texts();
    const std::string title = options->title != nullptr && options->title[0] != '\0'
                                  ? sanitize_utf8(options->title)
                                  : std::string(save ? texts.save_title : texts.open_title);
    auto dialog = std::make_shared<FileChooser>(title, style, make_setup(*options, save), texts);
    if (!dialog->open(owner, dialog->width(), dialog->height()))
        return set_error(err, KSTV_ERR_FAILURE, "IFileDialog::Show failed");
    run_modal(dialog, owner);
    // Cancelling is a success, not an error: callers recognise it by the length 0, as out_path is
    // not written. A quit that ends the loop before anything is accepted looks the same.
    if (!dialog->accepted()) return kstv::platform::set_ok(err);
    const std::string& path = dialog->chosen();
    // A file name that is not valid UTF-8 is refused, since a repaired form would no longer name
    // the file.
    if (path.empty() || !valid_utf8(path)) return set_error(err, KSTV_ERR_FAILURE, "path conversion failed");
    const std::size_t size = path.size() + 1;
    if (size > static_cast<std::size_t>(cap)) {
        // Here the length counts the terminating zero, on success it does not: a path of 10 bytes
        // with a cap of 10 reports 11, and with a cap of 11 it is copied and reports 10.
        if (out_len != nullptr) *out_len = size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
        return set_error(err, KSTV_ERR_INVALID_ARG, "out buffer too small");
    }
    std::memcpy(out_path, path.c_str(), size);
    if (out_len != nullptr) *out_len = static_cast<int32_t>(path.size());
    return kstv::platform::set_ok(err);
}

}  // namespace

}  // namespace kestova::ui::internal

using namespace kestova::ui::internal;

// The final false becomes setup_.save in the chooser: the file must already exist and the replace
// question is never asked.
KSTV_API kstv_result kstv_ui_open_file_dialog(kstv_ui_window* window, const kstv_ui_file_dialog_options* options,
                                              char* out_path, int32_t cap, int32_t* out_len, kstv_error* err) {
    return guarded<kstv_result>(KSTV_ERR_FAILURE,
                                [&] { return run_file_dialog(window, options, out_path, cap, out_len, err, false); });
}

// Only a path is returned; the file itself is neither created nor changed, even after the user
// agreed to replace it.
KSTV_API kstv_result kstv_ui_save_file_dialog(kstv_ui_window* window, const kstv_ui_file_dialog_options* options,
                                              char* out_path, int32_t cap, int32_t* out_len, kstv_error* err) {
    return guarded<kstv_result>(KSTV_ERR_FAILURE,
                                [&] { return run_file_dialog(window, options, out_path, cap, out_len, err, true); });
}
