// The two text checks every address goes through before the program hands it to the desktop or
// to the downloader: its characters, and its scheme.
#pragma once

#include <string>

namespace kestova::calc {

// 1 to 2048 bytes, no byte below 0x20 and none of  " $ & ' ; < > \ ` |  (bytes from 0x80 pass).
bool validate_request(const std::string& text);

// Begins with "http://", "https://", "mailto:" or "ftp://", letters compared without case.
bool validate_url(const std::string& text);

}  // namespace kestova::calc
