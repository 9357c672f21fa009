// "file.versions": snapshots of the document as .docx files in a folder beside it
// (<name>.versions), or for a document never saved in kestova_writer_versions in the temporary
// folder, named after the time of saving. Two snapshots in one second get "_2", "_3", ...: a name
// is taken only when it could be created afresh, so no snapshot is ever written over another.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "app_shell/default_log.hpp"
#include "editor_dialogs.hpp"
#include "kstv_platform/folders.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

namespace {

// The temporary folder's versions folder: created 0700 when missing; "" when it is a link,
// not a folder or someone else's.
std::string private_versions_folder(const std::string& folder) {
    ::mkdir(folder.c_str(), 0700);
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return {};
    if ((st.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) return {};
    return folder;
}

// A fresh file of the name, or of the name with "_2", "_3", ... before ".docx"; its path, or ""
// when none could be created.
std::string reserve_snapshot(const std::string& folder, const std::string& base) {
    for (int32_t n = 1; n <= 1000; ++n) {
        const std::string path = folder + "/" + base + (n == 1 ? "" : "_" + std::to_string(n)) + ".docx";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST) return {};
    }
    return {};
}

}  // namespace

std::string TextEditor::versions_folder() const {
    const std::filesystem::path document = path;
    if (!document.empty() && document.has_parent_path() && !document.filename().empty())
        return (document.parent_path() / (document.filename().stem().string() + ".versions")).string();
    return kstv::platform::temp_dir() + "/kestova_writer_versions";
}

void TextEditor::show_versions() {
    if (doc == nullptr || window == nullptr) return;
    for (;;) {
        std::vector<std::string> labels = {tr("save_current_version_more")};
        for (const SavedVersion& v : versions)
            labels.push_back(v.comment.empty() ? v.stamp : v.stamp + "  \xE2\x80\x94  " + v.comment);
        std::vector<const char*> items;
        for (const std::string& label : labels) items.push_back(label.c_str());
        const int32_t choice = kstv_ui_list_dialog(window, tr("document_versions"),
                                                   items.data(), static_cast<int32_t>(items.size()), 0, nullptr);
        if (choice < 0) return;
        if (choice >= 1 && choice <= static_cast<int32_t>(versions.size())) {
            shell_open(versions[static_cast<size_t>(choice) - 1].path.c_str());
            return;
        }
        if (choice != 0) continue;

        const PromptAnswer comment = prompt_text(*this, tr("save_version"), tr("comment_optional_label"), "", 256);
        const bool beside = !path.empty() && path.has_parent_path();
        std::string folder = versions_folder();
        if (beside) kstv::platform::create_directories(folder, nullptr);
        else folder = private_versions_folder(folder);
        const time_t now = wall_time != nullptr ? wall_time(nullptr) : ::time(nullptr);
        tm local{};
        localtime_r(&now, &local);
        char stamp[64], file_time[64];
        std::snprintf(stamp, sizeof stamp, "%02d/%02d/%04d %02d:%02d:%02d", local.tm_mday, local.tm_mon + 1,
                      local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
        std::snprintf(file_time, sizeof file_time, "%04d%02d%02d_%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                      local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
        const std::string base = (beside ? path.filename().stem().string() : std::string(tr("document"))) +
                                 "_" + file_time;
        const std::string snapshot = folder.empty() ? std::string() : reserve_snapshot(folder, base);
        if (!snapshot.empty() && services.export_docx && services.export_docx(snapshot)) {
            versions.push_back({stamp, comment.text, snapshot});
            app::default_log().info("versions: saved snapshot '{}'", snapshot);
        } else {
            if (!snapshot.empty()) ::unlink(snapshot.c_str());
            kstv_ui_message_box(window, tr("versions"), tr("could_not_save_version"));
        }
    }
}

}  // namespace kestova::writer
