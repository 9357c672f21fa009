// The legacy DOC reader: printable ASCII runs of the raw file, as 8-bit and as UTF-16LE text.
#include "app_shell/default_log.hpp"
#include "import_readers.hpp"

namespace kestova::writer {

namespace {

bool in_set(unsigned c) { return c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c <= 0x7E); }

// Collects runs of at least four characters; `at(i)` gives the character i or -1 outside the set.
template <typename At>
std::string collect_runs(size_t count, At at) {
    std::string out, run;
    for (size_t i = 0; i < count; ++i) {
        const int c = at(i);
        if (c >= 0) {
            run += c == '\r' ? '\n' : static_cast<char>(c);
            continue;
        }
        if (run.size() >= 4) out += run + "\n";
        run.clear();
    }
    if (run.size() >= 4) out += run;
    return out;
}

}  // namespace

std::string scan_ascii_runs(std::string_view bytes) {
    return collect_runs(bytes.size(), [&](size_t i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        return in_set(c) ? static_cast<int>(c) : -1;
    });
}

std::string scan_utf16le_runs(std::string_view bytes) {
    return collect_runs(bytes.size() / 2, [&](size_t i) {
        const auto lo = static_cast<unsigned char>(bytes[2 * i]), hi = static_cast<unsigned char>(bytes[2 * i + 1]);
        return hi == 0 && in_set(lo) ? static_cast<int>(lo) : -1;
    });
}

std::vector<std::string> doc_lines(std::string_view bytes) {
    const std::string ascii = scan_ascii_runs(bytes);
    std::string wide = scan_utf16le_runs(bytes);
    const std::string& text = wide.size() > ascii.size() ? wide : ascii;
    std::vector<std::string> lines;
    bool previous_blank = false;
    size_t start = 0;
    for (bool first = true; start <= text.size(); first = false) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
        const bool blank = line.empty();
        if (!blank || first || !previous_blank) {
            if (!blank || first || !lines.empty()) lines.push_back(std::move(line));
        }
        previous_blank = blank;
        start = end + 1;
        if (end == text.size()) break;
    }
    // A text that gave only blank lines gives nothing.
    bool any = false;
    for (const std::string& l : lines) any = any || !l.empty();
    if (!any) lines.clear();
    return lines;
}

bool load_doc_besteffort(TextEditor& e, const std::string& path) {
    std::string bytes;
    if (!read_whole_file(path, bytes)) return false;
    const std::vector<std::string> lines = doc_lines(bytes);
    bytes.clear();
    if (lines.empty()) {
        e.load_failure =
            e.tr("Could not extract text from the .doc file.", "No se pudo extraer texto del archivo .doc.");
        return false;
    }
    std::vector<ImportParagraph> paragraphs;
    paragraphs.reserve(std::min(lines.size(), kMaxImportParagraphs));
    for (const std::string& line : lines) {
        if (paragraphs.size() < kMaxImportParagraphs) paragraphs.push_back({line, 0, 0});
        else paragraphs.back().text += " " + line;
    }
    replace_with_paragraphs(e, paragraphs);
    app::default_log().info("load_doc_besteffort: recovered {} line(s) from '{}'", lines.size(), path);
    if (e.window != nullptr)
        kstv_ui_message_box(
            e.window, e.tr("Open .doc", "Abrir .doc"),
            e.tr("Opened a legacy .doc file: text was recovered best-effort. Save as .docx to keep formatting.",
                 "Se abri\xC3\xB3 un archivo .doc heredado: el texto se recuper\xC3\xB3 lo mejor posible. Guarda como "
                 ".docx para conservar el formato."));
    return true;
}

}  // namespace kestova::writer
