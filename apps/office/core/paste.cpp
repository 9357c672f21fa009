/*
 * Puts the clipboard's content into a folder, trying copied files with a verb, then a list of
 * addresses, then a PNG image, then text, and stopping at the first form it can use. Paths go
 * through paste_paths, which refuses unsuitable ones with a reason and passes the rest to
 * copy_tree or move_tree under a free name from unique_target_path. Trees are made without
 * replacing existing entries, and a failed copy takes its partial result away again. One refused
 * item does not stop the others; successes and failures add up in the PasteResult.
 */
#include "paste.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "documents.hpp"
#include "folder_store.hpp"
#include "kstv_platform/posix_file.hpp"
#include "kstv_ui.h"

namespace kestova::shell {

namespace {

// The root folder already ends in a slash, so "/" and "a" give "/a" and not "//a".
std::string join(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// Resolves links as well as "..", so the path must exist; otherwise the result is empty. realpath
// allocates the buffer, which is freed here.
std::string real_path(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return {};
    std::string out = resolved;
    std::free(resolved);
    return out;
}

bool copy_file_exclusive(const std::string& source, const std::string& target, mode_t mode) {
    // O_NOFOLLOW makes the open fail if the source has become a link since the caller's lstat.
    const int in = ::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return false;
    // O_EXCL refuses a target that appeared after its name was chosen, so nothing is overwritten
    // and the unlink below can only hit a file made here. The mask drops the set-id and sticky
    // bits.
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 0777);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = kstv::platform::read_full(in, buffer.data(), buffer.size());
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) break;
        if (!kstv::platform::write_all(out, buffer.data(), static_cast<std::size_t>(n))) {
            ok = false;
            break;
        }
        // read_full comes back short only at the end of the file. A file of 70000 bytes gives
        // 65536 and then 4464, and ends here; one of exactly 65536 needs a second read, which
        // returns 0.
        if (static_cast<std::size_t>(n) < buffer.size()) break;
    }
    ::close(in);
    if (ok) ok = kstv::platform::sync_and_close(out);
    else ::close(out);
    if (!ok) ::unlink(target.c_str());
    return ok;
}

// Copies the tree, recording each entry made (folders before their contents).
bool copy_entries(const std::string& source, const std::string& target, std::vector<std::string>& copied) {
    struct stat st{};
    if (::lstat(source.c_str(), &st) != 0) return false;
    if (S_ISLNK(st.st_mode)) return true;  // links are not followed nor copied
    if (S_ISREG(st.st_mode)) {
        if (!copy_file_exclusive(source, target, st.st_mode)) return false;
        // Listed only once the file is complete, because move_tree deletes every source on this
        // list.
        copied.push_back(source);
        return true;
    }
    if (!S_ISDIR(st.st_mode)) return true;  // devices, sockets, pipes are left alone
    // The owner's rights are added so that the contents can be written: a read-only folder of mode
    // 0555 is requested as 0755.
    if (::mkdir(target.c_str(), (st.st_mode & 0777) | 0700) != 0) return false;
    // Listed before its contents are tried, so after a later failure the callers can tell that the
    // target was created here and has to be removed.
    copied.push_back(source);
    DIR* dir = ::opendir(source.c_str());
    if (dir == nullptr) return false;
    bool ok = true;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (!copy_entries(source + "/" + name, target + "/" + name, copied)) {
            ok = false;
            break;
        }
    }
    ::closedir(dir);
    return ok;
}

void remove_tree(const std::string& path) {
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
        if (DIR* dir = ::opendir(path.c_str())) {
            // The names are gathered and the folder closed before descending, so entries are not
            // deleted under a running readdir and deep trees do not hold one open descriptor per
            // level.
            std::vector<std::string> names;
            while (const dirent* entry = ::readdir(dir)) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..") names.push_back(name);
            }
            ::closedir(dir);
            for (const auto& n : names) remove_tree(path + "/" + n);
        }
        ::rmdir(path.c_str());
    } else {
        ::unlink(path.c_str());
    }
}

}  // namespace

std::string unique_target_path(const std::string& folder, const std::string& source) {
    const std::string name = file_name_of(source);
    if (name.empty()) return {};
    const std::string first = join(folder, name);
    if (!exists_any(first)) return first;
    std::string stem = name, ext;
    const std::size_t dot = name.rfind('.');
    if (name != "." && name != ".." && dot != std::string::npos && dot != 0) {
        stem = name.substr(0, dot);
        ext = name.substr(dot);
    }
    for (int n = 2; n <= kMaxCopyNumber; ++n) {
        const std::string candidate = join(folder, stem + " (" + std::to_string(n) + ")" + ext);
        if (!exists_any(candidate)) return candidate;
    }
    return {};
}

bool path_inside(const std::string& inner, const std::string& outer) {
    const std::string a = real_path(inner), b = real_path(outer);
    if (a.empty() || b.empty()) return false;
    if (a == b) return true;
    // The added slash keeps "/a/bc" from counting as inside "/a/b"; the root already ends in one.
    const std::string prefix = b == "/" ? b : b + "/";
    return a.compare(0, prefix.size(), prefix) == 0;
}

bool copy_tree(const std::string& source, const std::string& target) {
    std::vector<std::string> copied;
    if (copy_entries(source, target, copied)) return true;
    // An empty list means that the top entry was never made here, so whatever has the target's
    // name belongs to someone else and is left alone.
    if (!copied.empty()) remove_tree(target);  // the fresh name holds only what this copy made
    return false;
}

bool move_tree(const std::string& source, const std::string& target) {
    if (kstv::platform::rename_no_replace(source, target)) return true;
    // Only a move between file systems falls back to copying. With any other error, such as a
    // target that already exists, the source stays untouched.
    if (errno != EXDEV) return false;
    std::vector<std::string> copied;
    if (!copy_entries(source, target, copied)) {
        if (!copied.empty()) remove_tree(target);
        return false;
    }
    // Remove exactly what was copied, contents before their folders; a folder that still holds
    // something (a link, an entry that appeared meanwhile) stays.
    for (auto it = copied.rbegin(); it != copied.rend(); ++it) {
        struct stat st{};
        if (::lstat(it->c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) ::rmdir(it->c_str());
        else ::unlink(it->c_str());
    }
    // The copy is complete by now, so sources that could not be removed do not turn the move into
    // a failure.
    return true;
}

namespace {

bool clipboard_item(const char* format, std::string& out) {
    size_t length = 0;
    // The first call, without a buffer, asks for the length and the second fetches the data. An
    // empty item counts as absent, which lets the caller try the next format.
    if (kstv_ui_clipboard_get_data(format, nullptr, 0, &length) != KSTV_OK || length == 0) return false;
    out.resize(length);
    if (kstv_ui_clipboard_get_data(format, out.data(), out.size(), &length) != KSTV_OK) return false;
    out.resize(length);
    return true;
}

std::vector<std::string> uri_lines(const std::string& text, std::size_t from) {
    std::vector<std::string> paths;
    std::size_t start = from;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        start = end + 1;
        // Lines starting with "#" are comments in a URI list. Addresses that give no path are
        // dropped below without being counted as failures.
        if (line.empty() || line[0] == '#') continue;
        const std::string path = path_from_file_uri(line);
        if (!path.empty()) paths.push_back(path);
    }
    return paths;
}

void refuse(PasteResult& result, const std::string& source, PasteRefusal why) {
    ++result.failed;
    result.failures.push_back({file_name_of(source), why});
}

void paste_paths(const std::string& folder, const std::vector<std::string>& paths, bool move, PasteResult& result) {
    for (const auto& source : paths) {
        // PATH_MAX includes the terminating NUL, so a path of exactly that length is already too
        // long.
        if (source.size() >= PATH_MAX) {
            refuse(result, source, PasteRefusal::too_long);
            continue;
        }
        struct stat st{};
        if (::lstat(source.c_str(), &st) != 0) {
            refuse(result, source, PasteRefusal::missing);
            continue;
        }
        if (S_ISLNK(st.st_mode)) {
            refuse(result, source, PasteRefusal::link);
            continue;
        }
        // Without this check, copying a folder into itself would keep meeting its own output and
        // descend further and further.
        if (S_ISDIR(st.st_mode) && path_inside(folder, source)) {
            refuse(result, source, PasteRefusal::into_itself);  // a folder into itself or below itself
            continue;
        }
        // Pasting into the folder the file was copied from finds its name taken and so makes a
        // numbered copy.
        const std::string target = unique_target_path(folder, source);
        if (target.empty()) {
            refuse(result, source, PasteRefusal::no_free_name);
            continue;
        }
        const bool ok = move ? move_tree(source, target) : copy_tree(source, target);
        if (ok) ++result.created;
        else refuse(result, source, PasteRefusal::copy_failed);
    }
}

bool paste_png(const std::string& folder, const std::string& png, PasteResult& result) {
    // False lets the caller go on to the text format; true means the image was dealt with, even if
    // it was refused.
    if (png.size() > INT32_MAX) return false;
    uint32_t* pixels = nullptr;
    int32_t w = 0, h = 0;
    if (kstv_ui_image_decode_memory(png.data(), static_cast<int32_t>(png.size()), &pixels, &w, &h) != KSTV_OK ||
        w < 1 || h < 1) {
        kstv_ui_image_free(pixels);
        refuse(result, "pasted-image.png", PasteRefusal::bad_image);
        return true;
    }
    // Multiplied as size_t because the product can exceed 32 bits: 50000 by 50000 is 2500000000,
    // above INT32_MAX.
    const std::size_t count = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    for (std::size_t i = 0; i < count; ++i) pixels[i] |= 0xff000000u;  // BGRA: alpha is the top byte
    size_t size = 0;
    std::vector<unsigned char> encoded;
    // Called first without a buffer to learn the size, then again to fill one of that size.
    bool ok = kstv_ui_image_encode_png(pixels, w, h, 0, nullptr, &size) == KSTV_OK && size > 0;
    if (ok) {
        encoded.resize(size);
        ok = kstv_ui_image_encode_png(pixels, w, h, 0, encoded.data(), &size) == KSTV_OK;
    }
    kstv_ui_image_free(pixels);
    // An empty target has two causes, and ok tells them apart when the refusal is chosen below:
    // encoding failed, or no name was free.
    const std::string target = ok ? unique_target_path(folder, "pasted-image.png") : std::string();
    if (ok && !target.empty() && write_new_file(target, encoded.data(), size)) ++result.created;
    else refuse(result, "pasted-image.png", target.empty() && ok ? PasteRefusal::no_free_name : PasteRefusal::copy_failed);
    return true;
}

}  // namespace

PasteResult paste_into_folder(const std::string& folder) {
    PasteResult result;
    std::string data;
    if (clipboard_item(kCopiedFilesFormat, data)) {
        // "copy" or "cut" on the first line, then one address a line.
        const std::size_t nl = data.find('\n');
        std::string verb = data.substr(0, nl);
        if (!verb.empty() && verb.back() == '\r') verb.pop_back();
        // With any other first line the data is not used, and the plain address list is tried
        // next.
        if (nl != std::string::npos && (verb == "cut" || verb == "copy")) {
            paste_paths(folder, uri_lines(data, nl + 1), verb == "cut", result);
            return result;
        }
    }
    if (clipboard_item(kUriListFormat, data)) {
        // A plain list carries no verb, so its files are copied and the sources stay.
        paste_paths(folder, uri_lines(data, 0), false, result);
        return result;
    }
    if (clipboard_item("image/png", data) && paste_png(folder, data, result)) return result;
    if (clipboard_item(KSTV_UI_CLIPBOARD_TEXT, data)) {
        const std::string target = unique_target_path(folder, "pasted-text.txt");
        if (!target.empty() && write_new_file(target, data.data(), data.size())) ++result.created;
        else refuse(result, "pasted-text.txt", target.empty() ? PasteRefusal::no_free_name : PasteRefusal::copy_failed);
    }
    return result;
}

}  // namespace kestova::shell
