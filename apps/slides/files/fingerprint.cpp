// The deck fingerprint: a canonical text of every slide's content hashed with SHA-256 (OpenSSL's
// EVP digest). Each record starts with 0x1F and a letter; a 0x1F inside a text is written twice,
// so no text can imitate a record boundary, and a deck without one keeps its old fingerprint.
#include "app_shell/sha256_hex.hpp"

#include <cstdio>

#include "file_support.hpp"
#include "main_window.hpp"

namespace kestova::slides {

namespace {

constexpr char kUnit = '\x1F';

void append_field(std::string& out, const std::string& text) {
    for (const char c : text) {
        out += c;
        if (c == kUnit) out += kUnit;
    }
}

}  // namespace

std::string sha256_hex(const std::string& bytes) { return app::sha256_hex(bytes); }

std::string fingerprint_text(const Presentation& deck) {
    std::string out;
    out.reserve(4096);
    for (size_t i = 0; i < deck.slides.size(); ++i) {
        const Slide& s = deck.slides[i];
        out += kUnit;
        out += 'S';
        out += std::to_string(i);
        for (const TextBox& b : s.boxes) {
            out += kUnit;
            out += 'B';
            append_field(out, b.text);
        }
        for (const Shape& sh : s.shapes) {
            char record[64];
            std::snprintf(record, sizeof record, "\x1FH%d:%.4f,%.4f,%.4f,%.4f", sh.kind, static_cast<double>(sh.x),
                          static_cast<double>(sh.y), static_cast<double>(sh.w), static_cast<double>(sh.h));
            out += record;
        }
        for (const Table& t : s.tables)
            for (const TableCell& c : t.cells) {
                out += kUnit;
                out += 'C';
                append_field(out, c.text);
            }
        if (!s.notes.empty()) {
            out += kUnit;
            out += 'N';
            append_field(out, s.notes);
        }
    }
    return out;
}

std::string deck_fingerprint_of(const Presentation& deck) { return sha256_hex(fingerprint_text(deck)); }

std::string MainWindow::deck_fingerprint() const { return deck_fingerprint_of(deck); }

}  // namespace kestova::slides
