// Temporary folders of a test process. The process has one root, "kstv-test-XXXXXX" in the system's
// temporary folder, made at its first use and removed with everything in it when the process
// exits; every TempDir is a fresh folder inside the root, removed with the object. A test binary
// makes its root before main and points TMPDIR at it (test_root.cpp), so the programs and tools it
// starts put their temporary files there too: whatever a test or a killed child leaves behind goes
// with the root, and one crashed binary leaves at most one entry in the temporary folder.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace kstv::test {

namespace temp_dir_detail {

// Removes `path` and everything under it, also folders a test left without write or search
// permission, and entries a child still running added meanwhile (a few tries).
inline void remove_tree(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (attempt > 0) ::usleep(20000);
        if (fs::remove_all(path, ec) != static_cast<std::uintmax_t>(-1) && !ec) return;
        // Open every folder to its owner, the parents before what they hold.
        ::chmod(path.c_str(), 0700);
        for (fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end; it.increment(ec))
            if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0700);
        ec.clear();
    }
}

class Root {
public:
    Root() : owner_(::getpid()) {
        const char* base = ::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/kstv-test-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed: " + pattern);
        path_ = pattern;
    }
    // A forked child that exits normally leaves its parent's root alone.
    ~Root() {
        if (::getpid() == owner_) remove_tree(path_);
    }
    Root(const Root&) = delete;
    Root& operator=(const Root&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    pid_t owner_;
    std::filesystem::path path_;
};

}  // namespace temp_dir_detail

// The process's root folder, made on the first call.
inline const std::filesystem::path& test_root() {
    static const temp_dir_detail::Root root;
    return root.path();
}

class TempDir {
public:
    TempDir() {
        std::string pattern = (test_root() / "dir-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed: " + pattern);
        path_ = pattern;
    }
    ~TempDir() { temp_dir_detail::remove_tree(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    std::filesystem::path operator/(const std::string& child) const { return path_ / child; }

private:
    std::filesystem::path path_;
};

// Points TMPDIR back at the root, for a test that moved it elsewhere for a while.
inline void restore_temp_env() { ::setenv("TMPDIR", test_root().c_str(), 1); }

}  // namespace kstv::test
