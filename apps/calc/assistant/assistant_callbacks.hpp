// Small steps the assistant hands to the grid: the numeric arguments of IMAGE, the pictures of
// IMAGE cells, word wrapping in the side panel, and the registration of a command agent.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kstv_ui.h"
#include "workbook_records.hpp"

namespace kestova::calc {

class CellGrid;

// The text as a base-10 integer when it is not empty, is read whole and fits 32 bits; else
// `fallback`.
int32_t parse_int_or(const std::string& text, int32_t fallback);

// The text begins with the 7 bytes "=IMAGE ".
bool is_image_formula(std::string_view text);

// An IMAGE picture that a newer result of the same cell replaces: anchored at (col, row), its URI
// text an IMAGE formula other than `new_text`.
bool is_stale_image_object(const DrawObject& object, int32_t col, int32_t row, const std::string& new_text);

// The running state of a wrapped paragraph in the panel: lines are drawn at left + 2 * margin
// from `baseline` down, each at most `width` wide (a single longer word overflows).
struct WrappedText {
    kstv_canvas* canvas = nullptr;
    float left = 0, margin = 0, width = 0;
    float size = 12, line_height = 16, baseline = 0;
    uint32_t colour = 0xFF1F1F1F;
    std::string line;  // the line being filled
};

// Adds one word: when the line with it would be wider than the width, the line is drawn first
// and the word starts the next one.
void draw_wrapped_text(WrappedText& state, const std::string& word);

// Wraps a whole text (words split at spaces, tabs and line feeds) and draws its last line; stops
// before a line whose baseline would pass `bottom`.
void draw_wrapped_block(WrappedText& state, std::string_view text, float bottom);

// Keeps the description among the grid's command descriptions and registers the agent when the
// grid has a registry and the assistant's services can register.
void register_agent_command(CellGrid& grid, const char* id, const char* phrases, const char* description);

}  // namespace kestova::calc
