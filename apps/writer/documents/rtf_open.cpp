// Opening an RTF file: the read document as a document tree, loaded the way a .docx is, or the
// reason it was refused.
#include <system_error>
#include <filesystem>

#include "app_shell/default_log.hpp"
#include "docx_files.hpp"
#include "import_readers.hpp"
#include "import_tree.hpp"
#include "rtf_document.hpp"
#include "ui_language.hpp"

namespace kestova::writer {

namespace {

// The tree takes 32-bit lengths, so longer text is cut at INT32_MAX bytes.
int32_t text_length(const std::string& text) { return static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX)); }

// The paragraph is added first because its index is needed by the calls after it. Alignment and
// list are written only when the file gave one, and empty runs are left out.
void add_paragraph(kstv_doctree* tree, ImportLists& lists, const RtfParagraph& p) {
    const int32_t index = kstv_doctree_add_paragraph(tree, p.style);
    for (const RtfRun& run : p.runs)
        if (!run.text.empty()) kstv_doctree_add_run(tree, index, run.text.data(), text_length(run.text), run.flags, nullptr);
    if (p.align != 0) kstv_doctree_set_paragraph_align(tree, index, p.align);
    if (p.list_kind != 0)
        kstv_doctree_set_paragraph_list(tree, index, lists.num_id(tree, p.list_kind, p.list_id, p.list_level), p.list_level);
}

void add_table(kstv_doctree* tree, const RtfTable& t) {
    const int32_t index = kstv_doctree_add_table(tree, static_cast<int32_t>(t.rows.size()), t.cols);
    // A table the tree does not take is left out, and the blocks after it are still added.
    if (index < 0) return;
    // The widths are empty when the grid is unknown; passing t.cols for them would read past the
    // end.
    if (static_cast<int32_t>(t.widths.size()) == t.cols)
        kstv_doctree_set_table_grid(tree, index, t.widths.data(), t.cols);
    const kstv_doctree_table_info info{t.borders ? 1 : 0, 0, 0};
    kstv_doctree_set_table_props(tree, index, &info);
    for (size_t r = 0; r < t.rows.size(); ++r)
        for (size_t c = 0; c < t.rows[r].size(); ++c) {
            const RtfCell& cell = t.rows[r][c];
            const auto row = static_cast<int32_t>(r), col = static_cast<int32_t>(c);
            // A span of 1 needs no call. A cell over three columns comes as spans 3, 0 and 0, and
            // the zeros are written too.
            if (cell.col_span != 1) {
                const kstv_doctree_cell span{cell.col_span, 1, 0};
                kstv_doctree_set_table_cell(tree, index, row, col, &span);
            }
            if (!cell.text.empty())
                kstv_doctree_table_set_cell_text(tree, index, row, col, cell.text.data(), text_length(cell.text), 0, nullptr);
        }
}

}  // namespace

// The size is tested before the read, so a file above the limit is not loaded into memory. The
// document is filled for None and Damaged and left as it was for the other results.
RtfRefusal read_rtf_file(const std::string& path, RtfDocument& doc) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return RtfRefusal::Unreadable;
    if (size == 0) return RtfRefusal::Empty;
    if (size > kMaxImportFileBytes) return RtfRefusal::TooLarge;
    std::string bytes;
    if (!read_whole_file(path, bytes)) return RtfRefusal::Unreadable;
    if (!looks_like_rtf(bytes)) return RtfRefusal::NotRtf;
    doc = parse_rtf(bytes);
    // Both tests must hold: more than 8 stray bytes, and more than one in a hundred. With 50 of
    // them, a file of 4000 bytes is damaged (5000 is above 4000) and one of 6000 bytes is not.
    if (doc.stray_controls > 8 && doc.stray_controls * 100 > bytes.size()) return RtfRefusal::Damaged;
    return RtfRefusal::None;
}

const char* rtf_refusal_key(RtfRefusal refusal) {
    switch (refusal) {
        case RtfRefusal::None: return "";
        case RtfRefusal::Unreadable: return "rtf.unreadable";
        case RtfRefusal::Empty: return "rtf.empty";
        case RtfRefusal::TooLarge: return "rtf.too_large";
        case RtfRefusal::NotRtf: return "rtf.not_rtf";
        case RtfRefusal::Damaged: return "rtf.damaged";
    }
    return "";
}

// One ImportLists serves the whole document, so the list numbers of earlier paragraphs are known
// to later ones. The caller owns the tree and must destroy it.
kstv_doctree* rtf_document_tree(const RtfDocument& document) {
    kstv_doctree* tree = kstv_doctree_create();
    if (tree == nullptr) return nullptr;
    ImportLists lists;
    for (const RtfBlock& block : document.blocks) {
        if (const auto* p = std::get_if<RtfParagraph>(&block)) add_paragraph(tree, lists, *p);
        else add_table(tree, std::get<RtfTable>(block));
    }
    return tree;
}

bool load_rtf(TextEditor& e, const std::string& path) {
    RtfDocument doc;
    const RtfRefusal refusal = read_rtf_file(path, doc);
    // A null tree stands for two cases: a refused file, or a tree that could not be created. The
    // second one leaves the reason empty.
    kstv_doctree* tree = refusal == RtfRefusal::None ? rtf_document_tree(doc) : nullptr;
    if (tree == nullptr) {
        const std::string reason = refusal == RtfRefusal::None ? std::string() : ui_text(e.is_spanish(), rtf_refusal_key(refusal));
        app::default_log().warn("load_rtf: '{}' refused: {}", path, reason);
        // The open path shows one "Open" message with this reason.
        e.load_failure = reason;
        return false;
    }
    load_imported_tree(e, tree);
    // The tree belongs to this function and is destroyed once the editor has been loaded from it.
    kstv_doctree_destroy(tree);
    // Cleared so that a notice from an earlier partial import is not shown for this document;
    // complete_remote_open reads it after loading.
    e.partial_import.clear();
    app::default_log().info("load_rtf: imported {} paragraph(s) and {} block(s) from '{}'", doc.paragraph_count(),
                            doc.blocks.size(), path);
    return true;
}

}  // namespace kestova::writer
