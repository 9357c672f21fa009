// Kestova-Writer's reader of legacy .doc files: the input as a file opened by load_doc into a
// headless editor. A loaded file gives clean paragraphs; a refused one leaves the document as it
// was. The committed fixture (tests/writer/regressions/doc) is the seed that reaches the text.
#include <string>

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
    const std::string& path = kstv::fuzz::input_file(data, size);
    kstv::fuzz::check_writer_load(
        [&](kestova::writer::TextEditor& e) { return kestova::writer::load_doc(e, path); });
    return 0;
}
