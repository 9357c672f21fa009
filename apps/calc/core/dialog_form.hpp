// A modal form's rows with their own text buffers: the commands add text, check-box and choice
// rows, run the form once and read the confirmed values back by row index.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kstv_ui.h"

namespace kestova::calc {

class DialogForm {
public:
    // A text row; the initial text is cut to capacity - 1 bytes.
    void text(const char* label, const std::string& initial, int32_t capacity) { add(0, label, initial, capacity); }
    void check(const char* label, bool on) {
        add(1, label, "", 0);
        fields_.back().checked = on ? 1 : 0;
    }
    // `choices` is one ";"-separated text; it must outlive run().
    void choice(const char* label, const char* choices, int32_t selected) {
        add(2, label, "", 0);
        fields_.back().choices = choices;
        fields_.back().selected = selected;
    }
    // True when the user confirmed with OK.
    bool run(kstv_ui_window* window, const char* title) {
        for (size_t i = 0; i < fields_.size(); ++i)
            if (fields_[i].kind == 0) fields_[i].text = buffers_[i].data();
        return kstv_ui_form_dialog(window, title, fields_.data(), static_cast<int32_t>(fields_.size())) == 1;
    }
    std::string text_of(size_t i) const { return buffers_[i].data(); }
    bool checked(size_t i) const { return fields_[i].checked != 0; }
    int32_t selected(size_t i) const { return fields_[i].selected; }

private:
    void add(int32_t kind, const char* label, const std::string& initial, int32_t capacity) {
        kstv_ui_form_field f{};
        f.kind = kind;
        f.label = label;
        f.text_capacity = kind == 0 ? capacity : 0;
        fields_.push_back(f);
        std::vector<char> buf(static_cast<size_t>(std::max(capacity, 1)), '\0');
        const size_t n = std::min(initial.size(), buf.size() - 1);
        std::memcpy(buf.data(), initial.data(), n);
        buffers_.push_back(std::move(buf));
    }
    std::vector<kstv_ui_form_field> fields_;
    std::vector<std::vector<char>> buffers_;
};

}  // namespace kestova::calc
