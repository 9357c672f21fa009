// Choosing the local model: kstv_local_active_model over folders of 1, 4 and 8 model files,
// beside listing the folder and mapping and reading the header of each file. Target: at most 3x.
// The runner remembers each file's probe by its path, size, modification time and inode, so an
// unchanged folder is not loaded again.
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "kstv_local.h"
#include "kstv_platform/folders.hpp"
#include "tiny_model.hpp"

namespace {

constexpr int kCalls = 2000;
constexpr int kRounds = 7;

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What the choice needs at least: the folder's entries, and each model file mapped with its GGUF
// header (magic, version, tensor and metadata counts) read.
double map_and_read_headers(const std::string& folder) {
    const auto start = std::chrono::steady_clock::now();
    uint64_t sum = 0;
    for (int call = 0; call < kCalls; ++call) {
        DIR* dir = ::opendir(folder.c_str());
        while (const dirent* e = ::readdir(dir)) {
            const size_t len = std::strlen(e->d_name);
            if (len < 5 || std::strcmp(e->d_name + len - 5, ".gguf") != 0) continue;
            const std::string path = folder + "/" + e->d_name;
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            struct stat st {};
            ::fstat(fd, &st);
            void* map = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            uint32_t header[6];
            std::memcpy(header, map, sizeof(header));
            sum += header[0] + header[1] + header[2] + header[4];
            ::munmap(map, static_cast<size_t>(st.st_size));
            ::close(fd);
        }
        ::closedir(dir);
    }
    if (sum == 42) std::puts("");
    return seconds_since(start);
}

double choose(size_t& length) {
    const auto start = std::chrono::steady_clock::now();
    char path[1024];
    for (int call = 0; call < kCalls; ++call) length = kstv_local_active_model(path, sizeof(path));
    return seconds_since(start);
}

}  // namespace

int main() {
    setenv("KESTOVA_DISABLE_OLLAMA", "1", 1);
    const std::string root = kstv::platform::temp_dir() + "/kstv-bench-local-" + std::to_string(getpid());
    std::printf("local_choose: %d calls per run, best of %d alternating runs\n", kCalls, kRounds);
    for (const int files : {1, 4, 8}) {
        const std::string folder = root + "-" + std::to_string(files);
        kstv::platform::create_directories(folder, nullptr);
        for (int i = 0; i < files; ++i) {
            kstv_llm::tooling::TinyModelOptions o;
            o.embedding = 64 + 32 * i;  // files of different sizes
            std::string error;
            if (!kstv_llm::tooling::tiny_model(o).write(folder + "/model-" + std::to_string(i) + ".gguf", &error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return 1;
            }
        }
        setenv("KESTOVA_MODELS_DIR", folder.c_str(), 1);
        size_t length = 0;
        choose(length);  // the first choice probes every file
        double best_ours = 1e9, best_direct = 1e9;
        for (int round = 0; round < kRounds; ++round) {
            best_direct = std::min(best_direct, map_and_read_headers(folder));
            best_ours = std::min(best_ours, choose(length));
        }
        const double ratio = best_ours / best_direct;
        std::printf("%d file(s): active_model %7.2f us, map and header read %7.2f us, ratio %.2f (target 3.00)%s\n",
                    files, best_ours / kCalls * 1e6, best_direct / kCalls * 1e6, ratio, ratio <= 3.0 ? "" : " OVER TARGET");
        if (length == 0) std::printf("  (no model chosen)\n");
        for (int i = 0; i < files; ++i) ::unlink((folder + "/model-" + std::to_string(i) + ".gguf").c_str());
        ::rmdir(folder.c_str());
    }
    return 0;
}
