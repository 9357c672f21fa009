#include "xlsx_sheet_reader.hpp"

#include <cstring>
#include <memory>
#include <type_traits>
#include <unordered_map>

#include "formula_shift.hpp"
#include "xlsx_formula_prefixes.hpp"
#include "iso_date.hpp"
#include "lenient_number.hpp"
#include "xlsx_cell_ref.hpp"
#include "xlsx_cell_values.hpp"
#include "xlsx_shared_strings.hpp"
#include "xml_scanner.hpp"

namespace kestova::ooxml {

namespace {

// One cell element as either front end found it; texts already decoded.
struct CellInput {
    std::string_view ref, type, style, cell_metadata;
    bool has_style = false;
    std::string_view value;  // first <v>, "" when absent
    bool has_formula = false;
    std::string_view formula_text, formula_type, shared_index, formula_ref;
    bool has_shared_index = false;
    bool has_inline = false;
    std::string_view inline_text;
};

// Masters longer than a formula may be are not shared: a hostile part could pair one huge master
// with millions of one-line followers, each copying it.
constexpr std::size_t kMaxSharedMaster = 8192;

struct SharedMaster {
    std::string text;  // without "="
    int32_t row;
    int32_t col;
};

// Spill ranges of dynamic arrays followed at once; a part may hold millions of anchors, and each
// cell is tested against those whose rows are not yet passed.
constexpr std::size_t kMaxOpenSpills = 4096;

struct SpillRange {
    int32_t first_col, first_row, last_col, last_row;
};

struct SpillExtent {
    int32_t rows = 0, cols = 0;
};

// A cell as the rules found it, before its text is resolved: the text lies in the rules' text
// store, the shared-string table or a shared-formula master. 24 bytes, so that a sheet's cells can
// be kept until its part is known to be well-formed; the range of a spill anchor is kept aside.
struct KeptCell {
    enum class Kind : uint8_t { number, logical, shared, text, formula, follower, blank };
    int32_t row, col;
    int32_t style;  // -1 none; indices past INT32_MAX name no format, as INT32_MAX does
    Kind kind;
    uint8_t spill;
    union {
        double number;               // number, logical
        std::size_t index;           // shared: the string; text, formula: offset in the store
        const SharedMaster* master;  // follower
    };
};
static_assert(sizeof(void*) != 8 || sizeof(KeptCell) == 24);
static_assert(std::is_trivially_copyable_v<KeptCell>);

// Kept cells in blocks, so that a large sheet neither copies them as it grows nor holds room for
// twice as many.
class KeptCells {
public:
    void push_back(const KeptCell& cell) {
        if (used_ == kBlock) {
            blocks_.push_back(std::make_unique_for_overwrite<KeptCell[]>(kBlock));
            used_ = 0;
        }
        blocks_.back()[used_++] = cell;
    }
    template <class F>
    void each(F&& f) const {
        for (std::size_t b = 0; b < blocks_.size(); ++b) {
            const std::size_t n = b + 1 == blocks_.size() ? used_ : kBlock;
            for (std::size_t i = 0; i < n; ++i) f(blocks_[b][i]);
        }
    }

private:
    static constexpr std::size_t kBlock = 8192;
    std::vector<std::unique_ptr<KeptCell[]>> blocks_;
    std::size_t used_ = kBlock;
};

// The cell rules shared by both front ends: references, shared formulas, value types. With a
// sink each cell goes to it at once; without one the cells are kept for deliver().
class CellRules {
public:
    CellRules(const std::vector<std::string>& strings, const DynamicArrayMarks* marks, CellSink* sink)
        : strings_(strings), sink_(sink), marks_(marks != nullptr && !marks->empty() ? marks : nullptr) {}

    // The index of a row element, or false when the row is skipped. `r_next` counts on.
    bool row_index(bool has_r, std::string_view r, int32_t& index) {
        index = r_next_;
        if (has_r) {
            const int64_t value = lenient_int64(r);
            if (value < 1 || value > int64_t{kMaxRow} + 1) return false;
            index = static_cast<int32_t>(value - 1);
        } else if (index > kMaxRow) {
            return false;  // rows without `r` counted past the last row of a sheet
        }
        r_next_ = index + 1;
        c_next_ = 0;
        return true;
    }

    void cell(const CellInput& in, int32_t row_index) {
        KeptCell cell{};
        cell.style = -1;
        cell.kind = KeptCell::Kind::number;
        if (!in.ref.empty()) {
            CellRef ref;
            if (!parse_cell_ref(in.ref, ref)) return;
            cell.row = ref.row;
            cell.col = ref.col;
        } else {
            cell.row = row_index;
            cell.col = c_next_;
        }
        if (cell.col > kMaxCol) return;
        c_next_ = cell.col + 1;
        if (in.has_style) {
            const int64_t s = lenient_int64(in.style);
            cell.style = s < 0 ? -1 : s > INT32_MAX ? INT32_MAX : static_cast<int32_t>(s);
        }
        if (in.has_formula && formula(cell, in)) return;
        if (!spills_.empty() && in_spill(cell.row, cell.col)) cell.spill = 2;
        if (!value(cell, in) && cell.style > 0 && cell.spill == 0) {
            cell.kind = KeptCell::Kind::blank;
            emit(cell);
        }
    }

    int64_t delivered() const { return delivered_; }

    // The kept cells, in document order, to `sink`.
    void deliver(CellSink& sink) {
        std::size_t anchor = 0;
        kept_.each([&](const KeptCell& cell) {
            const SpillExtent extent = cell.spill == 1 && anchor < anchors_.size() ? anchors_[anchor++] : SpillExtent{};
            hand_on(cell, extent, sink);
        });
    }

private:
    void emit(const KeptCell& cell, SpillExtent extent = {}) {
        if (cell.kind != KeptCell::Kind::blank) ++delivered_;
        if (sink_ == nullptr) {
            kept_.push_back(cell);
            if (cell.spill == 1) anchors_.push_back(extent);
            return;
        }
        hand_on(cell, extent, *sink_);
        store_.clear();
    }

    std::size_t keep_text(std::string_view text) {
        const std::size_t at = store_.size();
        store_.append(text);
        store_.push_back('\0');
        return at;
    }

    void hand_on(const KeptCell& kept, SpillExtent extent, CellSink& sink) {
        using Kind = KeptCell::Kind;
        SheetCell cell;
        cell.row = kept.row;
        cell.col = kept.col;
        cell.style = kept.style;
        cell.spill = kept.spill;
        cell.spill_rows = extent.rows;
        cell.spill_cols = extent.cols;
        switch (kept.kind) {
            case Kind::number:
                cell.type = 1;
                cell.number = kept.number;
                break;
            case Kind::logical:
                cell.type = kValueLogical;
                cell.number = kept.number;
                cell.text = kept.number != 0 ? "TRUE" : "FALSE";
                break;
            case Kind::shared: cell.text = strings_[kept.index].c_str(); break;
            case Kind::text: cell.text = store_.data() + kept.index; break;
            case Kind::formula:
            case Kind::follower:
                cell.formula = true;
                cell.text = formula_text(kept);
                break;
            case Kind::blank: sink.blank(cell); return;
        }
        sink.cell(cell);
    }

    const char* formula_text(const KeptCell& kept) {
        scratch_.clear();
        scratch_.push_back('=');
        if (kept.kind == KeptCell::Kind::formula) {
            scratch_.append(store_.data() + kept.index);
        } else {
            const SharedMaster& master = *kept.master;
            scratch_ += shift_formula(master.text, int64_t{kept.row} - master.row, int64_t{kept.col} - master.col);
        }
        if (formula_from_file(std::string_view(scratch_).substr(1), readable_)) {
            scratch_.resize(1);
            scratch_ += readable_;
        }
        return scratch_.c_str();
    }

    bool formula(KeptCell& cell, const CellInput& in) {
        const bool shared = in.formula_type == "shared";
        const int64_t si = in.has_shared_index ? lenient_int64(in.shared_index) : -1;
        if (!in.formula_text.empty()) {
            if (shared && si >= 0 && in.formula_text.size() <= kMaxSharedMaster)
                masters_.try_emplace(si, SharedMaster{std::string(in.formula_text), cell.row, cell.col});
            cell.kind = KeptCell::Kind::formula;
            cell.index = keep_text(in.formula_text);
        } else if (shared && si >= 0) {
            const auto master = masters_.find(si);
            if (master == masters_.end()) return false;
            // Map nodes stay put while the map grows, so the master can be pointed at.
            cell.kind = KeptCell::Kind::follower;
            cell.master = &master->second;
        } else {
            return false;
        }
        SpillExtent extent;
        if (marks_ != nullptr && in.formula_type == "array") dynamic_array(cell, extent, in);
        emit(cell, extent);
        return true;
    }

    // An array formula marked as a dynamic array anchors the spill over its range (which starts at
    // its own cell).
    void dynamic_array(KeptCell& cell, SpillExtent& extent, const CellInput& in) {
        if (!marks_->marks(lenient_int64(in.cell_metadata))) return;
        CellRef first, last;
        const std::size_t colon = in.formula_ref.find(':');
        if (colon == std::string_view::npos) {
            if (!parse_cell_ref(in.formula_ref, first)) return;
            last = first;
        } else if (!parse_cell_ref(in.formula_ref.substr(0, colon), first) ||
                   !parse_cell_ref(in.formula_ref.substr(colon + 1), last)) {
            return;
        }
        if (first.row != cell.row || first.col != cell.col || last.row < first.row || last.col < first.col) return;
        cell.spill = 1;
        extent.rows = last.row - first.row + 1;
        extent.cols = last.col - first.col + 1;
        if (spills_.size() < kMaxOpenSpills) spills_.push_back({first.col, first.row, last.col, last.row});
    }

    bool in_spill(int32_t row, int32_t col) {
        // Ranges whose last row lies above this row are done: rows come in order in practice.
        if (row > last_pruned_row_) {
            last_pruned_row_ = row;
            std::erase_if(spills_, [row](const SpillRange& s) { return s.last_row < row; });
        }
        for (const SpillRange& s : spills_)
            if (row >= s.first_row && row <= s.last_row && col >= s.first_col && col <= s.last_col &&
                (row != s.first_row || col != s.first_col))
                return true;
        return false;
    }

    void text_value(KeptCell& cell, std::string_view text) {
        cell.kind = KeptCell::Kind::text;
        cell.index = keep_text(text);
        emit(cell);
    }

    void number_value(KeptCell& cell, double number) {
        cell.kind = KeptCell::Kind::number;
        cell.number = number;
        emit(cell);
    }

    // False when the cell has no value to deliver.
    bool value(KeptCell& cell, const CellInput& in) {
        const std::string_view t = in.type;
        if (t == "inlineStr") {
            if (in.inline_text.empty()) return false;
            text_value(cell, in.inline_text);
            return true;
        }
        if (in.value.empty()) return false;
        if (t == "s") {
            const int64_t index = lenient_int64(in.value);
            if (index < 0 || static_cast<uint64_t>(index) >= strings_.size()) return false;
            if (strings_[static_cast<std::size_t>(index)].empty()) return false;
            cell.kind = KeptCell::Kind::shared;
            cell.index = static_cast<std::size_t>(index);
            emit(cell);
        } else if (t == "b") {
            cell.kind = KeptCell::Kind::logical;
            cell.number = in.value[0] != '0' ? 1 : 0;
            emit(cell);
        } else if (t == "e" || t == "str") {
            text_value(cell, in.value);
        } else if (t == "d") {
            double serial = 0;
            if (parse_iso_date(in.value, serial))
                number_value(cell, serial);
            else
                text_value(cell, in.value);
        } else if (t == "n" || t.empty()) {
            number_value(cell, lenient_double(in.value));
        } else {
            return false;
        }
        return true;
    }

    const std::vector<std::string>& strings_;
    CellSink* sink_;
    const DynamicArrayMarks* marks_;
    std::vector<SpillRange> spills_;
    int32_t last_pruned_row_ = -1;
    std::unordered_map<int64_t, SharedMaster> masters_;
    KeptCells kept_;
    std::vector<SpillExtent> anchors_;  // of the kept spill anchors, in order
    std::string store_;  // texts of the cells not yet handed on, each ended by a NUL
    std::string scratch_;
    std::string readable_;  // a formula without the file's prefixes
    int32_t r_next_ = 0;
    int32_t c_next_ = 0;
    int64_t delivered_ = 0;
};

bool named(pugi::xml_node node, const char* name) { return std::strcmp(node.name(), name) == 0; }

// The DOM front end: one pass over a cell element's attributes and children.
CellInput input_of(pugi::xml_node c, std::string& inline_text) {
    CellInput in;
    // The first of repeated attributes counts, as a lookup by name finds it.
    bool has_ref = false, has_type = false;
    for (pugi::xml_attribute a = c.first_attribute(); a; a = a.next_attribute()) {
        const char* n = a.name();
        if (n[0] == 'r' && n[1] == 0 && !has_ref) {
            in.ref = a.value();
            has_ref = true;
        } else if (n[0] == 't' && n[1] == 0 && !has_type) {
            in.type = a.value();
            has_type = true;
        } else if (n[0] == 's' && n[1] == 0 && !in.has_style) {
            in.style = a.value();
            in.has_style = true;
        } else if (n[0] == 'c' && n[1] == 'm' && n[2] == 0 && in.cell_metadata.empty()) {
            in.cell_metadata = a.value();
        }
    }
    pugi::xml_node v, f, is;
    for (pugi::xml_node child = c.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        if (!v && named(child, "v")) v = child;
        else if (!f && named(child, "f")) f = child;
        else if (!is && named(child, "is")) is = child;
    }
    in.value = v.child_value();
    if (f) {
        in.has_formula = true;
        in.formula_text = f.child_value();
        in.formula_type = f.attribute("t").value();
        in.formula_ref = f.attribute("ref").value();
        const pugi::xml_attribute si = f.attribute("si");
        in.has_shared_index = static_cast<bool>(si);
        in.shared_index = si.value();
    }
    if (is) {
        in.has_inline = true;
        inline_text = rich_text(is);
        in.inline_text = inline_text;
    }
    return in;
}

// Collects the text directly inside one element as a DOM reader keeps it: the first text that is
// not whitespace only, or a whitespace-only text that is the element's only child. Text that
// needs no decoding is viewed where it lies, in the part's bytes.
class TextSlot {
public:
    void reset() {
        view_ = {};
        owned_ = false;
        filled_ = false;
        candidate_ = false;
        pieces_ = 0;
        children_ = 0;
    }
    void text(std::string_view raw, bool cdata) {
        ++pieces_;
        if (filled_) return;
        const bool blank = !cdata && is_blank(raw);
        if (blank) {
            if (!candidate_) {
                candidate_ = true;
                candidate_text_ = raw;
            }
            return;
        }
        if (cdata)
            view_ = raw.substr(0, raw.find('\0'));
        else if (plain(raw))
            view_ = raw;
        else
            decode(raw);
        filled_ = true;
    }
    void child() { ++children_; }
    // The element's text once it has ended.
    std::string_view finish() {
        if (!filled_ && candidate_ && pieces_ == 1 && children_ == 0) decode(candidate_text_);
        return view_;
    }
    // Whether the text lies in the slot's own room, which the next element reuses.
    bool owned() const { return owned_; }

private:
    static bool is_blank(std::string_view raw) {
        for (const char c : raw)
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
        return true;
    }
    static bool plain(std::string_view raw) {
        for (const char c : raw)
            if (c == '&' || c == '\r' || c == '\0') return false;
        return true;
    }
    void decode(std::string_view raw) {
        value_.clear();
        append_decoded(value_, raw);
        view_ = value_;
        owned_ = true;
    }

    std::string value_;
    std::string_view view_, candidate_text_;
    bool owned_ = false, filled_ = false, candidate_ = false;
    int pieces_ = 0, children_ = 0;
};

// A raw attribute value as the DOM reader gives it; `store` holds it when it had to be decoded.
std::string_view decoded_value(std::string_view raw, std::string& store) {
    std::size_t nul = std::string_view::npos;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '&') {
            store.clear();
            append_decoded(store, raw);
            return store;
        }
        if (raw[i] == '\0' && nul == std::string_view::npos) nul = i;
    }
    return raw.substr(0, nul);
}

std::string_view decoded_attribute(const XmlScanner& scanner, std::string_view name, bool& present, std::string& store) {
    std::string_view raw;
    present = scanner.attribute(name, raw);
    return decoded_value(raw, store);
}

// The streaming front end, fed the events of a scan inside <sheetData>. Depths below that
// element: 1 row, 2 c, 3 v/f/is, 4 t or r inside is, 5 t inside r.
class CellStream {
public:
    explicit CellStream(CellRules& rules) : rules_(rules) {}

    // `base` is the depth of the <sheetData> element in the scan.
    void event(XmlScanner::Event e, const XmlScanner& scanner, std::size_t base) {
        scanner_ = &scanner;
        base_ = base;
        if (e == XmlScanner::Event::start) start();
        else if (e == XmlScanner::Event::end) end();
        else if (e == XmlScanner::Event::text) text();
    }

private:
    enum class Slot { none, value, formula, inline_t, run_t };

    void start() {
        const std::size_t d = scanner_->depth() - base_;
        const std::string_view name = scanner_->name();
        if (current_ != Slot::none && d == slot_depth_ + 1) slot().child();
        if (d == 1) {
            in_row_ = name == "row" && row_start();
        } else if (d == 2) {
            in_cell_ = in_row_ && name == "c";
            if (in_cell_) cell_start();
        } else if (d == 3 && in_cell_) {
            if (name == "v" && !seen_v_) {
                seen_v_ = true;
                open_slot(Slot::value, d);
            } else if (name == "f" && !seen_f_) {
                seen_f_ = true;
                input_.has_formula = true;
                bool present = false;
                input_.formula_type = decoded_attribute(*scanner_, "t", present, f_type_);
                input_.shared_index = decoded_attribute(*scanner_, "si", input_.has_shared_index, f_si_);
                input_.formula_ref = decoded_attribute(*scanner_, "ref", present, f_ref_);
                open_slot(Slot::formula, d);
            } else if (name == "is" && !seen_is_) {
                seen_is_ = in_is_ = true;
                input_.has_inline = true;
            }
        } else if (d == 4 && in_is_) {
            if (name == "t") open_slot(Slot::inline_t, d);
            else if (name == "r") in_run_ = true;
        } else if (d == 5 && in_run_ && name == "t") {
            open_slot(Slot::run_t, d);
        }
    }

    void end() {
        const std::size_t d = scanner_->depth() - base_;
        if (current_ != Slot::none && d == slot_depth_) close_slot();
        if (d == 5) return;
        if (d == 4) {
            in_run_ = false;
        } else if (d == 3) {
            in_is_ = false;
        } else if (d == 2 && in_cell_) {
            // Direct texts of <is> come before the texts of its runs, whatever the document order.
            inline_text_ += run_text_;
            input_.inline_text = inline_text_;
            input_.value = value_;
            input_.formula_text = formula_text_;
            rules_.cell(input_, row_index_);
            in_cell_ = false;
        } else if (d == 1) {
            in_row_ = false;
        }
    }

    void text() {
        if (current_ != Slot::none && scanner_->open_depth() - base_ == slot_depth_) slot().text(scanner_->text(), scanner_->cdata());
    }

    bool row_start() {
        bool has_r = false;
        std::string store;
        const std::string_view r = decoded_attribute(*scanner_, "r", has_r, store);
        return rules_.row_index(has_r, r, row_index_);
    }

    void cell_start() {
        input_ = CellInput{};
        // One pass over the attributes; the first of repeated ones counts, as a lookup by name
        // finds it.
        bool has_ref = false, has_type = false, has_cm = false;
        for (const auto& [key, raw] : scanner_->attributes()) {
            if (key == "r" && !has_ref) {
                has_ref = true;
                input_.ref = decoded_value(raw, ref_);
            } else if (key == "t" && !has_type) {
                has_type = true;
                input_.type = decoded_value(raw, type_);
            } else if (key == "s" && !input_.has_style) {
                input_.has_style = true;
                input_.style = decoded_value(raw, style_);
            } else if (key == "cm" && !has_cm) {
                has_cm = true;
                input_.cell_metadata = decoded_value(raw, cm_);
            }
        }
        seen_v_ = seen_f_ = seen_is_ = in_is_ = in_run_ = false;
        value_ = {};
        formula_text_ = {};
        inline_text_.clear();
        run_text_.clear();
    }

    TextSlot& slot() { return slot_; }
    void open_slot(Slot which, std::size_t depth) {
        current_ = which;
        slot_depth_ = depth;
        slot_.reset();
    }
    void close_slot() {
        const std::string_view text = slot_.finish();
        const auto kept = [&](std::string& store) -> std::string_view {
            if (!slot_.owned()) return text;
            store.assign(text);
            return store;
        };
        switch (current_) {
            case Slot::value: value_ = kept(value_store_); break;
            case Slot::formula: formula_text_ = kept(formula_store_); break;
            case Slot::inline_t: inline_text_ += text; break;
            case Slot::run_t: run_text_ += text; break;
            case Slot::none: break;
        }
        current_ = Slot::none;
    }

    const XmlScanner* scanner_ = nullptr;
    std::size_t base_ = 0;
    CellRules& rules_;
    CellInput input_;
    bool in_row_ = false, in_cell_ = false, in_is_ = false, in_run_ = false;
    bool seen_v_ = false, seen_f_ = false, seen_is_ = false;
    int32_t row_index_ = 0;
    Slot current_ = Slot::none;
    std::size_t slot_depth_ = 0;
    TextSlot slot_;
    // Decoded attribute values when they held references; otherwise the views point into the
    // part's bytes, which outlive the scan.
    std::string ref_, type_, style_, cm_, f_type_, f_si_, f_ref_;
    std::string_view value_, formula_text_;  // in the part's bytes or the stores below
    std::string value_store_, formula_store_, inline_text_, run_text_;
};

}  // namespace

int64_t read_sheet_cells(pugi::xml_node worksheet, const std::vector<std::string>& shared_strings, CellSink& sink,
                         const DynamicArrayMarks* marks) {
    CellRules rules(shared_strings, marks, &sink);
    std::string inline_text;
    for (pugi::xml_node row = worksheet.child("sheetData").child("row"); row; row = row.next_sibling("row")) {
        const pugi::xml_attribute r = row.attribute("r");
        int32_t index = 0;
        if (!rules.row_index(static_cast<bool>(r), r.value(), index)) continue;
        for (pugi::xml_node c = row.child("c"); c; c = c.next_sibling("c")) rules.cell(input_of(c, inline_text), index);
    }
    return rules.delivered();
}

struct SheetDataCells::State {
    State(const std::vector<std::string>& strings, const DynamicArrayMarks* marks)
        : rules(strings, marks, nullptr), stream(rules) {}
    CellRules rules;
    CellStream stream;
};

SheetDataCells::SheetDataCells(const std::vector<std::string>& shared_strings, const DynamicArrayMarks* marks)
    : state_(std::make_unique<State>(shared_strings, marks)) {}

SheetDataCells::~SheetDataCells() = default;

bool SheetDataCells::read(XmlScanner& scanner, std::size_t depth, RowHook* rows) {
    for (;;) {
        const XmlScanner::Event e = scanner.next();
        // The element is open, so the scan cannot be done before its end tag.
        if (e == XmlScanner::Event::error || e == XmlScanner::Event::done) return false;
        if (e == XmlScanner::Event::end && scanner.depth() == depth) return true;
        state_->stream.event(e, scanner, depth);
        if (rows != nullptr && e == XmlScanner::Event::start && scanner.depth() == depth + 1 && scanner.name() == "row")
            rows->row(scanner);
    }
}

int64_t SheetDataCells::deliver(CellSink& sink) {
    state_->rules.deliver(sink);
    return state_->rules.delivered();
}

}  // namespace kestova::ooxml
