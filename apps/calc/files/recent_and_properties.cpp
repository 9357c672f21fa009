// The recent-files list ("calc_recent.json" in ~/.kestova) and the document-properties sidecar
// beside each workbook. Both files are replaced atomically and read defensively: a wrong type
// stops the reading there, and nothing in them can make the program fail.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cell_grid.hpp"
#include "file_support.hpp"
#include "kstv_io.h"
#include "kstv_runtime.h"
#include "kstv_platform/folders.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

// Applies while loading and again after each insertion, so a longer file written by hand is cut to
// its first ten usable entries.
constexpr size_t kRecentLimit = 10;
// 64 MiB, or 67,108,864 bytes. A larger file is turned away before memory is set aside for it.
constexpr size_t kMaxSideFileBytes = 64u << 20;

using json = nlohmann::json;

// The file's JSON, or a discarded value when it is missing, too large or not JSON.
json read_json_file(const std::string& path, bool* opened) {
    *opened = false;
    // Binary mode makes the position at the end of the file the number of bytes that the read
    // below will deliver.
    std::ifstream in(path, std::ios::binary);
    if (!in) return json(json::value_t::discarded);
    *opened = true;
    in.seekg(0, std::ios::end);
    // tellg gives -1 on failure. The size test catches that first, before the cast to unsigned
    // would turn it into a huge number.
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<uint64_t>(size) > kMaxSideFileBytes) return json(json::value_t::discarded);
    in.seekg(0);
    std::string bytes(static_cast<size_t>(size), '\0');
    in.read(bytes.data(), size);
    // The false argument turns parse exceptions off, so malformed text comes back as a discarded
    // value. By then *opened is true, which lets load_properties tell a damaged sidecar from a
    // missing one.
    return json::parse(bytes, nullptr, false);
}

// Callers get no result: a failed write leaves the list in memory as it is and is not reported.
void write_text_file(const std::string& path, const std::string& text) {
    kstv_io_write_atomic(path.c_str(), text.data(), text.size(), nullptr);
}

// File name and parent folder as a path splits them, on "/" and "\".
void split_path(const std::string& path, std::string* name, std::string* parent) {
    // "/home/a/b.xlsx" gives the name "b.xlsx" and the parent "/home/a". For "/b.xlsx" the part
    // before the separator is empty, so the parent becomes the separator itself, "/".
    const size_t sep = path.find_last_of("/\\");
    if (sep == std::string::npos) {
        *name = path;
        parent->clear();
        return;
    }
    *name = path.substr(sep + 1);
    // Repeated separators are trimmed from the end: "/a//b" leaves "/a/" here, then "/a". A
    // three-character drive root such as "C:\" keeps its separator.
    std::string p = path.substr(0, sep);
    while (p.size() > 1 && (p.back() == '/' || p.back() == '\\') && !(p.size() == 3 && p[1] == ':')) p.pop_back();
    *parent = p.empty() ? path.substr(0, 1) : p;
}

// Gives null for a missing key, and also when the value is not an object, because find then
// returns end(). The pointer leads into the given value and lasts only as long as that does.
const json* member(const json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

}  // namespace

// Position 2 with "/home/a/b.xlsx" reads "2. b.xlsx  (/home/a)". A bare file name has no parent
// and gets no parentheses.
std::string recent_menu_label(int32_t position, const std::string& path) {
    std::string name, parent;
    split_path(path, &name, &parent);
    std::string label = std::to_string(position) + ". " + name;
    if (!parent.empty()) label += "  (" + parent + ")";
    return label;
}

void clear_recent_list(CellGrid& grid) {
    grid.recent_files.clear();
    // The file is overwritten with an empty array rather than deleted, and load_recent_files reads
    // that as an empty list. Without a home folder only the list in memory is cleared.
    const std::string path = grid.recent_files_path();
    if (!path.empty()) write_text_file(path, "[]");
}

// Creates the folder as a side effect, so a first write has somewhere to go. An empty result means
// there is no home folder, and callers then skip the file. A folder that can't be created is not
// reported here; the later read or write simply fails.
std::string CellGrid::recent_files_path() const {
    const std::string home = kstv::platform::home_dir();
    if (home.empty()) return {};
    const std::string folder = home + "/.kestova";
    std::string error;
    kstv::platform::create_directories(folder, &error);
    return folder + "/calc_recent.json";
}

void CellGrid::load_recent_files() {
    recent_files.clear();
    const std::string path = recent_files_path();
    if (path.empty()) return;
    bool opened = false;
    const json list = read_json_file(path, &opened);
    // A missing, oversized or malformed file arrives as a discarded value, which is no array, so
    // the list stays empty.
    if (!list.is_array()) return;
    for (const json& entry : list) {
        if (recent_files.size() >= kRecentLimit) break;
        std::string file;
        // Two shapes are accepted: a bare path string, or an object with a "path" string as
        // add_recent_file writes it. Anything else leaves the name empty and is skipped without
        // counting towards the limit.
        if (entry.is_string()) file = entry.get<std::string>();
        else if (entry.is_object())
            if (const json* p = member(entry, "path"); p != nullptr && p->is_string()) file = p->get<std::string>();
        if (!file.empty()) recent_files.push_back(std::move(file));
    }
}

void CellGrid::add_recent_file(const std::string& file) {
    if (file.empty()) return;
    recent_files.erase(std::remove(recent_files.begin(), recent_files.end(), file), recent_files.end());
    recent_files.insert(recent_files.begin(), file);
    if (recent_files.size() > kRecentLimit) recent_files.resize(kRecentLimit);
    const std::string path = recent_files_path();
    if (path.empty()) return;
    const auto now = static_cast<int64_t>(std::time(nullptr));
    json list = json::array();
    for (const std::string& entry : recent_files) {
        json item = json::object();
        // File names may hold bytes that are not UTF-8, and dump() throws on such a string, so the
        // path is made valid first.
        item["path"] = valid_utf8(entry);
        // Loading ignores this value and relies on the order of the array alone, so entries must
        // be written in list order.
        item["timestamp"] = now;
        list.push_back(std::move(item));
    }
    write_text_file(path, list.dump(2));
}

void CellGrid::show_recent_files() {
    if (window == nullptr) return;
    const char* title = ui_text_c(spanish, "recent_files");
    if (recent_files.empty()) {
        kstv_ui_message_box(window, title, ui_text_c(spanish, "no_recent_files"));
        return;
    }
    // All labels are built before any menu item takes a c_str() from them. Filling both in one
    // loop would leave dangling pointers whenever the vector grew and moved its strings.
    std::vector<std::string> labels;
    for (size_t i = 0; i < recent_files.size(); ++i)
        labels.push_back(recent_menu_label(static_cast<int32_t>(i + 1), recent_files[i]));
    std::vector<kstv_ui_menu_item> items;
    // Ids are list positions plus one, so id 1 opens entry 0. With at most ten entries they stay
    // well clear of 999, the id for clearing the list.
    for (size_t i = 0; i < labels.size(); ++i) items.push_back({labels[i].c_str(), static_cast<int32_t>(i + 1), 0});
    items.push_back({"", 0, 1});
    items.push_back({ui_text_c(spanish, "clear_list"), 999, 0});
    const auto x = static_cast<int32_t>(view_x + 40 * scale), y = static_cast<int32_t>(view_y + 40 * scale);
    const int32_t id = kstv_ui_show_context_menu(window, items.data(), static_cast<int32_t>(items.size()), x, y);
    if (id == 999) {
        clear_recent_list(*this);
        return;
    }
    if (id < 1 || id > static_cast<int32_t>(recent_files.size())) return;
    // A failed open shows its reason itself.
    open_path(recent_files[static_cast<size_t>(id - 1)]);
}

bool CellGrid::save_properties(const std::string& workbook) {
    const std::string text = build_sidecar(*this);
    // Empty text means there is nothing to store. Old sidecars are then removed, since a later
    // load would otherwise bring their values back; an empty answer from the removal counts as
    // success.
    if (text.empty()) return remove_sidecars(workbook).empty();
    const std::string path = sidecar_path(workbook);
    kstv_error err{};
    if (kstv_io_write_atomic(path.c_str(), text.data(), text.size(), &err) == KSTV_OK) return true;
    kstv_log_warn("calc", ("could not write " + path + ": " + err.message).c_str());
    return false;
}

// Reads in stages: descriptive strings, change tracking, then the data of each sheet. The strings
// are applied together or not at all, while the later stages keep what they had read when a wrong
// type stops them.
void CellGrid::load_properties(const std::string& workbook) {
    bool opened = false;
    json doc;
    // The first sidecar that can be opened decides, even if its content turns out to be
    // unreadable; later candidates are not tried after it.
    for (const std::string& path : sidecar_paths(workbook))
        if (doc = read_json_file(path, &opened); opened) break;
    // Without a sidecar the properties and the change log are reset, so nothing from the workbook
    // open before shows up in this one.
    if (!opened) {
        props = DocProperties{};
        track_changes = false;
        change_seq = 0;
        change_log.clear();
        return;
    }
    if (doc.is_discarded()) {
        props = DocProperties{};
        return;
    }
    if (!doc.is_object()) return;
    // Each step reads one value; a value of the wrong type ends the reading.
    DocProperties read;
    const std::pair<const char*, std::string*> strings[] = {
        {"title", &read.title},         {"author", &read.author},       {"subject", &read.subject},
        {"keywords", &read.keywords},   {"comments", &read.comments},   {"sigSigner", &read.sig_signer},
        {"sigHash", &read.sig_hash},    {"sigWhen", &read.sig_when}};
    // Values collect in a local copy. A wrong type returns before that copy is assigned, leaving
    // props untouched, while a missing key just leaves its string empty.
    for (const auto& [key, target] : strings) {
        const json* v = member(doc, key);
        if (v == nullptr) continue;
        if (!v->is_string()) return;
        *target = v->get<std::string>();
    }
    props = read;
    // A missing key yields the fallback and leaves ok alone; a value such as 1.5 or "3" clears it.
    // Nothing here sets ok back to true, so several reads can be made in a row and checked once.
    auto int_of = [](const json& object, const char* key, int64_t fallback, bool* ok) -> int64_t {
        const json* v = member(object, key);
        if (v == nullptr) return fallback;
        if (!v->is_number_integer()) {
            *ok = false;
            return fallback;
        }
        return v->get<int64_t>();
    };
    // Clamps instead of wrapping: 3000000000 becomes 2147483647.
    auto int32_of = [&](const json& object, const char* key, int32_t fallback, bool* ok) {
        const int64_t v = int_of(object, key, fallback, ok);
        return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    };
    bool ok = true;
    // doc.value() throws when the key exists with another type, so the type has to be checked
    // before the next line.
    if (const json* v = member(doc, "trackChanges"); v != nullptr && !v->is_boolean()) return;
    track_changes = doc.value("trackChanges", false);
    const int32_t seq = int32_of(doc, "changeSeq", 0, &ok);
    if (!ok) return;
    change_seq = seq;
    change_log.clear();
    if (const json* log = member(doc, "changeLog"); log != nullptr && log->is_array()) {
        for (const json& e : *log) {
            // A bad entry ends the whole load, sheet data included, but entries already added to
            // the log stay.
            if (!e.is_object()) return;
            TrackedChange c;
            c.seq = int32_of(e, "seq", 0, &ok);
            const int32_t index = int32_of(e, "sheet", 0, &ok);
            // An index that names no sheet (-1 for a deleted one) keeps the entry without a sheet.
            if (index >= 0 && index < static_cast<int32_t>(sheets.size()))
                c.sheet_uid = sheets[static_cast<size_t>(index)]->uid;
            c.row = int32_of(e, "r", 0, &ok);
            c.col = int32_of(e, "c", 0, &ok);
            const json* before = member(e, "before");
            const json* after = member(e, "after");
            if (!ok || (before != nullptr && !before->is_string()) || (after != nullptr && !after->is_string())) return;
            if (before != nullptr) c.before = before->get<std::string>();
            if (after != nullptr) c.after = after->get<std::string>();
            change_log.push_back(std::move(c));
        }
    }
    const json* list = member(doc, "sheets");
    if (list == nullptr || !list->is_array()) return;
    store_sheet();
    // Sheets are matched by position. With three elements and two sheets, the third element is
    // ignored.
    const size_t count = std::min(list->size(), sheets.size());
    for (size_t j = 0; j < count && ok; ++j) {
        SheetState& state = *sheets[j];
        const json& element = (*list)[j];
        if (!element.is_object()) break;
        if (const json* formats = member(element, "customFormats"); formats != nullptr && formats->is_array()) {
            for (const json& f : *formats) {
                if (!f.is_object()) {
                    ok = false;
                    break;
                }
                // The fallback of -1 makes an entry without a row or column fail the range test
                // below and be skipped, whereas a value that is not an integer stops the reading.
                const int32_t r = int32_of(f, "r", -1, &ok), c = int32_of(f, "c", -1, &ok);
                const json* code = member(f, "code");
                if (!ok || (code != nullptr && !code->is_string())) {
                    ok = false;
                    break;
                }
                if (r < 0 || c < 0 || r > kMaxRow || c > kMaxCol || code == nullptr || code->get_ref<const std::string&>().empty())
                    continue;
                // The workbook itself keeps its codes now; the sidecar fills in those of older saves.
                state.custom_formats.try_emplace(cell_key(c, r), code->get<std::string>());
            }
        }
        if (!ok) break;
        state.print_titles = Span4{};
        if (const json* titles = member(element, "printTitles"); titles != nullptr && titles->is_object()) {
            // The titles are taken only if all four bounds read cleanly; a missing bound stays -1.
            // After a wrong type the default set above remains and the loop ends.
            Span4 t{int32_of(*titles, "r0", -1, &ok), int32_of(*titles, "r1", -1, &ok), int32_of(*titles, "c0", -1, &ok),
                    int32_of(*titles, "c1", -1, &ok)};
            if (ok) state.print_titles = t;
        }
    }
    // Wrong types in the sheet loop use break, not return, so this call is still reached and
    // follows the store_sheet() above.
    load_sheet(active_sheet);
}

void CellGrid::document_properties() {
    if (window == nullptr) return;
    commit_edit();
    char title[256], author[256], subject[256], keywords[256], comments[512];
    // string::copy writes no terminator, so one byte of the buffer is held back for it and set by
    // hand.
    auto fill = [](char* buf, size_t cap, const std::string& text) {
        const size_t n = std::min(text.size(), cap - 1);
        text.copy(buf, n);
        buf[n] = '\0';
    };
    fill(title, sizeof title, props.title);
    fill(author, sizeof author, props.author);
    fill(subject, sizeof subject, props.subject);
    fill(keywords, sizeof keywords, props.keywords);
    fill(comments, sizeof comments, props.comments);
    kstv_ui_form_field fields[5] = {};
    char* buffers[5] = {title, author, subject, keywords, comments};
    // These repeat the array sizes declared above, in the order of buffers. Changing an array
    // without its entry here would give the dialog a wrong limit for writing into it.
    const int32_t caps[5] = {256, 256, 256, 256, 512};
    const char* labels[5][2] = {{"Title:", "Título:"}, {"Author:", "Autor:"}, {"Subject:", "Asunto:"},
                                {"Keywords:", "Palabras clave:"}, {"Comments:", "Comentarios:"}};
    for (int i = 0; i < 5; ++i) {
        fields[i].kind = 0;
        fields[i].label = spanish_text(labels[i][0], labels[i][1]);
        fields[i].text = buffers[i];
        fields[i].text_capacity = caps[i];
    }
    // The dialog edits only the local buffers, so any result other than 1 leaves props as they
    // were.
    if (kstv_ui_form_dialog(window, ui_text_c(spanish, "document_properties"), fields, 5) != 1) return;
    props.title = title;
    props.author = author;
    props.subject = subject;
    props.keywords = keywords;
    props.comments = comments;
    set_status(ui_text(spanish, "properties_updated"));
    request_repaint();
}

}  // namespace kestova::calc
