/*
 * Asks the kernel for the process's usable processors and the machine's memory.
 */
#include "kstv_platform/system_info.hpp"

#include <sched.h>
#include <sys/sysinfo.h>

#include <thread>

namespace kstv::platform {

int processor_count() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    // This may return 0 when the count is unknown, hence the floor of 1.
    const unsigned hw = std::thread::hardware_concurrency();
    return hw > 0 ? static_cast<int>(hw) : 1;
}

uint64_t physical_memory_bytes() {
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return 0;
    // totalram counts units of mem_unit bytes.
    const uint64_t unit = info.mem_unit == 0 ? 1 : info.mem_unit;
    return static_cast<uint64_t>(info.totalram) * unit;
}

}  // namespace kstv::platform
