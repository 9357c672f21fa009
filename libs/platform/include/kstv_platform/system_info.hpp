// Facts about the machine.
#pragma once

namespace kstv::platform {

// Processors this process may run on (its affinity mask), at least 1.
int processor_count();

}  // namespace kstv::platform
