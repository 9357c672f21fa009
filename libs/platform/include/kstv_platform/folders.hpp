// The user's folders, found the way the Linux desktop finds them.
// Every path uses '/' and has no trailing slash; an empty text means "not available".
#pragma once

#include <optional>
#include <string>

namespace kstv::platform {

// Value of an environment variable; nothing when unset (an empty value is returned as "").
std::optional<std::string> env(const char* name);

// Value of an environment variable when set and not empty.
std::optional<std::string> env_nonempty(const char* name);

// USERPROFILE when set, else HOME, else the password database's home folder.
std::string home_dir();

// LOCALAPPDATA when set, else XDG_DATA_HOME, else home + "/.local/share".
std::string local_data_dir();

// XDG_DOCUMENTS_DIR when set, else home + "/Documents".
std::string documents_dir();

// TMPDIR when set, else "/tmp".
std::string temp_dir();

// temp_dir()/<prefix>-<uid>, created 0700 when missing: "" unless it is a real folder (not a
// link) owned by this user with mode 0700, so other users can neither plant nor read files in it.
std::string private_temp_folder(const std::string& prefix);

// The folder holding the running executable (from /proc/self/exe).
std::string executable_dir();

// Creates `path` and every missing parent. False with the system's text in `error` on failure.
bool create_directories(const std::string& path, std::string* error);

}  // namespace kstv::platform
