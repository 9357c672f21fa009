// The spreadsheet's data tools over typed input: criterion texts, Text to Columns positions and
// delimiters, validation bounds, lists and entries, and every number or reference typed into the
// tools' forms, prompts, lists and menus, which the harness answers from the input in place of
// the toolkit. The sheet is a small table of numbers, texts, dates, formulas and errors.
//
// Promises checked: nothing crashes or hangs; a command that takes no undo step leaves every cell
// as it was; one undo after a command that took a step restores every cell; a refused Stop entry
// stays open and writes nothing.
#include <cstring>
#include <map>
#include <string>

#include "autofilter_profile.hpp"
#include "cell_grid.hpp"
#include "criteria.hpp"
#include "data_dialogs.hpp"
#include "fuzz_support.hpp"
#include "text_split.hpp"
#include "validation_rule.hpp"

namespace {

using kestova::calc::CellGrid;
using kestova::calc::DelimiterSet;
using kestova::calc::data_dialogs;

constexpr size_t kMaxInput = 4096;
constexpr int32_t kDialogBudget = 48;  // answers per input; then every dialog is cancelled

// The input read front to back: single bytes and texts ended by NUL (or the end).
class Reader {
public:
    void reset(const uint8_t* data, size_t size) {
        data_ = data;
        size_ = size;
        at_ = 0;
        answers_ = 0;
    }
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::string text() {
        std::string out;
        while (at_ < size_ && data_[at_] != 0) out += static_cast<char>(data_[at_++]);
        if (at_ < size_) ++at_;
        return out;
    }
    // False once the input's dialogs have had their answers.
    bool answer() { return ++answers_ <= kDialogBudget && at_ < size_; }

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0, at_ = 0;
    int32_t answers_ = 0;
};

Reader& input() {
    static Reader r;
    return r;
}

int32_t fuzz_form(kstv_ui_window*, const char*, kstv_ui_form_field* fields, int32_t count) {
    Reader& in = input();
    if (!in.answer() || (in.byte() & 7) == 0) return 0;
    for (int32_t i = 0; i < count; ++i) {
        kstv_ui_form_field& f = fields[i];
        if (f.kind == 0) {
            if (f.text == nullptr || f.text_capacity < 1) continue;
            const std::string t = in.text();
            const size_t n = std::min(t.size(), static_cast<size_t>(f.text_capacity) - 1);
            std::memcpy(f.text, t.data(), n);
            f.text[n] = '\0';
        } else if (f.kind == 1) {
            f.checked = in.byte() & 1;
        } else {
            f.selected = static_cast<int8_t>(in.byte());  // out of range and negative too
        }
    }
    return 1;
}

kstv_result fuzz_prompt(kstv_ui_window*, const char*, const char*, const char*, char* out, int32_t capacity,
                        int32_t* out_len) {
    Reader& in = input();
    if (out_len != nullptr) *out_len = 0;
    if (out == nullptr || capacity < 1) return KSTV_ERR_INVALID_ARG;
    out[0] = '\0';
    if (!in.answer()) return KSTV_OK;
    const std::string t = in.text();
    if (t.size() + 1 > static_cast<size_t>(capacity)) return KSTV_ERR_INVALID_ARG;
    std::memcpy(out, t.c_str(), t.size() + 1);
    if (out_len != nullptr) *out_len = static_cast<int32_t>(t.size());
    return KSTV_OK;
}

int32_t fuzz_list(kstv_ui_window*, const char*, const char* const*, int32_t) {
    return input().answer() ? static_cast<int8_t>(input().byte()) : -1;
}

int32_t fuzz_menu(kstv_ui_window*, const kstv_ui_menu_item* items, int32_t count, int32_t, int32_t) {
    Reader& in = input();
    if (!in.answer() || count < 1) return 0;
    const uint8_t b = in.byte();
    if (b >= 0xF0) return static_cast<int32_t>(b) * 3;  // an id no item has
    const int32_t i = b % (count + 1);
    return i == count ? 0 : items[i].id;
}

// The inputs of every used cell.
std::map<std::pair<int32_t, int32_t>, std::string> inputs_of(const CellGrid& g) {
    std::map<std::pair<int32_t, int32_t>, std::string> out;
    int32_t c = -1, r = -1;
    while (kstv_sheet_next_cell(g.sheet, 0, 0, kestova::calc::kMaxCol, kestova::calc::kMaxRow, &c, &r) == 1)
        out[{c, r}] = g.cell_input(c, r);
    return out;
}

void fill_table(CellGrid& g) {
    static const char* const kTable[][4] = {
        {"Region", "Item", "Sales", "When"},     {"East", "Pen", "150", "2024-04-03"},
        {"East", "Ink", "=C2/3", "2024-01-31"},  {"West", "pen", "-5", "=1/0"},
        {"", "Glue", "ten", ""},                 {"West", "Pen", "900", "2023-12-24"},
        {"=A2", "an*t", "1e300", "=\"=x\""},     {"North", "ant", "", "45000"},
    };
    for (int32_t r = 0; r < 8; ++r)
        for (int32_t c = 0; c < 4; ++c) kstv_sheet_set_cell(g.sheet, c, r, kTable[r][c], nullptr);
    g.number_formats[kestova::calc::cell_key(3, 1)] = kestova::calc::kFormatDate;
    g.number_formats[kestova::calc::cell_key(3, 7)] = kestova::calc::kFormatDate;
}

// A selection from two corners in a window around the table, sometimes whole columns.
void select_from(CellGrid& g, Reader& in) {
    const uint8_t a = in.byte(), b = in.byte();
    g.set_active_cell(a & 7, (a >> 3) & 15);
    if (b & 0x80) g.extend_selection_to(b & 7, kestova::calc::kMaxRow);
    else g.extend_selection_to(b & 7, (b >> 3) & 15);
}

void criteria_case(Reader& in) {
    const std::string criterion = in.text();
    static const char* const kCells[] = {"", "12", "Andes", "ant", "ñu", "aaaaaaaaaaaaaaaaaaaaaaab"};
    for (const char* cell : kCells) {
        kestova::calc::advanced_criterion_match(criterion, cell, false, 0);
        kestova::calc::advanced_criterion_match(criterion, cell, true, 12);
    }
    const std::string text = in.text();
    kestova::calc::wildcard_match(text, criterion);
    kestova::calc::advanced_criterion_match(criterion, text, false, 0);
}

void validation_case(CellGrid& g, Reader& in) {
    g.dispatch("data.validation");  // the rule from the form's answers, on the selection
    for (int32_t i = 0; i < 4; ++i) {
        const std::string entry = in.text();
        const auto before = inputs_of(g);
        const kestova::calc::ValidationRule* rule = g.validation_at(g.cursor_col, g.cursor_row);
        const bool accepted = rule == nullptr || rule->accepts(entry);
        g.begin_edit(entry);
        g.commit_edit();
        if (!accepted && rule != nullptr && rule->show_error && rule->error_style == 0) {
            if (!g.editing || g.edit_text != entry) KSTV_FUZZ_FAIL("a refused Stop entry stays open");
            if (inputs_of(g) != before) KSTV_FUZZ_FAIL("a refused Stop entry writes nothing");
            g.cancel_edit();
        }
    }
}

const char* const kCommands[] = {
    "dat.sort",         "dat.sortasc",   "dat.sortdesc",     "dat.filter.standard", "dat.filter.advanced",
    "dat.subtotal",     "dat.autooutline", "ins.pivottable", "pivot.refresh",       "pivot.delete",
    "dat.form",         "data.datatable", "data.consolidate", "dat.dedup",          "dat.text2col",
};

}  // namespace

// Seeds: raw bytes (the op, selection corners, dialog answers) and NUL-ended texts, in the order
// the harness reads them.
struct SeedBytes {
    std::string bytes;
    SeedBytes& b(std::initializer_list<int> values) {
        for (int v : values) bytes += static_cast<char>(v);
        return *this;
    }
    SeedBytes& t(const std::string& text) {
        bytes += text;
        bytes += '\0';
        return *this;
    }
};

void kstv_fuzz_seeds(kstv::fuzz::Seeds& seeds) {
    const auto add = [&](const char* name, const SeedBytes& s) { seeds.push_back({name, s.bytes}); };
    add("criterion.bin", SeedBytes().b({0}).t("*a*a*a*a*a*b").t("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaac"));
    add("criterion_ops.bin", SeedBytes().b({0}).t(" >= 1e2 ").t("an?t"));
    add("advanced.bin", SeedBytes().b({1, 0x00, 0x3b}).t("A1:D8").t("F1:F2").t("F2").b({1}));
    add("advanced_bad.bin", SeedBytes().b({1, 0x00, 0x3b}).t("$A$1:D8").t("").t("$E$1").b({0}));
    add("advanced_column.bin", SeedBytes().b({1, 0x00, 0x3b}).t("A1:B1048576").t("A1:A2").t("").b({1}));
    add("text2col.bin", SeedBytes().b({2, 0x00, 0xb8}).t(",; \t").b({2}).t("5,10,10,0,99999999999999999999"));
    add("fixed_width.bin", SeedBytes().b({2, 0x08, 0x38}).t("").b({1}).t("0;1 2,,3"));
    add("validation.bin", SeedBytes()
                              .b({3, 0x0a, 0x0a, 1, 0})
                              .t("1")
                              .t("10")
                              .t("Yes; No ;maybe")
                              .b({1})
                              .t("Pick")
                              .t("one")
                              .b({1, 0})
                              .t("")
                              .t("")
                              .t("7.5")
                              .t("1e400")
                              .t(" 7 ")
                              .t("yes"));
    add("validation_list.bin", SeedBytes().b({3, 0x0a, 0x0a, 1, 2}).t("").t("").t(";").b({0}).t("").t("").b({1, 1}).t("").t(""));
    add("sort_dialog.bin", SeedBytes().b({4, 0x00, 0x3b, 1}).t("12").b({1, 1, 0, 1, 1, 2, 0, 3, 1, -1, 0, 9, 1, 0, 0, 1, 1}));
    add("subtotal.bin", SeedBytes().b({9, 0x00, 0x39, 1, 0, 1, 1, 1, 1, 1, 1, 1}));
    add("pivot.bin", SeedBytes().b({11, 0x00, 0x3b, 1}).t("A1:D8").b({1, 0, 2, 2, 0}).t("XFD1"));
    add("pivot_ok.bin", SeedBytes().b({11, 0x00, 0x3b, 1}).t("A1:C8").b({1, 0, 2, 2, 1}).t("F1"));
    add("data_form.bin", SeedBytes().b({14, 0x08, 0x08, 1}).t("x").t("y").t("z").t("w").b({3, 1}).t("").t("").t("").t("").b({4, 0}));
    add("data_table.bin", SeedBytes().b({15, 0x0a, 0x2b, 1}).t("D9").t("E9"));
    add("consolidate.bin", SeedBytes().b({16, 0x00, 0x00, 1}).t("A1:D8").t("C1:C8").t("A1:").b({2}));
    add("text2col_form.bin", SeedBytes().b({18, 0x00, 0x38, 1, 0, 1, 1, 1, 1}).t("\xc3\xb1").b({1}).t(""));
    add("autofilter.bin", SeedBytes().b({19, 0x00, 0x3b, 2, 6}).t("2"));
    add("autofilter_values.bin", SeedBytes().b({19, 0x00, 0x3b, 1, 10, 11, 10, 0}));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > kMaxInput) return 0;
    Reader& in = input();
    in.reset(data, size);
    data_dialogs().form = &fuzz_form;
    data_dialogs().prompt = &fuzz_prompt;
    data_dialogs().list = &fuzz_list;
    data_dialogs().menu = &fuzz_menu;
    CellGrid g;
    if (!g.init(false)) return 0;
    // A window the toolkit does not hold: repaints are ignored and every dialog is the harness's.
    static int fake_window = 0;
    g.window = reinterpret_cast<kstv_ui_window*>(&fake_window);
    g.spanish = (data[0] & 0x80) != 0;
    fill_table(g);
    const uint8_t op = in.byte() & 0x7F;
    if (op == 0) {
        criteria_case(in);
    } else if (op == 1) {
        select_from(g, in);
        const auto before = inputs_of(g);
        const size_t depth = g.undo_stack.size();
        const std::string list = in.text(), criteria = in.text(), copy = in.text();
        g.run_advanced_filter(list, criteria, copy, (in.byte() & 1) != 0);
        if (g.undo_stack.size() == depth && inputs_of(g) != before) KSTV_FUZZ_FAIL("a filter without an undo step wrote");
    } else if (op == 2) {
        select_from(g, in);
        DelimiterSet set{};
        for (char ch : in.text()) set[static_cast<unsigned char>(ch)] = true;
        const auto before = inputs_of(g);
        const size_t depth = g.undo_stack.size();
        const uint8_t flags = in.byte();
        g.run_text_to_columns((flags & 1) != 0, set, (flags & 2) != 0, kestova::calc::parse_break_positions(in.text()));
        if (g.undo_stack.size() == depth && inputs_of(g) != before) KSTV_FUZZ_FAIL("a refusal wrote");
        if (g.undo_stack.size() > depth) {
            g.undo();
            if (inputs_of(g) != before) KSTV_FUZZ_FAIL("undo restores Text to Columns");
        }
    } else if (op == 3) {
        select_from(g, in);
        validation_case(g, in);
    } else {
        // One command through its dialogs; the AutoFilter drop-down (op 19) on the switched-on filter.
        const size_t which = static_cast<size_t>(op - 4) % (std::size(kCommands) + 1);
        select_from(g, in);
        if (which == std::size(kCommands)) g.toggle_autofilter();
        const auto before = inputs_of(g);
        const size_t depth = g.undo_stack.size();
        if (which == std::size(kCommands)) {
            g.open_autofilter_menu(g.autofilter_range.first_col + (in.byte() & 3), 0, 0);
            // Hiding is computed per row; every row of the table answers.
            for (int32_t r = 0; r < 12; ++r) g.is_row_hidden(r);
        } else {
            g.dispatch(kCommands[which]);
            if (which == 7) g.dispatch("pivot.refresh");
        }
        if (g.undo_stack.size() == depth) {
            if (inputs_of(g) != before) KSTV_FUZZ_FAIL("a command without an undo step wrote");
        } else {
            while (g.undo_stack.size() > depth) g.undo();
            if (inputs_of(g) != before) KSTV_FUZZ_FAIL("undo restores the command's cells");
        }
    }
    data_dialogs() = {};
    return 0;
}
