// The legacy .doc reader: the compound file opened with libgsf, its WordDocument and table
// streams read into a document (doc_text.hpp), that document built as a document tree and loaded
// the way a .docx is. A file that cannot be read is refused before the editor is touched.
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input.h>

#include <algorithm>
#include <map>
#include <memory>

#include "app_shell/default_log.hpp"
#include "doc_text.hpp"
#include "docx_files.hpp"
#include "import_readers.hpp"
#include "import_tree.hpp"
#include "ui_language.hpp"

namespace kestova::writer {

namespace {

struct Unref {
    void operator()(void* object) const { g_object_unref(object); }
};
using Input = std::unique_ptr<GsfInput, Unref>;
using Infile = std::unique_ptr<GsfInfile, Unref>;

// A stream of the compound file, whole; no stream is larger than the file that holds it.
bool read_stream(GsfInfile* file, const char* name, size_t cap, std::string& out) {
    const Input in(gsf_infile_child_by_name(file, name));
    const bool storage = in && GSF_IS_INFILE(in.get()) && gsf_infile_num_children(GSF_INFILE(in.get())) >= 0;
    if (!in || storage) return false;
    const gsf_off_t size = gsf_input_size(in.get());
    if (size < 0 || static_cast<uint64_t>(size) > cap) return false;
    out.resize(static_cast<size_t>(size));
    return size == 0 || gsf_input_read(in.get(), size, reinterpret_cast<guint8*>(out.data())) != nullptr;
}

void add_table(kstv_doctree* tree, const std::vector<doc::Row>& rows) {
    // Columns are the distinct cell edges of all rows, so a cell as wide as two of another row's
    // spans them; rows that gave no edges (or too many distinct ones) make one column per cell.
    std::vector<int32_t> edges;
    bool laid_out = true;
    size_t widest = 1;
    for (const doc::Row& r : rows) {
        widest = std::max(widest, r.cells.size());
        laid_out = laid_out && !r.edges.empty();
        edges.insert(edges.end(), r.edges.begin(), r.edges.end());
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    laid_out = laid_out && edges.size() >= 2 && edges.size() - 1 <= 63;
    const size_t cols = laid_out ? edges.size() - 1 : widest;
    const int32_t t = kstv_doctree_add_table(tree, static_cast<int32_t>(rows.size()), static_cast<int32_t>(cols));
    if (t < 0) return;
    const auto column = [&](int32_t edge) {
        return static_cast<int32_t>(std::lower_bound(edges.begin(), edges.end(), edge) - edges.begin());
    };
    // The cells of each row on the grid. A cell that goes on from the one above (same columns)
    // joins the block of merged rows that starts there: the block grows a row and keeps its text.
    struct Placed {
        int32_t first = 0, span = 1, height = 1;  // height 0: covered by the block above
        std::string text;
    };
    std::vector<std::vector<Placed>> placed(rows.size());
    std::map<int32_t, Placed*> above;  // by first column, the block each cell of the row before is in
    for (size_t r = 0; r < rows.size(); ++r) {
        const doc::Row& row = rows[r];
        placed[r].reserve(row.cells.size());
        std::map<int32_t, Placed*> here;
        for (size_t c = 0; c < row.cells.size(); ++c) {
            Placed cell{static_cast<int32_t>(c), 1, 1, row.cells[c]};
            if (laid_out) {
                cell.first = column(row.edges[c]);
                cell.span = column(row.edges[c + 1]) - cell.first;
                if (cell.span <= 0) continue;  // edges out of order
            }
            placed[r].push_back(std::move(cell));
            Placed& p = placed[r].back();
            const auto block = above.find(p.first);
            if (laid_out && c < row.continues.size() && row.continues[c] && block != above.end() &&
                block->second->span == p.span) {
                Placed& start = *block->second;
                ++start.height;
                if (!p.text.empty()) start.text += (start.text.empty() ? "" : "\n") + p.text;
                p.height = 0;
                here[p.first] = &start;
            } else {
                here[p.first] = &p;
            }
        }
        above = std::move(here);
    }
    for (size_t r = 0; r < rows.size(); ++r) {
        const auto ri = static_cast<int32_t>(r);
        for (const Placed& p : placed[r]) {
            if (p.height > 0)
                kstv_doctree_table_set_cell_text(tree, t, ri, p.first, p.text.data(), static_cast<int32_t>(p.text.size()),
                                                 0, nullptr);
            if (p.span < 2 && p.height == 1) continue;
            // The first cell of a block gives its size; the rest of its first row are covered
            // (col_span 0); below, the cell under the first has row_span 0, the rest nothing.
            const kstv_doctree_cell lead{p.span, p.height, 0}, rest{0, p.height == 0 ? 0 : 1, 0};
            kstv_doctree_set_table_cell(tree, t, ri, p.first, &lead);
            for (int32_t k = 1; k < p.span; ++k) kstv_doctree_set_table_cell(tree, t, ri, p.first + k, &rest);
        }
    }
    if (laid_out) {
        std::vector<int32_t> widths;
        for (size_t i = 0; i + 1 < edges.size(); ++i) widths.push_back(edges[i + 1] - edges[i]);
        kstv_doctree_set_table_grid(tree, t, widths.data(), static_cast<int32_t>(widths.size()));
    }
    const kstv_doctree_table_info info{1, 0, 0};
    kstv_doctree_set_table_props(tree, t, &info);
}

kstv_doctree* build_tree(const doc::Document& d) {
    kstv_doctree* tree = kstv_doctree_create();
    if (tree == nullptr) return nullptr;
    for (const doc::ListLevel& l : d.lists) {
        kstv_doctree_list_level level{};
        level.num_id = l.list;
        level.level = l.level;
        level.format = l.format;
        level.start = l.start;
        level.text = l.label.data();
        level.text_len = l.label.size();
        level.indent_left = 720 * (l.level + 1);
        level.hanging = 360;
        kstv_doctree_add_list_level(tree, &level);
    }
    for (const doc::Block& b : d.blocks) {
        if (b.is_table) {
            add_table(tree, b.rows);
            continue;
        }
        const int32_t p = kstv_doctree_add_paragraph(tree, b.paragraph.style);
        kstv_doctree_set_paragraph_align(tree, p, b.paragraph.align);
        if (b.paragraph.list > 0) kstv_doctree_set_paragraph_list(tree, p, b.paragraph.list, b.paragraph.list_level);
        for (const doc::Run& r : b.paragraph.runs)
            kstv_doctree_add_run(tree, p, r.text.data(), static_cast<int32_t>(r.text.size()), r.flags, nullptr);
    }
    // A document ends with a paragraph, also after a table.
    if (d.blocks.empty() || d.blocks.back().is_table) kstv_doctree_add_paragraph(tree, 0);
    return tree;
}

// libgsf's warnings about damaged compound files go to the log, not to the terminal.
void log_gsf(const gchar* domain, GLogLevelFlags, const gchar* message, gpointer) {
    app::default_log().warn("{}: {}", domain != nullptr ? domain : "libgsf", message != nullptr ? message : "");
}

}  // namespace

kstv_doctree* read_doc_tree(std::string_view bytes, std::string& reason) {
    static const bool logged = [] {
        // Some of its messages carry no domain.
        for (const char* domain : {static_cast<const char*>(nullptr), "libgsf", "libgsf:msole"})
            g_log_set_handler(domain, static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK), log_gsf, nullptr);
        return true;
    }();
    (void)logged;
    GError* error = nullptr;
    const Input memory(gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.data()),
                                            static_cast<gsf_off_t>(bytes.size()), FALSE));
    const Infile file(memory ? gsf_infile_msole_new(memory.get(), &error) : nullptr);
    if (error != nullptr) g_error_free(error);
    if (!file) {
        reason = "not a compound file";
        return nullptr;
    }
    std::string word, table;
    if (!read_stream(file.get(), "WordDocument", bytes.size(), word)) {
        reason = "no WordDocument stream";
        return nullptr;
    }
    const char* table_name = doc::table_stream_name(word, reason);
    if (table_name == nullptr) return nullptr;
    if (!read_stream(file.get(), table_name, bytes.size(), table)) {
        reason = std::string("no ") + table_name + " stream";
        return nullptr;
    }
    return read_doc_streams(word, table, reason);
}

kstv_doctree* read_doc_streams(std::string_view word_document, std::string_view table, std::string& reason) {
    const std::optional<doc::Document> document = doc::parse(word_document, table, reason);
    return document ? build_tree(*document) : nullptr;
}

bool load_doc(TextEditor& e, const std::string& path) {
    std::string bytes, reason = "the file is empty or cannot be read";
    kstv_doctree* tree = read_whole_file(path, bytes) ? read_doc_tree(bytes, reason) : nullptr;
    bytes.clear();
    if (tree == nullptr) {
        app::default_log().error("load_doc: '{}' refused: {}", path, reason);
        // The open path shows one "Open" message with this reason.
        e.load_failure = ui_text(e.is_spanish(), "open.doc_unreadable");
        return false;
    }
    load_imported_tree(e, tree);
    const int32_t paragraphs = kstv_doctree_paragraph_count(tree);
    kstv_doctree_destroy(tree);
    app::default_log().info("load_doc: read {} paragraph(s) from '{}'", paragraphs, path);
    return true;
}

}  // namespace kestova::writer
