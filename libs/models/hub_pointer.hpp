// The SHA-256 the hub publishes for a file in its large-file pointer text.
#pragma once

#include <string>
#include <string_view>

namespace kestova::models {

struct HubPointer {
    bool fetched = false;     // the pointer text was downloaded
    bool has_sha256 = false;  // a valid hash was found in it
    std::string sha256;       // 64 lower-case hex digits
};

// The hash after the first "oid sha256:": hex digits of either case, lower-cased, up to the first
// other byte, the end or the 64th digit. Exactly 64 digits give the hash; "" otherwise.
std::string pointer_sha256(std::string_view text);

// Downloads the pointer of repo's file to pointer_path, reads at most about 8 KiB of it, deletes
// it and looks for the hash.
HubPointer fetch_expected_sha256(std::string_view repo, std::string_view file, const std::string& pointer_path);

}  // namespace kestova::models
