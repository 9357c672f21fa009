/*
 * Turns print paragraphs into HTML and carries out the two commands that save it to disk. Text
 * flows upwards: run_html marks up one run, build_html_body joins the runs into headings,
 * paragraphs or list items, and build_html_document puts the page around that body. Lists are the
 * one part with state: OpenLists keeps a stack of unclosed lists and writes into the same body
 * string, so it has to be closed before other blocks and at the end. Both commands write the
 * finished string in one atomic call and then show a message.
 */
#include "html_writer.hpp"

#include <cstdio>
#include <filesystem>

#include "app_shell/default_log.hpp"
#include "file_commands.hpp"
#include "file_dialogs.hpp"
#include "kstv_io.h"
#include "kstv_platform/utf8.hpp"
#include "output_system.hpp"
#include "print_output.hpp"

namespace kestova::writer {

namespace {

// Opening tags are appended and closing tags are put in front, so the two strings always mirror
// each other: a bold italic run gets "<strong><em>" before its text and "</em></strong>" after it.
// An empty run yields nothing, which lets the caller see a paragraph without text as an empty
// string.
std::string run_html(const TextEditor::PrintRun& run) {
    if (run.text.empty()) return {};
    std::string open, close;
    const auto tag = [&](bool on, const char* start, const char* end) {
        if (!on) return;
        open += start;
        close.insert(0, end);
    };
    tag(run.bold != 0, "<strong>", "</strong>");
    tag(run.italic != 0, "<em>", "</em>");
    tag(run.underline != 0, "<u>", "</u>");
    tag(run.strike != 0, "<s>", "</s>");
    std::string style;
    char buffer[48];
    // A colour of 0 means that none is set and writes no style. The mask keeps the low 24 bits, so
    // the value fits the six hex digits.
    if (run.color != 0) {
        std::snprintf(buffer, sizeof buffer, "color:#%06X;", run.color & 0xFFFFFFu);
        style += buffer;
    }
    if (run.highlight != 0) {
        std::snprintf(buffer, sizeof buffer, "background-color:#%06X;", run.highlight & 0xFFFFFFu);
        style += buffer;
    }
    // Colour and highlight share one span. The temporary string lives until the call returns, and
    // the lambda copies from its pointer before that.
    if (!style.empty()) tag(true, ("<span style=\"" + style + "\">").c_str(), "</span>");
    // A line feed inside a paragraph is a line break, as the page view draws it.
    std::string text = escape_html(run.text);
    // This runs after escaping, since a tag inserted earlier would have its angle brackets turned
    // into entities. The search goes on 5 bytes further, the length of "<br/>".
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 5)) text.replace(at, 1, "<br/>");
    return open + text + close;
}

// A list paragraph as the page view labels it: print paragraphs built from a document carry
// their labels; a file's list may hide an item's label.
bool labelled(const TextEditor::PrintPara& para) { return !para.label.empty() || para.list_id > 0; }
// An item that belongs to a file's list but has no label text; it is shown without a marker.
bool label_hidden(const TextEditor::PrintPara& para) { return para.label.empty() && para.list_id > 0; }
// Only numbered items with a visible label take part in the number sequence.
bool counted(const TextEditor::PrintPara& para) { return para.list == 2 && labelled(para) && !label_hidden(para); }

// The lists open around the current item, outermost first: an item of another kind, another
// file list or a number that does not follow on starts a list of its own.
class OpenLists {
public:
    // The string is held by reference and must outlive this object; the caller may append to it
    // between items once the lists are closed.
    explicit OpenLists(std::string& body) : body_(body) {}
    // Deeper lists are closed first, leaving the top of the stack at the item's level or above it
    // in the outline. The item's own <li> stays open, so that a deeper list that follows is nested
    // inside it, as HTML requires.
    void item(const TextEditor::PrintPara& para, const std::string& inner) {
        while (!open_.empty() && open_.back().level > para.level) close_one();
        const bool same_level = !open_.empty() && open_.back().level == para.level;
        if (same_level && continues(open_.back(), para)) {
            body_ += "</li>\n";
        } else {
            if (same_level) close_one();
            open(para);
        }
        // An uncounted item leaves the number alone: after item 3 and an unlabelled one, 4 still
        // follows on.
        if (counted(para)) open_.back().number = para.number;
        body_ += label_hidden(para) ? "  <li style=\"list-style:none;\">" : "  <li>";
        body_ += inner;
    }
    void close_all() {
        while (!open_.empty()) close_one();
    }

private:
    struct List {
        int32_t kind = 0, list_id = 0, level = 0, number = 0;
    };
    // With 3 as the last number, an item numbered 4 stays in the list, while 7 or a new 1 starts
    // another. Bullets and uncounted items need only the same kind and list id.
    static bool continues(const List& list, const TextEditor::PrintPara& para) {
        if (list.kind != para.list || list.list_id != para.list_id) return false;
        return !counted(para) || para.number == list.number + 1;
    }
    void open(const TextEditor::PrintPara& para) {
        if (para.list == 1) {
            body_ += "<ul>\n";
        } else {
            static const char* const kTypes[] = {"", "I", "i", "A", "a"};
            // Formats outside 1 to 4 give no type attribute, which browsers show as decimal
            // numbers; the range test also keeps the array index in bounds.
            const char* type = para.number_format > 0 && para.number_format < 5 ? kTypes[para.number_format] : "";
            body_ += "<ol";
            if (*type != 0) body_ += std::string(" type=\"") + type + "\"";
            if (counted(para) && para.number != 1) body_ += " start=\"" + std::to_string(para.number) + "\"";
            body_ += ">\n";
        }
        // The number before the opening item's is stored. A list opened by an uncounted item holds
        // 0, so only a counted item 1 can continue it.
        open_.push_back({para.list, para.list_id, para.level, counted(para) ? para.number - 1 : 0});
    }
    // Ends the last item together with its list. The item of the enclosing list, if there is one,
    // remains open.
    void close_one() {
        body_ += open_.back().kind == 1 ? "</li>\n</ul>\n" : "</li>\n</ol>\n";
        open_.pop_back();
    }
    std::string& body_;
    std::vector<List> open_;
};

const char* align_attribute(int32_t align) {
    switch (align) {
        case 1: return " style=\"text-align:center;\"";
        case 2: return " style=\"text-align:right;\"";
        case 3: return " style=\"text-align:justify;\"";
        default: return "";
    }
}

bool write_text(const std::string& path, const std::string& text) {
    return kstv_io_write_atomic(path.c_str(), text.data(), text.size(), nullptr) == KSTV_OK;
}

}  // namespace

std::string escape_html(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // The loop has no step of its own: each branch moves `i` past what it has read.
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) < 0x80) {
            ++i;
            switch (c) {
                case '&': out += "&amp;"; break;
                case '<': out += "&lt;"; break;
                case '>': out += "&gt;"; break;
                case '"': out += "&quot;"; break;
                case '\'': out += "&#39;"; break;
                case '\t':
                case '\n': out += c; break;
                default:
                    if (static_cast<unsigned char>(c) >= 0x20) out += c;  // C0 controls break XML
                    break;
            }
            continue;
        }
        uint32_t cp = 0;
        const size_t n = kstv::platform::decode_utf8(text, i, &cp);
        // These two code points are not allowed in XML, so they take the same path as malformed
        // input and come out as the replacement character.
        if (cp == 0xFFFE || cp == 0xFFFF) cp = 0xFFFD;
        if (cp == 0xFFFD) kstv::platform::append_utf8(out, cp);
        else out.append(text.substr(i, n));
        i += n;
    }
    return out;
}

std::string build_html_body(const std::vector<TextEditor::PrintPara>& paragraphs, bool xhtml) {
    std::string body;
    OpenLists lists(body);
    for (const TextEditor::PrintPara& para : paragraphs) {
        std::string inner;
        for (const TextEditor::PrintRun& run : para.runs) inner += run_html(run);
        if (para.list == 1 || para.list == 2) {
            lists.item(para, inner);
            continue;
        }
        // Any block that is not a list item ends every open list; otherwise it would land inside
        // the last <li>.
        lists.close_all();
        const char* tag = para.style == 1 ? "h1" : para.style == 2 ? "h2" : para.style == 3 ? "h3" : "p";
        // An empty paragraph would collapse to no height in a browser, so it holds a no-break
        // space. XML does not predefine the name nbsp, hence the numeric form for XHTML. Empty
        // headings are written as they are.
        if (tag[0] == 'p' && inner.empty()) {
            body += xhtml ? "<p>&#160;</p>\n" : "<p>&nbsp;</p>\n";
            continue;
        }
        body += std::string("<") + tag + align_attribute(para.align) + ">" + inner + "</" + tag + ">\n";
    }
    lists.close_all();
    return body;
}

std::string build_html_document(TextEditor& e, const std::string& title) {
    const char* lang = e.is_spanish() ? "es" : "en";
    return std::string("<!DOCTYPE html>\n<html lang=\"") + lang + "\">\n<head>\n<meta charset=\"utf-8\">\n" +
           "<meta name=\"generator\" content=\"Kestova Writer\">\n" + "<title>" + escape_html(title) + "</title>\n" +
           "<style>body{font-family:Georgia,serif;max-width:44rem;margin:2rem auto;line-height:1.5;padding:0 1rem;}"
           "h1,h2,h3{font-family:Arial,sans-serif;}</style>\n" +
           "</head>\n<body>\n" + build_html_body(build_print_paras(e), false) + "</body>\n</html>\n";
}

// The stem drops only the last extension: "report.v2.docx" gives "report.v2".
std::string export_title(const TextEditor& e) {
    return e.path.empty() ? std::string(e.tr("document")) : e.path.stem().string();
}

void export_html(TextEditor& e) {
    if (e.doc == nullptr || e.window == nullptr) return;
    static const char* const kFilters[] = {"HTML Document (*.html)", "*.html;*.htm", "All Files (*.*)", "*.*"};
    const std::string path =
        save_dialog(e.window, suggested_file_name(e, ".html"), kFilters, 2, "html", "export_html");
    if (!path.empty()) export_html_to(e, path);
}

// Does not check for a document or window itself, as export_html does before calling it.
void export_html_to(TextEditor& e, const std::string& path) {
    const char* title = e.tr("export_to_html");
    if (!write_text(path, build_html_document(e, export_title(e)))) {
        app::default_log().error("export_html: write to '{}' failed", path);
        show_message(e.window, title, e.tr("could_not_write_html"));
        return;
    }
    app::default_log().info("export_html: wrote '{}'", path);
    show_message(e.window, title, e.tr("document_exported_html"));
}

void save_as(TextEditor& e) {
    if (e.doc == nullptr || e.window == nullptr) return;
    // An unset scale counts as 1. At a scale of 1.5 the menu opens at 120, 135.
    const float s = e.ui_scale > 0 ? e.ui_scale : 1.0f;
    const kstv_ui_menu_item items[] = {{e.tr("word_document_docx"), 1, 0},
                                       {e.tr("web_page_html"), 2, 0}};
    const int32_t choice = kstv_ui_show_context_menu(e.window, items, 2, static_cast<int32_t>(80 * s),
                                                     static_cast<int32_t>(90 * s));
    if (choice == 1) {
        // A new name is asked for, as for a document never saved; cancelled, the old path stays.
        const std::filesystem::path old = e.path;
        e.path.clear();
        save_file(e);
        if (e.path.empty()) e.path = old;
        return;
    }
    if (choice != 2) return;
    const char* label = e.tr("web_page_html");
    const char* const filters[] = {label, "*.html;*.htm", "All Files (*.*)", "*.*"};
    const std::string path = save_dialog(e.window, suggested_file_name(e, ".html"),
                                         filters, 2, "html", "save_as");
    if (path.empty()) return;
    const char* title = e.tr("save_as");
    // The editor's path is left as it was, so the document stays tied to its earlier file and is
    // not turned into an HTML document.
    if (!write_text(path, build_html_document(e, export_title(e)))) {
        app::default_log().error("save_as: HTML write to '{}' failed", path);
        show_message(e.window, title, e.tr("could_not_write_html"));
        return;
    }
    app::default_log().info("save_as: wrote HTML '{}'", path);
    show_message(e.window, title, e.tr("document_saved_web"));
}

}  // namespace kestova::writer
