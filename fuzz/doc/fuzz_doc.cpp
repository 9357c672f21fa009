// Kestova-Writer's reader of legacy .doc files: the input as a file opened by load_doc into a
// headless editor. A loaded file gives clean paragraphs; a refused one leaves the document as it
// was. An input that starts with "S" is the two streams themselves (a four-byte little-endian
// size of the WordDocument stream, that stream, the table stream), so mutations reach the text
// reader without having to keep a compound file whole. The fixture in both forms
// (tests/writer/regressions/doc, from make_doc_fixture.py) is the seed that reaches the text.
#include <algorithm>
#include <string>

#include "docx_files.hpp"
#include "import_readers.hpp"
#include "writer_editor.hpp"

namespace {

constexpr size_t kMaxInput = 64 << 10;

std::string utf16le(const std::string& ascii) {
    std::string out;
    for (const char c : ascii) out += std::string{c, '\0'};
    return out;
}

}  // namespace

void kstv_fuzz_seeds(kstv::fuzz::Seeds& seeds) {
    const std::string header("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    seeds.push_back({"narrow.doc", header + std::string(64, '\0') + "Narrow text of a document\r\nSecond line\r\n" +
                                       std::string("\x01\x02\x03", 3) + "un caf\xE9 solo"});
    seeds.push_back({"wide.doc", header + std::string(32, '\0') + utf16le("Wide text of a document\r") +
                                     std::string(8, '\0') + utf16le("second\tline")});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return -1;
    if (size >= 5 && data[0] == 'S') {
        const std::string_view input(reinterpret_cast<const char*>(data) + 5, size - 5);
        const size_t word = std::min<size_t>(data[1] | data[2] << 8 | data[3] << 16 | size_t{data[4]} << 24, input.size());
        std::string reason;
        kstv_doctree* tree = kestova::writer::read_doc_streams(input.substr(0, word), input.substr(word), reason);
        kstv::fuzz::check_writer_load([&](kestova::writer::TextEditor& e) {
            if (tree != nullptr) kestova::writer::load_from_doctree(e, tree);
            return tree != nullptr;
        });
        kstv_doctree_destroy(tree);
        return 0;
    }
    const std::string& path = kstv::fuzz::input_file(data, size);
    kstv::fuzz::check_writer_load(
        [&](kestova::writer::TextEditor& e) { return kestova::writer::load_doc(e, path); });
    return 0;
}
