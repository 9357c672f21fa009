// The Insert tab's elements: text boxes, pictures (their size read from the file's header and
// refused above the pixel limit before anything is decoded), audio and video, embedded objects,
// WordArt, symbols, equations, fields, the date and time, and a fresh slide master.
#include <algorithm>
#include <cstring>
#include <ctime>

#include "app_shell/text_case.hpp"
#include "clipboard_bitmap.hpp"
#include "draw_helpers.hpp"
#include "file_support.hpp"
#include "kstv_platform/utf8.hpp"
#include "main_window.hpp"
#include "slides_log.hpp"
#include "text_offsets.hpp"

namespace kestova::slides {

namespace {

// Result that insert_picture_file sets itself when width times height is above the pixel limit, so
// its own refusals and toolkit failures share one exit.
constexpr int32_t kToolkitTooLarge = 3;

// Offset that centres an extent given as a fraction of the slide: 0.3 gives 0.35. Sizes of 1 or
// more leave early, because above 1 the upper bound of the clamp would be below its lower bound,
// which std::clamp does not allow.
float centred(float size) { return size >= 1 ? 0 : std::clamp(0.5f - size / 2, 0.0f, 1.0f - size); }

// Cuts after the last slash or backslash. A path without either comes back whole, and one that
// ends in a separator gives an empty name.
std::string file_name_of(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The chosen path of an open-file dialog; empty when cancelled or failed (`failed` set then).
std::string open_path(kstv_ui_window* window, const char* title, const char* const* filters, int32_t pairs,
                      kstv_error* err, bool* failed) {
    kstv_ui_file_dialog_options options{};
    options.struct_size = sizeof options;
    options.title = title;
    options.filters = filters;
    // Counts label and pattern pairs, not strings: an array of four strings is passed as 2.
    options.filter_count = pairs;
    char path[1024] = {};
    int32_t length = 0;
    const kstv_result rc = kstv_ui_open_file_dialog(window, &options, path, sizeof path, &length, err);
    *failed = rc != KSTV_OK;
    if (rc != KSTV_OK || length <= 0) return {};
    // The reported length merely tells whether a file was chosen. The text itself is measured
    // within the buffer, so a length larger than the buffer cannot cause a read past its end.
    return std::string(path, strnlen(path, sizeof path));
}

// The insert commands' selection reset: no box, no shapes.
void clear_box_and_shapes(MainWindow& w) {
    w.selected_box = -1;
    w.set_selection(-1);
}

// localtime_r fills the caller's own struct, so the result does not sit in a buffer shared with
// other time calls.
std::tm local_now() {
    const std::time_t t = std::time(nullptr);
    std::tm out{};
    localtime_r(&t, &out);
    return out;
}

// The pattern must take exactly three int values, since nothing checks it against the arguments.
// "%04d-%02d-%02d" with 2024, 3 and 7 gives "2024-03-07"; output beyond 63 characters would be
// cut.
std::string format(const char* pattern, int a, int b, int c) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, a, b, c);
    return text;
}

}  // namespace

// Chooses by the lower-cased part after the last dot: "Budget.XLSX" gives "Excel.Sheet", while a
// name without a dot or with another ending gives "Package". It expects a bare file name, because
// a dot in a folder name would otherwise be taken for the start of the extension.
std::string object_prog_id(const std::string& file_name) {
    const size_t dot = file_name.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : app::to_lower(file_name.substr(dot + 1));
    if (ext == "xlsx" || ext == "xls") return "Excel.Sheet";
    if (ext == "docx" || ext == "doc") return "Word.Document";
    if (ext == "pptx" || ext == "ppt") return "PowerPoint.Show";
    if (ext == "pdf") return "AcroExch.Document";
    return "Package";
}

namespace {

// Appends the box to the current slide (one undo entry) and starts editing it at 0.
void add_and_edit(MainWindow& w, TextBox box) {
    if (w.current() == nullptr) return;
    w.push_undo();
    w.current()->boxes.push_back(std::move(box));
    // Must follow the push_back, as it refers to the new box by the last index.
    w.current()->raise_to_top(ElementKind::box, w.current()->boxes.size() - 1);
    w.begin_text_edit(static_cast<int32_t>(w.current()->boxes.size() - 1), 0);
}

}  // namespace

void MainWindow::insert_text_box() { add_and_edit(*this, text_box_at(0.2f, 0.4f, 0.6f, 0.18f)); }

void MainWindow::insert_vertical_text_box() {
    TextBox box = text_box_at(0.42f, 0.2f, 0.16f, 0.55f);
    box.direction = 2;
    // The box is complete before it is handed over, because the move leaves the local one spent.
    add_and_edit(*this, std::move(box));
}

void MainWindow::insert_picture() {
    if (window == nullptr) return;
    const char* const filters[] = {tr("filter.images"), "*.png;*.jpg;*.jpeg;*.bmp;*.gif", tr("all_files"), "*.*"};
    kstv_error err{};
    bool failed = false;
    const std::string path = open_path(window, tr("filedialog.insert_picture"), filters, 2, &err, &failed);
    // A cancelled dialog and a failed one both return an empty path; the flag separates them, so
    // cancelling ends without an error in the log.
    if (failed) {
        slides_log().error("slides: open image dialog failed: {} ({})", err.message, static_cast<int>(err.code));
        return;
    }
    if (!path.empty()) insert_picture_file(path);
}

// Probes the size, decodes, copies the pixels, places the picture and adds it to the deck.
// Refusals before the placement change neither the deck nor the selection. Returns true only when
// the deck has taken the picture.
bool MainWindow::insert_picture_file(const std::string& path) {
    if (current() == nullptr) return false;
    // The header first: a small file may claim a huge size, and nothing that large is allocated.
    int32_t width = 0, height = 0;
    kstv_result rc = kstv_ui_image_probe_file(path.c_str(), &width, &height);
    // A probe that succeeds but reports an empty size is turned into a failure, so the decoder
    // does not run and no division by a zero width follows.
    if (rc == KSTV_OK && (width < 1 || height < 1)) rc = 4;
    if (rc == KSTV_OK && static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kClipboardPixelLimit)
        rc = kToolkitTooLarge;
    uint32_t* decoded = nullptr;
    if (rc == KSTV_OK) rc = kstv_ui_image_decode_file(path.c_str(), &decoded, &width, &height);
    // The decoder writes width and height again, and it is these values that set how many pixels
    // are copied below. They are therefore tested anew instead of relying on the probe.
    if (rc == KSTV_OK && (decoded == nullptr || width < 1 || height < 1 ||
                          static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kClipboardPixelLimit))
        rc = decoded == nullptr || width < 1 || height < 1 ? 4 : kToolkitTooLarge;
    if (rc != KSTV_OK) {
        slides_log().error("slides: image decode failed for {} (rc={})", path, static_cast<int>(rc));
        // The decoder's buffer is released on both ways out: here, and after the copy into the
        // picture.
        kstv_ui_image_free(decoded);
        return false;
    }
    Picture picture;
    picture.px_width = width;
    picture.px_height = height;
    // The picture gets its own copy of the pixels, which is why the decoder's buffer can be
    // released straight after.
    picture.pixels.assign(decoded, decoded + static_cast<size_t>(width) * static_cast<size_t>(height));
    kstv_ui_image_free(decoded);
    // The file itself goes into a saved deck, as it is.
    keep_picture_source(picture, path);

    const float r = static_cast<float>(height) / static_cast<float>(width);
    const float aspect = slide_aspect(slide_size_kind);
    // Starts at half the slide's width with a height to match, both as slide fractions; the
    // proportions hold when aspect is slide height over width. A 400 x 1000 picture has r = 2.5,
    // and with an aspect of 0.5625 h would be 2.22, so it is set to 0.9 and w becomes 0.5625 * 0.9
    // / 2.5 = 0.2025.
    float w = 0.5f, h = 0.5f * r / aspect;
    if (h > 0.9f) {
        h = 0.9f;
        w = aspect * 0.9f / r;
    }
    // The lower bound keeps very flat or very narrow pictures from shrinking to almost nothing, at
    // the price of their proportions: a height of 0.0009 becomes 0.02.
    picture.w = std::clamp(w, 0.02f, 1.0f);
    picture.h = std::clamp(h, 0.02f, 1.0f);
    picture.x = centred(picture.w);
    picture.y = centred(picture.h);

    push_undo();
    const int64_t added = deck.add_picture(current_slide, picture);
    // A negative index means the deck did not add the picture; the selection then stays as it was
    // and the caller gets false.
    if (added >= 0) {
        selected_picture = static_cast<int32_t>(added);
        set_selection(-1);
        selected_box = -1;
        slides_log().info("slides: inserted image {}x{} from {}", width, height, path);
    }
    request_repaint();
    return added >= 0;
}

// Stores the path, the name and a frame on the slide; the media file itself is not opened here.
void MainWindow::insert_audio_video(bool video) {
    if (window == nullptr || current() == nullptr) return;
    const char* const video_filters[] = {tr("filter.video"), "*.mp4;*.webm;*.mkv;*.mov;*.avi", tr("all_files"), "*.*"};
    const char* const audio_filters[] = {tr("filter.audio"), "*.mp3;*.wav;*.m4a;*.aac;*.ogg", tr("all_files"), "*.*"};
    kstv_error err{};
    bool failed = false;
    const std::string path =
        open_path(window, video ? tr("insert_video") : tr("insert_audio"),
                  video ? video_filters : audio_filters, 2, &err, &failed);
    // The slide is asked for again after the dialog instead of being held as a pointer while it
    // was open.
    if (path.empty() || current() == nullptr) return;
    MediaItem item;
    item.path = path;
    item.file_name = file_name_of(path);
    item.is_video = video;
    // Frame sizes are slide fractions: a video of 0.45 x 0.34 lands at 0.275, 0.33, and a sound of
    // 0.30 x 0.14 at 0.35, 0.43.
    item.w = video ? 0.45f : 0.30f;
    item.h = video ? 0.34f : 0.14f;
    item.x = centred(item.w);
    item.y = centred(item.h);
    push_undo();
    current()->media.push_back(std::move(item));
    clear_box_and_shapes(*this);
    slides_log().info("slides: inserted {} media {}", video ? "video" : "audio", path);
    request_repaint();
}

// Works like insert_audio_video, but also derives a type name from the extension. The object
// refers to the file by its path; its contents are not read here.
void MainWindow::insert_object() {
    if (window == nullptr || current() == nullptr) return;
    const char* const filters[] = {tr("all_files"), "*.*", tr("filter.documents"), "*.pdf;*.docx;*.xlsx;*.pptx;*.txt;*.csv"};
    kstv_error err{};
    bool failed = false;
    const std::string path = open_path(window, tr("insert_object"), filters, 2, &err, &failed);
    if (path.empty() || current() == nullptr) return;
    EmbeddedObject object;
    object.path = path;
    object.file_name = file_name_of(path);
    object.prog_id = object_prog_id(object.file_name);
    object.w = 0.35f;
    object.h = 0.22f;
    object.x = centred(object.w);
    object.y = centred(object.h);
    push_undo();
    current()->objects.push_back(std::move(object));
    clear_box_and_shapes(*this);
    slides_log().info("slides: inserted OLE object {}", path);
    request_repaint();
}

void MainWindow::insert_wordart() {
    if (window == nullptr || current() == nullptr) return;
    char text[256] = {};
    // The form works on this buffer through fields[0].text, so the sample is put there first and
    // the user's text is read from the same place afterwards.
    kstv::platform::copy_text_cut(text, sizeof text, tr("word_art_sample"));
    kstv_ui_form_field fields[2] = {};
    fields[0].kind = 0;
    fields[0].label = tr("text");
    fields[0].text = text;
    fields[0].text_capacity = sizeof text;
    fields[1].kind = 2;
    fields[1].label = tr("style");
    fields[1].choices = tr("word_art_styles");
    fields[1].selected = 1;
    // Results other than 1 end the command before the undo entry is made, so leaving the dialog
    // has no effect on the deck.
    if (kstv_ui_form_dialog(window, tr("dialog.word_art"), fields, 2) != 1 || current() == nullptr) return;
    WordArt art;
    // A cleared text field falls back to a translated text, so the element is not created from an
    // empty answer.
    art.text = strnlen(text, sizeof text) > 0 ? std::string(text, strnlen(text, sizeof text)) : tr("word_art_empty");
    // Keeps 0 and 2 and turns every other index into 1, the entry that was preselected.
    art.style = fields[1].selected == 0 ? 0 : fields[1].selected == 2 ? 2 : 1;
    art.x = 0.15f;
    art.y = 0.18f;
    art.w = 0.70f;
    art.h = 0.22f;
    push_undo();
    current()->word_arts.push_back(std::move(art));
    clear_box_and_shapes(*this);
    // Read from the stored element, because art has been moved from by now.
    slides_log().info("slides: inserted WordArt (style={})", current()->word_arts.back().style);
    request_repaint();
}

// Replaces the selection, if there is one, with the text and leaves the caret where insert_text
// reports it. The undo entry is left to the callers: insert_symbol and place_value each push one
// first.
void MainWindow::insert_at_caret(const std::string& text) {
    TextBox* box = active_text_box();
    if (box == nullptr) return;
    delete_selection();
    // Comes after delete_selection, which may change the text the caret points into. Moving to a
    // character start keeps the insertion from splitting a multi-byte character.
    caret = clamp_to_char_start(box->text, caret);
    caret = box->insert_text(caret, text);
    selection_anchor = -1;
}

void MainWindow::insert_symbol() {
    if (window == nullptr || active_text_box() == nullptr) return;
    static const char* const kSymbols[] = {"•", "–", "—", "…", "©", "®", "™", "€", "£", "°", "½", "×", "→", "✓", "★"};
    // The count must match the array, here and in the range test below; a symbol added to the list
    // needs both changed.
    const int32_t choice = kstv_ui_list_dialog(window, tr("dialog.insert_symbol"), kSymbols, 15, 0, nullptr);
    if (choice < 0 || choice >= 15 || active_text_box() == nullptr) return;
    push_undo();
    insert_at_caret(kSymbols[choice]);
    caret_goal_x = -1;
    caret_blink_ms = now_ms();
    request_repaint();
}

// An equation is an ordinary text box with preset text and font settings, so it can be edited like
// other text.
void MainWindow::insert_equation() {
    if (window == nullptr || current() == nullptr) return;
    static const char* const kEquations[] = {"a² + b² = c²", "E = mc²", "f(x) = ax² + bx + c", "Σᵢ₌₁ⁿ i = n(n+1)/2",
                                             "∫₀¹ x² dx = ⅓"};
    const int32_t choice = kstv_ui_list_dialog(window, tr("dialog.insert_equation"), kEquations, 5, 0, nullptr);
    if (choice < 0 || choice >= 5 || current() == nullptr) return;
    push_undo();
    TextBox box = text_box_at(0.25f, 0.4f, 0.5f, 0.2f, kEquations[choice]);
    box.font = "Cambria";
    box.font_size = 28;
    box.italic = true;
    box.align = 1;
    box.anchor = 1;
    current()->boxes.push_back(std::move(box));
    // Selects the box by setting the members directly, where add_and_edit goes through
    // begin_text_edit. The index is taken after the push_back, and the caret is the length in
    // bytes, which exceeds the number of visible characters here.
    selected_box = static_cast<int32_t>(current()->boxes.size() - 1);
    caret = current()->boxes.back().text.size();
    selection_anchor = -1;
    request_repaint();
}

namespace {

// A field or date value: at the caret of the edited box, else in a new box near the bottom.
void place_value(MainWindow& w, const std::string& value) {
    // Pushed before the branch, so the insertion into the edited box and the new box are both
    // covered by it.
    w.push_undo();
    if (w.active_text_box() != nullptr) {
        w.insert_at_caret(value);
    } else if (Slide* s = w.current(); s != nullptr) {
        TextBox box = text_box_at(0.1f, 0.85f, 0.8f, 0.08f, value);
        box.font_size = 18;
        s->boxes.push_back(std::move(box));
        w.selected_box = static_cast<int32_t>(s->boxes.size() - 1);
        w.caret = s->boxes.back().text.size();
        w.selection_anchor = -1;
    }
    w.request_repaint();
}

}  // namespace

// The values are worked out when the dialog opens and go in as plain text, so an inserted slide
// number or date does not follow later changes.
void MainWindow::insert_field() {
    if (window == nullptr || current() == nullptr) return;
    const std::tm now = local_now();
    const std::string file = file_name_of(file_path);
    const char* const labels[] = {tr("field_author"), tr("field_file_name"), tr("field_slide_number"),
                                  tr("field_slide_count"), tr("field_date")};
    // Runs parallel to labels: the same index must mean the same field in both. Without an author
    // the label itself stands in, and a deck without a file name gives the translated "unsaved"
    // text.
    const std::string values[5] = {
        deck.properties.author.empty() ? std::string(labels[0]) : deck.properties.author,
        file_path.empty() || file.empty() ? std::string(tr("unsaved")) : file,
        std::to_string(current_slide + 1),
        std::to_string(deck.slides.size()),
        format("%04d-%02d-%02d", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday),
    };
    // Owns the strings that item_ptrs points into, so it has to live until the dialog returns.
    // Each pointer is taken after its string is finished.
    std::string items[5];
    const char* item_ptrs[5];
    for (int i = 0; i < 5; ++i) {
        items[i] = std::string(labels[i]) + ":  " + values[i];
        item_ptrs[i] = items[i].c_str();
    }
    const int32_t choice = kstv_ui_list_dialog(window, tr("insert_field"), item_ptrs, 5, 0, nullptr);
    if (choice < 0 || choice >= 5) return;
    // The label is shown in the list but not inserted.
    place_value(*this, values[choice]);
}

void MainWindow::insert_date_time() {
    if (window == nullptr || current() == nullptr) return;
    const std::tm now = local_now();
    static const char* const kMonths[] = {"month_1", "month_2", "month_3", "month_4",  "month_5",  "month_6",
                                          "month_7", "month_8", "month_9", "month_10", "month_11", "month_12"};
    // Keeps the index into kMonths within its 12 entries; a month outside 0 to 11 is treated as
    // the first.
    const int month = now.tm_mon >= 0 && now.tm_mon <= 11 ? now.tm_mon : 0;
    // tm_year counts from 1900, so 124 is 2024; tm_mon counts from 0, hence the month + 1 in the
    // numeric dates below.
    const int year = now.tm_year + 1900, day = now.tm_mday;
    // The order of day, month and year comes from the translated pattern, which is why the parts
    // are passed by name.
    const std::string long_date = tr_fill("long_date", {{"day", std::to_string(day)},
                                                        {"month", tr(kMonths[month])},
                                                        {"year", std::to_string(year)}});
    const std::string date = format("%04d-%02d-%02d", year, month + 1, day);
    char time_text[16];
    std::snprintf(time_text, sizeof time_text, "%02d:%02d", now.tm_hour, now.tm_min);
    const std::string time = time_text;
    // For 7 March 2024 at 14:05 the list reads "2024-03-07", "07/03/2024", the long date, "14:05"
    // and "2024-03-07 14:05".
    const std::string entries[5] = {date, format("%02d/%02d/%04d", day, month + 1, year), long_date, time,
                                    date + " " + time};
    const char* ptrs[5];
    for (int i = 0; i < 5; ++i) ptrs[i] = entries[i].c_str();
    const int32_t choice = kstv_ui_list_dialog(window, tr("date_time"), ptrs, 5, 0, nullptr);
    if (choice < 0 || choice >= 5) return;
    place_value(*this, entries[choice]);
}

void MainWindow::insert_master_page() {
    if (window == nullptr) return;
    const char* const items[] = {tr("insert_fresh_master"), tr("cancel")};
    // Only the first entry goes on; the Cancel entry has index 1 and so returns like any other
    // result.
    if (kstv_ui_list_dialog(window, tr("insert_master_page"), items, 2, 0, nullptr) != 0) return;
    push_undo();
    // The default master must be in place before the loop, so that the layouts are applied again
    // with it and not with the old one.
    deck.master = SlideMaster{};
    for (Slide& slide : deck.slides) deck.apply_layout(&slide);
    clear_box_and_shapes(*this);
    selected_picture = text_press_box = -1;
    slides_log().info("slides: inserted fresh master page (reset master)");
    request_repaint();
}

}  // namespace kestova::slides
