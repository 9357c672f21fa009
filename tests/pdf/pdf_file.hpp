// Reading back what the writer made, for tests: the cross-reference table, objects by number,
// streams inflated, pages and their content streams.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace kstv::test {

// Parses a finished PDF into a table of object offsets and hands back object bodies, decoded
// streams and page contents for comparison. The constructor follows startxref to the table and
// fills the offsets once; after that, lookups only slice the same byte string. contents() starts
// from pages() and goes through object(), reference() and stream() to the inflated data.
// inflate_bytes loops over a 32 KiB buffer until zlib reports the end of the stream, so empty or
// cut-off data throws instead of giving partial output.
inline std::string inflate_bytes(const std::string& data) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) throw std::runtime_error("inflateInit");
    std::string out;
    char buf[1 << 15];
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        zs.next_out = reinterpret_cast<Bytef*>(buf);
        zs.avail_out = sizeof buf;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&zs);
            throw std::runtime_error("inflate");
        }
        out.append(buf, sizeof buf - zs.avail_out);
    }
    inflateEnd(&zs);
    return out;
}

class PdfFile {
public:
    explicit PdfFile(std::string bytes) : bytes_(std::move(bytes)) {
        const size_t startxref = bytes_.rfind("startxref\n");
        if (startxref == std::string::npos) throw std::runtime_error("no startxref");
        const size_t xref = std::stoul(bytes_.substr(startxref + 10));
        if (bytes_.compare(xref, 7, "xref\n0 ") != 0) throw std::runtime_error("no xref at startxref");
        const size_t count = std::stoul(bytes_.substr(xref + 7));
        size_t entry = bytes_.find('\n', xref + 5) + 1;
        // An entry is ten offset digits, a space, five generation digits and a space, so the n or
        // f mark sits at index 17. After the last step, entry is just past the table, where the
        // trailer begins.
        for (size_t k = 0; k < count; ++k, entry += 20) {
            const std::string line = bytes_.substr(entry, 20);
            offsets_.push_back(line[17] == 'n' ? static_cast<long long>(std::stoull(line.substr(0, 10))) : -1);
        }
        trailer_ = bytes_.substr(entry);
    }

    const std::string& bytes() const { return bytes_; }
    const std::string& trailer() const { return trailer_; }
    int size() const { return static_cast<int>(offsets_.size()); }

    // Every in-use entry points at "n 0 obj" and every entry is 20 bytes.
    void expect_sound() const {
        // Starts at 1 because entry 0 heads the free list. A failed ASSERT leaves only this
        // function; the calling test goes on.
        for (int n = 1; n < size(); ++n) {
            ASSERT_GE(offsets_[static_cast<size_t>(n)], 0) << "object " << n << " is free";
            const std::string header = std::to_string(n) + " 0 obj\n";
            EXPECT_EQ(bytes_.compare(static_cast<size_t>(offsets_[static_cast<size_t>(n)]), header.size(), header), 0)
                << "object " << n;
        }
        EXPECT_NE(trailer_.find("/Size " + std::to_string(size())), std::string::npos);
    }

    // The text between "n 0 obj\n" and "endobj" (a stream's data included, still encoded).
    std::string object(int n) const {
        const long long at = offsets_.at(static_cast<size_t>(n));
        if (at < 0) throw std::runtime_error("free object");
        const size_t body = bytes_.find('\n', static_cast<size_t>(at)) + 1;
        const size_t end = bytes_.find("endobj\n", body);
        return bytes_.substr(body, end - body);
    }

    // A stream object's data, inflated when its dictionary says FlateDecode.
    std::string stream(int n) const {
        const std::string body = object(n);
        const size_t length_at = body.find("/Length ");
        // Data begins 10 characters on, the length of the searched text, and /Length sets its end.
        // The filter is looked up only before that point, so encoded bytes cannot match it.
        const size_t data = body.find(">>\nstream\n") + 10;
        const std::string raw = body.substr(data, std::stoul(body.substr(length_at + 8)));
        return body.substr(0, data).find("/FlateDecode") != std::string::npos ? inflate_bytes(raw) : raw;
    }

    // The number after `key` in an object ("/Contents 9 0 R" gives 9); 0 when absent.
    static int reference(const std::string& body, const std::string& key) {
        // The added space keeps "/Im1" from matching "/Im10".
        const size_t at = body.find(key + " ");
        return at == std::string::npos ? 0 : std::stoi(body.substr(at + key.size() + 1));
    }

    std::vector<int> pages() const {
        const std::string tree = object(2);
        std::vector<int> kids;
        const size_t open = tree.find("/Kids [") + 7, close = tree.find(']', open);
        const std::string list = tree.substr(open, close - open);
        const std::regex ref("([0-9]+) 0 R");
        for (std::sregex_iterator it(list.begin(), list.end(), ref), end; it != end; ++it)
            kids.push_back(std::stoi((*it)[1]));
        return kids;
    }

    std::vector<std::string> contents() const {
        std::vector<std::string> out;
        // One string per page, in /Kids order. A page without /Contents gives reference 0, the
        // free entry, so object() throws.
        for (const int page : pages()) out.push_back(stream(reference(object(page), "/Contents")));
        return out;
    }

    // The object numbers whose body contains `text`.
    std::vector<int> objects_with(const std::string& text) const {
        std::vector<int> found;
        // Free entries are skipped because object() throws on them. Results come in ascending
        // object number, which lets tests index them.
        for (int n = 1; n < size(); ++n)
            if (offsets_[static_cast<size_t>(n)] >= 0 && object(n).find(text) != std::string::npos) found.push_back(n);
        return found;
    }

private:
    std::string bytes_;
    std::vector<long long> offsets_;  // by object number; -1 free
    std::string trailer_;
};

}  // namespace kstv::test
