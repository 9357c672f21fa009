/*
 * Draws the home page onto a canvas and answers which tab, card or star lies under a point.
 * paint() works from the given origin, scale and scroll offset, and while drawing it stores the
 * tab edges, the hit rectangles of the cards and the scroll range. The hit tests compute no layout
 * of their own: they read what the last paint() stored, so before the first frame they find
 * nothing. A card index is a position in that frame's list, not in a catalogue, and is good until
 * the next paint().
 */
#include "home_screen.hpp"

#include <algorithm>
#include <string>

#include "views.hpp"
#include "office_texts.hpp"

namespace kestova::shell {

// The tables are static, so the returned reference stays valid while the program runs. A kind
// belongs to one program except 0, the blank entry that opens each list. That is why favourites
// are keyed by program and kind together: the blank ones get 0, 64 and 128, and the budget gets 1
// * 64 + 8 = 72.
const std::vector<TemplateInfo>& templates_for_program(int32_t program) {
    static const std::vector<TemplateInfo> writer = {
        {"Blank document", "Documento en blanco", 0}, {"Letter", "Carta", 1},        {"Report", "Informe", 2},
        {"Resume", "Curriculum", 3},                  {"Newsletter", "Boletin", 4},  {"Memo", "Memorando", 5},
        {"Flyer", "Folleto", 6},                      {"Agenda", "Agenda", 7}};
    static const std::vector<TemplateInfo> calc = {
        {"Blank workbook", "Libro en blanco", 0}, {"Budget", "Presupuesto", 8},
        {"Calendar", "Calendario", 9},           {"Invoice", "Factura", 10},
        {"To-do list", "Lista de tareas", 11},   {"Expense tracker", "Control de gastos", 12},
        {"Dashboard", "Panel", 13}};
    static const std::vector<TemplateInfo> slides = {{"Blank", "En blanco", 0},
                                                     {"Pitch deck", "Presentacion", 14},
                                                     {"Title slide", "Portada", 15},
                                                     {"Project report", "Informe de proyecto", 16},
                                                     {"Photo gallery", "Galeria de fotos", 17}};
    static const std::vector<TemplateInfo> other = {{"Blank document", "Documento en blanco", 0}};
    switch (program) {
        case 0: return writer;
        case 1: return calc;
        case 2: return slides;
        default: return other;
    }
}

// The kind is the index, so a new template kind needs an entry here and a larger bound in both
// places. Kind 8 gives 0xff217346; a negative kind or one past 17 gets the grey of the blank
// document.
uint32_t template_accent(int32_t kind) {
    static const uint32_t accents[18] = {0xff5b6470, 0xff1f3b6e, 0xff2b579a, 0xff44546a, 0xff128c8c, 0xffc8870e,
                                         0xffb7472a, 0xff6a4c93, 0xff217346, 0xff2b579a, 0xff1f6f54, 0xff0e7c86,
                                         0xffb7472a, 0xff3a6ea5, 0xffb7472a, 0xff1f3b6e, 0xff2b579a, 0xff128c8c};
    return kind >= 0 && kind < 18 ? accents[kind] : 0xff5b6470;
}

void HomeScreen::paint(kstv_canvas* c, float x, float y, float w, float h, bool spanish, int32_t hovered_card, float s,
                       float scroll, int32_t tab, const std::set<int32_t>& favourites) {
    // Cleared before anything can return early, so a tab without cards leaves no hits from the
    // previous frame.
    cards.clear();
    float a1 = 0, d1 = 0, a2 = 0, d2 = 0, a3 = 0, d3 = 0, a4 = 0, d4 = 0;
    const float f24 = points(24, s), f125 = points(12.5f, s), f13 = points(13, s), f95 = points(9.5f, s);
    font_metrics(c, f24, a1, d1);
    font_metrics(c, f125, a2, d2);
    font_metrics(c, f13, a3, d3);
    font_metrics(c, f95, a4, d4);
    kstv_canvas_draw_text(c, ui_text_c(spanish, "new_heading"), -1, x, y + a1, f24, 0xffffffff);
    tabs_top = y + a1 + d1 + 6 * s;
    const float tb = tabs_top + a2;
    tabs_bottom = tb + 8 * s;
    static const char* labels_en[4] = {"Featured", "Recent", "Favorites", "AI Models"};
    static const char* labels_es[4] = {"Recomendados", "Recientes", "Favoritos", "Modelos IA"};
    float left = x;
    for (int i = 0; i < 4; ++i) {
        const char* label = spanish ? labels_es[i] : labels_en[i];
        const float lw = kstv_canvas_measure_text(c, label, -1, f125);
        tab_left[i] = left;
        tab_right[i] = left + lw;
        kstv_canvas_draw_text(c, label, -1, left, tb, f125, i == tab ? 0xffffffff : 0xffb0b0b8);
        if (i == tab) kstv_canvas_fill_rect(c, left, tb + 6 * s, lw, 2 * s, 0xff4a6fb0);
        // The gap between labels must stay wider than the slack tab_at() adds on both sides, or
        // neighbouring tabs would overlap: at scale 1 it is 22 against 4 + 4.
        left += lw + 22 * s;
    }
    list_top = tabs_bottom + 16 * s;
    // Tabs 1 and 3 have no cards here. A zero range makes the caller's clamp bring the scroll
    // offset back to 0.
    if (tab != 0 && tab != 2) {
        content_height = max_scroll = 0;
        return;
    }
    // A window too short for the list gives a height of 0 instead of a negative clip.
    const float vh = std::max(0.0f, (y + h) - list_top);
    kstv_canvas_save(c);
    kstv_canvas_clip_rect(c, x, list_top, w, vh);
    float cy = list_top - scroll;
    // At scale 1 a card is 82 wide and starts 92 after the previous one; its paper is 70.52 by
    // about 94 and is inset 5.74 on both sides.
    const float card = 82 * s, pitch = 92 * s, tw = 0.86f * card, th = tw * 4 / 3, inset = (card - tw) / 2;
    const float hh = a3 + d3 + 8 * s;
    static const char* headings[3] = {"Writer", "Calc", "Slides"};
    for (int32_t program = 0; program < 3; ++program) {
        std::vector<TemplateInfo> row;
        for (const auto& t : templates_for_program(program))
            if (tab == 0 || favourites.count(favourite_key(program, t.kind))) row.push_back(t);
        if (row.empty()) continue;
        // A heading outside the view is not drawn, but cy still moves on, since the content height
        // is taken from where cy ends.
        if (cy + hh > list_top && cy < y + h) kstv_canvas_draw_text(c, headings[program], -1, x, cy + a3, f13, 0xffffffff);
        cy += hh;
        for (std::size_t j = 0; j < row.size(); ++j) {
            const float cl = x + static_cast<float>(j) * pitch;
            // Cards outside the view in either direction are neither drawn nor recorded. Rows do
            // not wrap: at scale 1 and width 400 the fifth card starts at 368 and shows in part,
            // while the sixth at 460 is skipped.
            if (!(cy + th + 16 * s > list_top && cy < y + h && cl + card > x && cl < x + w)) continue;
            const float tx = cl + inset, ty = cy;
            const uint32_t accent = template_accent(row[j].kind);
            kstv_canvas_fill_rect(c, tx + 3 * s, ty + 3 * s, tw, th, 0xff191919);
            kstv_canvas_fill_rect(c, tx + 1.5f * s, ty + 1.5f * s, tw, th, 0xff121214);
            kstv_canvas_fill_rect(c, tx, ty, tw, th, 0xfff7f8fa);
            kstv_canvas_save(c);
            kstv_canvas_clip_rect(c, tx, ty, tw, th);
            draw_template_thumbnail(c, row[j].kind, tx, ty, tw, th, accent, s);
            kstv_canvas_restore(c);
            // The card is appended at the end of this pass, so the current size is the index it
            // will get. hovered_card comes from the previous frame's list.
            const bool hovered = hovered_card == static_cast<int32_t>(cards.size());
            if (hovered) {
                stroke_rect(c, tx - s, ty - s, tw + 2 * s, th + 2 * s, 2 * s, accent);
                stroke_rect(c, tx - 3 * s, ty - 3 * s, tw + 6 * s, th + 6 * s, s, tint(accent, 0.55f));
            } else {
                stroke_rect(c, tx, ty, tw, th, s, 0xffd9dbe1);
            }
            const float r = 7 * s, scx = tx + tw - 12 * s, scy = ty + 12 * s;
            static const float star[20] = {0,       -1,     0.2245f,  -0.309f, 0.9511f, -0.309f,  0.3633f,
                                           0.118f,  0.5878f, 0.809f,  0,       0.382f,  -0.5878f, 0.809f,
                                           -0.3633f, 0.118f, -0.9511f, -0.309f, -0.2245f, -0.309f};
            float pts[20];
            // The table holds ten x, y pairs of a star with radius 1, outer and inner points in
            // turn, starting at the top.
            for (int k = 0; k < 10; ++k) {
                pts[2 * k] = scx + star[2 * k] * r;
                pts[2 * k + 1] = scy + star[2 * k + 1] * r;
            }
            if (favourites.count(favourite_key(program, row[j].kind)))
                kstv_canvas_draw_polygon(c, pts, 10, 1, 0xfff2c12e, 0xff8a6d12, s, 1);
            else
                kstv_canvas_draw_polygon(c, pts, 10, 1, 0, 0xff9aa0ac, 1.4f * s, 1);
            std::string label = spanish ? row[j].name_es : row[j].name_en;
            const float limit = card - 6 * s;
            // The dots are measured along with the text, so the shortened label fits with them. At
            // least one character is kept, which also ends the loop when nothing fits.
            if (kstv_canvas_measure_text(c, label.c_str(), -1, f95) > limit) {
                while (label.size() > 1 && kstv_canvas_measure_text(c, (label + "...").c_str(), -1, f95) > limit)
                    label.pop_back();
                label += "...";
            }
            const float lw = kstv_canvas_measure_text(c, label.c_str(), -1, f95);
            kstv_canvas_draw_text(c, label.c_str(), -1, cl + (card - lw) / 2, ty + th + 6 * s + a4, f95,
                                  hovered ? 0xffffffff : 0xffe7e7ec);
            CardHit hit;
            hit.left = cl;
            hit.top = ty;
            hit.right = cl + card;
            // The 16 units below the paper take in the caption, so a click on the name counts as
            // the card. The same 16 appear in the row step below and have to change together.
            hit.bottom = ty + th + 16 * s;
            hit.kind = row[j].kind;
            hit.name_en = row[j].name_en;
            hit.name_es = row[j].name_es;
            hit.program = program;
            hit.star_left = scx - (r + 3 * s);
            hit.star_right = scx + (r + 3 * s);
            hit.star_top = scy - (r + 3 * s);
            hit.star_bottom = scy + (r + 3 * s);
            cards.push_back(hit);
        }
        cy += th + 16 * s + 18 * s;
    }
    if (tab == 2 && cards.empty())
        kstv_canvas_draw_text(c, ui_text_c(spanish, "no_favorites"),
                              -1, x, list_top + 28 * s + a3, f13, 0xffc4c8d0);
    kstv_canvas_restore(c);
    // Adding the scroll back makes the height independent of the current offset. A content of 500
    // in a view of 300 gives a limit of 200.
    content_height = cy + scroll - list_top;
    max_scroll = std::max(0.0f, content_height - vh);
}

int32_t HomeScreen::tab_at(float px, float py) const {
    if (!(tabs_top <= py && py < tabs_bottom)) return -1;
    // The slack of 4 is in pixels and does not grow with the scale.
    for (int i = 0; i < 4; ++i)
        if (tab_left[i] - 4 <= px && px < tab_right[i] + 4) return i;
    return -1;
}

int32_t HomeScreen::card_at(float px, float py) const {
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const auto& k = cards[i];
        if (k.left <= px && px < k.right && k.top <= py && py < k.bottom) return static_cast<int32_t>(i);
    }
    return -1;
}

// The star's square lies inside its card, so card_at() also matches there; callers must ask for
// the star first.
int32_t HomeScreen::star_at(float px, float py) const {
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const auto& k = cards[i];
        if (k.star_left <= px && px < k.star_right && k.star_top <= py && py < k.star_bottom)
            return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t HomeScreen::card_kind(int32_t i) const {
    return i >= 0 && i < static_cast<int32_t>(cards.size()) ? cards[static_cast<std::size_t>(i)].kind : 0;
}

// 3 is one past the last program, so a caller that checks the range rejects a bad index, whereas
// card_kind() falls back to the valid kind 0.
int32_t HomeScreen::card_program(int32_t i) const {
    return i >= 0 && i < static_cast<int32_t>(cards.size()) ? cards[static_cast<std::size_t>(i)].program : 3;
}

}  // namespace kestova::shell
