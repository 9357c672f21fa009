// A modal form built row by row: text rows with their own buffers, check boxes and choices. The
// form keeps its own copies of labels and choice lists, so rows may be made from temporary texts.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "kstv_ui.h"

namespace kestova::calc {

class DialogForm {
public:
    // A text row; the buffer holds `capacity` bytes with its terminating zero, and the initial
    // text is cut to fit before a character that would not fit whole.
    void text(const std::string& label, const std::string& initial, int32_t capacity) {
        add(0, label, capacity);
        std::vector<char>& buf = buffers_.back();
        size_t n = std::min(initial.size(), buf.size() - 1);
        while (n > 0 && n < initial.size() && (static_cast<unsigned char>(initial[n]) & 0xC0) == 0x80) --n;
        std::memcpy(buf.data(), initial.data(), n);
    }
    void check(const std::string& label, bool on) {
        add(1, label, 0);
        fields_.back().checked = on ? 1 : 0;
    }
    // Choices separated by ";".
    void choice(const std::string& label, const std::string& choices, int32_t selected) {
        add(2, label, 0);
        texts_.push_back(choices);
        fields_.back().choices = texts_.back().c_str();
        fields_.back().selected = selected;
    }
    using Runner = int32_t (*)(kstv_ui_window*, const char*, kstv_ui_form_field*, int32_t);
    // True when the user confirmed with OK; the rows then hold the answers. The runner shows the
    // form (the toolkit's form dialog unless another is given).
    bool run(kstv_ui_window* window, const std::string& title, Runner runner = &kstv_ui_form_dialog) {
        for (size_t i = 0; i < fields_.size(); ++i)
            if (fields_[i].kind == 0) fields_[i].text = buffers_[i].data();
        return runner(window, title.c_str(), fields_.data(), static_cast<int32_t>(fields_.size())) == 1;
    }
    std::string text_of(size_t row) const { return buffers_[row].data(); }
    bool checked(size_t row) const { return fields_[row].checked != 0; }
    int32_t selected(size_t row) const { return fields_[row].selected; }
    size_t size() const { return fields_.size(); }

private:
    void add(int32_t kind, const std::string& label, int32_t capacity) {
        texts_.push_back(label);
        kstv_ui_form_field f{};
        f.kind = kind;
        f.label = texts_.back().c_str();
        f.text_capacity = kind == 0 ? capacity : 0;
        fields_.push_back(f);
        buffers_.emplace_back(static_cast<size_t>(std::max(capacity, 1)), '\0');
    }
    std::vector<kstv_ui_form_field> fields_;
    std::vector<std::vector<char>> buffers_;
    std::deque<std::string> texts_;  // labels and choice lists; a deque keeps their addresses
};

}  // namespace kestova::calc
