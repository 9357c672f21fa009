/*
 * Writes a text through an AtomicFile in the temporary folder; a name with a slash could lead
 * elsewhere and is refused, and a short write returns before the commit.
 */
#include "app_shell/report_file.hpp"

#include "kstv_platform/atomic_file.hpp"
#include "kstv_platform/folders.hpp"

namespace kestova::app {

bool write_report_file(const std::string& name, const std::string& text) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return false;
    kstv::platform::AtomicFile file;
    if (!file.open(kstv::platform::temp_dir() + "/" + name)) return false;
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file.stream()) != text.size()) return false;
    return file.commit();
}

}  // namespace kestova::app
