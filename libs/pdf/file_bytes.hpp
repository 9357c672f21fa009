// Reading a whole file for the text extractor.
#pragma once

#include <string>

namespace kstv::pdf {

// Reads the file at the UTF-8 `path` whole into `bytes`. False when it cannot be opened, a
// read fails part-way (a truncated copy is not the file) or it does not fit in memory.
bool load_file_bytes(const char* path, std::string& bytes);

}  // namespace kstv::pdf
