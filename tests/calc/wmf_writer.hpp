// A small WMF writer for the decoder's tests, the workbook fixtures and the fuzz seeds: records
// are appended in order and bytes() puts the optional placeable header, the standard header and
// a closing EOF record around them. Nothing is checked, so damaged files are easy to write.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace kestova::calc::test {

inline void put16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8 & 0xFF);
}

inline void put32(std::string& s, uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// Colours as the records store them: red, green, blue, 0.
inline std::string rgb(uint32_t rrggbb) {
    std::string s;
    s += static_cast<char>(rrggbb >> 16 & 0xFF);
    s += static_cast<char>(rrggbb >> 8 & 0xFF);
    s += static_cast<char>(rrggbb & 0xFF);
    s += '\0';
    return s;
}

inline std::string words(std::initializer_list<int32_t> list) {
    std::string s;
    for (int32_t w : list) put16(s, static_cast<uint32_t>(w));
    return s;
}

// A BITMAPINFOHEADER (40 bytes), the colour table (0xRRGGBB entries) and the rows as given.
inline std::string dib(int32_t width, int32_t height, uint16_t bits, const std::vector<uint32_t>& palette,
                       const std::string& rows, uint32_t colours_used = 0, uint32_t compression = 0,
                       uint32_t header_size = 40) {
    std::string s;
    put32(s, header_size);
    put32(s, static_cast<uint32_t>(width));
    put32(s, static_cast<uint32_t>(height));
    put16(s, 1);
    put16(s, bits);
    put32(s, compression);
    put32(s, static_cast<uint32_t>(rows.size()));
    put32(s, 2835);
    put32(s, 2835);
    put32(s, colours_used);
    put32(s, 0);
    for (uint32_t c : palette) {
        s += static_cast<char>(c & 0xFF);
        s += static_cast<char>(c >> 8 & 0xFF);
        s += static_cast<char>(c >> 16 & 0xFF);
        s += '\0';
    }
    return s + rows;
}

class WmfWriter {
public:
    // A placeable header with this bounding box (device units).
    WmfWriter& placeable(int16_t left, int16_t top, int16_t right, int16_t bottom) {
        placeable_ = true;
        box_[0] = left, box_[1] = top, box_[2] = right, box_[3] = bottom;
        return *this;
    }
    WmfWriter& type(uint16_t t) {
        type_ = t;
        return *this;
    }
    // Without the closing EOF record (the loop then ends at the end of the data).
    WmfWriter& no_eof() {
        eof_ = false;
        return *this;
    }
    // One record with its parameter bytes; the size is the parameters rounded up to whole words.
    WmfWriter& record(uint16_t function, std::string params) {
        if (params.size() % 2 != 0) params += '\0';
        put32(records_, static_cast<uint32_t>(3 + params.size() / 2));
        put16(records_, function);
        records_ += params;
        return *this;
    }
    // Raw bytes after the records so far (a damaged size, a truncated record).
    WmfWriter& raw(const std::string& bytes) {
        records_ += bytes;
        return *this;
    }

    WmfWriter& map_mode(int32_t mode) { return record(0x0103, words({mode})); }
    WmfWriter& window_org(int32_t x, int32_t y) { return record(0x020B, words({y, x})); }
    WmfWriter& window_ext(int32_t x, int32_t y) { return record(0x020C, words({y, x})); }
    WmfWriter& viewport_ext(int32_t x, int32_t y) { return record(0x020E, words({y, x})); }
    WmfWriter& rectangle(int32_t l, int32_t t, int32_t r, int32_t b) { return record(0x041B, words({b, r, t, l})); }
    WmfWriter& ellipse(int32_t l, int32_t t, int32_t r, int32_t b) { return record(0x0418, words({b, r, t, l})); }
    WmfWriter& pie(int32_t l, int32_t t, int32_t r, int32_t b, int32_t sx, int32_t sy, int32_t ex, int32_t ey) {
        return record(0x081A, words({ey, ex, sy, sx, b, r, t, l}));
    }
    WmfWriter& polygon(std::initializer_list<int32_t> xy, uint16_t function = 0x0324) {
        std::string p = words({static_cast<int32_t>(xy.size() / 2)});
        for (int32_t v : xy) put16(p, static_cast<uint32_t>(v));
        return record(function, p);
    }
    WmfWriter& pen(int32_t style, int32_t width, uint32_t colour) {
        return record(0x02FA, words({style, width, 0}) + rgb(colour));
    }
    WmfWriter& brush(int32_t style, uint32_t colour) { return record(0x02FC, words({style}) + rgb(colour) + words({0})); }
    WmfWriter& palette() { return record(0x00F7, words({0x300, 0})); }
    WmfWriter& font(int32_t height, int32_t weight, uint8_t charset, const std::string& face, uint8_t italic = 0) {
        std::string p = words({height, 0, 0, 0, weight});
        p += static_cast<char>(italic);
        p += '\0';  // underline
        p += '\0';  // strike-out
        p += static_cast<char>(charset);
        p += std::string(4, '\0');  // precision, clipping, quality, pitch
        p += face;
        p += '\0';
        return record(0x02FB, p);
    }
    WmfWriter& select(int32_t index) { return record(0x012D, words({index})); }
    WmfWriter& remove(int32_t index) { return record(0x01F0, words({index})); }
    WmfWriter& text_colour(uint32_t colour) { return record(0x0209, rgb(colour)); }
    WmfWriter& text_out(int32_t x, int32_t y, const std::string& text) {
        std::string p = words({static_cast<int32_t>(text.size())}) + text;
        if (p.size() % 2 != 0) p += '\0';
        return record(0x0521, p + words({y, x}));
    }
    // META_STRETCHDIB: destination (x, y, w, h), the whole bitmap.
    WmfWriter& stretch_dib(int32_t x, int32_t y, int32_t w, int32_t h, const std::string& bitmap) {
        return record(0x0F43, words({0x0020, 0x00CC, 0, 0, 0, 0, 0, h, w, y, x}) + bitmap);
    }

    std::string bytes() const {
        std::string s;
        if (placeable_) {
            put32(s, 0x9AC6CDD7u);
            put16(s, 0);
            for (int16_t v : box_) put16(s, static_cast<uint16_t>(v));
            put16(s, 1440);
            put32(s, 0);
            put16(s, 0);  // checksum, not read
        }
        std::string body = records_;
        if (eof_) {
            put32(body, 3);
            put16(body, 0);
        }
        put16(s, type_);
        put16(s, 9);
        put16(s, 0x0300);
        put32(s, static_cast<uint32_t>((18 + body.size()) / 2));
        put16(s, 16);  // objects
        put32(s, 0);   // largest record, not read
        put16(s, 0);
        return s + body;
    }

private:
    bool placeable_ = false;
    bool eof_ = true;
    int16_t box_[4] = {};
    uint16_t type_ = 1;
    std::string records_;
};

}  // namespace kestova::calc::test
