// Conditional-format commands: Data Bars, Icon Sets and Color Scales add a rule for the selection
// or remove the one already there; the manager lists, edits and deletes rules; the rule form.
#include <cmath>
#include <cstring>

#include "formatting.hpp"
#include "number_format.hpp"
#include "text_helpers.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

// Adds, removes and edits the conditional-format rules held in cf_rules. The bar, icon and scale
// commands work as toggles: a rule of the fitting kind over exactly the selected rectangle is
// removed, otherwise a new one goes at the end, and an overlapping or smaller range does not count
// as a match. The manager loops over a list of rule texts and passes a chosen one to edit_cf_rule.
// Each change to the list follows a record_undo and ends in a repaint request, and dialogs are
// answered before the undo step is taken, so cancelling leaves none.
bool same_range(const CfRule& rule, const CellRect& r) {
    return rule.first_col == r.first_col && rule.first_row == r.first_row && rule.last_col == r.last_col &&
           rule.last_row == r.last_row;
}

// Sets only kind and range; colour index, N, value and formula keep CfRule's defaults until the
// caller fills them.
CfRule rule_over(const CellRect& r, int32_t kind) {
    CfRule rule;
    rule.kind = kind;
    rule.first_col = r.first_col;
    rule.first_row = r.first_row;
    rule.last_col = r.last_col;
    rule.last_row = r.last_row;
    return rule;
}

std::string two_decimals(double v) { return format_number(v, kFormatNumber, 2); }

// The item pointers borrow `labels`, which lives until the dialog returns. The answer is passed on
// unchecked, so callers must test its range before using it as an index.
int32_t choose_from_list(CellGrid& g, const char* title, const std::vector<std::string>& labels) {
    std::vector<const char*> items;
    for (const std::string& l : labels) items.push_back(l.c_str());
    return kstv_ui_list_dialog(g.window, title, items.data(), static_cast<int32_t>(items.size()), 0, nullptr);
}

}  // namespace

// The position in both lists is the rule's kind number, which the rest of this code tests directly
// (1 bar, 2 icons, 5 and 6 top and bottom N, 10 formula). The rule form offers the names in the
// same order, so reordering them would change what a choice stores. Other kinds get a general
// label.
const char* cf_rule_kind_name(int32_t kind, bool spanish) {
    static const char* const kEnglish[] = {"2-colour scale", "Data bar", "Icon set", "Greater than",
                                           "3-colour scale", "Top N", "Bottom N", "Above average",
                                           "Below average", "Duplicate values", "Formula"};
    static const char* const kSpanish[] = {"Escala de 2 colores", "Barra de datos", "Conjunto de iconos",
                                           "Mayor que", "Escala de 3 colores", "N superiores", "N inferiores",
                                           "Por encima del promedio", "Por debajo del promedio",
                                           "Valores duplicados", "Fórmula"};
    if (kind < 0 || kind > 10) return ui_text_c(spanish, "cf_rule");
    return spanish ? kSpanish[kind] : kEnglish[kind];
}

// Indexed by color_index, in step with the colour-scale presets; outside 0..5 the name is empty.
const char* cf_scale_name(int32_t index, bool spanish) {
    static const char* const kEnglish[] = {"Red - Yellow - Green", "Green - Yellow - Red", "Red - White - Blue",
                                           "Blue - White - Red",   "White - Blue",         "Red - White"};
    static const char* const kSpanish[] = {"Rojo - Amarillo - Verde", "Verde - Amarillo - Rojo",
                                           "Rojo - Blanco - Azul",    "Azul - Blanco - Rojo",
                                           "Blanco - Azul",           "Rojo - Blanco"};
    if (index < 0 || index > 5) return "";
    return spanish ? kSpanish[index] : kEnglish[index];
}

// Shares color_index with the scale names, so the number a bar rule stores means a different
// colour than it does in a scale rule.
const char* cf_bar_name(int32_t index, bool spanish) {
    static const char* const kEnglish[] = {"Blue", "Green", "Red", "Orange", "Purple", "Gray"};
    static const char* const kSpanish[] = {"Azul", "Verde", "Rojo", "Naranja", "Morado", "Gris"};
    if (index < 0 || index > 5) return "";
    return spanish ? kSpanish[index] : kEnglish[index];
}

// Builds a manager row from kind, range and the one detail that matters for the kind: a top-N rule
// over ten cells with n of 3 ends in "N=3". Kinds without such a detail, and formula rules with an
// empty formula, stop after the range.
std::string cf_rule_text(const CfRule& rule, bool spanish) {
    std::string text = std::string(cf_rule_kind_name(rule.kind, spanish)) + "  " +
                       a1_reference(rule.first_col, rule.first_row) + ":" + a1_reference(rule.last_col, rule.last_row);
    if (rule.kind == 3) text += "  > " + two_decimals(rule.value);
    else if (rule.kind == 5 || rule.kind == 6) text += "  N=" + std::to_string(rule.n);
    else if (rule.kind == 10 && !rule.formula.empty()) text += "  " + rule.formula;
    return text;
}

// Reads one form field both ways, since the kind decides later which is used. "2.9" gives value
// 2.9 and n 2; "0.5" gives 0.5 and 10; text that is no number gives 0 and 10.
void cf_value_and_n(const std::string& text, double* value, int32_t* n) {
    double v = 0;
    if (!parse_number(text, &v)) v = 0;
    *value = v;
    // The integer part only where it fits: NaN and values below 1 mean 10.
    const double whole = std::trunc(v);
    // The range is tested before the cast, because converting a double that does not fit an
    // int32_t is undefined. 1e10 therefore gives 2147483647.
    if (std::isnan(whole) || whole < 1) *n = 10;
    else if (whole >= 2147483648.0) *n = 2147483647;
    else *n = static_cast<int32_t>(whole);
}

// Removes the first data bar over exactly this range whatever its colour, or else asks for a
// colour and adds one. Without a window it takes colour 0, Blue, and does not ask.
void CellGrid::apply_data_bar() {
    const CellRect range = selection_rect();
    for (size_t i = 0; i < cf_rules.size(); ++i)
        if (cf_rules[i].kind == 1 && same_range(cf_rules[i], range)) {
            record_undo();
            // Erasing shifts the later rules, so the loop must not go on with this index; the
            // command returns after one removal.
            cf_rules.erase(cf_rules.begin() + static_cast<std::ptrdiff_t>(i));
            set_status(ui_text(spanish, "data_bar_removed"));
            request_repaint();
            return;
        }
    int32_t color = 0;
    if (window != nullptr) {
        std::vector<std::string> labels;
        for (int32_t k = 0; k < 6; ++k) labels.push_back(cf_bar_name(k, spanish));
        color = choose_from_list(*this, ui_text_c(spanish, "data_bars"), labels);
        if (color < 0 || color > 5) return;
    }
    record_undo();
    CfRule rule = rule_over(range, 1);
    rule.color_index = color;
    cf_rules.push_back(rule);
    set_status(ui_text(spanish, "data_bar_applied"));
    request_repaint();
}

// The set is asked for first, then toggled: 0 is arrows, 1 traffic lights, kept in the rule's n.
// Picking the set already on the range removes it; picking the other adds a second rule beside it.
void CellGrid::icon_sets_menu() {
    if (window == nullptr) return;
    commit_edit();
    const std::vector<std::string> labels = {
        ui_text_c(spanish, "icons_arrows"), ui_text_c(spanish, "icons_traffic_lights")};
    const int32_t set = choose_from_list(*this, ui_text_c(spanish, "icon_sets"), labels);
    if (set < 0 || set > 1) return;
    const CellRect range = selection_rect();
    // Taken before the search because both outcomes change the list.
    record_undo();
    for (size_t i = 0; i < cf_rules.size(); ++i)
        if (cf_rules[i].kind == 2 && cf_rules[i].n == set && same_range(cf_rules[i], range)) {
            cf_rules.erase(cf_rules.begin() + static_cast<std::ptrdiff_t>(i));
            set_status(ui_text(spanish, "icon_set_removed"));
            request_repaint();
            return;
        }
    CfRule rule = rule_over(range, 2);
    rule.n = set;
    cf_rules.push_back(rule);
    set_status(ui_text(spanish, "icon_set_applied"));
    request_repaint();
}

// A two-colour (0) or three-colour (4) scale over exactly this range is removed without asking.
// Otherwise the chosen scale is added; without a window that is row 0, the three-colour Red -
// Yellow - Green.
void CellGrid::toggle_color_scale() {
    const CellRect range = selection_rect();
    for (size_t i = 0; i < cf_rules.size(); ++i)
        if ((cf_rules[i].kind == 0 || cf_rules[i].kind == 4) && same_range(cf_rules[i], range)) {
            record_undo();
            cf_rules.erase(cf_rules.begin() + static_cast<std::ptrdiff_t>(i));
            request_repaint();
            return;
        }
    int32_t row = 0;
    if (window != nullptr) {
        std::vector<std::string> labels;
        // Each preset fills two rows, three-colour first, giving 12 rows. The decoding below
        // relies on this order.
        for (int32_t k = 0; k < 6; ++k) {
            labels.push_back(std::string(ui_text_c(spanish, "scale_3_colour")) + cf_scale_name(k, spanish));
            labels.push_back(std::string(ui_text_c(spanish, "scale_2_colour")) + cf_scale_name(k, spanish));
        }
        row = choose_from_list(*this, ui_text_c(spanish, "color_scales"), labels);
        if (row < 0 || row > 11) return;
    }
    record_undo();
    // Even rows are three-colour, odd rows two-colour, and half the row is the preset: row 7 gives
    // kind 0 and color_index 3, Blue - White - Red.
    CfRule rule = rule_over(range, row % 2 == 0 ? 4 : 0);
    rule.color_index = row / 2;
    cf_rules.push_back(rule);
    set_status(ui_text(spanish, "color_scale_applied"));
    request_repaint();
}

// Lists the rules under a New Rule row and reopens after each delete or edit, with labels rebuilt
// from the current cf_rules. Any negative answer other than the delete request closes it.
void CellGrid::conditional_formatting() {
    if (window == nullptr) return;
    commit_edit();
    for (;;) {
        std::vector<std::string> labels;
        labels.push_back(ui_text_c(spanish, "new_rule"));
        for (const CfRule& rule : cf_rules) labels.push_back(cf_rule_text(rule, spanish));
        std::vector<const char*> items;
        for (const std::string& l : labels) items.push_back(l.c_str());
        int32_t deleted = -1;
        const int32_t chosen = kstv_ui_list_dialog(window, ui_text_c(spanish, "conditional_formatting"),
                                                   items.data(), static_cast<int32_t>(items.size()), 1, &deleted);
        if (chosen == -2) {
            // List rows are one ahead of cf_rules because of the New Rule row: row 2 deletes
            // cf_rules[1], and row 0 cannot be deleted.
            if (deleted >= 1 && deleted <= static_cast<int32_t>(cf_rules.size())) {
                record_undo();
                cf_rules.erase(cf_rules.begin() + (deleted - 1));
                request_repaint();
            }
            continue;
        }
        if (chosen < 0 || chosen > static_cast<int32_t>(cf_rules.size())) return;
        // Row 0 becomes -1, which edit_cf_rule takes as a request for a new rule.
        edit_cf_rule(chosen - 1);
    }
}

// An index outside cf_rules starts a new rule over the selection; a valid one edits that rule.
// Returns true only when the form was accepted and the rule stored.
bool CellGrid::edit_cf_rule(int32_t index) {
    if (window == nullptr) return false;
    const bool existing = index >= 0 && index < static_cast<int32_t>(cf_rules.size());
    const CfRule start = existing ? cf_rules[static_cast<size_t>(index)] : CfRule{};
    char value[64] = {};
    const std::string value_text =
        utf8_prefix(start.kind == 5 || start.kind == 6 ? std::to_string(start.n) : two_decimals(start.value), 63);
    // The array starts zeroed and at most 63 bytes are copied, so it stays terminated.
    std::strncpy(value, value_text.c_str(), sizeof value - 1);
    char formula[128] = {};
    std::strncpy(formula, utf8_prefix(start.formula, 127).c_str(), sizeof formula - 1);
    std::string kinds, colours;
    // Choices are joined with ";", so the selected position is the kind number itself. No label
    // may contain a semicolon, or later kinds would shift.
    for (int32_t k = 0; k <= 10; ++k) kinds += std::string(k > 0 ? ";" : "") + cf_rule_kind_name(k, spanish);
    for (int32_t k = 0; k < 6; ++k)
        colours += std::string(k > 0 ? ";" : "") + cf_scale_name(k, spanish) + " / " + cf_bar_name(k, spanish);
    kstv_ui_form_field fields[5] = {};
    fields[0].kind = 2;
    fields[0].label = ui_text_c(spanish, "rule_kind");
    // The field borrows the text of `kinds`, as the others borrow their buffers and `colours`; all
    // must live until the dialog returns.
    fields[0].choices = kinds.c_str();
    fields[0].selected = start.kind;
    fields[1].kind = 0;
    fields[1].label = ui_text_c(spanish, "value_n");
    fields[1].text = value;
    fields[1].text_capacity = sizeof value;
    fields[2].kind = 0;
    fields[2].label = ui_text_c(spanish, "formula_e_g_100");
    fields[2].text = formula;
    fields[2].text_capacity = sizeof formula;
    fields[3].kind = 1;
    fields[3].label = ui_text_c(spanish, "traffic_lights_icon_set");
    fields[3].checked = start.n == 1 ? 1 : 0;
    fields[4].kind = 2;
    fields[4].label = ui_text_c(spanish, "colour_scale_bar");
    fields[4].choices = colours.c_str();
    fields[4].selected = start.color_index;
    const char* title = existing ? ui_text_c(spanish, "edit_rule")
                                 : ui_text_c(spanish, "new_conditional_format_rule");
    if (kstv_ui_form_dialog(window, title, fields, 5) != 1) return false;
    record_undo();
    // An edited rule starts from its old copy, so its range and whatever the form does not show
    // are kept.
    CfRule rule = existing ? start : rule_over(selection_rect(), 0);
    rule.kind = std::clamp(fields[0].selected, 0, 10);
    cf_value_and_n(std::string(value, strnlen(value, sizeof value)), &rule.value, &rule.n);
    // Must follow cf_value_and_n, which has just put the number field into n. For an icon rule n
    // is the set, so an n of 10 from an empty field becomes 0 or 1 here.
    if (rule.kind == 2) rule.n = fields[3].checked != 0 ? 1 : 0;
    rule.formula = std::string(formula, strnlen(formula, sizeof formula));
    rule.color_index = std::max(fields[4].selected, 0);
    // Scale colours the rule carries itself survive an edit that leaves the preset alone.
    if (rule.color_index != start.color_index) rule.scale_low = rule.scale_mid = rule.scale_high = 0;  // a preset chosen
    // Written back in place, so an edited rule keeps its position in the list.
    if (existing) cf_rules[static_cast<size_t>(index)] = rule;
    else cf_rules.push_back(rule);
    request_repaint();
    return true;
}

}  // namespace kestova::calc
