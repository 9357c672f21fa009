// Diagnostic and sample outputs the programs leave in the temporary folder.
#pragma once

#include <string>

namespace kestova::app {

// Writes `text` (as it is, no line end added) to temp_dir() + "/" + `name`. The bytes go to an
// exclusively created sibling that is renamed over the name, so a link or file planted there is
// replaced, never written through. `name` is a plain file name (not empty, no '/', not "." or
// ".."). False when the file could not be written; the old file, if any, is then untouched.
bool write_report_file(const std::string& name, const std::string& text);

}  // namespace kestova::app
