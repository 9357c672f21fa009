// Ribbon layout: band measures, group widths, fitting (plain, compressed, collapsed), shortening
// of texts and the labels of collapsed-group menus.
#include <algorithm>
#include <cmath>
#include <limits>

#include "ribbon/icons.hpp"
#include "ribbon/ribbon.hpp"

namespace kestova::ui::internal {

namespace {

constexpr float kPad = 11.0f;
constexpr float kGap = 3.0f;
constexpr float kCompressedPad = 0.55f;
constexpr float kCompressedGap = 0.6f;
constexpr float kMinFactor = 0.7f;
constexpr const char kRibbonEllipsis[] = "\xE2\x80\xA6";  // U+2026

float default_width(RibbonItemKind kind) {
    switch (kind) {
    case RibbonItemKind::combo: return 90.0f;
    case RibbonItemKind::style_box: return 60.0f;
    case RibbonItemKind::big_button: return 72.0f;
    default: return 0.0f;
    }
}

// Sum over groups of (2 p + width), plus p; collapsed groups count with their smaller width.
float total_width(const std::vector<float>& contents, const std::vector<float>& collapsed_widths,
                  const std::vector<bool>& collapsed, float pad) {
    float total = pad;
    for (std::size_t i = 0; i < contents.size(); ++i) {
        const float w = collapsed[i] ? std::min(contents[i], collapsed_widths[i]) : contents[i];
        total += 2 * pad + w;
    }
    return total;
}

std::vector<float> contents_at(const std::vector<RibbonGroup>& groups, const BandMetrics& m, const Spacing& sp) {
    std::vector<float> out;
    out.reserve(groups.size());
    for (const auto& g : groups) out.push_back(content_width(g, m, sp));
    return out;
}

}  // namespace

BandMetrics::BandMetrics(float scale, float label_size)
    : s(scale),
      strip_height(truncate_pixels(34.0f * scale)),
      body_height(truncate_pixels(84.0f * scale)),
      content_top(static_cast<float>(strip_height) + 6.0f * scale),
      unit(22.0f * scale),
      label_size(label_size >= 0.0f ? label_size : 11.0f * scale),
      combo_size(this->label_size + (kComboFontDelta - kCaptionFontDelta) * scale) {}

float text_width(std::string_view text, float size) {
    if (text.empty()) return 0.0f;
    return kstv_canvas_measure_text(nullptr, text.data(), static_cast<int32_t>(text.size()), size);
}

float item_box_width(const RibbonItem& item, const BandMetrics& m, float factor) {
    const float w = (item.width > 0 ? static_cast<float>(item.width) : default_width(item.kind)) * m.s;
    if (item.kind != RibbonItemKind::combo || factor >= 1.0f) return w * factor;
    // A compressed combo keeps room for its text (a font size would otherwise vanish), up to its
    // whole width.
    const float text = std::ceil(text_width(item.text, m.combo_size) + kComboChrome * m.s);
    return std::max(w * factor, std::min(w, text));
}

bool is_text_button(const RibbonItem& item) {
    return item.kind == RibbonItemKind::small_button && !item.label.empty() && !item_has_picture(item);
}

float small_button_width(const RibbonItem& item, const BandMetrics& m) {
    const float face = is_text_button(item) ? text_width(item.label, m.label_size) + 12.0f * m.s : m.unit;
    return face + (item.dropdown != 0 ? 6.0f * m.s : 0.0f);
}

float content_width(const RibbonGroup& group, const BandMetrics& m, const Spacing& sp) {
    float upper = 0, lower = 0;
    for (const auto& item : group.items) {
        float& lane = item.row == 1 ? lower : upper;
        switch (item.kind) {
        case RibbonItemKind::separator:
            upper += sp.gap;
            lower += sp.gap;
            break;
        case RibbonItemKind::combo: lane += item_box_width(item, m, sp.factor) + sp.gap; break;
        case RibbonItemKind::style_box:
        case RibbonItemKind::big_button:
            // Tall items start at the upper lane even when the lower one is further right.
            upper += item_box_width(item, m, sp.factor) + sp.gap;
            lower = upper;
            break;
        case RibbonItemKind::small_button: lane += small_button_width(item, m) + sp.gap; break;
        }
    }
    return std::max(upper, lower);
}

float caption_width(const RibbonGroup& group, float caption_size) { return text_width(group.caption, caption_size); }

float collapsed_width(const RibbonGroup& group, const BandMetrics& m, float caption_size) {
    return std::clamp(text_width(group.caption, caption_size) + 16.0f * m.s, 46.0f * m.s, 118.0f * m.s);
}

namespace {

// Each open group narrower than its caption gets what `extra` still holds of the difference, in
// order; answers whether every caption became whole.
bool widen_for_captions(const std::vector<RibbonGroup>& groups, const std::vector<float>& contents,
                        float caption_size, float extra, GroupFit& fit) {
    bool whole = true;
    fit.widen.assign(groups.size(), 0.0f);
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (fit.collapsed[i]) continue;
        const float need = caption_width(groups[i], caption_size) - contents[i];
        if (need <= 0) continue;
        const float give = std::clamp(extra, 0.0f, need);
        fit.widen[i] = give;
        extra -= give;
        if (give < need) whole = false;
    }
    return whole;
}

std::vector<float> captioned(const std::vector<RibbonGroup>& groups, std::vector<float> contents, float caption_size) {
    for (std::size_t i = 0; i < groups.size(); ++i)
        contents[i] = std::max(contents[i], caption_width(groups[i], caption_size));
    return contents;
}

}  // namespace

GroupFit fit_groups(const std::vector<RibbonGroup>& groups, const BandMetrics& m, float caption_size,
                    int32_t width) {
    const float available = static_cast<float>(width) - 2.0f * m.s;
    const std::size_t n = groups.size();
    GroupFit fit;
    fit.collapsed.assign(n, false);
    const Spacing plain{kPad * m.s, kGap * m.s, 1.0f};
    const std::vector<float> plain_contents = contents_at(groups, m, plain);
    std::vector<float> collapsed_widths(n);
    for (std::size_t i = 0; i < n; ++i) collapsed_widths[i] = collapsed_width(groups[i], m, caption_size);
    // Whatever spacing is chosen, the room left over widens groups towards their whole captions.
    const auto finish = [&](const Spacing& spacing) {
        const std::vector<float> contents = contents_at(groups, m, spacing);
        const float used = total_width(contents, collapsed_widths, fit.collapsed, spacing.pad);
        fit.spacing = spacing;
        fit.whole_captions = widen_for_captions(groups, contents, caption_size, available - used, fit);
        return fit;
    };

    // While the band has room every group is as wide as its caption, at plain spacing or, failing
    // that, at compressed spacing; only when it has not do the captions give way, by the order
    // below.
    if (total_width(captioned(groups, plain_contents, caption_size), collapsed_widths, fit.collapsed, plain.pad) <=
        available)
        return finish(plain);
    const float pad = kCompressedPad * plain.pad, gap = kCompressedGap * plain.gap;
    auto total_at = [&](float factor, bool with_captions) {
        std::vector<float> contents = contents_at(groups, m, Spacing{pad, gap, factor});
        if (with_captions) contents = captioned(groups, std::move(contents), caption_size);
        return total_width(contents, collapsed_widths, fit.collapsed, pad);
    };
    if (total_at(kMinFactor, true) <= available) {
        float lo = kMinFactor, hi = 1.0f;  // the widest factor whose captioned total fits
        for (int k = 0; k < 24; ++k) {
            const float mid = (lo + hi) / 2;
            (total_at(mid, true) <= available ? lo : hi) = mid;
        }
        fit.compressed = true;
        return finish(Spacing{pad, gap, lo});
    }
    if (total_width(plain_contents, collapsed_widths, fit.collapsed, plain.pad) <= available) return finish(plain);

    if (total_at(kMinFactor, false) <= available) {
        const float w0 = total_at(0.0f, false), w1 = total_at(1.0f, false);
        const float t = w1 - w0 > 1.0f ? (available - w0) / (w1 - w0) : 1.0f;
        fit.compressed = true;
        return finish(Spacing{pad, gap, std::clamp(t, kMinFactor, 1.0f)});
    }

    // Collapse from the last group backwards until the total fits; a group only collapses when
    // its button is narrower than its content.
    for (std::size_t k = n; k-- > 0;) {
        if (total_width(plain_contents, collapsed_widths, fit.collapsed, plain.pad) <= available) break;
        if (collapsed_widths[k] < plain_contents[k]) fit.collapsed[k] = true;
    }
    // Groups collapse anyway: further ones, by the same order, while an open group's caption is
    // still cut ("Undo" over two small buttons), as a collapsed button keeps its caption whole.
    const std::vector<float> with_captions = captioned(groups, plain_contents, caption_size);
    for (std::size_t k = n; k-- > 0;) {
        if (total_width(with_captions, collapsed_widths, fit.collapsed, plain.pad) <= available) break;
        if (collapsed_widths[k] < plain_contents[k]) fit.collapsed[k] = true;
    }
    // Past the band's end even so: cutting a caption wins nothing, every open group takes its own.
    if (total_width(plain_contents, collapsed_widths, fit.collapsed, plain.pad) > available) {
        fit.spacing = plain;
        fit.whole_captions = widen_for_captions(groups, plain_contents, caption_size,
                                                std::numeric_limits<float>::infinity(), fit);
        return fit;
    }
    return finish(plain);
}

std::string shorten(std::string_view text, float available, float size) {
    if (text.empty() || available <= 1.0f || text_width(text, size) <= available) return std::string(text);
    const float ellipsis = text_width(kRibbonEllipsis, size);
    if (available <= ellipsis) return {};
    std::size_t n = text.size();
    while (n > 0) {
        --n;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
        if (n == 0) break;
        if (text_width(text.substr(0, n), size) + ellipsis <= available) break;
    }
    return std::string(text.substr(0, n)) + kRibbonEllipsis;
}

std::string label_from_command(std::string_view command) {
    const std::size_t dot = command.rfind('.');
    std::string label(dot == std::string_view::npos ? command : command.substr(dot + 1));
    std::replace(label.begin(), label.end(), '_', ' ');
    if (!label.empty() && label[0] >= 'a' && label[0] <= 'z') label[0] = static_cast<char>(label[0] - 'a' + 'A');
    return label;
}

}  // namespace kestova::ui::internal
