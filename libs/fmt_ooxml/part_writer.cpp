#include "part_writer.hpp"

#include <ctime>

namespace kestova::ooxml {

void append_xml_escaped(std::string& out, std::string_view text) {
    out.reserve(out.size() + text.size() + 16);
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c; break;
        }
    }
}

std::string xml_escape(std::string_view text) {
    std::string out;
    append_xml_escaped(out, text);
    return out;
}

std::string xml_escape(const char* text) { return text ? xml_escape(std::string_view(text)) : std::string(); }

bool add_zip_part(kstv_zip_writer* writer, const char* part_name, std::string_view text, kstv_error* error) {
    kstv_error local{};
    return kstv_zip_writer_add_entry(writer, part_name, text.data(), text.size(), kPartCompressionLevel,
                                     error ? error : &local) == KSTV_OK;
}

std::string utc_timestamp_now() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char buffer[32];
    const std::size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return std::string(buffer, n);
}

}  // namespace kestova::ooxml
