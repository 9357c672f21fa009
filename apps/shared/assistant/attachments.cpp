/*
 * Turns chosen files into text that an assistant request can carry. add_attachment vets the path,
 * picks a reader by extension and passes the result through make_sendable before storing it;
 * attachments_context later writes the stored records out as labelled blocks. The readers answer a
 * failure with an empty text instead of an error, so a file whose content cannot be read is still
 * attached under its name.
 */
#include "assistant/attachments.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "kstv_fmt_ooxml.h"
#include "kstv_platform/utf8.hpp"
#include "kstv_format.h"
#include "kstv_pdf.h"
#include "kstv_ui.h"

namespace kestova::assistant {

namespace {

// Both lists are compared byte for byte, so an extension must come lower-cased and without its
// dot, as lower_extension gives it.
constexpr std::array<std::string_view, 10> image_exts{"png", "jpg", "jpeg", "gif", "bmp",
                                                       "webp", "tif", "tiff", "svg", "ico"};
constexpr std::array<std::string_view, 36> text_exts{
    "txt", "md", "markdown", "csv", "tsv", "json", "xml", "yaml", "yml", "ini", "log", "html",
    "htm", "tex", "rtf", "cpp", "hpp", "h",   "c",   "cc",   "cs",  "py",  "js",  "ts",
    "java", "go", "rs", "rb",  "php", "sql", "sh",  "ps1", "bat", "toml", "cfg", "conf"};

// At most max_attachment_text bytes, ending on a character boundary.
void cut_text(std::string& text) { text.resize(sendable_text(text).size()); }

bool is_own_regular_file(const std::string& path) {
    struct stat st {};
    // lstat looks at the link itself, not its target, which is how symbolic links are turned down.
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string describe_image(const std::string& path, bool spanish) {
    const int32_t language = spanish ? 1 : 0;
    std::size_t size = 0;
    // The first call passes no buffer and only asks for the size. That size includes the
    // terminator, so 1 means an empty description.
    if (kstv_ui_image_describe(path.c_str(), language, nullptr, &size) != 0 || size <= 1) return {};
    std::string text(size, '\0');
    std::size_t got = size;
    if (kstv_ui_image_describe(path.c_str(), language, text.data(), &got) != 0) return {};
    // Ends the text at its first NUL. When there is none, find gives npos and the minimum falls
    // back to size - 1.
    text.resize(std::min(text.find('\0'), size - 1));
    return text;
}

// What a request may carry of an attachment read from a file.
void make_sendable(Attachment& attachment) {
    attachment.name = well_formed_utf8(attachment.name);
    std::string& text = attachment.text;
    // Repair has to come before the cut, since it can lengthen the text: a bad byte becomes
    // U+FFFD, three bytes in UTF-8, so 24000 bytes of accented Latin-1 letters could grow to
    // 72000.
    text = well_formed_utf8(text);
    cut_text(text);
    // Runs last because it only shortens the text, and removing single zero bytes cannot split a
    // character.
    std::erase(text, '\0');
}

}  // namespace

std::string_view sendable_text(std::string_view text) {
    // The result is a view into the argument, which must outlive it.
    return text.size() > max_attachment_text ? text.substr(0, kstv::platform::utf8_prefix_length(text, max_attachment_text))
                                             : text;
}

std::string well_formed_utf8(std::string_view text) {
    if (kstv::platform::is_valid_utf8(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + 16);
    std::uint32_t cp = 0;
    for (std::size_t at = 0; at < text.size();) {
        // The loop moves on by what decode_utf8 returns, so it relies on at least one byte being
        // consumed even for ill-formed input.
        at += kstv::platform::decode_utf8(text, at, &cp);
        kstv::platform::append_utf8(out, cp);
    }
    return out;
}

std::string path_last_component(const std::string& path) {
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string lower_extension(const std::string& path) {
    // Searching only the last component keeps a dot in a folder name out: "/v1.2/readme" has no
    // extension. "a.tar.gz" gives "gz" and ".profile" gives "profile".
    const std::string name = path_last_component(path);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos) return {};
    std::string ext = name.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

bool is_image_ext(const std::string& ext) {
    return std::find(image_exts.begin(), image_exts.end(), ext) != image_exts.end();
}

bool is_text_ext(const std::string& ext) {
    return std::find(text_exts.begin(), text_exts.end(), ext) != text_exts.end();
}

std::string read_text_file(const std::string& path) {
    // The path may have changed since add_attachment looked at it, so a link is refused again
    // here, and O_NONBLOCK keeps a FIFO from stalling the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return {};
    struct stat st {};
    std::string text;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char block[8192];
        // Can run past the limit by part of a block: three full blocks make 24576 bytes, which
        // cut_text brings back to 24000 or just below. A read error keeps what was read so far.
        while (text.size() < max_attachment_text) {
            const ssize_t got = ::read(fd, block, sizeof block);
            if (got <= 0) break;
            text.append(block, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    cut_text(text);
    return text;
}

std::string read_docx_text(const std::string& path) {
    kstv_doctree* tree = nullptr;
    kstv_error error{};
    if (kstv_ooxml_import_docx(path.c_str(), &tree, &error) != 0 || tree == nullptr) {
        // A tree handed back along with a failure status still has to be destroyed here.
        if (tree != nullptr) kstv_doctree_destroy(tree);
        return {};
    }
    std::string text;
    const int32_t count = kstv_doctree_paragraph_count(tree);
    // Stops converting once enough text is collected; the paragraph that crosses the limit is
    // trimmed by cut_text.
    for (int32_t i = 0; i < count && text.size() < max_attachment_text; ++i) {
        std::size_t size = 0;
        kstv_doctree_paragraph_text(tree, i, nullptr, &size, nullptr);
        if (size != 0) {
            std::string part(size, '\0');
            std::size_t got = size;
            if (kstv_doctree_paragraph_text(tree, i, part.data(), &got, nullptr) == 0)
                text.append(part.data(), std::min(got, size));
        }
        // Added for empty and unreadable paragraphs as well, so the paragraph breaks survive.
        text += '\n';
    }
    kstv_doctree_destroy(tree);
    cut_text(text);
    return text;
}

std::string read_pdf_text(const std::string& path) {
    std::size_t size = 0;
    // Success is 1 here, unlike the 0 of the image and .docx calls. A size below 2 leaves no room
    // for text besides the terminator.
    if (kstv_pdf_extract_text_file(path.c_str(), nullptr, &size) != 1 || size < 2) return {};
    std::string text(size, '\0');
    std::size_t got = size;
    if (kstv_pdf_extract_text_file(path.c_str(), text.data(), &got) != 1) return {};
    text.resize(std::min(text.find('\0'), size - 1));
    cut_text(text);
    return text;
}

bool add_attachment(std::vector<Attachment>& list, const std::string& path, bool spanish) {
    if (path.empty() || list.size() >= max_attachments) return false;
    if (!is_own_regular_file(path)) return false;
    for (const Attachment& a : list)
        if (a.path == path) return false;
    Attachment added;
    added.path = path;
    added.name = path_last_component(path);
    const std::string ext = lower_extension(path);
    // An extension that no branch takes, such as "zip", is attached with an empty text, so the
    // request still names the file.
    if (is_image_ext(ext)) {
        added.is_image = true;
        added.text = describe_image(path, spanish);
    } else if (ext == "docx") {
        added.text = read_docx_text(path);
    } else if (ext == "pdf") {
        added.text = read_pdf_text(path);
    } else if (is_text_ext(ext)) {
        added.text = read_text_file(path);
    }
    make_sendable(added);
    list.push_back(std::move(added));
    return true;
}

std::string attachments_context(const std::vector<Attachment>& list, bool spanish) {
    std::string out;
    for (const Attachment& a : list) {
        if (a.is_image) {
            out += spanish ? "[Imagen adjunta: " : "[Attached image: ";
            out += a.name + "]\n";
            if (!a.text.empty()) {
                out += sendable_text(a.text);
                out += "\n";
            }
        } else {
            out += spanish ? "[Documento adjunto: " : "[Attached document: ";
            out += a.name + "]\n";
            out += sendable_text(a.text);
            out += "\n";
        }
    }
    return out;
}

std::string choose_attachment_path(kstv_ui_window* window, const char* title, const char* const (&filters)[4]) {
    if (window == nullptr) return {};
    kstv_ui_file_dialog_options options{};
    options.struct_size = sizeof options;
    options.title = title;
    options.filters = filters;
    // Counts label and pattern pairs, not the four strings.
    options.filter_count = 2;
    char path[2048] = {};
    int32_t length = 0;
    kstv_error error{};
    if (kstv_ui_open_file_dialog(window, &options, path, static_cast<int32_t>(sizeof path), &length, &error) != KSTV_OK ||
        length <= 0)
        return {};
    return std::string(path, static_cast<size_t>(length));
}

}  // namespace kestova::assistant
