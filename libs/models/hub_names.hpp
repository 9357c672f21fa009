// Repository and file names of the model hub: the checks made before any network use, and the
// addresses built from them.
#pragma once

#include <string>
#include <string_view>

namespace kestova::models {

// A name is safe when it is not null, does not begin with '/' or '\', holds no byte below 32, no
// space, no '\' and no two dots side by side. A '/' further on is allowed ("owner/name",
// "sub/file.gguf").
bool is_safe_hub_name(const char* name);

// The part of file after its last '/'.
std::string_view hub_basename(std::string_view file);

// The hub's base address: "https://" + the hub host + "/".
std::string hub_base();

// The addresses of a file of a repository: the file itself and its large-file pointer text.
// Bytes other than letters, digits, "-._~" and '/' are percent-encoded.
std::string hub_file_url(std::string_view repo, std::string_view file);
std::string hub_pointer_url(std::string_view repo, std::string_view file);

}  // namespace kestova::models
