// The .docx reader and writer: import with the list and section callbacks, every value of the
// tree read back, the document properties, then the tree written as a package and imported again,
// which must succeed with as many paragraphs, tables and images.
#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "kstv_fmt_ooxml.h"
#include "kstv_format.h"

namespace {

// Drives a round trip through the .docx code: bytes become a package, the package becomes a
// document tree, and the tree is saved and imported a second time. Both imports report list kinds
// and section texts through callbacks into a Read, which then supplies the arguments of the
// export. After each import walk() reads the tree and condenses it to a Shape, and the two shapes
// are compared at the end. An import that is refused ends the run early, provided it left no tree
// and gave a message. The seeds are made by the same exporter from trees built by hand.
constexpr size_t kMaxInput = 1 << 20;

// Filled by the callbacks while an import runs. The header and footer are copies, so they can
// still be handed to the export after the import has returned.
struct Read {
    std::vector<int32_t> list_kinds;
    std::string header, footer;
    bool has_section = false;
    int32_t page_field = 0;
};

// The kinds are stored by paragraph index, and paragraphs that were not reported get 0. A first
// call for paragraph 4 grows the empty vector to five entries, with 0 in the first four.
void on_list(int32_t paragraph, int32_t kind, void* user) {
    auto* r = static_cast<Read*>(user);
    // The range is checked before the resize, so a wild index is reported as a failure instead of
    // becoming a huge allocation or a negative size.
    if (paragraph < 0 || paragraph > 10000000) KSTV_FUZZ_FAIL("unexpected result");
    if (static_cast<size_t>(paragraph) >= r->list_kinds.size()) r->list_kinds.resize(paragraph + 1, 0);
    r->list_kinds[paragraph] = kind;
}

void on_section(const kstv_docx_section_info* info, void* user) {
    auto* r = static_cast<Read*>(user);
    // A second section report for one import is a failure, so each import needs a Read of its own.
    if (r->has_section) KSTV_FUZZ_FAIL("at most once");
    r->has_section = true;
    // A null text leaves the string empty, which is why has_section is kept apart from the texts.
    if (info->header_text) r->header = info->header_text;
    if (info->footer_text) r->footer = info->footer_text;
    r->page_field = info->has_page_field;
}

// Reads a sized value twice (size, then bytes) the way callers do.
template <typename F>
void sized(F&& get) {
    // The first call passes no buffer and asks only for the size. If it fails, the value counts as
    // absent and nothing more is checked.
    size_t len = 0;
    if (get(nullptr, &len) != KSTV_OK) return;
    // One spare byte keeps the buffer from being empty when the size is 0, while cap still passes
    // the reported size. For a size of 5 the buffer has 6 bytes and cap starts at 5.
    std::vector<char> buf(len + 1);
    size_t cap = len;
    // Once the size has been given, the second call must succeed and report the same length again.
    if (get(buf.data(), &cap) != KSTV_OK || cap != len) KSTV_FUZZ_FAIL("unexpected result");
}

// The counts that have to survive a save and a second import. The defaulted comparison covers all
// five members, so a new member joins the round-trip check by itself.
struct Shape {
    int32_t blocks, paragraphs, tables, images, bookmarks;
    bool operator==(const Shape&) const = default;
};

// Blocks, paragraphs and bookmarks are counts the tree reports, while tables and images are
// counted as the blocks go by. Most values are read only to exercise the getters; the checks cover
// ranges and agreement between calls.
Shape walk(const kstv_doctree* t) {
    Shape s{kstv_doctree_block_count(t), kstv_doctree_paragraph_count(t), 0, 0, kstv_doctree_bookmark_count(t)};
    for (int32_t i = 0; i < s.bookmarks; ++i) {
        kstv_doctree_bookmark b{};
        if (kstv_doctree_bookmark_at(t, i, &b) != KSTV_OK) KSTV_FUZZ_FAIL("unexpected result");
        // Every bookmark stands in the paragraphs there are.
        if (b.paragraph < 0 || b.paragraph >= s.paragraphs || b.end_paragraph < 0 || b.end_paragraph >= s.paragraphs)
            KSTV_FUZZ_FAIL("unexpected result");
    }
    // Each section must answer the page border query with success, whatever border it holds.
    for (int32_t i = 0; i < kstv_doctree_section_count(t); ++i) {
        kstv_doctree_page_border border{};
        if (kstv_doctree_section_page_border(t, i, &border) != KSTV_OK) KSTV_FUZZ_FAIL("unexpected result");
    }
    sized([&](char* buf, size_t* len) { return kstv_doctree_watermark(t, buf, len, nullptr); });
    for (int32_t b = 0; b < s.blocks; ++b) {
        const int32_t kind = kstv_doctree_block_kind(t, b);
        if (kind == KSTV_DOCTREE_BLOCK_TABLE) {
            const int32_t table = kstv_doctree_block_table(t, b);
            ++s.tables;
            const int32_t rows = kstv_doctree_table_rows(t, table), cols = kstv_doctree_table_cols(t, table);
            // The product is taken in 64 bits, since two large int32_t factors would overflow
            // before the comparison. A table of 1000 by 1000 still passes.
            if (static_cast<int64_t>(rows) * cols > 1000000) KSTV_FUZZ_FAIL("unexpected result");
            // Only the top left 64 by 64 cells are read, which keeps a large table to 4096 reads.
            for (int32_t r = 0; r < rows && r < 64; ++r)
                for (int32_t c = 0; c < cols && c < 64; ++c)
                    sized([&](char* buf, size_t* len) {
                        return kstv_doctree_table_cell_text(t, table, r, c, buf, len, nullptr);
                    });
        } else if (kind == KSTV_DOCTREE_BLOCK_IMAGE) {
            const int32_t image = kstv_doctree_block_image(t, b);
            ++s.images;
            int32_t w = 0, h = 0;
            // The call's result is not looked at. The zeros set before it pass the check if
            // nothing is written.
            kstv_doctree_image_size(t, image, &w, &h);
            if (w < 0 || h < 0) KSTV_FUZZ_FAIL("unexpected result");
            sized([&](char* buf, size_t* len) { return kstv_doctree_image_bytes(t, image, buf, len, nullptr); });
        }
    }
    for (int32_t p = 0; p < s.paragraphs; ++p) {
        kstv_doctree_paragraph_style(t, p);
        kstv_doctree_paragraph_align(t, p);
        kstv_doctree_paragraph_ppr_fields(t, p);
        int32_t a, b, c;
        kstv_doctree_paragraph_indent(t, p, &a, &b, &c);
        kstv_doctree_paragraph_spacing(t, p, &a, &b, &c);
        sized([&](char* buf, size_t* len) { return kstv_doctree_paragraph_text(t, p, buf, len, nullptr); });
        const int32_t runs = kstv_doctree_run_count(t, p);
        for (int32_t r = 0; r < runs; ++r) {
            kstv_run_flags flags = 0;
            // The run's flags come back through the same call as its text, so they are written on
            // both the size pass and the byte pass.
            sized([&](char* buf, size_t* len) { return kstv_doctree_run_text(t, p, r, buf, len, &flags, nullptr); });
            uint32_t color, highlight;
            kstv_doctree_run_color(t, p, r, &color, &highlight);
            int32_t half_points = 0;
            sized([&](char* buf, size_t* len) {
                return kstv_doctree_run_font(t, p, r, buf, len, &half_points, nullptr);
            });
            sized([&](char* buf, size_t* len) { return kstv_doctree_run_href(t, p, r, buf, len, nullptr); });
        }
    }
    return s;
}

// Builds a tree, exports it to a scratch file and returns the bytes of that file. The plain form
// has two paragraphs; the rich form adds a heading, list items, a table, images, bookmarks, a page
// border, a watermark and a comment.
std::string written_document(bool rich) {
    const std::string path = kstv::fuzz::scratch_dir() + "/seed.docx";
    kstv_doctree* t = kstv_doctree_create();
    int32_t p = kstv_doctree_add_paragraph(t, 1);
    kstv_doctree_add_run(t, p, "Title", -1, KSTV_RUN_BOLD, nullptr);
    p = kstv_doctree_add_paragraph(t, 0);
    kstv_doctree_add_run(t, p, "Plain\ttab and\nbreak ", -1, 0, nullptr);
    kstv_doctree_add_run(t, p, "link", -1, KSTV_RUN_ITALIC | KSTV_RUN_UNDERLINE, nullptr);
    // The runs of a paragraph are numbered from 0 in the order they were added, so 1 is the link
    // and 0, in the next two calls, is the plain text.
    kstv_doctree_set_run_href(t, p, 1, "https://example.org/a?b=1", -1);
    kstv_doctree_set_run_color(t, p, 0, 0xFF336699, 0xFFFFFF00);
    kstv_doctree_set_run_font(t, p, 0, "Caladea", 28);
    std::vector<int32_t> kinds = {0, 0};
    if (rich) {
        p = kstv_doctree_add_paragraph(t, 3);
        kstv_doctree_add_run(t, p, "Heading \xC3\xB1", -1, KSTV_RUN_STRIKETHROUGH, nullptr);
        kstv_doctree_set_paragraph_align(t, p, 2);
        kstv_doctree_set_paragraph_indent(t, p, 720, 360, -360);
        kstv_doctree_set_paragraph_spacing(t, p, 120, 240, 360);
        kstv_doctree_set_paragraph_page_break(t, p, 1);
        for (int i = 0; i < 3; ++i) {
            p = kstv_doctree_add_paragraph(t, 9);
            kstv_doctree_add_run(t, p, i == 1 ? "numbered" : "bullet", -1, 0, nullptr);
            kinds.push_back(i == 1 ? 2 : 1);
        }
        // Only two opposite corners of the 2 by 3 table get text, (0,0) and (1,2), so the other
        // cells stay as the tree made them.
        const int32_t table = kstv_doctree_add_table(t, 2, 3);
        kstv_doctree_table_set_cell_text(t, table, 0, 0, "cell", -1, KSTV_RUN_BOLD, nullptr);
        kstv_doctree_table_set_cell_text(t, table, 1, 2, "last", -1, 0, nullptr);
        const char png[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0";
        // The size comes from sizeof less the terminator, because the data has zero bytes inside:
        // strlen would stop after 8 of the 29 bytes.
        kstv_doctree_add_image(t, png, sizeof png - 1, 32, 16);
        const char jpeg[] = "\xFF\xD8\xFF\xE0 not much of a picture";
        kstv_doctree_add_image(t, jpeg, sizeof jpeg - 1, 8, 8);
        // The number after each name is its length in bytes, 7 for _GoBack and 4 for span, and has
        // to follow any change of the name.
        const kstv_doctree_bookmark bookmarks[] = {{"_GoBack", 7, 1, 3, 1, 3}, {"span", 4, 0, 1, 2, 4}};
        for (const kstv_doctree_bookmark& b : bookmarks) kstv_doctree_add_bookmark(t, &b);
        // Links the first run of the document to the bookmark named span that was just added.
        kstv_doctree_set_run_href(t, 0, 0, "#span", -1);
        kstv_doctree_section section{};
        for (int i = 0; i < 3; ++i) section.headers[i] = section.footers[i] = -1;
        // The section has to be added before the border is set, since the border call addresses it
        // by index 0.
        kstv_doctree_add_section(t, &section);
        const kstv_doctree_page_border border{15, KSTV_BORDER_LINE_DOUBLE, 12, 0xFFC00000u, 24, 1, 1, nullptr, 0};
        kstv_doctree_set_section_page_border(t, 0, &border);
        kstv_doctree_set_watermark(t, "DRAFT", -1);
        // Each text is followed by its length: 3 for Ana, 1 for A, 0 for the null pointer and 4
        // for done.
        const kstv_doctree_comment comment{"Ana", 3, "A", 1, nullptr, 0, "done", 4, 1, 0, 1, 4, 1};
        kstv_doctree_add_comment(t, &comment);
    }
    kstv_docx_export_options options{"Header line\nsecond", "Footer", 1};
    kstv_docx_core_props props{"A title", "Someone", "Subject", "k1, k2", "Cat", "Draft",
                               "2026-01-31T09:05:00Z", "2026-02-01T10:00:00Z"};
    // The plain form passes null for both the options and the properties, so the seeds cover an
    // export with them and one without.
    kstv_ooxml_export_docx_v4(t, path.c_str(), kinds.data(), static_cast<int32_t>(kinds.size()),
                              rich ? &options : nullptr, rich ? &props : nullptr, rich ? 1 : 0, nullptr);
    kstv_doctree_destroy(t);
    return kstv::fuzz::read_whole(path);
}

}  // namespace

void kstv_fuzz_seeds(kstv::fuzz::Seeds& seeds) {
    // Building the seeds already runs the exporter, so logging is turned off here too and does not
    // depend on the entry point having run.
    spdlog::set_level(spdlog::level::off);
    kstv::fuzz::add_package_seed(seeds, "plain", written_document(false));
    kstv::fuzz::add_package_seed(seeds, "rich", written_document(true));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The comma expression sets the level and yields true, and the static makes that happen once
    // per process instead of on each input.
    static const bool quiet = (spdlog::set_level(spdlog::level::off), true);
    (void)quiet;
    // A return of -1 tells libFuzzer not to keep the input in its corpus.
    if (size > kMaxInput) return -1;
    const std::string package = kstv::fuzz::package_from_input(data, size);
    const std::string& path = kstv::fuzz::input_file(package.data(), package.size());

    // The sizes differ on purpose of coverage: creator has 8 bytes and subject is passed with a
    // capacity of 0, next to fields of 64.
    char title[64], creator[8], subject[1], keywords[64], category[64], status[64], created[64], modified[64];
    kstv_ooxml_read_core_props(path.c_str(), title, sizeof title, creator, sizeof creator, subject, 0, keywords,
                               sizeof keywords, category, sizeof category, status, sizeof status, created,
                               sizeof created, modified, sizeof modified, nullptr);

    Read read;
    kstv_doctree* tree = nullptr;
    kstv_error err{};
    if (kstv_ooxml_import_docx_v2(path.c_str(), &tree, on_list, on_section, &read, &err) != KSTV_OK) {
        // A refused file must leave the tree pointer null and put a message in err. That is also
        // why returning here leaks nothing.
        if (tree != nullptr || err.message[0] == '\0') KSTV_FUZZ_FAIL("unexpected result");
        return 0;
    }
    // The shape is taken before the export, so the tree has been read in full by the time it is
    // written.
    const Shape first = walk(tree);

    // Write-back: what was read is saved and must read again the same way.
    const std::string out = kstv::fuzz::scratch_dir() + "/out.docx";
    // Without a section both texts are null; with one they may be empty strings. The pointers
    // refer into read, which must stay unchanged until the export is done.
    kstv_docx_export_options options{read.has_section ? read.header.c_str() : nullptr,
                                     read.has_section ? read.footer.c_str() : nullptr, read.page_field};
    kstv_docx_core_props props{title, creator, nullptr, keywords, category, status, created, modified};
    // The lowest bit of the input size chooses the flag, so both values are reached: 1000 bytes
    // give 0 and 1001 give 1.
    if (kstv_ooxml_export_docx_v4(tree, out.c_str(), read.list_kinds.data(),
                                  static_cast<int32_t>(read.list_kinds.size()), &options, &props, size & 1,
                                  &err) != KSTV_OK) {
        std::fprintf(stderr, "export: %s\n", err.message);
        KSTV_FUZZ_FAIL("what was read can be written");
    }
    // The tree can go now, because first holds plain counts and read holds copies.
    kstv_doctree_destroy(tree);
    kstv_doctree* again = nullptr;
    // Reusing the first Read would trip the check in on_section whenever both imports report a
    // section.
    Read read_again;
    if (kstv_ooxml_import_docx_v2(out.c_str(), &again, on_list, on_section, &read_again, &err) != KSTV_OK) {
        std::fprintf(stderr, "re-import: %s\n", err.message);
        KSTV_FUZZ_FAIL("what was written can be read");
    }
    const Shape second = walk(again);
    kstv_doctree_destroy(again);
    // An empty document is written with one empty paragraph, as word processors expect.
    if (first.blocks > 0 && !(first == second)) {
        std::fprintf(stderr, "read: %d blocks, %d paragraphs, %d tables, %d images, %d bookmarks; again: %d, %d, %d, %d, %d\n",
                     first.blocks, first.paragraphs, first.tables, first.images, first.bookmarks, second.blocks,
                     second.paragraphs, second.tables, second.images, second.bookmarks);
        KSTV_FUZZ_FAIL("the written document reads back with the same blocks");
    }
    return 0;
}
