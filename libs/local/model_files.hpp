// The model folders and the GGUF files in them, shared by the runner and the catalogue.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestova::local {

// KESTOVA_MODELS_DIR alone when it is set and not empty; otherwise "/opt/kestova-models" and the
// per-user "<local data>/Kestova/models". Read from the environment on every call.
std::vector<std::string> model_folders();

// The extension of a file name: the text from its last dot, "" for a name without a dot, one
// whose only dot is its first character, "." and "..".
std::string_view file_extension(std::string_view file_name);

// The file name without its extension.
std::string_view file_stem(std::string_view file_name);

// True when the extension, lower-cased, is exactly ".gguf".
bool has_gguf_extension(std::string_view file_name);

// The folder joined with a file name by one '/'.
std::string join_path(std::string_view folder, std::string_view name);

// The model files: each existing folder of model_folders() in order, not recursively, regular
// files (links followed) with the GGUF extension in the order the folder lists them; a folder
// stops at its first listing error; each path once.
std::vector<std::string> scan_gguf_files();

// The size of the file at path (links followed), 0 when it cannot be read.
int64_t file_size_or_zero(const std::string& path);

}  // namespace kestova::local
