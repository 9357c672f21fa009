// Atomic writes, the private temporary folder, the print seam and the small text helpers.
#include "file_support.hpp"

#include <cups/cups.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>

#include "kstv_io.h"
#include "kstv_platform/folders.hpp"
#include "kstv_platform/percent.hpp"
#include "kstv_platform/print.hpp"
#include "presentation.hpp"

namespace kestova::slides {

// The reason is copied to `error` only on failure, so after a success the caller's string keeps
// whatever it held before.
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    kstv_error err{};
    static const uint8_t kNothing = 0;
    // An empty vector may return a null data(), so a zero-length write passes the address of a
    // static byte instead and the writer gets a real pointer either way.
    const kstv_result r =
        kstv_io_write_atomic(path.c_str(), bytes.empty() ? &kNothing : bytes.data(), bytes.size(), &err);
    if (r != KSTV_OK && error != nullptr) *error = err.message;
    return r == KSTV_OK;
}

std::string private_temp_folder() { return kstv::platform::private_temp_folder("kestova-slides"); }

std::string url_encode(const std::string& text) { return kstv::platform::percent_encode(text); }

// Refused characters go first and the ends are trimmed afterwards, because dropping one can expose
// a dot or space: "*.a" becomes ".a" and then "a". Spaces and dots inside the name stay.
std::string sanitize_template_name(const std::string& name) {
    std::string kept;
    for (const char ch : name) {
        // Where char is signed, the bytes of a multi-byte UTF-8 character are negative and would
        // pass the test below 32; the cast keeps accented letters from being dropped.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 32 || std::string_view("\"*/:<>?\\|").find(ch) != std::string_view::npos) continue;
        kept += ch;
    }
    const size_t first = kept.find_first_not_of(" .");
    if (first == std::string::npos) return "template";
    const size_t last = kept.find_last_not_of(" .");
    return kept.substr(first, last - first + 1);
}

std::string templates_folder() {
    std::string home;
    if (auto v = kstv::platform::env_nonempty("USERPROFILE")) home = *v;
    else if (auto h = kstv::platform::env_nonempty("HOME")) home = *h;
    else {
        char buf[4096];
        home = ::getcwd(buf, sizeof buf) != nullptr ? buf : ".";
    }
    return home + "/.kestova/slides/templates";
}

std::string compose_timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 print as 2024-03.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min);
    return text;
}

namespace {

// A function-local static is built on first use, so a setter may run during another file's static
// initialisation.
PrintFunction& print_function() {
    static PrintFunction fn;
    return fn;
}

DestinationLister& destination_lister() {
    static DestinationLister fn;
    return fn;
}

// The options a printer's properties box shows, in this order, when the destination has them.
constexpr const char* kMainOptions[] = {"printer-info",  "printer-location", "printer-make-and-model",
                                        "device-uri",    "media",            "sides",
                                        "print-color-mode", "copies"};

std::vector<PrintDestination> cups_destinations() {
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    std::vector<PrintDestination> out;
    for (int i = 0; i < count; ++i) {
        // A CUPS instance is a saved set of options under the same queue name. Only the name is
        // kept here, so instances would show up as duplicates of their queue.
        if (dests[i].name == nullptr || dests[i].name[0] == '\0' || dests[i].instance != nullptr) continue;
        PrintDestination d;
        d.name = dests[i].name;
        d.is_default = dests[i].is_default != 0;
        // Looping over the keys, not the destination's own options, fixes the order; a key the
        // destination lacks is left out, so the list may be shorter.
        for (const char* key : kMainOptions)
            if (const char* v = cupsGetOption(key, dests[i].num_options, dests[i].options); v != nullptr)
                d.options.emplace_back(key, v);
        out.push_back(std::move(d));
    }
    cupsFreeDests(count, dests);
    return out;
}

}  // namespace

void set_print_function(PrintFunction fn) { print_function() = std::move(fn); }

int print_through_seam(const std::string& path, const std::string& destination, const std::string& title,
                       std::string* error) {
    if (print_function()) return print_function()(path, destination, title, error);
    return kstv::platform::print_file(path, destination, title, error);
}

void set_destination_lister(DestinationLister fn) { destination_lister() = std::move(fn); }

std::vector<PrintDestination> list_print_destinations() {
    // An installed lister's answer is final: an empty list from it does not fall back to CUPS.
    if (destination_lister()) return destination_lister()();
    return cups_destinations();
}

}  // namespace kestova::slides

namespace kestova::slides {

// The picture is changed only after the whole file has been read, so each early return leaves its
// source and extension as they were.
void keep_picture_source(Picture& picture, const std::string& path) {
    // 2^29 bytes, 512 MiB; a file of exactly that size is still accepted.
    constexpr std::streamoff kMaxSourceBytes = std::streamoff{1} << 29;
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos) return;
    // The last dot may belong to a folder: "shots.png/cover" yields "png/cover", which matches no
    // kind and is turned away.
    std::string ext = path.substr(dot + 1);
    for (char& ch : ext) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    static const char* const kinds[] = {"png", "jpg", "jpeg", "gif", "bmp", "tif", "tiff"};
    if (std::find(std::begin(kinds), std::end(kinds), ext) == std::end(kinds)) return;
    // Opening at the end makes tellg() the file size; the seek back to 0 must come before the
    // read.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return;
    const std::streamoff size = in.tellg();
    if (size <= 0 || size > kMaxSourceBytes) return;
    auto bytes = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(size));
    in.seekg(0);
    // A read that comes up short sets the stream's fail state, so a partial copy is never
    // attached.
    if (!in.read(reinterpret_cast<char*>(bytes->data()), size)) return;
    picture.source = std::move(bytes);
    picture.source_ext = ext;
}

}  // namespace kestova::slides

namespace kestova::slides {

// The checks run from the file itself to the reader's message, and the first that applies wins; a
// folder counts as not found.
OpenFailure open_failure_reason(const std::string& path, const std::string& reader_message) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return OpenFailure::not_found;
    if (st.st_size == 0) return OpenFailure::empty;
    // A package is a zip archive: without its signature the file is something else altogether.
    char head[4] = {};
    std::ifstream in(path, std::ios::binary);
    in.read(head, sizeof head);
    // PK 3 4 opens a zip's first entry, and PK 5 6 opens an archive with no entries. The gcount
    // test turns away files shorter than four bytes.
    const bool zip = in.gcount() == 4 && head[0] == 'P' && head[1] == 'K' &&
                     ((head[2] == 3 && head[3] == 4) || (head[2] == 5 && head[3] == 6));
    if (!zip) return OpenFailure::not_a_presentation;
    // A readable archive without a presentation part is another kind of document (a .docx).
    if (reader_message.find("presentation.xml not found") != std::string::npos) return OpenFailure::not_a_presentation;
    return OpenFailure::damaged;
}

}  // namespace kestova::slides
