// An attached file as the presentation program's panel takes it: the first input byte picks the
// file's kind (its low three bits an extension, bit 3 the Spanish labels), the rest is the file
// (a .docx from a part list or an archive). What goes into a request is well-formed UTF-8 without
// NUL bytes, the text at most 24000 bytes, and the same path is never taken twice.
#include <spdlog/spdlog.h>

#include <cstring>
#include <string>
#include <vector>

#include "attachment_text.hpp"
#include "fuzz_support.hpp"
#include "kstv_fmt_ooxml.h"
#include "kstv_format.h"
#include "kstv_pdf.h"
#include "kstv_platform/utf8.hpp"

namespace {

using kestova::assistant::Attachment;

constexpr size_t kMaxInput = 1 << 17;
// Indexed by the low three bits of the first byte, so there must be eight entries. The order
// matters to the seeds, which name kinds by number: 4 is .docx, 5 is .pdf and 6 is .png. The empty
// entry gives a file without an extension.
const char* const kExtensions[] = {".txt", ".CSV", ".md", "", ".docx", ".pdf", ".png", ".JPG"};

std::string seed(int kind, const std::string& file) { return std::string(1, static_cast<char>(kind)) + file; }

// The tree is only needed until the export has written the file; the seed is what is read back
// from disk.
std::string written_docx() {
    const std::string path = kstv::fuzz::scratch_dir() + "/seed.docx";
    kstv_doctree* t = kstv_doctree_create();
    int32_t p = kstv_doctree_add_paragraph(t, 1);
    kstv_doctree_add_run(t, p, "Plan del proyecto", -1, KSTV_RUN_BOLD, nullptr);
    p = kstv_doctree_add_paragraph(t, 0);
    kstv_doctree_add_run(t, p, "Fase 1: dise\xC3\xB1o y an\xC3\xA1lisis", -1, 0, nullptr);
    kstv_error err{};
    kstv_ooxml_export_docx(t, path.c_str(), &err);
    kstv_doctree_destroy(t);
    return kstv::fuzz::read_whole(path);
}

std::string written_pdf() {
    kstv_pdf* pdf = kstv_pdf_create(595, 842);
    kstv_pdf_begin_page(pdf);
    kstv_pdf_text(pdf, 72, 72, 12, 0, 0x000000, "Caf\xC3\xA9 \xE2\x82\xAC 10");
    kstv_pdf_end_page(pdf);
    size_t len = 0;
    kstv_pdf_finish(pdf, nullptr, &len);
    std::string out(len, '\0');
    kstv_pdf_finish(pdf, out.data(), &len);
    kstv_pdf_destroy(pdf);
    // Cuts the text to the length the second call reports.
    out.resize(len);
    return out;
}

// Run after prepare_attachment, so it judges the text as it was prepared. The path must come back
// byte for byte, while the name and the text need to be valid UTF-8.
void check(const Attachment& a, const std::string& path) {
    if (a.path != path) KSTV_FUZZ_FAIL("the path as received");
    if (!kstv::platform::is_valid_utf8(a.name) || !kstv::platform::is_valid_utf8(a.text))
        KSTV_FUZZ_FAIL("well-formed name and text");
    if (a.text.size() > kestova::assistant::max_attachment_text) KSTV_FUZZ_FAIL("at most 24000 bytes of text");
    if (a.text.find('\0') != std::string::npos) KSTV_FUZZ_FAIL("no NUL byte in the text");
}

}  // namespace

void kstv_fuzz_seeds(kstv::fuzz::Seeds& seeds) {
    spdlog::set_level(spdlog::level::off);
    // The two bytes of é sit at offsets 23999 and 24000, so a cut at 24000 bytes falls between
    // them. Keeping the first half alone would make the text malformed.
    seeds.push_back({"straddle.txt", seed(0, std::string(23999, 'x') + "\xC3\xA9" + std::string(99, 'y'))});
    seeds.push_back({"latin1.csv", seed(1, "caf\xE9;\xFF\xFE;1\n")});
    // The explicit length of 6 is needed because the literal holds zero bytes; it is a byte order
    // mark and "hi" in little-endian UTF-16.
    seeds.push_back({"utf16.md", seed(2, std::string("\xFF\xFEh\0i\0", 6))});
    // 11 is 8 + 3: Spanish labels and no extension.
    seeds.push_back({"none", seed(11, "plain words \xF0\x9F\x98\x80")});
    kstv::fuzz::Seeds docx;
    kstv::fuzz::add_package_seed(docx, "docx", written_docx());
    // add_package_seed gives an archive and a part list; each gets the kind byte for .docx in
    // front.
    for (const kstv::fuzz::Seed& s : docx) seeds.push_back({s.name, seed(4, s.bytes)});
    seeds.push_back({"text.pdf", seed(5, written_pdf())});
    seeds.push_back({"broken.png", seed(6, "\x89PNG\r\n\x1a\n\0\0\0\rIHDR")});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (spdlog::set_level(spdlog::level::off), true);
    (void)quiet;
    // An empty input has no kind byte, so it must be refused before `data[0]` is read.
    if (size == 0 || size > kMaxInput) return -1;
    const int kind = data[0];
    const char* extension = kExtensions[kind & 7];
    std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
    if (std::strcmp(extension, ".docx") == 0) file = kstv::fuzz::package_from_input(data + 1, size - 1);
    // The name depends only on the extension, so later inputs of the same kind overwrite the file
    // and the folder stays small.
    const std::string path = kstv::fuzz::scratch_dir() + "/attached" + extension;
    kstv::fuzz::write_whole(path, reinterpret_cast<const uint8_t*>(file.data()), file.size());

    const bool spanish = (kind & 8) != 0;
    std::vector<Attachment> list;
    // The list starts empty, so one accepted file must leave exactly one entry, which the steps
    // below index as `list[0]`.
    if (!kestova::assistant::add_attachment(list, path, spanish) || list.size() != 1)
        KSTV_FUZZ_FAIL("a regular file is taken");
    kestova::slides::prepare_attachment(list[0]);
    check(list[0], path);
    // The path is already in the list, so this second attempt has to be refused.
    if (kestova::assistant::add_attachment(list, path, spanish)) KSTV_FUZZ_FAIL("a path only once");
    const std::string context = kestova::assistant::attachments_context(list, spanish);
    if (!kstv::platform::is_valid_utf8(context)) KSTV_FUZZ_FAIL("a well-formed context");
    // For kind 5 the context must contain "attached.pdf]" and a line break, in either language.
    if (context.find("attached" + std::string(extension) + "]\n") == std::string::npos)
        KSTV_FUZZ_FAIL("the file's label line");
    return 0;
}
