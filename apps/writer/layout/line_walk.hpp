// One laid-out line walked as the paint draws it: the stored runs, each resolved through its
// character style; a run with a size of its own at that size, superscript, subscript and small
// capitals at their own sizes (small capitals upper-cased); the paragraph style's bold or italic
// added; tabs jumping to the
// next tab stop (or 48 zs step) unless the line is justified, where every space adds the line's
// extra width. The paint draws through it and hit testing, the caret, selections and marks place
// byte positions through it, so what is drawn and where the caret goes agree.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "text_bytes.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

// The default tab stop after `cur` on a line whose text starts at `line_x`: every 48 zs from it.
inline float default_tab_stop(float line_x, float cur, float zs) {
    const float step = 48 * zs;
    return line_x + std::floor((cur - line_x) / step + 1.0001f) * step;
}

struct LineWalk {
    const TextEditor& editor;
    int32_t paragraph = 0;
    const std::string& text;
    const TextEditor::ParaFmt& para;
    float font_px = 16, pt_px = 1, zs = 1;
    uint32_t style_bits = 0;  // the paragraph style's bits, added to every run
    float extra = 0;          // added after each space of a justified line
    bool justified = false;

    // What a run is drawn with.
    struct Run {
        const TextEditor::CharFmt& fmt;  // resolved
        std::string_view bytes;          // as drawn (small capitals upper-cased)
        int32_t from = 0, to = 0;  // byte range in the paragraph
        float size = 0;
        uint32_t bits = 0;        // style bits handed to the toolkit
        const char* family = nullptr;
    };

    // The next tab position after `cur` on a line whose text starts at `line_x`; its leader too.
    float next_tab(float line_x, float cur, int32_t* leader) const {
        for (const TextEditor::TabStop& stop : para.tab_stops) {
            const float at = line_x + stop.position * pt_px;
            if (at > cur + 0.5f) {
                *leader = stop.leader;
                return at;
            }
        }
        *leader = 0;
        return default_tab_stop(line_x, cur, zs);
    }

    // Walks bytes [start, to) from x = line_x; for each run calls begin(run, x), for each piece
    // piece(run, piece offset in run.bytes, length, x) and at each tab tab(run, x, stop, leader),
    // then end(run, run start x, x). Returns the x after byte `to`.
    template <typename Begin, typename Piece, typename Tab, typename End>
    float walk(int32_t start, int32_t to, float line_x, Begin begin, Piece piece, Tab tab, End end) const {
        const CharRuns* stored = paragraph >= 0 && paragraph < static_cast<int32_t>(editor.char_fmts.size())
                                     ? &editor.char_fmts[static_cast<size_t>(paragraph)]
                                     : nullptr;
        static const TextEditor::CharFmt kPlain;
        to = std::min(to, static_cast<int32_t>(text.size()));
        float x = line_x;
        for (int32_t a = std::max(start, 0); a < to;) {
            // The stored run at a (bytes beyond the stored formats are plain, in one run).
            const TextEditor::CharFmt* raw = &kPlain;
            int32_t b = to;
            if (stored != nullptr && a < static_cast<int32_t>(stored->size())) {
                const size_t index = stored->run_at(static_cast<size_t>(a));
                raw = &stored->runs()[index].fmt;
                b = std::min(to, static_cast<int32_t>(stored->run_end(index)));
            }
            // A run without a character style is drawn in its stored format, untouched.
            TextEditor::CharFmt resolved;
            const bool styled = raw->style != 0;
            if (styled) resolved = editor.resolve_char_fmt(*raw);
            Run run{styled ? resolved : *raw, {}, a, b, 0, 0, nullptr};
            run.bytes = std::string_view(text).substr(static_cast<size_t>(a), static_cast<size_t>(b - a));
            std::string upper;
            run.bits = run.fmt.flags | style_bits;
            if (!run.fmt.link.empty() || (run.fmt.flags & records::kDoubleUnderline) != 0) run.bits |= records::kUnderline;
            run.bits &= ~0xF00u;
            run.size = run.fmt.size > 0 ? run.fmt.size * pt_px : font_px;
            if (run.fmt.baseline != 0) run.size *= 0.65f;
            if ((run.fmt.flags & records::kSmallCaps) != 0) {
                run.size *= 0.82f;
                upper.assign(run.bytes);
                for (size_t pos = 0; pos < upper.size();) text_bytes::upper_char_at(upper, pos);
                run.bytes = upper;
            }
            run.family = run.fmt.font_family.empty() ? nullptr : run.fmt.font_family.c_str();
            const float run_x = x;
            begin(run, x);
            const auto advance = [&](size_t from, size_t until) {
                if (until <= from) return;
                const auto len = static_cast<int32_t>(until - from);
                piece(run, from, len, x);
                x += editor.measure_text_font(nullptr, run.bytes.data() + from, len, run.size,
                                              static_cast<int32_t>(run.bits), run.family);
            };
            size_t from = 0;
            for (size_t k = 0; k < run.bytes.size(); ++k) {
                if (!justified && run.bytes[k] == '\t') {
                    advance(from, k);
                    int32_t leader = 0;
                    const float stop = next_tab(line_x, x, &leader);
                    tab(run, x, stop, leader);
                    x = std::max(x, stop);
                    from = k + 1;
                } else if (justified && run.bytes[k] == ' ') {
                    advance(from, k + 1);
                    x += extra;
                    from = k + 1;
                }
            }
            advance(from, run.bytes.size());
            end(run, run_x, x);
            a = b;
        }
        return x;
    }

    // The x of byte `offset` of a line that starts at byte `start` and x = line_x.
    float x_of(int32_t start, int32_t offset, float line_x) const {
        const auto none = [](auto&&...) {};
        return walk(start, offset, line_x, none, none, none, none);
    }
};

}  // namespace kestova::writer
