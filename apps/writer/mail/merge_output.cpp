/*
 * Builds the strings a merge hands to the outside, namely numbered PDF names and mailto links, and
 * picks the e-mail column by its header.
 */
#include "merge_output.hpp"

#include "text_bytes.hpp"
#include "url_encoding.hpp"

namespace kestova::writer {

std::string merge_base_name(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos) return path;
    const size_t slash = path.find_last_of("/\\");
    // The last dot belongs to a folder, as in "v1.2/letter", so there is no extension to cut.
    if (slash != std::string::npos && slash > dot) return path;
    return path.substr(0, dot);
}

std::string merge_file_name(const std::string& base, int32_t n) { return base + "-" + std::to_string(n) + ".pdf"; }

int32_t merge_email_column(const MergeSource& source) {
    for (size_t c = 0; c < source.headers.size(); ++c) {
        const std::string key = text_bytes::to_lower_copy(source.headers[c]);
        if (key.find("mail") != std::string::npos || key.find("correo") != std::string::npos)
            return static_cast<int32_t>(c);
    }
    return -1;
}

std::string merge_mailto_link(const std::string& address, const std::string& subject, const std::string& body) {
    // Encoding each part separately keeps an "&" or "?" in the subject or body from being read as
    // the start of another link field.
    return "mailto:" + email_url_encode(address) + "?subject=" + email_url_encode(subject) +
           "&body=" + email_url_encode(body);
}

}  // namespace kestova::writer
