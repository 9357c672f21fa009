#include "encryption.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

struct CryptoBuffer {
    void* data = nullptr;
    size_t length = 0;
    ~CryptoBuffer() { kstv_crypto_free(data); }
};

void wipe_bytes(std::vector<unsigned char>& bytes) {
    if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
}

// Writes the bytes to a private sibling of `target`, syncs it and moves it onto `target` only when
// that name is free. The sibling is gone afterwards in every case.
CryptoOutcome write_beside(const std::string& target, const std::string& like, const void* data, size_t length) {
    struct stat st{};
    if (::lstat(target.c_str(), &st) == 0) return CryptoOutcome::target_taken;
    std::string folder = parent_of(target);
    if (folder.empty()) folder = ".";
    auto file = kstv::platform::create_unique_file(folder + "/.kstv-crypt", 0600);
    if (file.fd < 0) return CryptoOutcome::write_failed;
    bool ok = length == 0 || kstv::platform::write_all(file.fd, data, length);
    if (ok) kstv::platform::copy_permissions(file.fd, like);
    if (ok) ok = kstv::platform::sync_and_close(file.fd);
    else ::close(file.fd);
    if (!ok) {
        ::unlink(file.path.c_str());
        return CryptoOutcome::write_failed;
    }
    if (!kstv::platform::rename_no_replace(file.path, target)) {
        const int err = errno;
        ::unlink(file.path.c_str());
        return err == EEXIST ? CryptoOutcome::target_taken : CryptoOutcome::write_failed;
    }
    return CryptoOutcome::ok;
}

// Removes the source after its result was written; when that fails the result is withdrawn so
// the folder holds one form of the file. The folder passes sync the folder once at their end.
CryptoOutcome finish(const std::string& source, const std::string& target) {
    if (::unlink(source.c_str()) == 0 || errno == ENOENT) return CryptoOutcome::ok;
    ::unlink(target.c_str());
    return CryptoOutcome::source_kept;
}

bool has_suffix(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool regular_file(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool list_folder(const std::string& folder, std::vector<std::string>& names) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return false;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return true;
}

}  // namespace

void wipe(std::string& secret) {
    if (!secret.empty()) OPENSSL_cleanse(secret.data(), secret.size());
    secret.clear();
}

CryptoOutcome encrypt_file(const std::string& path, const std::string& password) {
    std::vector<unsigned char> plain;
    if (!read_whole_file(path, plain)) return CryptoOutcome::unreadable;
    CryptoBuffer blob;
    const kstv_crypto_status status = kstv_crypto_encrypt(plain.empty() ? nullptr : plain.data(), plain.size(),
                                                          password.c_str(), &blob.data, &blob.length);
    wipe_bytes(plain);
    if (status != KSTV_CRYPTO_OK) return CryptoOutcome::failed;
    const std::string target = path + kEncryptedSuffix;
    const CryptoOutcome written = write_beside(target, path, blob.data, blob.length);
    if (written != CryptoOutcome::ok) return written;
    return finish(path, target);
}

CryptoOutcome decrypt_file(const std::string& path, const std::string& password) {
    if (!has_suffix(path, kEncryptedSuffix)) return CryptoOutcome::bad_format;
    std::vector<unsigned char> blob;
    if (!read_whole_file(path, blob)) return CryptoOutcome::unreadable;
    CryptoBuffer plain;
    const kstv_crypto_status status =
        kstv_crypto_decrypt(blob.data(), blob.size(), password.c_str(), &plain.data, &plain.length);
    if (status == KSTV_CRYPTO_AUTH_FAILED) return CryptoOutcome::wrong_password;
    if (status == KSTV_CRYPTO_BAD_FORMAT) return CryptoOutcome::bad_format;
    if (status != KSTV_CRYPTO_OK) return CryptoOutcome::failed;
    const std::string target = path.substr(0, path.size() - 7);
    const CryptoOutcome written = write_beside(target, path, plain.data, plain.length);
    if (plain.data != nullptr && plain.length > 0) OPENSSL_cleanse(plain.data, plain.length);
    if (written != CryptoOutcome::ok) return written;
    return finish(path, target);
}

EncryptPass encrypt_folder_files(const std::string& folder, const std::string& password) {
    EncryptPass pass;
    std::vector<std::string> names;
    pass.listed = list_folder(folder, names);
    for (const auto& name : names) {
        const std::string path = folder + "/" + name;
        if (name == kLockMarker || has_suffix(name, kEncryptedSuffix) || !regular_file(path)) continue;
        if (name.rfind(".kstv-crypt.", 0) == 0) continue;  // a sibling being written by another pass
        if (encrypt_file(path, password) == CryptoOutcome::ok) ++pass.encrypted;
        else ++pass.failed;
    }
    if (pass.encrypted > 0) {
        const std::string marker = folder + "/" + kLockMarker;
        pass.marker_written = write_text_file_atomic(marker, "1");
        kstv::platform::sync_folder(folder);  // the removed plain files
    }
    return pass;
}

DecryptPass decrypt_folder_files(const std::string& folder, const std::string& password) {
    DecryptPass pass;
    std::vector<std::string> names;
    pass.listed = list_folder(folder, names);
    std::vector<std::string> files;
    for (const auto& name : names)
        if (has_suffix(name, kEncryptedSuffix) && regular_file(folder + "/" + name)) files.push_back(folder + "/" + name);
    bool any_wrong = false;
    for (const auto& path : files) {
        const CryptoOutcome outcome = decrypt_file(path, password);
        if (outcome == CryptoOutcome::ok) {
            ++pass.decrypted;
        } else {
            ++pass.failed;
            any_wrong = any_wrong || outcome == CryptoOutcome::wrong_password;
        }
    }
    if (pass.decrypted == 0 && any_wrong) {
        pass.wrong_password = true;
        return pass;
    }
    if (pass.listed && pass.failed == 0) {
        const std::string marker = folder + "/" + kLockMarker;
        pass.marker_removed = ::unlink(marker.c_str()) == 0 || errno == ENOENT;
    }
    if (pass.decrypted > 0 || pass.marker_removed) kstv::platform::sync_folder(folder);
    return pass;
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

bool decrypt_to_temp_copy(const std::string& path, const std::string& password, std::string& out_path,
                          const std::function<bool(const std::string&)>& may_remove) {
    out_path.clear();
    std::vector<unsigned char> blob;
    if (!read_whole_file(path, blob)) return false;
    CryptoBuffer plain;
    if (kstv_crypto_decrypt(blob.data(), blob.size(), password.c_str(), &plain.data, &plain.length) != KSTV_CRYPTO_OK)
        return false;
    struct Wipe {
        CryptoBuffer& b;
        ~Wipe() {
            if (b.data != nullptr && b.length > 0) OPENSSL_cleanse(b.data, b.length);
        }
    } wipe_plain{plain};

    const std::string root = private_copy_root();
    if (root.empty()) return false;
    std::vector<std::string> names;
    list_folder(root, names);
    for (const auto& name : names) {
        if (!is_copy_folder_name(name)) continue;
        const std::string folder = root + "/" + name;
        if (!may_remove || !may_remove(folder)) continue;
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    unsigned char random[16];
    if (RAND_bytes(random, sizeof random) != 1) return false;
    static const char digits[] = "0123456789abcdef";
    std::string folder = root + "/kst-";
    for (const unsigned char b : random) {
        folder.push_back(digits[b >> 4]);
        folder.push_back(digits[b & 15]);
    }
    if (::mkdir(folder.c_str(), 0700) != 0) return false;
    std::string name = file_name_of(path);
    if (has_suffix(name, kEncryptedSuffix)) name.resize(name.size() - 7);
    if (name.empty()) name = "document";
    const std::string copy = folder + "/" + name;
    if (!write_new_file(copy, plain.data, plain.length, 0600)) {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
        return false;
    }
    out_path = copy;
    return true;
}

}  // namespace kestova::shell
