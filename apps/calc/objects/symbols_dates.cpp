// Insert Symbol, Insert Date and Time, and the Ctrl+; and Ctrl+Shift+; shortcuts.
#include "symbols_dates.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>

#include "cell_grid.hpp"
#include "object_dialogs.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

constexpr int32_t kGridColumns = 8;

std::tm local_now() {
    const std::time_t now = insert_clock()();
    tzset();  // the zone in force now, not the one of the first call
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) local = std::tm{};
    return local;
}

// Rounds down where C++ division rounds towards zero: -1 by 400 gives -1, not 0. The divisor must
// not be 0.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

}  // namespace

const std::vector<SymbolSubset>& symbol_subsets() {
    // Built once and kept for the life of the program, so insert_symbol can pass the symbol
    // pointers on without copying the texts. A subset's position here is its index in the dialog.
    static const std::vector<SymbolSubset> kSubsets = {
        {"Currency", "Moneda", {"€", "£", "¥", "¢", "$", "¤", "₩", "₿", "¶", "§", "©", "®", "™", "°"}},
        {"Punctuation", "Puntuaci\xC3\xB3n", {"•", "·", "–", "—", "…", "«", "»", "¡", "¿", "‹", "›", "„", "“", "”", "‘", "’"}},
        {"Math", "Matem\xC3\xA1ticos",
         {"±", "×", "÷", "≈", "≠", "≤", "≥", "∞", "√", "∑", "∏", "∫", "µ", "∂", "∆", "∴", "¬", "∈"}},
        {"Arrows", "Flechas", {"→", "←", "↑", "↓", "↔", "↕", "⇒", "⇐", "⇑", "⇓", "⇔", "↦"}},
        {"Greek", "Griego", {"α", "β", "γ", "δ", "ε", "θ", "λ", "μ", "π", "ρ", "σ", "φ", "ω", "Ω", "Σ", "Π", "Δ", "Φ"}},
        {"Fractions", "Fracciones", {"½", "¼", "¾", "⅓", "⅔", "⅛", "⅜", "⅝", "⅞"}},
        {"Shapes", "Formas", {"■", "□", "▲", "△", "▼", "▽", "◆", "◇", "●", "○", "★", "☆"}},
    };
    return kSubsets;
}

// Returned by reference, so assigning to the result replaces the clock that local_now reads.
std::function<std::time_t()>& insert_clock() {
    static std::function<std::time_t()> clock = [] { return std::time(nullptr); };
    return clock;
}

int64_t date_serial(int32_t year, int32_t month, int32_t day) {
    // Years are counted from March, which puts the leap day at the very end of a year; January and
    // February belong to the year before.
    const int64_t y = month <= 2 ? static_cast<int64_t>(year) - 1 : year;
    const int64_t era = floor_div(y, 400);
    const int64_t yoe = y - 400 * era;
    // Five months from March on hold 153 days (31, 30, 31, 30, 31), and the division spreads them
    // in that pattern: April 1 gives (153 + 2) / 5 = 31.
    const int64_t doy = (153 * (month <= 2 ? month + 9 : month - 3) + 2) / 5 + day - 1;
    const int64_t doe = 365 * yoe + yoe / 4 - yoe / 100 + doy;
    // Each era of 400 years has 146,097 days, and the offset makes 1899-12-30 day 0. For
    // 2024-03-01, era 5 and year 24 give 730485 + 8766 - 693899 = 45352.
    return 146097 * era + doe - 693899;
}

void CellGrid::insert_symbol() {
    if (window == nullptr || sheet == nullptr) return;
    commit_edit();
    // Checked before the dialogs open, so nobody picks a symbol that the sheet would then refuse.
    if (blocked_by_protection()) return;
    const std::vector<SymbolSubset>& subsets = symbol_subsets();
    const bool with_recent = !recent_symbols.empty();
    std::string options = with_recent ? ui_text_c(spanish, "recent") : "";
    // The separator goes in front of every entry but the first, whether that is the recent list or
    // the first subset.
    for (const SymbolSubset& s : subsets) options += (options.empty() ? "" : ";") + std::string(spanish_text(s.english, s.spanish));
    const int32_t choice = ask_choice(window, ui_text_c(spanish, "symbol"), ui_text_c(spanish, "subset"),
                                      options, 0);
    if (choice < 0) return;
    std::vector<const char*> offered;
    if (with_recent && choice == 0) {
        for (const std::string& s : recent_symbols) offered.push_back(s.c_str());
    } else {
        // The recent entry, when present, takes index 0 and moves the subsets up by one.
        const int32_t subset = choice - (with_recent ? 1 : 0);
        if (subset < 0 || subset >= static_cast<int32_t>(subsets.size())) return;
        offered = subsets[static_cast<size_t>(subset)].symbols;
    }
    const int32_t picked = kstv_ui_grid_dialog(window, ui_text_c(spanish, "symbol"), offered.data(),
                                               static_cast<int32_t>(offered.size()), kGridColumns);
    if (picked < 0 || picked >= static_cast<int32_t>(offered.size())) return;
    const std::string symbol = offered[static_cast<size_t>(picked)];  // copied: the recent list changes below

    // Recorded only once a symbol is chosen, so cancelling either dialog leaves no undo step, and
    // before the cell changes, so the step holds the old content.
    record_undo();
    // The symbol is appended to the cell's present input: a cell holding 12 becomes "12€".
    const std::string input = cell_input(cursor_col, cursor_row) + symbol;
    kstv_error err{};
    kstv_sheet_set_cell(sheet, cursor_col, cursor_row, input.c_str(), &err);
    // Taking the symbol out first and putting it back in front keeps the list free of duplicates,
    // newest first.
    recent_symbols.erase(std::remove(recent_symbols.begin(), recent_symbols.end(), symbol), recent_symbols.end());
    recent_symbols.insert(recent_symbols.begin(), symbol);
    if (recent_symbols.size() > kRecentSymbols) recent_symbols.resize(kRecentSymbols);
    request_repaint();
}

void CellGrid::insert_date_time() {
    if (window == nullptr || sheet == nullptr) return;
    commit_edit();
    if (blocked_by_protection()) return;
    // The order is fixed by the index tests below: 0 and 1 write a value that stays, 2 and 3 write
    // a formula.
    const char* items[] = {
        ui_text_c(spanish, "date_static"), ui_text_c(spanish, "time_static"), ui_text_c(spanish, "date_live_today"),
        ui_text_c(spanish, "date_time_live_now"),
    };
    const int32_t item = kstv_ui_list_dialog(window, ui_text_c(spanish, "date_and_time"), items, 4, 0, nullptr);
    if (item < 0 || item > 3) return;
    // Read after the dialog has closed, so the time is that of the choice, not of opening the
    // list.
    const std::tm t = local_now();
    char text[64] = {};
    if (item == 0) std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    else if (item == 1) std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    else std::snprintf(text, sizeof text, "%s", item == 2 ? "=TODAY()" : "=NOW()");
    record_undo();
    kstv_error err{};
    kstv_sheet_set_cell(sheet, cursor_col, cursor_row, text, &err);
    set_status(ui_text(spanish, "date_time_inserted"));
    ensure_cursor_visible();
    request_repaint();
}

namespace {

// Today's serial, or with the time of day the current moment, as the active cell's input with
// the Date kind. What was being typed is dropped.
void write_now(CellGrid& g, bool with_time) {
    if (g.sheet == nullptr) return;
    // Must come before cancel_edit: on a protected cell the shortcut then leaves the text being
    // typed alone.
    if (g.blocked_by_protection()) return;
    g.cancel_edit();
    g.record_undo();
    const std::tm t = local_now();
    const int64_t serial = date_serial(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    char text[64] = {};
    if (with_time) {
        // The time as a fraction of a day: 18:00:00 is 0.75, so on day 45352 the input starts
        // 45352.75. to_chars adds no terminator, which is why one byte of the buffer is held back
        // for it.
        const double day = (t.tm_hour * 3600.0 + t.tm_min * 60.0 + t.tm_sec) / 86400.0;
        // Fixed with ten places in the C locale, whatever the process's locale says.
        const auto done = std::to_chars(text, text + sizeof text - 1, static_cast<double>(serial) + day,
                                        std::chars_format::fixed, 10);
        *done.ptr = '\0';
    } else {
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(serial));
    }
    kstv_error err{};
    kstv_sheet_set_cell(g.sheet, g.cursor_col, g.cursor_row, text, &err);
    // The input is a bare number, so this entry is what makes the cell show as a date. It is the
    // same with and without the time of day.
    g.number_formats[cell_key(g.cursor_col, g.cursor_row)] = kFormatDate;
}

}  // namespace

void CellGrid::insert_today() { write_now(*this, false); }
void CellGrid::insert_now() { write_now(*this, true); }

}  // namespace kestova::calc
