// The assistant panel's quick actions on the selection, run at once on the UI thread: summary,
// keywords and explanation, word and character counts, three case changes of the text cells, and
// clearing the panel.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "cell_grid.hpp"
#include "kstv_ai.h"
#include "text_helpers.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

// A length-reporting kstv_ai result: the size first, then the text; "" on failure.
template <typename Call>
std::string ai_text(Call call) {
    size_t size = 0;
    call(nullptr, &size);
    if (size == 0) return {};
    std::string text(size, '\0');
    size_t got = size;
    if (call(text.data(), &got) != KSTV_OK) return {};
    text.resize(std::min(got, size));
    return text;
}

std::string text_op(kstv_ai_text_op_kind op, const std::string& text) {
    return ai_text([&](char* out, size_t* io_len) { return kstv_ai_text_op(op, text.c_str(), -1, out, io_len, nullptr); });
}

std::string chat_reply(const char* message, const std::string& selection) {
    return ai_text([&](char* out, size_t* io_len) { return kstv_ai_chat(message, selection.c_str(), out, io_len, nullptr); });
}

}  // namespace

void CellGrid::run_ai_text_op(int32_t action) {
    if (kstv_ai_is_initialized() == 0) {
        kstv_ai_options options{KSTV_AI_ABI_VERSION, {0, 0, 0}};
        kstv_ai_init(&options, nullptr);
    }
    if (action == 6) {
        assist_text.clear();
        request_repaint();
        return;
    }
    const std::string selection = assist_context();
    if (selection.empty()) {
        assist_text = ui_text_c(spanish, "no_text_in_selection");
        request_repaint();
        return;
    }
    switch (action) {
        case 1: assist_text = text_op(KSTV_AI_OP_SUMMARY, selection); break;
        case 2:
            assist_text = text_op(KSTV_AI_OP_WORD_COUNT, selection) +
                          ui_text_c(spanish, "words_in_selection");
            break;
        case 8: assist_text = text_op(KSTV_AI_OP_CHAR_COUNT, selection) + ui_text_c(spanish, "characters"); break;
        case 12: assist_text = chat_reply(ui_text_c(spanish, "keywords"), selection); break;
        case 13: assist_text = chat_reply(ui_text_c(spanish, "explain_this_selection"), selection); break;
        case 3: transform_text_cells(KSTV_AI_OP_UPPER); break;
        case 4: transform_text_cells(KSTV_AI_OP_LOWER); break;
        case 5: transform_text_cells(KSTV_AI_OP_TITLE); break;
        default: return;
    }
    request_repaint();
}

void CellGrid::transform_text_cells(int32_t op) {
    if (blocked_by_protection()) return;  // as every other content command
    // Literal text cells of the selection widened to merged ranges, visiting used cells only.
    std::vector<std::pair<int32_t, int32_t>> texts;
    for_each_selected_cell([&](int32_t col, int32_t row) {
        if (kstv_sheet_cell_kind(sheet, col, row) == 2) texts.emplace_back(col, row);
    });
    int64_t changed = 0;
    for (const auto& [col, row] : texts) {
        const std::string input = read_api_string(&kstv_sheet_cell_input, sheet, col, row);
        if (input.empty()) continue;
        const std::string output = text_op(op, input);
        if (output == input) continue;
        if (changed == 0) record_undo();  // one step before the first change
        kstv_sheet_set_cell(sheet, col, row, output.c_str(), nullptr);
        ++changed;
    }
    if (changed == 0)
        assist_text = ui_text_c(spanish, "no_cells_changed_only");
    else if (changed == 1)
        assist_text = ui_text_c(spanish, "one_cell_transformed");
    else
        assist_text = std::to_string(changed) + ui_text_c(spanish, "cells_transformed");
}

}  // namespace kestova::calc
