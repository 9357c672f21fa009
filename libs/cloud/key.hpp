// Finding the user's key for the cloud service: the environment, then two key files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestova::cloud {

// Spaces, TABs, CRs and LFs off both ends.
std::string_view trim_blanks(std::string_view text);

// One key line without blanks at its ends, quotes around the whole of it, or a provider label
// ("gemini:", any case) within its first 13 bytes.
std::string clean_key_line(std::string_view line);

// The key in a key text: the part between ">>>" and "<<<" when that is one word, else the first
// line that is neither empty nor a "#" comment and cleans to something; nothing otherwise.
std::optional<std::string> parse_key_text(std::string_view text);

// Where the key files are looked for.
struct KeySources {
    std::string executable_dir;  // the running program's folder; empty skips that file
};

// The key from KESTOVA_CLOUD_AI_KEY, the executable's key file, then the working folder's.
std::optional<std::string> find_api_key(const KeySources& sources);

// The model name: KESTOVA_CLOUD_AI_MODEL when set and not empty, else "gemini-2.5-flash".
std::string model_name();

}  // namespace kestova::cloud
