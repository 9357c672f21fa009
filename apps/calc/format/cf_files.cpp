// Conditional-format rules in .xlsx files: each rule's colours from its preset on the way out,
// the preset found again from the colours on the way in; a scale whose colours no preset has
// keeps the file's.
#include "file_support.hpp"
#include "formatting.hpp"
#include "save_jobs.hpp"

namespace kestova::calc {

kstv_xlsx_cf_rule cf_rule_to_xlsx(const CfRule& rule, int32_t sheet) {
    kstv_xlsx_cf_rule out{};
    out.sheet = sheet;
    out.first_row = rule.first_row;
    out.first_col = rule.first_col;
    out.last_row = rule.last_row;
    out.last_col = rule.last_col;
    out.kind = rule.kind;
    out.value = rule.value;
    out.n = rule.n;
    out.fill = rule.fill;
    out.font_color = rule.font_color;
    size_t count = 0;
    const CfScalePreset* presets = cf_scale_presets(&count);
    const size_t index = rule.color_index >= 0 && static_cast<size_t>(rule.color_index) < count
                             ? static_cast<size_t>(rule.color_index)
                             : 0;
    if (rule.kind == 1) {
        uint32_t bar = 0, background = 0;
        cf_bar_colors(rule.color_index, &bar, &background);
        out.low = bar | 0xFF000000u;  // opaque in the file
    } else if ((rule.kind == 0 || rule.kind == 4) && rule.has_scale_colors()) {
        out.low = rule.scale_low;
        out.mid = rule.scale_mid;
        out.high = rule.scale_high;
    } else {
        out.low = presets[index].a;
        out.mid = presets[index].b;
        out.high = presets[index].c;
    }
    return out;
}

CfRule cf_rule_from_xlsx(const kstv_xlsx_cf_rule& in) {
    CfRule rule;
    rule.kind = in.kind >= 0 && in.kind <= 10 ? in.kind : 0;
    rule.first_row = in.first_row;
    rule.first_col = in.first_col;
    rule.last_row = in.last_row;
    rule.last_col = in.last_col;
    rule.value = in.value;
    rule.n = in.n;
    if (in.text != nullptr) rule.formula = in.text;
    // The light red fill is Calc's own highlight.
    const bool own_highlight = (in.fill & 0xFFFFFFu) == 0xFDD7D7u && in.font_color == 0;
    rule.fill = own_highlight ? 0 : in.fill;
    rule.font_color = own_highlight ? 0 : in.font_color;
    size_t count = 0;
    const CfScalePreset* presets = cf_scale_presets(&count);
    for (int32_t i = 0; i < static_cast<int32_t>(count); ++i) {
        bool same = false;
        if (rule.kind == 1) {
            uint32_t bar = 0, background = 0;
            cf_bar_colors(i, &bar, &background);
            // Files often keep the bar colour opaque: the colour channels decide.
            same = (bar & 0xFFFFFF) == (in.low & 0xFFFFFF);
        } else if (rule.kind == 0) {
            same = presets[i].a == in.low && presets[i].c == in.high;
        } else if (rule.kind == 4) {
            same = presets[i].a == in.low && presets[i].b == in.mid && presets[i].c == in.high;
        }
        if (same) {
            rule.color_index = i;
            return rule;
        }
    }
    // A scale in colours of the file's own choosing keeps them, opaque as the file's scales paint.
    const auto opaque = [](uint32_t c) { return c != 0 ? c | 0xFF000000u : 0u; };
    if (rule.kind == 0 || rule.kind == 4) {
        rule.scale_low = opaque(in.low);
        rule.scale_mid = rule.kind == 4 ? opaque(in.mid) : 0;
        rule.scale_high = opaque(in.high);
    }
    return rule;
}

void add_sheet_cf_rules(SaveXlsxJob& job, const SheetView& view, int32_t index) {
    if (view.cf_rules == nullptr) return;
    for (const CfRule& rule : *view.cf_rules) {
        job.cf_rules.push_back(cf_rule_to_xlsx(rule, index));
        job.cf_texts.push_back(rule.kind == 10 ? rule.formula : std::string());
    }
}

}  // namespace kestova::calc
