// Runs a family lookup in a child process with its own fontconfig configuration.
//
// fontconfig reads its configuration once per process, so each fixture folder gets a fresh
// child: it points FONTCONFIG_FILE at the fixture, captures the default spdlog logger, loads the
// family and reports back through a pipe.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include "kstv_text.h"
#include "support/temp_dir.hpp"

namespace kstv::test {

// A folder of fonts copied from the system and a fonts.conf naming only it. Like Debian's own
// configuration it lets Liberation Sans answer for Arial.
class FontFixture {
public:
    explicit FontFixture(const std::vector<std::string>& font_files) {
        std::filesystem::create_directories(dir_ / "fonts");
        for (const std::string& f : font_files)
            std::filesystem::copy_file(f, dir_ / "fonts" / std::filesystem::path(f).filename());
        std::ofstream conf(config());
        conf << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
             << "  <dir>" << (dir_ / "fonts").string() << "</dir>\n"
             << "  <cachedir>" << (dir_ / "cache").string() << "</cachedir>\n"
             << "  <alias binding=\"same\"><family>Arial</family>"
                "<accept><family>Liberation Sans</family></accept></alias>\n"
             << "</fontconfig>\n";
    }
    std::string config() const { return (dir_ / "fonts.conf").string(); }
    std::string font(const std::string& name) const { return (dir_ / "fonts" / name).string(); }

private:
    TempDir dir_;
};

struct ProbeResult {
    int32_t code = -1;
    char message[256] = {};
    char log[1024] = {};
    float advance = -1;  // of kProbeText at 12 pt with the loaded face
    bool finished = false;
};

inline const char* const kProbeText = "Hamburgefonstiv 0123";

inline float probe_advance(kstv_font_face* face) {
    kstv_shaped_run* run = nullptr;
    if (kstv_text_shape(face, 12, kProbeText, -1, &run, nullptr) != KSTV_OK) return -2;
    const float advance = kstv_shaped_run_advance(run);
    kstv_shaped_run_release(run);
    return advance;
}

inline ProbeResult probe_family(const std::string& config, const std::string& family, int32_t reserved_value = 0,
                                int32_t reserved_flag = 0) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::setenv("FONTCONFIG_FILE", config.c_str(), 1);
        std::ostringstream log;
        spdlog::set_default_logger(
            std::make_shared<spdlog::logger>("probe", std::make_shared<spdlog::sinks::ostream_sink_st>(log)));
        spdlog::set_pattern("%v");
        ProbeResult r;
        kstv_font_face* face = nullptr;
        kstv_error err{};
        r.code = kstv_font_load_family(family.c_str(), reserved_value, reserved_flag, &face, &err);
        std::memcpy(r.message, err.message, sizeof r.message);
        std::strncpy(r.log, log.str().c_str(), sizeof r.log - 1);
        if (r.code == KSTV_OK) r.advance = probe_advance(face);
        kstv_font_face_release(face);
        r.finished = true;
        [[maybe_unused]] const ssize_t n = ::write(fds[1], &r, sizeof r);
        ::_exit(0);
    }
    ::close(fds[1]);
    ProbeResult r;
    pollfd p{fds[0], POLLIN, 0};
    if (::poll(&p, 1, 60000) == 1) {
        if (::read(fds[0], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) r = ProbeResult{};
    } else {
        ::kill(pid, SIGKILL);
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return r;
}

}  // namespace kstv::test
