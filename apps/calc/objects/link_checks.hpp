// The two checks every address passes before the spreadsheet hands it to the desktop's opener or
// to the downloader (cell hyperlinks, IMAGE sources).
#pragma once

#include <string_view>

namespace kestova::calc {

// 1 to 2048 bytes, no byte below 0x20 and none of " $ & ' ; < > \ ` |; bytes from 0x80 pass.
bool validate_request(std::string_view text);

// Begins with http://, https://, mailto: or ftp://, ASCII letters compared without case.
bool validate_url(std::string_view text);

}  // namespace kestova::calc
