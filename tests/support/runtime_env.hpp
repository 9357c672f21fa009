// Points the runtime's log folder at a fresh temporary folder for one test.
#pragma once

#include <stdlib.h>

#include <ctime>
#include <string>

#include "support/temp_dir.hpp"

namespace kstv::test {

class LogRoot {
public:
    LogRoot() { setenv("LOCALAPPDATA", dir_.str().c_str(), 1); }
    ~LogRoot() { unsetenv("LOCALAPPDATA"); }

    const TempDir& dir() const { return dir_; }

    // Today's log file of an application, as the daily sink names it.
    std::string log_file(const std::string& app) const {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char day[16];
        std::strftime(day, sizeof(day), "%Y-%m-%d", &local);
        return dir_.str() + "/Kestova/" + app + "/logs/" + app + "_" + day + ".log";
    }

private:
    TempDir dir_;
};

}  // namespace kstv::test
