// The resident size of this process from /proc/self/status, and the reset of its peak.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

namespace kstv::bench {

// A "Vm...:" line of /proc/self/status in MiB; 0 when it is missing.
inline double status_mib(const char* key) {
    std::ifstream status("/proc/self/status");
    const std::string prefix(key);
    for (std::string line; std::getline(status, line);)
        if (line.rfind(prefix, 0) == 0) return std::atof(line.c_str() + prefix.size()) / 1024.0;
    return 0;
}

// The peak resident size (VmHWM) since the process started or the last reset_peak.
inline double peak_mib() { return status_mib("VmHWM:"); }

// Starts the peak again from the present resident size.
inline void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace kstv::bench
