// Facts about the machine.
#pragma once

#include <cstdint>

namespace kstv::platform {

// Processors this process may run on (its affinity mask), at least 1.
int processor_count();

// Total physical memory in bytes (sysinfo), 0 when the system does not tell.
uint64_t physical_memory_bytes();

}  // namespace kstv::platform
