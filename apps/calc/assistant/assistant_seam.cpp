#include "assistant_seam.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "kstv_platform/folders.hpp"

namespace kestova::calc {

namespace {

int32_t host_service_unavailable(void*, const char*, const char*, const char*, char*, uint64_t*) { return 1; }

// The folder the learn store lives in: made 0700 when missing, and narrowed to 0700 when it is a
// folder of this user's own (the logger may have made it first with the default mode).
bool prepare_private_folder(const std::string& folder) {
    if (::mkdir(folder.c_str(), 0700) == 0) return true;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && st.st_uid == ::getuid() && (st.st_mode & 0777) != 0700) ::fchmod(fd, 0700);
        ::close(fd);
        return true;
    }
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);  // a link to a folder is used as it is
}

}  // namespace

AssistantServices& assistant_services() {
    static AssistantServices services;
    return services;
}

kstv_host_service_fn installed_host_service() {
    const kstv_host_service_fn fn = assistant_services().host_service;
    return fn != nullptr ? fn : &host_service_unavailable;
}

int64_t assistant_clock_ms() {
    if (const auto clock = assistant_services().clock_ms; clock != nullptr) return clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string learn_store_path() {
    const std::string root = kstv::platform::local_data_dir();
    if (root.empty()) return {};
    std::string why;
    if (!kstv::platform::create_directories(root, &why)) return {};
    const std::string folder = root + "/Kestova";
    if (!prepare_private_folder(folder)) return {};
    return folder + "/kestova_calc.learn";
}

}  // namespace kestova::calc
