// The PDF text extractor: the input as a file, its text asked for by size and then copied into
// buffers of the exact size and of a few bytes.
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.hpp"
#include "kstv_pdf.h"

namespace {

// 1 MiB. A larger input is turned away with -1, which tells libFuzzer not to add it to the corpus.
constexpr size_t kMaxInput = 1 << 20;

std::string written_pdf(int pages, bool image) {
    kstv_pdf* pdf = kstv_pdf_create(595, 842);
    kstv_pdf_set_info(pdf, "Fuzz seed", "Kestova");
    for (int p = 0; p < pages; ++p) {
        kstv_pdf_begin_page(pdf);
        kstv_pdf_text(pdf, 72, 72, 12, 0, 0x000000, "Hello (world) \\ back");
        kstv_pdf_text(pdf, 72, 100, 14, KSTV_PDF_TEXT_BOLD | KSTV_PDF_TEXT_UNDERLINE, 0x336699,
                      "Caf\xC3\xA9 \xE2\x82\xAC 10");
        kstv_pdf_line(pdf, 10, 10, 200, 200, 1, 0xFF0000);
        kstv_pdf_rect(pdf, 50, 50, 100, 40, 1, 0xEEEEEE, 1, 0, 0.5);
        const double xs[] = {10, 60, 30}, ys[] = {10, 10, 50};
        kstv_pdf_polygon_fill(pdf, xs, ys, 3, 0x00FF00);
        if (image) {
            const uint32_t px[4] = {0xFFFF0000, 0x8000FF00, 0xFF0000FF, 0x00FFFFFF};
            kstv_pdf_image(pdf, 300, 300, 20, 20, px, 2, 2);
        }
        kstv_pdf_end_page(pdf);
    }
    size_t len = 0;
    // With a null buffer the first call only reports the length; the second gets a buffer of that
    // size and `len` as its capacity. Both need the document, so the destroy comes last.
    kstv_pdf_finish(pdf, nullptr, &len);
    std::string out(len, '\0');
    kstv_pdf_finish(pdf, out.data(), &len);
    kstv_pdf_destroy(pdf);
    return out;
}

std::string deflate(const std::string& s) {
    // `n` goes in as the buffer's capacity, the worst case for this input size, and comes back as
    // the bytes written, so the resize cuts the unused tail.
    uLongf n = compressBound(s.size());
    std::string out(n, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(s.data()), s.size(), 9);
    out.resize(n);
    return out;
}

// A small file in the shapes the writer does not make: a compressed content stream, a Type0
// font with a ToUnicode map, and objects inside an object stream.
std::string compressed_pdf() {
    // `<00410042>` is two 2-byte codes, 0041 and 0042, which the map below turns into 0048 and
    // 0069, the text "Hi". The -250 in the TJ array widens the gap between its strings.
    const std::string content = "BT /F1 12 Tf 72 700 Td <00410042> Tj [(x) -250 (y)] TJ ET";
    const std::string cmap =
        "/CIDInit /ProcSet findresource begin begincmap 2 beginbfchar <0041> <0048> <0042> <0069> endbfchar "
        "1 beginbfrange <0050> <0052> <0061> endbfrange endcmap end";
    // The leading pairs of object number and offset take 8 characters, which is the /First value
    // in object 8; /N 2 is the number of pairs.
    const std::string objstm_body = "4 0 5 60 << /Type /Font /Subtype /Type0 /BaseFont /X /ToUnicode 6 0 R >> "
                                    "<< /Font << /F1 4 0 R >> >>";
    const std::string z_content = deflate(content), z_cmap = deflate(cmap), z_objs = deflate(objstm_body);
    // There is no xref table or startxref, so the objects have to be found by scanning. The page
    // leads to object 5 and then 4, which exist only inside stream 8, and font 4 leads on to map
    // 6.
    std::string f = "%PDF-1.7\n";
    f += "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n";
    f += "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n";
    f += "3 0 obj << /Type /Page /Parent 2 0 R /Resources 5 0 R /Contents 7 0 R >> endobj\n";
    f += "6 0 obj << /Length " + std::to_string(z_cmap.size()) + " /Filter /FlateDecode >> stream\n" + z_cmap +
         "\nendstream endobj\n";
    f += "7 0 obj << /Length " + std::to_string(z_content.size()) + " /Filter /FlateDecode >> stream\n" +
         z_content + "\nendstream endobj\n";
    f += "8 0 obj << /Type /ObjStm /N 2 /First 8 /Length " + std::to_string(z_objs.size()) +
         " /Filter /FlateDecode >> stream\n" + z_objs + "\nendstream endobj\n";
    f += "trailer << /Root 1 0 R >>\n%%EOF\n";
    return f;
}

}  // namespace

void kstv_fuzz_seeds(kstv::fuzz::Seeds& seeds) {
    seeds.push_back({"one-page.pdf", written_pdf(1, false)});
    seeds.push_back({"two-pages-image.pdf", written_pdf(2, true)});
    seeds.push_back({"compressed.pdf", compressed_pdf()});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return -1;
    const std::string& path = kstv::fuzz::input_file(data, size);
    size_t len = 0;
    if (kstv_pdf_extract_text_file(path.c_str(), nullptr, &len) == 0) return 0;
    if (len == 0) KSTV_FUZZ_FAIL("the length counts the terminating zero");
    std::vector<char> buf(len);
    // The second call gets its own copy of the length, so the value it writes back can be compared
    // with the first.
    size_t cap = len;
    kstv_pdf_extract_text_file(path.c_str(), buf.data(), &cap);
    if (cap != len || buf[len - 1] != '\0') KSTV_FUZZ_FAIL("same text twice, terminated");
    // The third byte is a guard: the call is told of 2 bytes, so this `x` must survive, and a zero
    // must stand in one of the first two. "Hi" cut to "H" and a zero passes.
    char small[3] = {'x', 'x', 'x'};
    size_t small_cap = 2;
    kstv_pdf_extract_text_file(path.c_str(), small, &small_cap);
    if (small[2] != 'x' || (small[0] != '\0' && small[1] != '\0')) KSTV_FUZZ_FAIL("unexpected result");
    return 0;
}
