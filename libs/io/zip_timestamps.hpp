// Zeroing the DOS time and date of every entry of an archive libzip has just written.
#pragma once

namespace kestova::io {

// libzip stores times as time_t and cannot write the DOS date 0 ("unset"); this patches the two
// 16-bit fields in each local header and central-directory entry of the open file `fd`. Archives
// with zip64 records or any unexpected layout are left as they are. False only when a write failed.
bool clear_dos_timestamps(int fd);

}  // namespace kestova::io
