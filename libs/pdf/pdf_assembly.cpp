// The end of the file: the fonts (subset now that every page is known), the page tree, the
// information dictionary, the cross-reference table and the trailer.
#include <cstdio>
#include <new>

#include "number_format.hpp"
#include "pdf_writer.hpp"
#include "unicode.hpp"

namespace kstv::pdf {

namespace {

// Indexed like standard_, so both must keep the same order.
constexpr const char* kStandardNames[4] = {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique",
                                           "Helvetica-BoldOblique"};

}  // namespace

// Writes a PDF text string in hex form, where the leading FEFF marks UTF-16BE. Code points from
// 0x10000 up become a surrogate pair: U+1F600 leaves 0xF600, whose upper bits give D83D and whose
// low ten bits give DE00.
void append_utf16be_hex(std::string& out, std::string_view utf8) {
    out += "<FEFF";
    const auto unit = [&out](std::uint32_t u) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(u));
        out += hex;
    };
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::uint32_t cp = decode_utf8(utf8, pos);
        if (cp >= 0x10000) {
            unit(0xD800 + ((cp - 0x10000) >> 10));
            unit(0xDC00 + (cp & 0x3FF));
        } else {
            unit(cp);
        }
    }
    out += '>';
}

// An object number of 0 marks a standard font that was given no object, and it is left out of the
// file.
void PdfWriter::write_fonts() {
    for (int k = 0; k < 4; ++k) {
        if (standard_[k].object == 0) continue;
        output_.begin_object(standard_[k].object);
        output_.write(std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + kStandardNames[k] +
                      " /Encoding /WinAnsiEncoding >>\n");
        output_.end_object();
    }
    for (const auto& font : fonts_) font->write(output_);
}

// Can be called again: a closed writer returns the stored size, and a memory writer with nothing
// new returns its current size. A result of 0 means failure.
std::uint64_t PdfWriter::finish() {
    if (closed_) return finished_size_;
    if (finished_) return output_.failed() ? 0 : output_.size();
    try {
        // The open page belongs to the body, so it must be closed before the mark is taken.
        close_page();
        // Everything after this mark is written again by the next finish of a memory writer.
        body_end_ = output_.mark();
        // Works on a copy, so the blank page made for an empty document does not enter
        // page_objects_. Its object lies after the mark and goes away with a rewind.
        std::vector<int> pages = page_objects_;
        if (pages.empty()) {
            Page blank;
            blank.width = page_width_;
            blank.height = page_height_;
            pages.push_back(write_page(blank));
        }
        write_fonts();

        std::string tree = "<< /Type /Pages /Count ";
        append_int(tree, static_cast<std::int64_t>(pages.size()));
        tree += " /Kids [";
        for (std::size_t i = 0; i < pages.size(); ++i) {
            if (i > 0) tree += ' ';
            append_int(tree, pages[i]);
            tree += " 0 R";
        }
        tree += "] >>\n";
        output_.begin_object(pages_object_);
        output_.write(tree);
        output_.end_object();

        // Stays 0 without a title or producer, and the trailer then has no /Info entry.
        int info = 0;
        if (!title_.empty() || !producer_.empty()) {
            std::string dict = "<<";
            if (!title_.empty()) {
                dict += " /Title ";
                append_utf16be_hex(dict, title_);
            }
            if (!producer_.empty()) {
                dict += " /Producer ";
                append_utf16be_hex(dict, producer_);
            }
            dict += " >>\n";
            info = output_.reserve();
            output_.begin_object(info);
            output_.write(dict);
            output_.end_object();
        }
        // A number reserved for something that was never written still gets an object.
        for (const int number : output_.unwritten()) {
            output_.begin_object(number);
            output_.write("null\n");
            output_.end_object();
        }
        // Comes last because the table needs the offset of every object. Object 1 is named as the
        // root, so that number must hold the catalog.
        output_.write_xref_and_trailer(1, info);
    } catch (const std::bad_alloc&) {
        // Takes a memory writer back to its body so that finish can be tried again. Bytes sent to
        // a file cannot be taken back: rewind does nothing there, and the writer is closed
        // instead.
        output_.rewind(body_end_);
        finished_ = false;
        if (output_.to_file()) closed_ = true;
        return 0;
    }
    finished_ = true;
    if (output_.to_file()) {
        closed_ = true;
        // The size counts only once the commit has succeeded.
        finished_size_ = output_.commit() ? output_.size() : 0;
        return finished_size_;
    }
    return output_.failed() ? 0 : output_.size();
}

}  // namespace kstv::pdf
