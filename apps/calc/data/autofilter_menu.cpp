// The AutoFilter drop-down of one column: conditions suited to the column's texts, numbers or
// dates, "(Select All)", "Clear filter" and a tick list of its first 60 distinct values. The choice
// becomes the column's FilterCriterion; hiding follows at the next paint (is_row_hidden). No undo
// step is taken.
#include <algorithm>
#include <unordered_set>

#include "autofilter_profile.hpp"
#include "data_dialogs.hpp"
#include "data_support.hpp"
#include "dialog_form.hpp"
#include "text_helpers.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

// The numbering is used for arithmetic: 10 to 15 index kTextConditions and 16 to 19 index kKinds
// in open_autofilter_menu. Listed values count up from 100, so a new fixed id must stay below
// that. 0 is kept for a menu closed without a choice.
enum MenuId : int32_t {
    kClear = 4,
    kSelectAll = 5,
    kEquals = 10,
    kNotEqual = 11,
    kContains = 12,
    kNotContains = 13,
    kBeginsWith = 14,
    kEndsWith = 15,
    kGreater = 16,
    kGreaterOrEqual = 17,
    kLess = 18,
    kLessOrEqual = 19,
    kBetween = 20,
    kTop10 = 21,
    kFirstValue = 100,
};

struct Label {
    const char* english;
    const char* spanish;
};

struct ConditionItem {
    int32_t id;
    Label label;
};

// Date columns reuse the numeric ids under other names, so "Before" runs through the kLess branch
// and "After" through kGreater.
const ConditionItem kDateItems[] = {
    {kEquals, {"Equals…", "Igual a…"}},
    {kLess, {"Before…", "Antes de…"}},
    {kGreater, {"After…", "Después de…"}},
    {kBetween, {"Between…", "Entre…"}},
};
const ConditionItem kNumberItems[] = {
    {kEquals, {"Equals…", "Igual a…"}},
    {kGreater, {"Greater Than…", "Mayor que…"}},
    {kGreaterOrEqual, {"Greater Or Equal…", "Mayor o igual que…"}},
    {kLess, {"Less Than…", "Menor que…"}},
    {kLessOrEqual, {"Less Or Equal…", "Menor o igual que…"}},
    {kBetween, {"Between…", "Entre…"}},
    {kTop10, {"Top 10…", "Diez mejores…"}},
};
const ConditionItem kTextItems[] = {
    {kEquals, {"Equals…", "Igual a…"}},
    {kNotEqual, {"Does Not Equal…", "Distinto de…"}},
    {kContains, {"Contains…", "Contiene…"}},
    {kNotContains, {"Does Not Contain…", "No contiene…"}},
    {kBeginsWith, {"Begins With…", "Comienza con…"}},
    {kEndsWith, {"Ends With…", "Termina con…"}},
};

// Text conditions by id 10..15: prompt title and the stored kind.
struct TextCondition {
    Label title;
    int32_t kind;
};
// Rows must follow the id order from kEquals on, since the row is found as id - kEquals:
// kContains, 12, gives row 2 and stored kind 3.
const TextCondition kTextConditions[] = {
    {{"Equals", "Igual a"}, 2},           {{"Does Not Equal", "Distinto de"}, 5},
    {{"Contains", "Contiene"}, 3},        {{"Does Not Contain", "No contiene"}, 8},
    {{"Begins With", "Comienza con"}, 6}, {{"Ends With", "Termina con"}, 7},
};

// Size of the prompt buffer including the terminating zero, so at most 127 bytes of text go in or
// come out.
constexpr int32_t kPromptBytes = 128;

// The menu's items and the label texts they point at.
class FilterMenu {
public:
    void add_filter_menu_item(const std::string& label, int32_t id, uint32_t flags) {
        labels_.push_back(utf8_prefix(label, 127));
        ids_.push_back({id, flags});
    }
    int32_t show(CellGrid& g, int32_t x, int32_t y) {
        std::vector<kstv_ui_menu_item> items;
        // The c_str pointers are taken only now, when all labels have been added: growth of
        // labels_ while adding could move the strings and leave earlier pointers dangling. They
        // need to last only for the menu call below.
        for (size_t i = 0; i < ids_.size(); ++i) items.push_back({labels_[i].c_str(), ids_[i].first, ids_[i].second});
        return data_context_menu(g.window, items.data(), static_cast<int32_t>(items.size()), x, y);
    }

private:
    // Parallel to ids_: entry i of both describes the same menu item, so they must grow together.
    std::vector<std::string> labels_;
    std::vector<std::pair<int32_t, uint32_t>> ids_;
};

bool prompt_filter_value(CellGrid& g, const char* title, const char* label, const std::string& initial, std::string* out) {
    char buf[kPromptBytes] = {};
    int32_t len = 0;
    const std::string start = utf8_prefix(initial, kPromptBytes - 1);
    // An empty answer counts as a cancel, so no condition is stored with empty text; out is
    // written only on success.
    if (data_prompt_text(g.window, title, label, start.c_str(), buf, kPromptBytes, &len) != KSTV_OK || len < 1) return false;
    *out = std::string(buf, static_cast<size_t>(std::min(len, kPromptBytes - 1)));
    return true;
}

bool prompt_filter_number(CellGrid& g, bool date_column, const char* title, double* out) {
    std::string answer;
    const char* label = date_column ? ui_text_c(g.spanish, "date_or_number")
                                    : ui_text_c(g.spanish, "number");
    if (!prompt_filter_value(g, title, label, "", &answer)) return false;
    // A plain number wins even in a date column; date text is tried only when that fails. Cancel
    // and unreadable input both return false, and the caller then leaves the column's filter as it
    // was.
    if (parse_number(answer, out)) return true;
    return date_column && parse_date_text(answer, g.spanish, out);
}

void toggle_column_filter(CellGrid& g, int32_t col, const FilterCriterion& filter) {
    // Kind 0 means no filter and is erased rather than stored. The menu loop relies on this when
    // it tests for an entry to decide whether to open again.
    if (filter.kind != 0) g.autofilter_criteria[col] = filter;
    else g.autofilter_criteria.erase(col);
}

FilterCriterion text_filter(int32_t kind, const std::string& text) {
    FilterCriterion f;
    f.kind = kind;
    f.text = text;
    return f;
}

// Conditions with one bound pass 0 as high. Equality passes the same value twice, as a range of
// kind 12 from v to v.
FilterCriterion number_filter(int32_t kind, double low, double high) {
    FilterCriterion f;
    f.kind = kind;
    f.operand1 = low;
    f.operand2 = high;
    return f;
}

// Top N: the display texts of the N largest numeric entries (ties past the N-th still pass,
// since every cell showing a kept text does).
FilterCriterion top_filter(const CellGrid& g, int32_t col, int64_t n) {
    const FilterRange& range = g.autofilter_range;
    const CellRect rows = clip_to_used(g, CellRect{col, range.header_row + 1, col, range.last_row});
    std::vector<std::pair<double, std::string>> entries;
    for (int32_t r = rows.first_row; r <= rows.last_row; ++r)
        if (g.cell_is_numeric(col, r)) entries.emplace_back(kstv_sheet_cell_number(g.sheet, col, r), g.cell_display_text(col, r));
    // Largest first, with equal numbers kept in row order. For 9, 7, 7, 3 and N = 2 the kept texts
    // are "9" and "7", so three rows pass.
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    FilterCriterion f;
    f.kind = 13;
    // N is capped at the number of numeric entries before the cast to size_t, so a huge N cannot
    // run past the vector.
    const size_t keep = static_cast<size_t>(std::min<int64_t>(n, static_cast<int64_t>(entries.size())));
    for (size_t i = 0; i < keep; ++i) f.allowed.insert(entries[i].second);
    return f;
}

}  // namespace

AutoFilterProfile CellGrid::autofilter_profile(int32_t col) const {
    AutoFilterProfile p;
    if (sheet == nullptr) return p;
    const int32_t first = autofilter_range.header_row + 1;
    const int32_t last = std::min(autofilter_range.last_row, kMaxRow);
    if (last < first) return p;
    // Counts every data row, empty ones included: with the header in row 0 and last row 10, first
    // is 1 and rows is 10. An empty range has already returned with the default profile.
    p.rows = static_cast<int64_t>(last) - first + 1;
    // Distinct texts are looked for only until one more than the list holds has turned up: past
    // that the drop-down needs just the count of numbers and dates, which a cell's kind gives
    // without its text.
    std::unordered_set<std::string> seen;
    auto note = [&](std::string text) {
        // The counter can go one past the list's limit and then stops. With 60 listed values, the
        // 61st distinct text raises distinct to 61 without being listed, which tells callers that
        // the list is incomplete.
        if (p.distinct > static_cast<int64_t>(kMaxListedValues) || seen.count(text) > 0) return;
        if (p.values.size() < kMaxListedValues) p.values.push_back(text);
        seen.insert(std::move(text));
        ++p.distinct;
    };
    // Rows past the used range are empty: they add the empty text once, nothing else.
    const CellRect used = clip_to_used(*this, CellRect{col, first, col, last});
    // With nothing used in the column, filled_last falls just before first: the loop does not run
    // and the check after it still adds the blank entry.
    const int32_t filled_last = used.empty() ? first - 1 : used.last_row;
    for (int32_t r = first; r <= filled_last; ++r) {
        const int32_t kind = kstv_sheet_cell_kind(sheet, col, r);
        if (kind == 1 || kind == 3) {
            ++p.numeric;
            // Dates are counted within the numeric cells, so a date column's cells count in both
            // totals.
            if (cell_format_kind(col, r) == kFormatDate) ++p.dates;
        }
        // The limit is tested here as well as in note, so that no display text is built once the
        // list has overflowed.
        if (p.distinct <= static_cast<int64_t>(kMaxListedValues)) note(kind == 0 ? std::string() : cell_display_text(col, r));
    }
    if (filled_last < last) note(std::string());
    return p;
}

void CellGrid::open_autofilter_menu(int32_t col, int32_t x, int32_t y) {
    if (window == nullptr || sheet == nullptr) return;
    if (col < autofilter_range.first_col || col > autofilter_range.last_col) return;
    // A pending cell entry is committed before the column is profiled, so its value can appear in
    // the list; if the commit fails, the menu does not open.
    if (!commit_pending_entry(*this)) return;
    for (;;) {
        // Profile and criterion are read afresh on each pass, so the ticks reflect the previous
        // toggle.
        const AutoFilterProfile profile = autofilter_profile(col);
        const bool dates = profile.date_column(), numbers = profile.number_column();
        const auto it = autofilter_criteria.find(col);
        // A working copy: changes reach the column only through toggle_column_filter, so leaving
        // the menu early changes nothing.
        FilterCriterion work = it != autofilter_criteria.end() ? it->second : FilterCriterion{};

        FilterMenu menu;
        auto add_conditions = [&](const auto& table) {
            for (const ConditionItem& item : table)
                menu.add_filter_menu_item(spanish_text(item.label.english, item.label.spanish), item.id, 0);
        };
        // The order matters: dates are tested first because their cells are numeric too. A column
        // that is neither gets the text conditions.
        if (dates) add_conditions(kDateItems);
        else if (numbers) add_conditions(kNumberItems);
        else add_conditions(kTextItems);
        menu.add_filter_menu_item("", 0, 1);
        menu.add_filter_menu_item(ui_text_c(spanish, "select_all"), kSelectAll, 0);
        menu.add_filter_menu_item(ui_text_c(spanish, "clear_filter"), kClear, work.kind == 0 ? 2u : 0u);
        menu.add_filter_menu_item("", 0, 1);
        for (size_t i = 0; i < profile.values.size(); ++i) {
            const std::string& v = profile.values[i];
            // Only a value filter (kind 1) can untick an entry. With no filter or with a condition
            // in force, every value shows as ticked.
            const bool ticked = work.kind != 1 || work.allowed.count(v) > 0;
            menu.add_filter_menu_item(v.empty() ? ui_text_c(spanish, "blanks") : v,
                                      kFirstValue + static_cast<int32_t>(i), ticked ? 4u : 0u);
        }
        const int32_t id = menu.show(*this, x, y);
        // Closing the menu ends the loop; toggles made on earlier passes stay in force.
        if (id == 0) return;
        // Both choices do the same thing, since a column without a criterion shows all its rows.
        if (id == kClear || id == kSelectAll) {
            autofilter_criteria.erase(col);
            request_repaint();
            return;
        }
        const bool text_column = !dates && !numbers;
        // kEquals is shared by the three tables. In a text column it is handled here as text kind
        // 2; otherwise it falls through to the numeric branch and becomes a range of kind 12.
        if ((id >= kNotEqual && id <= kEndsWith) || (id == kEquals && text_column)) {
            const TextCondition& condition = kTextConditions[id - kEquals];
            std::string answer;
            if (prompt_filter_value(*this, spanish_text(condition.title.english, condition.title.spanish),
                                    ui_text_c(spanish, "text"), work.text, &answer))
                toggle_column_filter(*this, col, text_filter(condition.kind, answer));
            request_repaint();
            return;
        }
        if ((id >= kGreater && id <= kLessOrEqual) || id == kEquals) {
            const char* title = ui_text_c(spanish, "equals");
            if (id == kGreater) title = dates ? ui_text_c(spanish, "after") : ui_text_c(spanish, "greater_than");
            if (id == kGreaterOrEqual) title = ui_text_c(spanish, "greater_or_equal");
            if (id == kLess) title = dates ? ui_text_c(spanish, "before") : ui_text_c(spanish, "less_than");
            if (id == kLessOrEqual) title = ui_text_c(spanish, "less_or_equal");
            double v = 0;
            if (prompt_filter_number(*this, dates, title, &v)) {
                static const int32_t kKinds[] = {4, 9, 10, 11};  // ids 16..19
                // The four comparison ids map by offset: kGreaterOrEqual, 17, takes entry 1, which
                // is kind 9. Equals with 5 stores the range 5 to 5.
                toggle_column_filter(*this, col,
                                     id == kEquals ? number_filter(12, v, v) : number_filter(kKinds[id - kGreater], v, 0));
            }
            request_repaint();
            return;
        }
        if (id == kBetween) {
            DialogForm form;
            form.text(ui_text_c(spanish, "from"), "", 32);
            form.text(ui_text_c(spanish, "to"), "", 32);
            double a = 0, b = 0;
            // If the form is cancelled or either field is not a number, the existing filter stays.
            // Bounds may be typed in either order: 20 and 5 become 5 to 20.
            if (form.run(window, ui_text_c(spanish, "between"), &data_form_dialog) &&
                parse_number(form.text_of(0), &a) && parse_number(form.text_of(1), &b))
                toggle_column_filter(*this, col, number_filter(12, std::min(a, b), std::max(a, b)));
            request_repaint();
            return;
        }
        if (id == kTop10) {
            std::string answer;
            if (prompt_filter_value(*this, ui_text_c(spanish, "top_10"),
                                    ui_text_c(spanish, "how_many_n"), "10", &answer)) {
                double n = 10;
                // An answer that is not a number falls back to 10 instead of cancelling.
                if (!parse_number(answer, &n)) n = 10;
                // Truncated and at least 1; a huge N keeps every entry.
                const int64_t count = n >= 9.0e18 ? INT64_MAX : std::max<int64_t>(1, static_cast<int64_t>(std::max(n, 0.0)));
                toggle_column_filter(*this, col, top_filter(*this, col, count));
            }
            request_repaint();
            return;
        }
        const int64_t index = static_cast<int64_t>(id) - kFirstValue;
        // Rejects an id that matches no listed value before it is used as an index; id 103 is the
        // fourth value, index 3.
        if (index < 0 || index >= static_cast<int64_t>(profile.values.size())) return;
        const std::string& value = profile.values[static_cast<size_t>(index)];
        const bool all_listed = profile.distinct <= static_cast<int64_t>(kMaxListedValues);
        // Starting from no filter or from a condition, the value filter begins with everything
        // ticked, as the menu showed it, so the click unticks just one value. The former condition
        // is replaced.
        if (work.kind != 1) {
            work = FilterCriterion{};
            work.kind = 1;
            if (all_listed) {
                work.allowed.insert(profile.values.begin(), profile.values.end());
            } else {
                // Values past the list stay ticked: every data row's text.
                const CellRect rows = clip_to_used(*this, CellRect{col, autofilter_range.header_row + 1, col,
                                                                   std::min(autofilter_range.last_row, kMaxRow)});
                for (int32_t r = rows.first_row; r <= rows.last_row; ++r) work.allowed.insert(cell_display_text(col, r));
                // Rows below the used range are not walked; they are all blank, so the empty text
                // is added once for them.
                if (rows.last_row < std::min(autofilter_range.last_row, kMaxRow)) work.allowed.insert(std::string());
            }
        }
        // Flips the value: erase returns 0 when it was not in the set, and then it is added.
        if (work.allowed.erase(value) == 0) work.allowed.insert(value);
        // When every value is ticked again the filter is dropped. With A, B and C, unticking B
        // leaves two texts and ticking it makes three, which clears the criterion. With an
        // incomplete list the listed count proves nothing, so the filter is kept.
        if (all_listed && work.allowed.size() >= profile.values.size()) work = FilterCriterion{};
        toggle_column_filter(*this, col, work);
        request_repaint();
        // The column has no filter left, so the menu stays closed.
        if (autofilter_criteria.count(col) == 0) return;
        // Open again at the same point, so that values can be toggled one after another.
    }
}

}  // namespace kestova::calc
