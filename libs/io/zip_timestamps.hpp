// One fixed DOS time and date on every entry of an archive libzip has just written.
#pragma once

#include <cstdint>

namespace kestova::io {

// Every entry carries 1980-01-01 00:00, the first moment a DOS date can hold: a valid date that
// keeps two saves of the same content byte for byte alike. libzip stores times as time_t through
// the local time zone; this writes the two 16-bit fields in each local header and
// central-directory entry of the open file `fd` exactly. Archives with zip64 records or any
// unexpected layout are left as libzip wrote them. False only when a write failed.
inline constexpr uint16_t kDosTime = 0;            // 00:00:00
inline constexpr uint16_t kDosDate = (1 << 5) | 1;  // 1980-01-01: year 0 from 1980, month 1, day 1
bool stamp_dos_timestamps(int fd);

}  // namespace kestova::io
