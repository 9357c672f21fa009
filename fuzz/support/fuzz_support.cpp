/*
 * Gives fuzz targets their inputs as files, turns plain part lists into zip archives and back, and
 * writes out the starting seeds. A process keeps one input file and one scratch folder, both made
 * on first use. Each call of input_file replaces the contents behind the same path, so earlier
 * contents are gone after the next call, including one made through parts_of_package. A part list
 * is a name, a zero byte, a body and a zero byte, repeated. The start-up hook can write the
 * target's seeds and end the process before any fuzzing.
 */
#include "fuzz_support.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kstv::fuzz {

namespace {

int open_memory_file() {
    int fd = ::memfd_create("kstv-fuzz-input", MFD_CLOEXEC);
    if (fd >= 0) return fd;
    // Without a memory file a temporary one is used. Its name is removed at once, while the open
    // descriptor keeps the data reachable until the process ends.
    std::string pattern = (std::filesystem::temp_directory_path() / "kstv-fuzz-XXXXXX").string();
    fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        std::perror("kstv fuzz: no input file");
        std::abort();
    }
    ::unlink(pattern.c_str());
    return fd;
}

}  // namespace

void fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "fuzz check failed at %s:%d: %s\n", file, line, what);
    // Aborting is what makes libFuzzer record the input as a crash.
    std::abort();
}

const std::string& input_file(const void* data, size_t size) {
    static const int fd = open_memory_file();
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    // Truncating first matters when a 10-byte input follows one of 100 bytes: the old tail would
    // otherwise remain. pwrite at offset 0 does not depend on the descriptor's position.
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
        std::perror("kstv fuzz: writing the input file");
        std::abort();
    }
    return path;
}

const std::string& scratch_dir() {
    static const std::string dir = [] {
        const char* shm = "/dev/shm";
        std::string base = ::access(shm, W_OK) == 0 ? shm : std::filesystem::temp_directory_path().string();
        std::string pattern = base + "/kstv-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("kstv fuzz: mkdtemp");
            std::abort();
        }
        // The exit handler can capture nothing, so it needs a static. `made` is complete before
        // the handler is registered and so outlives it, while `dir` is completed later and is
        // destroyed before the handler runs.
        static const std::string made = pattern;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(made, ec);
        });
        return pattern;
    }();
    return dir;
}

Bytes package_from_input(const uint8_t* data, size_t size) {
    Bytes in(reinterpret_cast<const char*>(data), size);
    // Input that starts with "PK" is passed on unchanged, even if it is a damaged archive;
    // anything else is read as a part list.
    if (in.size() >= 2 && in[0] == 'P' && in[1] == 'K') return in;
    zip_error_t zerr;
    zip_error_init(&zerr);
    zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &zerr);
    if (src == nullptr) return {};
    // Closing the archive gives up one reference to the source. This extra one keeps the finished
    // bytes readable afterwards and is released at the end.
    zip_source_keep(src);
    zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &zerr);
    if (za == nullptr) {
        zip_source_free(src);
        return {};
    }
    size_t pos = 0;
    for (int part = 0; part < 64 && pos < in.size(); ++part) {
        size_t name_end = in.find('\0', pos);
        if (name_end == Bytes::npos) break;
        size_t body_end = in.find('\0', name_end + 1);
        // The last body may lack its zero byte and then runs to the end of the input; `pos` moves
        // past the end and the loop stops.
        if (body_end == Bytes::npos) body_end = in.size();
        const std::string name = in.substr(pos, name_end - pos);
        // The final 0 tells libzip not to free the data. It is not copied either, so `in` must
        // stay unchanged until zip_close has read it.
        zip_source_t* body = zip_source_buffer(za, in.data() + name_end + 1, body_end - name_end - 1, 0);
        if (body != nullptr) {
            const zip_int64_t idx = zip_file_add(za, name.c_str(), body, ZIP_FL_ENC_GUESS);
            // A successful add hands `body` to the archive; after a failure, such as a repeated
            // name, it still belongs to this function.
            if (idx < 0)
                zip_source_free(body);
            else
                zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), ZIP_CM_STORE, 0);
        }
        pos = body_end + 1;
    }
    Bytes out;
    // A failed close leaves the archive open, so it has to be discarded; the result is then empty.
    if (zip_close(za) != 0) {
        zip_discard(za);
    } else if (zip_source_open(src) == 0) {
        char buf[65536];
        zip_int64_t n;
        while ((n = zip_source_read(src, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
        zip_source_close(src);
    }
    zip_source_free(src);
    return out;
}

std::vector<std::string> zip_entry_names(const std::string& path) {
    std::vector<std::string> names;
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (za == nullptr) return names;
    const zip_int64_t n = zip_get_num_entries(za, 0);
    // At most 4096 names are returned, and a file that does not open gives an empty list.
    for (zip_int64_t i = 0; i < n && i < 4096; ++i) {
        const char* name = zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (name != nullptr) names.emplace_back(name);
    }
    zip_discard(za);
    return names;
}

Bytes parts_of_package(const Bytes& zip) {
    const std::string& path = input_file(zip.data(), zip.size());
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (za == nullptr) return {};
    Bytes out;
    const zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0) continue;
        zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        if (f == nullptr) continue;
        Bytes body(static_cast<size_t>(st.size), '\0');
        const zip_int64_t got = zip_fread(f, body.data(), body.size());
        zip_fclose(f);
        if (got < 0) continue;
        body.resize(static_cast<size_t>(got));
        // The zero byte goes between parts, not after the last. The format has no escapes, so a
        // zero byte inside a body reads back as the end of that body.
        if (!out.empty()) out.push_back('\0');
        out += st.name;
        out.push_back('\0');
        out += body;
    }
    zip_discard(za);
    return out;
}

Bytes read_whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_whole(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    // An empty input skips the write and still leaves an empty file.
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

void add_package_seed(Seeds& seeds, const std::string& name, const Bytes& zip) {
    seeds.push_back({name + ".zip", zip});
    seeds.push_back({name + ".parts", parts_of_package(zip)});
}

}  // namespace kstv::fuzz

namespace {

// KSTV_FUZZ_WRITE_SEEDS=<folder>: write the seeds there and stop (scripts/fuzz makes the corpus).
void write_seeds_if_asked() {
    const char* dir = std::getenv("KSTV_FUZZ_WRITE_SEEDS");
    // An empty value counts as not set, and fuzzing goes on as usual.
    if (dir == nullptr || *dir == '\0') return;
    kstv::fuzz::Seeds seeds;
    kstv_fuzz_seeds(seeds);
    std::filesystem::create_directories(dir);
    for (const auto& s : seeds) {
        std::ofstream(std::string(dir) + "/seed-" + s.name, std::ios::binary)
            .write(s.bytes.data(), static_cast<std::streamsize>(s.bytes.size()));
    }
    std::printf("%zu seeds written to %s\n", seeds.size(), dir);
    // A normal exit runs the handler that removes the scratch folder.
    std::exit(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    write_seeds_if_asked();
    return 0;
}
