// Kestova-Writer's mail-merge recipients: the input read by merge_load_csv as a recipient file.
// A load keeps every record as wide as the header row; the fields of the last cell, used as a
// document text, expand for the first records (and one past the end) without touching the list;
// the mailto link of the result is printable ASCII. A refused input leaves the earlier list in
// place.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.hpp"
#include "merge_fields.hpp"
#include "merge_output.hpp"
#include "merge_source.hpp"

namespace {

constexpr size_t kMaxInput = 256 << 10;

using kestova::writer::MergeSource;

}  // namespace

void kstv_fuzz_seeds(kstv::fuzz::Seeds& seeds) {
    seeds.push_back({"simple.csv", "Nombre,Email,Telefono\r\nAna,ana@x.es,555\r\nBea,,\r\n"});
    seeds.push_back({"bom.csv", "\xEF\xBB\xBF" "a,b\r\n1,2\r\n"});
    seeds.push_back({"quoted.csv", "Name,Note\n\"Ruiz, Ana\",\"say \"\"hi\"\"\nthere\"\n\"x\"y,\"open"});
    seeds.push_back({"fields.csv", "Name,Saludo,Text\nAna,,\xC2\xAB" "GreetingLine\xC2\xBB \xC2\xAB" "NextRecord\xC2\xBB"
                                   "\xC2\xAB" "IF:Saludo:hola\xC2\xBB \xC2\xAB" "AddressBlock\xC2\xBB\nLuis,Hi,\xC2\xAB"});
    seeds.push_back({"lone-cr.csv", std::string("a,b\r1\r,2\0\n\xC2", 11)});
    seeds.push_back({"cut.csv", "h,g\na,\"x\ny\"\"\n\"\nb\"c,d\r\ne,f\n\"g\n"});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return -1;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    MergeSource source;
    source.path = "earlier.csv";
    if (!kestova::writer::merge_load_csv(std::string(bytes), "input.csv", source)) {
        if (source.path != "earlier.csv" || source.loaded()) KSTV_FUZZ_FAIL("a refused input keeps the list");
        return 0;
    }
    if (source.headers.empty() || source.included.size() != source.records.size())
        KSTV_FUZZ_FAIL("headers and one flag per record");
    for (const auto record : source.records)
        if (record.size() != source.headers.size()) KSTV_FUZZ_FAIL("records as wide as the headers");
    const std::string text(source.records.back().back());
    // The first records and one past the end: each expansion is one pass over the text.
    const int32_t count = source.record_count();
    for (int32_t r = 0; r <= count; r = r + 1 == 64 && count > 64 ? count : r + 1) {
        int32_t next = -1;
        const std::string out = kestova::writer::merge_expand_text(source, text, r, r % 2 == 0, &next);
        if (next != r && (next < 0 || next >= source.record_count())) KSTV_FUZZ_FAIL("record in force in range");
        const std::string link = kestova::writer::merge_mailto_link(source.headers[0], text, out);
        for (const char c : link)
            if (c <= 0x20 || c >= 0x7F) KSTV_FUZZ_FAIL("link is printable ASCII");
    }
    return 0;
}
