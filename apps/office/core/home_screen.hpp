// The home screen: the title, four tabs (Featured, Recent, Favorites, AI Models) and, on Featured
// and Favorites, one row of template cards per program with a favourite star on each. It keeps the
// tab rectangles, the cards of the last frame and the scroll limit for the input handlers.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "kstv_ui.h"

namespace kestova::shell {

struct TemplateInfo {
    const char* name_en;
    const char* name_es;
    int32_t kind;
};

// The catalogue of a program (0 Writer, 1 Calc, 2 Slides; any other: the blank document alone).
const std::vector<TemplateInfo>& templates_for_program(int32_t program);
uint32_t template_accent(int32_t kind);
inline int32_t favourite_key(int32_t program, int32_t kind) { return program * 64 + kind; }

// The miniature page content of a template kind (the caller draws the paper and clips).
void draw_template_thumbnail(kstv_canvas* c, int32_t kind, float x, float y, float w, float h, uint32_t accent, float s);

struct CardHit {
    float left = 0, top = 0, right = 0, bottom = 0;
    int32_t kind = 0;
    const char* name_en = nullptr;
    const char* name_es = nullptr;
    int32_t program = 0;
    float star_left = 0, star_top = 0, star_right = 0, star_bottom = 0;
};

class HomeScreen {
public:
    std::vector<CardHit> cards;
    float content_height = 0;
    float max_scroll = 0;
    float tab_left[4] = {}, tab_right[4] = {};
    float tabs_top = 0, tabs_bottom = 0;
    float list_top = 0;

    void paint(kstv_canvas* c, float x, float y, float w, float h, bool spanish, int32_t hovered_card, float s,
               float scroll, int32_t tab, const std::set<int32_t>& favourites);
    int32_t tab_at(float px, float py) const;
    int32_t card_at(float px, float py) const;
    int32_t star_at(float px, float py) const;
    int32_t card_kind(int32_t i) const;
    int32_t card_program(int32_t i) const;
};

}  // namespace kestova::shell
