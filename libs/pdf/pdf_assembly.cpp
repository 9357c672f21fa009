// The finished file: catalog, page tree, fonts, images, pages, information, xref, trailer.
#include <cstdio>

#include "number_format.hpp"
#include "pdf_writer.hpp"
#include "unicode.hpp"

namespace kstv::pdf {

namespace {

constexpr const char* kFontNames[4] = {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique",
                                       "Helvetica-BoldOblique"};

// Numbers objects in writing order and records where each one starts.
class ObjectWriter {
public:
    explicit ObjectWriter(std::string& out) : out_(out) {}

    int open() {
        offsets_.push_back(out_.size());
        const int number = static_cast<int>(offsets_.size());
        append_int(out_, number);
        out_ += " 0 obj\n";
        return number;
    }
    void close() { out_ += "endobj\n"; }

    void stream(std::string_view dictionary_start, std::string_view data) {
        out_ += dictionary_start;
        out_ += " /Length ";
        append_int(out_, static_cast<std::int64_t>(data.size()));
        out_ += " >>\nstream\n";
        out_ += data;
        out_ += "\nendstream\n";
    }

    void xref_and_trailer(int info) {
        const std::size_t xref = out_.size();
        out_ += "xref\n0 ";
        append_int(out_, static_cast<std::int64_t>(offsets_.size() + 1));
        out_ += "\n0000000000 65535 f \n";
        for (const std::size_t offset : offsets_) {
            char entry[32];
            std::snprintf(entry, sizeof entry, "%010llu 00000 n \n",
                          static_cast<unsigned long long>(offset));
            out_ += entry;
        }
        out_ += "trailer\n<< /Size ";
        append_int(out_, static_cast<std::int64_t>(offsets_.size() + 1));
        out_ += " /Root 1 0 R";
        if (info > 0) {
            out_ += " /Info ";
            append_int(out_, info);
            out_ += " 0 R";
        }
        out_ += " >>\nstartxref\n";
        append_int(out_, static_cast<std::int64_t>(xref));
        out_ += "\n%%EOF\n";
    }

private:
    std::string& out_;
    std::vector<std::size_t> offsets_;
};

std::string image_dictionary(const PdfImage& image, const char* color_space) {
    std::string dict = "<< /Type /XObject /Subtype /Image /Width ";
    append_int(dict, image.width);
    dict += " /Height ";
    append_int(dict, image.height);
    dict += " /ColorSpace /";
    dict += color_space;
    dict += " /BitsPerComponent 8";
    return dict;
}

}  // namespace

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

std::string PdfWriter::assemble() const {
    static const std::vector<PdfPage> kBlankDocument(1);
    const std::vector<PdfPage>& pages = pages_.empty() ? kBlankDocument : pages_;

    std::size_t estimate = 4096 + 512 * pages.size();
    for (const PdfPage& page : pages) estimate += page.content.size();
    for (const PdfImage& image : images_) estimate += image.rgb.size() + image.alpha.size() + 512;
    std::string out;
    out.reserve(estimate);
    ObjectWriter objects(out);

    out += "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";

    objects.open();
    out += "<< /Type /Catalog /Pages 2 0 R >>\n";
    objects.close();

    // Image numbers first: a soft mask takes the number before its image.
    std::vector<int> image_numbers;
    image_numbers.reserve(images_.size());
    int next = 7;
    for (const PdfImage& image : images_) {
        if (image.has_alpha) ++next;
        image_numbers.push_back(next++);
    }
    const int first_page = next;

    objects.open();
    out += "<< /Type /Pages /Count ";
    append_int(out, static_cast<std::int64_t>(pages.size()));
    out += " /Kids [";
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) out += ' ';
        append_int(out, first_page + 2 * static_cast<std::int64_t>(i));
        out += " 0 R";
    }
    out += "] >>\n";
    objects.close();

    for (const char* font : kFontNames) {
        objects.open();
        out += "<< /Type /Font /Subtype /Type1 /BaseFont /";
        out += font;
        out += " /Encoding /WinAnsiEncoding >>\n";
        objects.close();
    }

    for (const PdfImage& image : images_) {
        std::string dict = image_dictionary(image, "DeviceRGB");
        if (image.has_alpha) {
            const int mask = objects.open();
            objects.stream(image_dictionary(image, "DeviceGray"), image.alpha);
            objects.close();
            dict += " /SMask ";
            append_int(dict, mask);
            dict += " 0 R";
        }
        objects.open();
        objects.stream(dict, image.rgb);
        objects.close();
    }

    for (const PdfPage& page : pages) {
        const int number = objects.open();
        out += "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ";
        append_number(out, page_width_);
        out += ' ';
        append_number(out, page_height_);
        out += "] /Resources << /Font << /F1 3 0 R /F2 4 0 R /F3 5 0 R /F4 6 0 R >>";
        if (!page.images.empty()) {
            out += " /XObject <<";
            for (const std::int32_t index : page.images) {
                out += " /Im";
                append_int(out, index);
                out += ' ';
                append_int(out, image_numbers[static_cast<std::size_t>(index)]);
                out += " 0 R";
            }
            out += " >>";
        }
        out += " >> /Contents ";
        append_int(out, number + 1);
        out += " 0 R >>\n";
        objects.close();

        objects.open();
        out += "<< /Length ";
        append_int(out, static_cast<std::int64_t>(page.content.size()));
        out += " >>\nstream\n";
        out += page.content;
        out += "\nendstream\n";
        objects.close();
    }

    int info = 0;
    if (!title_.empty() || !producer_.empty()) {
        info = objects.open();
        out += "<<";
        if (!title_.empty()) {
            out += " /Title ";
            append_utf16be_hex(out, title_);
        }
        if (!producer_.empty()) {
            out += " /Producer ";
            append_utf16be_hex(out, producer_);
        }
        out += " >>\n";
        objects.close();
    }

    objects.xref_and_trailer(info);
    return out;
}

}  // namespace kstv::pdf
