// Helpers of the PDF tests: finishing writers, extracting files, building PDF bytes by hand,
// compressing with zlib and running the independent command-line checkers.
#pragma once

#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "kstv_pdf.h"
#include "support/temp_dir.hpp"

namespace kstv::test {

// The finished bytes of a writer, asked for twice as callers do.
inline std::string finish_bytes(kstv_pdf* pdf) {
    size_t size = 0;
    if (kstv_pdf_finish(pdf, nullptr, &size) != 1) throw std::runtime_error("finish failed");
    std::string bytes(size, '\0');
    if (kstv_pdf_finish(pdf, bytes.data(), &size) != 1) throw std::runtime_error("finish failed");
    bytes.resize(size);
    return bytes;
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Extracted {
    int rc = -1;
    size_t len = 0;
    std::string text;
};

// Extracts with the two-call protocol: size first, then a buffer of that size.
inline Extracted extract_path(const std::string& path) {
    Extracted e;
    size_t len = 0;
    e.rc = kstv_pdf_extract_text_file(path.c_str(), nullptr, &len);
    e.len = len;
    if (e.rc != 1 || len == 0) return e;
    std::string buf(len, '\x7f');
    e.rc = kstv_pdf_extract_text_file(path.c_str(), buf.data(), &len);
    e.len = len;
    if (e.rc == 1 && len >= 1) e.text.assign(buf.data(), len - 1);
    return e;
}

inline Extracted extract_bytes(const TempDir& dir, const std::string& bytes,
                               const std::string& name = "input.pdf") {
    const auto path = dir / name;
    write_file(path, bytes);
    return extract_path(path.string());
}

// zlib-wrapped (or raw) deflate of `data`.
inline std::string deflate_bytes(const std::string& data, bool raw = false, int level = 9) {
    z_stream zs{};
    if (deflateInit2(&zs, level, Z_DEFLATED, raw ? -15 : 15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    std::string out(deflateBound(&zs, data.size()), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    if (deflate(&zs, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// A PDF file from object bodies (the text between "N 0 obj" and "endobj"), with a correct
// cross-reference table and object 1 as the root.
inline std::string build_pdf(const std::vector<std::pair<int, std::string>>& objects) {
    std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    int highest = 0;
    for (const auto& object : objects) highest = std::max(highest, object.first);
    std::vector<long long> offsets(static_cast<size_t>(highest) + 1, -1);
    for (const auto& [number, body] : objects) {
        offsets[static_cast<size_t>(number)] = static_cast<long long>(out.size());
        out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    }
    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(highest + 1) + "\n0000000000 65535 f \n";
    for (int n = 1; n <= highest; ++n) {
        const long long offset = offsets[static_cast<size_t>(n)];
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010lld 00000 %c \n", offset < 0 ? 0 : offset, offset < 0 ? 'f' : 'n');
        out += entry;
    }
    out += "trailer\n<< /Size " + std::to_string(highest + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

// "<< ... /Length n >>\nstream\n" data "\nendstream"
inline std::string stream_object(const std::string& dictionary_entries, const std::string& data) {
    return "<< " + dictionary_entries + " /Length " + std::to_string(data.size()) +
           " >>\nstream\n" + data + "\nendstream";
}

// A one-page document whose page has the given resources and content stream; the content is
// object 4 and further objects follow from 5.
inline std::string one_page_pdf(const std::string& resources, const std::string& content,
                                std::vector<std::pair<int, std::string>> more = {}) {
    std::vector<std::pair<int, std::string>> objects = {
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Count 1 /Kids [3 0 R] >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " + resources +
                " /Contents 4 0 R >>"},
        {4, stream_object("", content)},
    };
    for (auto& object : more) objects.push_back(std::move(object));
    return build_pdf(objects);
}

// Runs a shell command and returns its standard output; `status` receives the exit status.
inline std::string run_command(const std::string& command, int& status) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        status = -1;
        return output;
    }
    char buf[4096];
    size_t got;
    while ((got = fread(buf, 1, sizeof buf, pipe)) > 0) output.append(buf, got);
    const int rc = pclose(pipe);
    status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return output;
}

inline std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

}  // namespace kstv::test

namespace kstv::test {

// True when `text` is well-formed UTF-8 (no surrogates, nothing above U+10FFFF, no overlong
// forms).
inline bool is_valid_utf8(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        int extra;
        uint32_t cp;
        if (b < 0x80) { ++i; continue; }
        if ((b & 0xE0) == 0xC0) { extra = 1; cp = b & 0x1F; }
        else if ((b & 0xF0) == 0xE0) { extra = 2; cp = b & 0x0F; }
        else if ((b & 0xF8) == 0xF0) { extra = 3; cp = b & 0x07; }
        else return false;
        if (i + extra >= text.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        static const uint32_t min_for[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < min_for[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

}  // namespace kstv::test
