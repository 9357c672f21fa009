// The replay driver of the ordinary test builds: every seed of the harness, then every file under
// the folders (or the files) named on the command line, each passed once to the harness. A crash,
// leak or undefined behaviour fails the run through the sanitizers; each input is named first.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

void run(const std::string& label, const kstv::fuzz::Bytes& bytes) {
    std::fprintf(stderr, "replay %s (%zu bytes)\n", label.c_str(), bytes.size());
    const auto start = std::chrono::steady_clock::now();
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (s > 5.0) std::fprintf(stderr, "  slow: %.1f s\n", s);
}

}  // namespace

int main(int argc, char** argv) {
    LLVMFuzzerInitialize(&argc, &argv);
    kstv::fuzz::Seeds seeds;
    kstv_fuzz_seeds(seeds);
    for (const auto& s : seeds) run("seed " + s.name, s.bytes);
    size_t files = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path p(argv[i]);
        std::vector<std::filesystem::path> inputs;
        if (std::filesystem::is_directory(p)) {
            for (const auto& e : std::filesystem::recursive_directory_iterator(p))
                if (e.is_regular_file()) inputs.push_back(e.path());
        } else if (std::filesystem::exists(p)) {
            inputs.push_back(p);
        }
        std::sort(inputs.begin(), inputs.end());
        for (const auto& f : inputs) {
            run(f.string(), kstv::fuzz::read_whole(f.string()));
            ++files;
        }
    }
    std::printf("replayed %zu seeds and %zu kept inputs\n", seeds.size(), files);
    return 0;
}
