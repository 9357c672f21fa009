// The machine's one-minute load average, printed beside figures measured on a shared machine.
#pragma once

#include <cstdio>

namespace kstv::bench {

// -1 when /proc/loadavg cannot be read.
inline double load_average() {
    double one = -1;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &one) != 1) one = -1;
        std::fclose(f);
    }
    return one;
}

}  // namespace kstv::bench
