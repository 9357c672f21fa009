// Line breaking of one paragraph: a line ends at a line feed (a line break inside the paragraph,
// as files of other programs hold them; the feed belongs to no line), before the character that
// would make it too wide, after the last space of the line (the space belongs to no line), or
// inside a word when hyphenation finds a cut that leaves three bytes on each side and still fits
// with its hyphen.
//
// The width of a piece of the line is the sum of its characters' widths, each character measured
// once, so a paragraph costs one measuring call per character instead of one per character for
// every prefix of its line. (Shaping can make a piece a little narrower than that sum, as
// kerning does; the lines are then at most that much short of the width.)
#include <algorithm>

#include "text_bytes.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

namespace {

using RunSizes = std::vector<TextEditor::RunSize>;

class Wrapper {
public:
    Wrapper(const TextEditor& editor, kstv_canvas* canvas, const std::string& text, float width, float size,
            int32_t style, const RunSizes& sizes)
        : editor_(editor), canvas_(canvas), text_(text), width_(width), size_(size), style_(style), sizes_(sizes),
          d_(static_cast<int32_t>(text.size())), sum_(static_cast<size_t>(d_) + 1, 0.0) {
        // sum_[x]: the widths of the characters that start before byte x, each measured alone. A
        // space is a piece of its own, so that a line starting after it (on a stray continuation
        // byte) has its sum too. A line feed ends a line and has no width.
        double total = 0;
        for (int32_t i = 0; i < d_;) {
            const char c = text_[static_cast<size_t>(i)];
            const int32_t next = c == ' ' || c == '\n' ? i + 1 : next_start(i);
            const double w = c == '\n' ? 0 : measure(i, next);
            for (int32_t k = i; k < next; ++k) sum_[static_cast<size_t>(k)] = total;
            total += w;
            i = next;
        }
        sum_[static_cast<size_t>(d_)] = total;
    }

    std::vector<TextEditor::LineSpan> wrap(bool hyphenate) {
        std::vector<TextEditor::LineSpan> lines;
        if (d_ == 0) {
            lines.push_back({0, 0});
            return lines;
        }
        const float hyphen = hyphenate ? editor_.measure_text_styled(canvas_, "-", 1, size_, style_) : 0;
        int32_t s = 0, stop = -1;
        for (;;) {
            // The line feed that ends this line at the latest (looked for once per feed: a long
            // paragraph without one is not searched again for every line).
            if (stop < s) {
                const size_t feed = text_.find('\n', static_cast<size_t>(s));
                stop = feed == std::string::npos ? d_ : static_cast<int32_t>(feed);
            }
            const int32_t i = first_overflow(s, stop);
            if (i < 0) {
                lines.push_back({s, stop - s});
                if (stop == d_) break;
                s = stop + 1;
                continue;
            }
            // The last space the scan passed on this line, the overflowing byte included.
            int32_t sp = -1;
            for (int32_t k = i; k >= s; --k)
                if (text_[static_cast<size_t>(k)] == ' ') {
                    sp = k;
                    break;
                }
            if (hyphenate) {
                const size_t space_after = text_.find(' ', static_cast<size_t>(i));
                const int32_t we = space_after == std::string::npos ? stop : std::min(stop, static_cast<int32_t>(space_after));
                const int32_t ws = sp >= s ? sp + 1 : s;
                const int32_t k = hyphen_cut(s, std::min(we - 3, i), ws + 3, hyphen);
                if (k >= 0 && k > s) {
                    lines.push_back({s, k - s});
                    s = k;
                    continue;
                }
            }
            if (sp > s) {
                lines.push_back({s, sp - s});
                s = sp + 1;
                continue;
            }
            int32_t e = i;
            while (e > s && cont(e)) --e;
            if (e <= s)
                e = s + std::max<int32_t>(1, static_cast<int32_t>(text_bytes::char_length_at(text_, static_cast<size_t>(s))));
            lines.push_back({s, e - s});
            s = e;
        }
        return lines;
    }

private:
    bool cont(int32_t i) const { return text_bytes::is_continuation(static_cast<unsigned char>(text_[static_cast<size_t>(i)])); }
    int32_t next_start(int32_t i) const {
        int32_t h = i + 1;
        while (h < d_ && cont(h)) ++h;
        return h;
    }
    // Called with rising offsets: the run of sizes follows them.
    float measure(int32_t from, int32_t to) {
        float size = size_;
        while (size_run_ < sizes_.size() && sizes_[size_run_].end <= from) ++size_run_;
        if (size_run_ < sizes_.size() && sizes_[size_run_].start <= from) size = sizes_[size_run_].px;
        return editor_.measure_text_styled(canvas_, text_.data() + from, to - from, size, style_);
    }
    double width(int32_t from, int32_t to) const { return sum_[static_cast<size_t>(to)] - sum_[static_cast<size_t>(from)]; }
    // The first byte i > s (a character start) at which the line from s gets too wide; -1 when
    // the text up to `stop` fits.
    int32_t first_overflow(int32_t s, int32_t stop) const {
        for (int32_t i = next_start(s); i < stop; i = next_start(i))
            if (width(s, next_start(i)) > width_) return i;
        return -1;
    }

    // From `high` down to `low`, the first character start k at which the line from s with a hyphen
    // fits; -1 when none does.
    int32_t hyphen_cut(int32_t s, int32_t high, int32_t low, float hyphen) const {
        for (int32_t k = high; k >= low; --k)
            if (!cont(k) && width(s, k) + hyphen <= width_) return k;
        return -1;
    }

    const TextEditor& editor_;
    kstv_canvas* canvas_;
    const std::string& text_;
    float width_, size_;
    int32_t style_;
    const RunSizes& sizes_;
    size_t size_run_ = 0;
    int32_t d_;
    std::vector<double> sum_;
};

}  // namespace

std::vector<TextEditor::LineSpan> TextEditor::wrap_text(kstv_canvas* canvas, const std::string& text, float width,
                                                        float size_px, uint32_t text_style, bool hyphenate,
                                                        const RunSizes& sizes) const {
    Wrapper wrapper(*this, canvas, text, width, size_px, static_cast<int32_t>(text_style), sizes);
    return wrapper.wrap(hyphenate);
}

}  // namespace kestova::writer
