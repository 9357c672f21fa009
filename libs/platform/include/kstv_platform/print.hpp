// Printing a finished file (a PDF the program rendered) on a CUPS destination. Its own static
// target, kstv_platform_print, so that only the programs that print link CUPS; each program calls
// it through a seam of its own, so tests can stand a queue in for it.
#pragma once

#include <string>

namespace kstv::platform {

// Sends the file at `path` as one job titled `title` to the CUPS destination `destination`
// ("" the default one). Answers the job id (above 0); 0 when that destination does not exist or
// no print server answers; -1 when the file cannot be read (missing, not a regular file) or the
// server refuses the job. Unless a job was made, `error` (may be null) says why. The file is
// read here, so it may be removed once the call returns.
int print_file(const std::string& path, const std::string& destination, const std::string& title,
               std::string* error);

}  // namespace kstv::platform
