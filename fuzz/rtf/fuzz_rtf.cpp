// Kestova-Writer's RTF reader: the input as a file opened by load_rtf into a headless editor.
// A loaded file gives clean paragraphs, headings, lists and tables; a refused one leaves the
// document as it was.
#include <string>

#include "import_readers.hpp"
#include "writer_editor.hpp"

namespace {

// 65536 bytes.
constexpr size_t kMaxInput = 64 << 10;

}  // namespace

void kstv_fuzz_seeds(kstv::fuzz::Seeds& seeds) {
    seeds.push_back({"plain.rtf", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Hello\\par world\\par}"});
    // In code page 1252 the escapes e9, 80, 93 and 94 are é, the euro sign and two curly quotes.
    // The inner group switches to 1251, where C0 and C1 are Cyrillic letters, once escaped and
    // once raw.
    seeds.push_back({"code-page.rtf",
                     "{\\rtf1\\ansi\\ansicpg1252 caf\\'e9 \\'80 \\'93q\\'94 raw \xE9\\par"
                     "{\\rtf1\\ansi\\ansicpg1251 \\'c0\xC1}}"});
    seeds.push_back({"unicode.rtf",
                     "{\\rtf1\\uc1 \\u8364? \\u-10179?\\u-8704? {\\uc0\\u233 x}\\u99999999999? \\u-10179?z\\par}"});
    seeds.push_back({"groups.rtf",
                     "{\\rtf1{\\*\\generator w;}{\\header h\\par}{\\stylesheet{\\s1 Heading;}}\\{x\\}\\line\\tab\\~"
                     "a\\'01b{\\field{\\*\\fldinst HYPERLINK}{\\fldrslt link}}\\par}"});
    // `\bin3` makes the three bytes after its space, `{}}`, raw data, so they do not count as
    // group braces.
    seeds.push_back({"structure.rtf",
                     "{\\rtf1{\\stylesheet{\\s0 Normal;}{\\s1\\b heading 1;}{\\*\\cs2 Strong;}}\\pard\\s1\\qc {\\b\\i H}\\par"
                     "{\\listtext\\'b7\\tab}\\pard\\ls1\\ilvl1 a\\par{\\pntext 2.\\tab}b\\ul u\\ulnone\\strike s\\plain\\par"
                     "\\trowd\\trleft-108\\clmgf\\cellx900\\clmrg\\cellx1800\\cellx2700\\pard\\intbl a\\par x\\cell\\cell c\\cell"
                     "{\\trowd\\clmgf\\cellx900\\clmrg\\cellx1800\\cellx2700\\row}\\trowd\\cellx1800\\cellx2700\\intbl w\\cell"
                     "y\\cell\\row\\pard after\\line end\\par{\\pict\\bin3 {}}\\'e9}"});
    // 2001 levels of nesting with the outer group, which tries the reader's handling of depth.
    seeds.push_back({"deep.rtf", "{\\rtf1 " + std::string(2000, '{') + "x" + std::string(2000, '}') + "}"});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return -1;
    const std::string& path = kstv::fuzz::input_file(data, size);
    kstv::fuzz::check_writer_load([&](kestova::writer::TextEditor& e) { return kestova::writer::load_rtf(e, path); });
    return 0;
}
