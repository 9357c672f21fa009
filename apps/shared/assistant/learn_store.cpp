/*
 * Picks where a learn store lives, going from the private data folder to the temporary folder to a
 * bare name, which resolves against the working directory. The path is only composed; the store
 * file itself is not created here.
 */
#include "assistant/learn_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kstv_platform/folders.hpp"

namespace kestova::assistant {

namespace {

bool prepare_private_folder(const std::string& folder) {
    if (::mkdir(folder.c_str(), 0700) == 0) return true;
    // Fails for a link or for something other than a folder, which leaves the decision to the stat
    // below.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st {};
        // Changes the mode through the descriptor, so it applies to the very folder just examined.
        // A failed change is ignored and the folder is still used.
        if (::fstat(fd, &st) == 0 && st.st_uid == ::getuid() && (st.st_mode & 0777) != 0700) ::fchmod(fd, 0700);
        ::close(fd);
        return true;
    }
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);  // a link to a folder is used as it is
}

}  // namespace

std::string kestova_data_folder() {
    const std::string root = kstv::platform::local_data_dir();
    if (root.empty()) return {};
    std::string why;
    if (!kstv::platform::create_directories(root, &why)) return {};
    const std::string folder = root + "/Kestova";
    return prepare_private_folder(folder) ? folder : std::string();
}

std::string learn_store_path(const std::string& file_name) {
    if (const std::string folder = kestova_data_folder(); !folder.empty()) return folder + "/" + file_name;
    if (const std::string temp = kstv::platform::temp_dir(); !temp.empty()) return temp + "/" + file_name;
    return file_name;
}

}  // namespace kestova::assistant
