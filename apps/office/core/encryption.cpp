#include "encryption.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <climits>
#include <filesystem>
#include <vector>

#include "documents.hpp"
#include "folder_store.hpp"
#include "kstv_crypto.h"
#include "kstv_platform/folders.hpp"
#include "kstv_platform/posix_file.hpp"
#include "lists.hpp"

namespace kestova::shell {

namespace {

// Reads and writes go in steps of this size, so that progress moves within a large file.
constexpr std::size_t kStepBytes = 8u << 20;

struct CryptoBuffer {
    void* data = nullptr;
    size_t length = 0;
    CryptoBuffer() = default;
    CryptoBuffer(const CryptoBuffer&) = delete;
    CryptoBuffer& operator=(const CryptoBuffer&) = delete;
    ~CryptoBuffer() {
        if (data != nullptr && length > 0) OPENSSL_cleanse(data, length);
        kstv_crypto_free(data);
    }
};

// Plain bytes wiped before they are released.
struct PlainBytes {
    std::vector<unsigned char> bytes;
    PlainBytes() = default;
    PlainBytes(const PlainBytes&) = delete;
    PlainBytes& operator=(const PlainBytes&) = delete;
    ~PlainBytes() {
        if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
    }
};

bool has_suffix(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The whole regular file, read in steps; unreadable, too_large or ok.
CryptoOutcome read_file(const std::string& path, std::vector<unsigned char>& bytes, const ByteProgress& progress) {
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return CryptoOutcome::unreadable;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        ::close(fd);
        return CryptoOutcome::unreadable;
    }
    if (st.st_size > INT32_MAX) {
        ::close(fd);
        return CryptoOutcome::too_large;
    }
    try {
        bytes.resize(static_cast<std::size_t>(st.st_size));
    } catch (...) {
        ::close(fd);
        return CryptoOutcome::unreadable;
    }
    std::size_t got = 0;
    bool ok = true;
    while (ok && got < bytes.size()) {
        const std::size_t step = std::min(kStepBytes, bytes.size() - got);
        const ssize_t n = kstv::platform::read_full(fd, bytes.data() + got, step);
        ok = n == static_cast<ssize_t>(step);
        if (ok) got += step;
        if (ok && progress) progress(got);
    }
    // A file that grew meanwhile is not taken as complete.
    unsigned char extra = 0;
    if (ok && ::read(fd, &extra, 1) != 0) ok = false;
    ::close(fd);
    if (!ok) {
        if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
        bytes.clear();
        return CryptoOutcome::unreadable;
    }
    return CryptoOutcome::ok;
}

bool write_steps(int fd, const void* data, size_t length, const ByteProgress& progress) {
    const auto* p = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    while (done < length) {
        const std::size_t step = std::min(kStepBytes, length - done);
        if (!kstv::platform::write_all(fd, p + done, step)) return false;
        done += step;
        if (progress) progress(done);
    }
    return true;
}

// Writes the bytes to a private sibling of `target`, syncs it and moves it onto `target`: only
// when that name is free, or over it when `replace`. The sibling is gone afterwards in every case.
CryptoOutcome write_beside(const std::string& target, const std::string& like, const void* data, size_t length,
                           bool replace, const ByteProgress& progress) {
    struct stat st{};
    if (!replace && ::lstat(target.c_str(), &st) == 0) return CryptoOutcome::target_taken;
    std::string folder = parent_of(target);
    if (folder.empty()) folder = ".";
    // Named ".kstv-crypt.<random>": the prefix the passes know as their own leftovers.
    auto file = kstv::platform::create_unique_file(folder + "/.kstv-crypt", 0600);
    if (file.fd < 0) return CryptoOutcome::write_failed;
    bool ok = write_steps(file.fd, data, length, progress);
    if (ok) kstv::platform::copy_permissions(file.fd, like);
    if (ok) ok = kstv::platform::sync_and_close(file.fd);
    else ::close(file.fd);
    if (!ok) {
        ::unlink(file.path.c_str());
        return CryptoOutcome::write_failed;
    }
    const bool moved =
        replace ? kstv::platform::replace_file(file.path, target) : kstv::platform::rename_no_replace(file.path, target);
    if (!moved) {
        const int err = errno;
        ::unlink(file.path.c_str());
        return err == EEXIST ? CryptoOutcome::target_taken : CryptoOutcome::write_failed;
    }
    return CryptoOutcome::ok;
}

// Removes the source after its result was written; when that fails the result is withdrawn so
// the folder holds one form of the file. The folder passes sync each folder once at their end.
CryptoOutcome finish(const std::string& source, const std::string& target) {
    if (::unlink(source.c_str()) == 0 || errno == ENOENT) return CryptoOutcome::ok;
    ::unlink(target.c_str());
    return CryptoOutcome::source_kept;
}

// Progress over a read of n bytes followed by a write of about n bytes: each half of the step.
ByteProgress half(const ByteProgress& progress, uint64_t offset) {
    if (!progress) return {};
    return [progress, offset](uint64_t bytes) { progress(offset + bytes); };
}

CryptoOutcome open_blob(const std::vector<unsigned char>& blob, const char* password, CryptoBuffer& plain) {
    if (blob.size() < KSTV_CRYPTO_HEADER_SIZE) return CryptoOutcome::bad_format;
    const kstv_crypto_status status =
        kstv_crypto_decrypt(blob.data(), blob.size(), password, &plain.data, &plain.length);
    if (status == KSTV_CRYPTO_AUTH_FAILED) return CryptoOutcome::wrong_password;
    if (status == KSTV_CRYPTO_BAD_FORMAT) return CryptoOutcome::bad_format;
    if (status != KSTV_CRYPTO_OK) return CryptoOutcome::failed;
    return CryptoOutcome::ok;
}

// A pass killed between moving its result into place and removing the source leaves both forms
// of one file. When the encrypted form opens with the pass's password to exactly the plain
// form's bytes, nothing is lost by removing the source: the next pass finishes the file.
bool same_content(const std::string& encrypted, const char* password, const unsigned char* plain, size_t length) {
    std::vector<unsigned char> blob;
    if (read_file(encrypted, blob, {}) != CryptoOutcome::ok) return false;
    CryptoBuffer opened;
    if (open_blob(blob, password, opened) != CryptoOutcome::ok) return false;
    return opened.length == length && (length == 0 || std::memcmp(opened.data, plain, length) == 0);
}

bool write_mark(const std::string& folder, const char* content) {
    return write_text_file_atomic(folder + "/" + kLockMarker, content);
}

}  // namespace

void wipe(std::string& secret) {
    if (!secret.empty()) OPENSSL_cleanse(secret.data(), secret.size());
    secret.clear();
}

std::string plain_name_of(const std::string& encrypted_path) {
    std::string name = file_name_of(encrypted_path);
    if (has_suffix(name, kEncryptedSuffix)) name.resize(name.size() - 7);
    return name.empty() ? std::string("document") : name;
}

CryptoOutcome encrypt_file(const std::string& path, const char* password, const ByteProgress& progress) {
    PlainBytes plain;
    const CryptoOutcome read = read_file(path, plain.bytes, progress);
    if (read != CryptoOutcome::ok) return read;
    const uint64_t size = plain.bytes.size();
    CryptoBuffer blob;
    const kstv_crypto_status status = kstv_crypto_encrypt(plain.bytes.empty() ? nullptr : plain.bytes.data(),
                                                          plain.bytes.size(), password, &blob.data, &blob.length);
    if (status != KSTV_CRYPTO_OK) return CryptoOutcome::failed;
    const std::string target = path + kEncryptedSuffix;
    const CryptoOutcome written = write_beside(target, path, blob.data, blob.length, false, half(progress, size));
    if (written == CryptoOutcome::target_taken &&
        same_content(target, password, plain.bytes.empty() ? nullptr : plain.bytes.data(), plain.bytes.size()))
        return finish(path, target);
    if (written != CryptoOutcome::ok) return written;
    return finish(path, target);
}

CryptoOutcome decrypt_file(const std::string& path, const char* password, const ByteProgress& progress) {
    if (!has_suffix(path, kEncryptedSuffix)) return CryptoOutcome::bad_format;
    std::vector<unsigned char> blob;
    const CryptoOutcome read = read_file(path, blob, progress);
    if (read != CryptoOutcome::ok) return read;
    CryptoBuffer plain;
    const CryptoOutcome opened = open_blob(blob, password, plain);
    if (opened != CryptoOutcome::ok) return opened;
    const std::string target = path.substr(0, path.size() - 7);
    const CryptoOutcome written =
        write_beside(target, path, plain.data, plain.length, false, half(progress, blob.size()));
    if (written == CryptoOutcome::target_taken) {
        PlainBytes there;
        if (read_file(target, there.bytes, {}) == CryptoOutcome::ok && there.bytes.size() == plain.length &&
            (plain.length == 0 || std::memcmp(there.bytes.data(), plain.data, plain.length) == 0))
            return finish(path, target);
    }
    if (written != CryptoOutcome::ok) return written;
    return finish(path, target);
}

CryptoOutcome check_password(const std::string& path, const char* password) {
    std::vector<unsigned char> blob;
    const CryptoOutcome read = read_file(path, blob, {});
    if (read != CryptoOutcome::ok) return read;
    CryptoBuffer plain;
    return open_blob(blob, password, plain);
}

CryptoOutcome encrypt_over(const std::string& copy, const std::string& target, const char* password) {
    PlainBytes plain;
    const CryptoOutcome read = read_file(copy, plain.bytes, {});
    if (read != CryptoOutcome::ok) return read;
    CryptoBuffer blob;
    if (kstv_crypto_encrypt(plain.bytes.empty() ? nullptr : plain.bytes.data(), plain.bytes.size(), password,
                            &blob.data, &blob.length) != KSTV_CRYPTO_OK)
        return CryptoOutcome::failed;
    // The encrypted document keeps its own permissions (the copy is the user's private 0600 file).
    return write_beside(target, target, blob.data, blob.length, true, {});
}

FolderMark folder_mark(const std::string& folder) {
    const std::string path = folder + "/" + kLockMarker;
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) return FolderMark::none;
    std::string text;
    if (!S_ISREG(st.st_mode) || st.st_size > 64 || !read_text_file(path, text)) return FolderMark::partial;
    return text == kMarkComplete ? FolderMark::complete : FolderMark::partial;
}

namespace {

// One folder of a tree, in the order it was met (a folder before what is below it).
struct TreeFolder {
    std::string path;
    std::string relative;
    int parent = -1;
    bool listed = false;
    int remaining = 0;  // files of its own still to do (or that failed)
};

struct TreeFile {
    std::string path;
    std::string relative;
    int folder = 0;
    uint64_t size = 0;
};

struct TreeScan {
    std::vector<TreeFolder> folders;
    std::vector<TreeFile> files;
    std::vector<std::string> links;
    int leftovers_removed = 0;
};

std::string join_relative(const std::string& base, const std::string& name) {
    return base.empty() ? name : base + "/" + name;
}

// Walks the tree without following links. `wanted` picks the regular files to work on; a pass
// removes the leftovers of a killed one on the way.
TreeScan scan_tree(const std::string& top, const std::function<bool(const std::string& name)>& wanted,
                   bool remove_leftovers) {
    TreeScan scan;
    scan.folders.push_back({top, "", -1, false, 0});
    for (std::size_t at = 0; at < scan.folders.size(); ++at) {
        const std::string path = scan.folders[at].path, relative = scan.folders[at].relative;
        DIR* dir = ::opendir(path.c_str());
        if (dir == nullptr) continue;
        scan.folders[at].listed = true;
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
        std::sort(names.begin(), names.end());
        for (const auto& name : names) {
            const std::string full = path + "/" + name;
            struct stat st{};
            if (::lstat(full.c_str(), &st) != 0) continue;
            if (S_ISDIR(st.st_mode)) {
                scan.folders.push_back({full, join_relative(relative, name), static_cast<int>(at), false, 0});
            } else if (S_ISREG(st.st_mode)) {
                if (name.rfind(kCryptLeftoverPrefix, 0) == 0) {
                    if (remove_leftovers && ::unlink(full.c_str()) == 0) ++scan.leftovers_removed;
                } else if (name != kLockMarker && wanted(name)) {
                    scan.files.push_back({full, join_relative(relative, name), static_cast<int>(at),
                                          static_cast<uint64_t>(st.st_size)});
                    ++scan.folders[at].remaining;
                }
            } else {
                scan.links.push_back(join_relative(relative, name));  // links, pipes, sockets, devices
            }
        }
    }
    return scan;
}

// Runs `one` over every file of the scan, with progress and the cancel check between files.
void work_through(TreeScan& scan, PassReport& report, const PassWatch& watch,
                  const std::function<CryptoOutcome(const TreeFile&, const ByteProgress&)>& one) {
    uint64_t total_bytes = 0;
    for (const auto& f : scan.files) total_bytes += 2 * f.size;
    uint64_t finished_bytes = 0;
    PassProgress progress;
    progress.files_total = static_cast<int>(scan.files.size());
    uint64_t file_bytes = 0;
    const auto tell = [&](uint64_t bytes) {
        if (!watch.progress) return;
        bytes = std::min(bytes, file_bytes);  // the written blob is a little longer than what was read
        progress.fraction =
            total_bytes == 0 ? 1.0 : static_cast<double>(finished_bytes + bytes) / static_cast<double>(total_bytes);
        watch.progress(progress);
    };
    tell(0);  // the count is known before the first file
    for (const auto& file : scan.files) {
        if (watch.cancelled && watch.cancelled()) {
            report.cancelled = true;
            break;
        }
        progress.current = file.relative;
        file_bytes = 2 * file.size;
        tell(0);
        const CryptoOutcome outcome = one(file, tell);
        if (outcome == CryptoOutcome::ok) {
            ++report.done;
            --scan.folders[static_cast<std::size_t>(file.folder)].remaining;
        } else {
            report.failures.push_back({file.relative, outcome, false});
        }
        finished_bytes += 2 * file.size;
        file_bytes = 0;
        ++progress.files_done;
        tell(0);
    }
}

// Marks folders bottom-up: `done_mark` for each folder with nothing left below it. Answers whether
// the top folder is done.
bool settle_folders(const TreeScan& scan, const std::function<void(const TreeFolder&)>& done_mark) {
    std::vector<char> clean(scan.folders.size(), 1);
    for (std::size_t i = scan.folders.size(); i-- > 0;) {
        const TreeFolder& f = scan.folders[i];
        if (!f.listed || f.remaining > 0) clean[i] = 0;
        if (clean[i]) done_mark(f);
        kstv::platform::sync_folder(f.path);
        if (!clean[i] && f.parent >= 0) clean[static_cast<std::size_t>(f.parent)] = 0;
    }
    return clean[0] != 0;
}

void note_unread_folders(const TreeScan& scan, PassReport& report) {
    for (std::size_t i = 1; i < scan.folders.size(); ++i)
        if (!scan.folders[i].listed)
            report.failures.push_back({scan.folders[i].relative, CryptoOutcome::unreadable, true});
}

}  // namespace

PassReport encrypt_tree(const std::string& folder, const char* password, const PassWatch& watch) {
    PassReport report;
    TreeScan scan =
        scan_tree(folder, [](const std::string& name) { return !has_suffix(name, kEncryptedSuffix); }, true);
    report.leftovers_removed = scan.leftovers_removed;
    report.links = scan.links;
    report.listed = scan.folders[0].listed;
    if (!report.listed) return report;
    report.total = static_cast<int>(scan.files.size());
    note_unread_folders(scan, report);
    if (scan.files.empty() && report.failures.empty() && folder_mark(folder) == FolderMark::none) return report;
    // The marks come first: a pass killed at any point leaves the folders shown as partly
    // encrypted, never as plain.
    for (const auto& f : scan.folders) {
        if (!f.listed || scan.files.empty()) continue;
        if (!write_mark(f.path, kMarkPartial) && f.parent < 0) {
            report.mark_failed = true;
            return report;
        }
    }
    work_through(scan, report, watch, [&](const TreeFile& file, const ByteProgress& progress) {
        return encrypt_file(file.path, password, progress);
    });
    if (report.cancelled) return report;
    report.complete = settle_folders(scan, [](const TreeFolder& f) { write_mark(f.path, kMarkComplete); });
    return report;
}

namespace {

// The encrypted files of a scan, smallest first (a password is tried on the cheapest one).
std::vector<const TreeFile*> smallest_first(const TreeScan& scan) {
    std::vector<const TreeFile*> files;
    for (const auto& f : scan.files) files.push_back(&f);
    std::stable_sort(files.begin(), files.end(), [](const TreeFile* a, const TreeFile* b) { return a->size < b->size; });
    return files;
}

// A damaged blob fails like a wrong password, so one refusal is not taken as the answer: the
// password is wrong only when the few smallest blobs all refuse it.
constexpr int kPasswordTries = 3;

CryptoOutcome try_password(const TreeScan& scan, const char* password) {
    int refused = 0;
    for (const TreeFile* f : smallest_first(scan)) {
        const CryptoOutcome outcome = check_password(f->path, password);
        if (outcome == CryptoOutcome::ok) return outcome;
        if (outcome == CryptoOutcome::wrong_password && ++refused == kPasswordTries) break;
    }
    return refused > 0 ? CryptoOutcome::wrong_password : CryptoOutcome::bad_format;
}

bool encrypted_name(const std::string& name) { return has_suffix(name, kEncryptedSuffix); }

}  // namespace

CryptoOutcome check_tree_password(const std::string& folder, const char* password) {
    return try_password(scan_tree(folder, encrypted_name, false), password);
}

PassReport decrypt_tree(const std::string& folder, const char* password, const PassWatch& watch) {
    PassReport report;
    TreeScan scan = scan_tree(folder, encrypted_name, true);
    report.leftovers_removed = scan.leftovers_removed;
    report.links = scan.links;
    report.listed = scan.folders[0].listed;
    if (!report.listed) return report;
    report.total = static_cast<int>(scan.files.size());
    if (!scan.files.empty() && try_password(scan, password) == CryptoOutcome::wrong_password) {
        report.wrong_password = true;
        return report;
    }
    note_unread_folders(scan, report);
    // A decryption stopped part of the way leaves plain and encrypted files side by side: the
    // marks say so until nothing below them stays encrypted.
    if (!scan.files.empty())
        for (const auto& f : scan.folders)
            if (f.listed && (f.parent < 0 || folder_mark(f.path) != FolderMark::none)) write_mark(f.path, kMarkPartial);
    work_through(scan, report, watch, [&](const TreeFile& file, const ByteProgress& progress) {
        return decrypt_file(file.path, password, progress);
    });
    if (report.cancelled) return report;
    report.complete = settle_folders(scan, [](const TreeFolder& f) {
        const std::string marker = f.path + "/" + kLockMarker;
        ::unlink(marker.c_str());
    });
    return report;
}

namespace {

// A folder of this user, not a link, with no access for others; created 0700 when missing.
bool private_folder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 0077) == 0;
}

}  // namespace

std::string private_copy_root() {
    if (auto runtime = kstv::platform::env_nonempty("XDG_RUNTIME_DIR")) {
        struct stat st{};
        if (::lstat(runtime->c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
            (st.st_mode & 0777) == 0700) {
            const std::string root = *runtime + "/Kestova";
            return private_folder(root) ? root : std::string();
        }
    }
    const std::string root = kstv::platform::temp_dir() + "/Kestova-" + std::to_string(::getuid());
    return private_folder(root) ? root : std::string();
}

bool is_copy_folder_name(const std::string& name) {
    if (name.size() != 36 || name.compare(0, 4, "kst-") != 0) return false;
    for (std::size_t i = 4; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

std::string new_copy_folder(const std::string& root) {
    if (root.empty()) return {};
    unsigned char random[16];
    if (RAND_bytes(random, sizeof random) != 1) return {};
    static const char digits[] = "0123456789abcdef";
    std::string folder = root + "/kst-";
    for (const unsigned char b : random) {
        folder.push_back(digits[b >> 4]);
        folder.push_back(digits[b & 15]);
    }
    if (::mkdir(folder.c_str(), 0700) != 0) return {};
    return folder;
}

bool decrypt_to_copy(const std::string& path, const char* password, const std::string& copy_folder,
                     std::string& out_path) {
    out_path.clear();
    std::vector<unsigned char> blob;
    if (read_file(path, blob, {}) != CryptoOutcome::ok) return false;
    CryptoBuffer plain;
    if (open_blob(blob, password, plain) != CryptoOutcome::ok) return false;
    const std::string copy = copy_folder + "/" + plain_name_of(path);
    if (!write_new_file(copy, plain.data, plain.length, 0600)) return false;
    out_path = copy;
    return true;
}

}  // namespace kestova::shell
