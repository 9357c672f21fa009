/*
 * Both encoders hand the text to one platform percent-encoder, differing only in the second
 * argument.
 */
#include "url_encoding.hpp"

#include "kstv_platform/percent.hpp"

namespace kestova::writer {

std::string url_encode(const std::string& text) { return kstv::platform::percent_encode(text); }
// With "@" also kept, "a@b c" becomes "a@b%20c"; url_encode gives "a%40b%20c".
std::string email_url_encode(const std::string& text) { return kstv::platform::percent_encode(text, "@"); }

}  // namespace kestova::writer
