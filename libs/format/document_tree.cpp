/*
 * Keeps paragraphs, tables and images in one list per kind, with a separate block list that holds
 * their common order. The adds fill a record and pass it to append, which stores it with its block
 * and returns the index within its kind. Readers turn such an index back into a pointer through
 * the at helpers; the pointer goes stale once a later add makes that list grow.
 */
#include "document_tree.hpp"

#include <limits>
#include <utility>

#include "kstv_format.h"

namespace kestova::format::internal {
namespace {

constexpr std::size_t kMaxEntries = static_cast<std::size_t>(std::numeric_limits<int32_t>::max());

template <typename T>
T* at(std::vector<T>& records, int32_t index) {
    return index >= 0 && static_cast<std::size_t>(index) < records.size() ? &records[static_cast<std::size_t>(index)]
                                                                          : nullptr;
}

template <typename T>
const T* at(const std::vector<T>& records, int32_t index) {
    return index >= 0 && static_cast<std::size_t>(index) < records.size() ? &records[static_cast<std::size_t>(index)]
                                                                          : nullptr;
}

// Returned by reference for cells that were not written, so reading one adds nothing to the map.
const std::vector<TreeParagraph> kEmptyCell;

}  // namespace

std::string TreeParagraph::text() const {
    std::size_t total = 0;
    for (const TreeRun& r : runs) total += r.text.size();
    std::string out;
    out.reserve(total);
    for (const TreeRun& r : runs) out += r.text;
    return out;
}

// With 4 columns, row 2 and column 1 give key 2 * 4 + 1 = 9. Column 4 of row 0 would give 4, the
// key of row 1's first cell, so has_cell must hold first.
const std::vector<TreeParagraph>& TreeTable::cell(int32_t row, int32_t col) const {
    const auto it = cells_.find(key(row, col));
    return it == cells_.end() ? kEmptyCell : it->second;
}

// Looking up with [] creates a missing entry, so the call itself makes the cell a stored one.
std::vector<TreeParagraph>& TreeTable::cell_for_writing(int32_t row, int32_t col) { return cells_[key(row, col)]; }

template <typename T>
int32_t DocumentTree::append(std::vector<T>& records, T record, int32_t kind) {
    // Tested before anything changes. The highest index handed out is 2147483646, so the counts
    // fit an int32_t as well.
    if (records.size() >= kMaxEntries || blocks_.size() >= kMaxEntries) return -1;
    const auto index = static_cast<int32_t>(records.size());
    // Room for the block first, so its push cannot throw once the record is in.
    if (blocks_.size() == blocks_.capacity()) blocks_.reserve(blocks_.empty() ? 16 : blocks_.size() * 2);
    // If this throws, no block has been added yet, so the two lists still agree.
    records.push_back(std::move(record));
    blocks_.push_back(TreeBlock{kind, index});
    return index;
}

int32_t DocumentTree::add_paragraph(int32_t style) {
    TreeParagraph p;
    p.style = style;
    return append(paragraphs_, std::move(p), KSTV_DOCTREE_BLOCK_PARAGRAPH);
}

int32_t DocumentTree::add_table(int32_t rows, int32_t cols) {
    TreeTable t;
    t.rows = rows;
    t.cols = cols;
    return append(tables_, std::move(t), KSTV_DOCTREE_BLOCK_TABLE);
}

int32_t DocumentTree::add_image(std::string_view bytes, int32_t width, int32_t height) {
    TreeImage image;
    image.bytes.assign(bytes);
    image.width = width < 0 ? 0 : width;
    image.height = height < 0 ? 0 : height;
    return append(images_, std::move(image), KSTV_DOCTREE_BLOCK_IMAGE);
}

TreeParagraph* DocumentTree::paragraph(int32_t index) { return at(paragraphs_, index); }
const TreeParagraph* DocumentTree::paragraph(int32_t index) const { return at(paragraphs_, index); }

TreeRun* DocumentTree::run(int32_t paragraph_index, int32_t run_index) {
    TreeParagraph* p = paragraph(paragraph_index);
    return p != nullptr ? at(p->runs, run_index) : nullptr;
}

const TreeRun* DocumentTree::run(int32_t paragraph_index, int32_t run_index) const {
    const TreeParagraph* p = paragraph(paragraph_index);
    return p != nullptr ? at(p->runs, run_index) : nullptr;
}

TreeTable* DocumentTree::table(int32_t index) { return at(tables_, index); }
const TreeTable* DocumentTree::table(int32_t index) const { return at(tables_, index); }
const TreeImage* DocumentTree::image(int32_t index) const { return at(images_, index); }
const TreeBlock* DocumentTree::block(int32_t index) const { return at(blocks_, index); }

}  // namespace kestova::format::internal
