// Percent-encoding of texts for "mailto:" links: every byte outside the unreserved set becomes
// "%" and two upper-case hexadecimal digits, one byte at a time.
#pragma once

#include <string>

namespace kestova::writer {

// The PDF e-mail command's encoder: A-Z a-z 0-9 - . _ ~ are kept.
std::string url_encode(const std::string& text);

// The mail merge's encoder: the same set and the at sign.
std::string email_url_encode(const std::string& text);

}  // namespace kestova::writer
