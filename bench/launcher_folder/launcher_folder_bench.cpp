// The launcher's folder work against the same work done directly, in the same run:
// - reloading the store and listing a folder of 10,000 documents, against a readdir + stat loop
//   over the same folder (target: at most 1.5 times);
// - encrypting a folder of 100 files of 16 KiB in place, against kstv_crypto_encrypt of the same
//   buffers alone (target: at most 1.1 times; each file is written, synced and renamed too).
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "encryption.hpp"
#include "folder_store.hpp"
#include "kstv_crypto.h"
#include "support/median_ratios.hpp"

namespace {

namespace fs = std::filesystem;
using kestova::shell::FolderStore;

// Set in main before any benchmark runs, as they all build their paths from it, and removed with
// everything in it at the end.
std::string g_base;  // a fresh folder for this run

std::string make_base() {
    // mkdtemp needs the six X at the end of the name and replaces them in place, so pattern holds
    // the real path once it succeeds.
    std::string pattern = (fs::temp_directory_path() / "kstv-bench-launcher-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
}

const char* const kExtensions[] = {".docx", ".xlsx", ".pptx", ".txt.kstenc", ".csv"};

std::string big_folder() {
    const std::string root = g_base + "/root";
    const std::string folder = root + "/Documents";
    // Both listing benchmarks and all their repetitions share one folder. Its existence is taken
    // to mean it is filled, which fits because g_base is new for each run and the files are
    // written in the same call that creates it.
    if (fs::exists(folder)) return folder;
    fs::create_directories(folder);
    for (int i = 0; i < 10000; ++i)
        std::ofstream(folder + "/file-" + std::to_string(i) + kExtensions[i % 5]) << "x";
    return folder;
}

void direct_listing(benchmark::State& state) {
    const std::string folder = big_folder();
    for (auto _ : state) {
        std::vector<std::pair<std::string, int64_t>> found;
        DIR* dir = opendir(folder.c_str());
        while (const dirent* e = readdir(dir)) {
            const std::string path = folder + "/" + e->d_name;
            struct stat st{};
            // The test for a regular file also drops the "." and ".." entries that readdir
            // returns. The name and the modification time are kept.
            if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) found.emplace_back(e->d_name, st.st_mtim.tv_sec);
        }
        closedir(dir);
        benchmark::DoNotOptimize(found);
    }
}

void store_listing(benchmark::State& state) {
    // Called for its effect: the files must exist before the store is set up on their parent
    // folder. The building is not timed.
    big_folder();
    FolderStore store;
    store.init(g_base + "/root", false);
    for (auto _ : state) {
        // Reloading inside the loop makes each iteration pay for it again, instead of listing what
        // an earlier one left in the store.
        store.reload();
        const auto items = store.list_files(store.permanent_index());
        // A different count would mean the two sides list different sets of files, and the ratio
        // would say nothing.
        if (items.size() != 10000) state.SkipWithError("listing");
        benchmark::DoNotOptimize(items);
    }
}

const char* const kPassword = "bench password";
constexpr int kFiles = 100;
constexpr size_t kFileSize = 16 * 1024;

std::vector<unsigned char> file_bytes(int i) {
    std::vector<unsigned char> v(kFileSize);
    // The file's number shifts the pattern: file 0 starts 0, 31, 62 and file 1 starts 1, 32, 63.
    // With fewer than 256 files, no two have the same content.
    for (size_t k = 0; k < v.size(); ++k) v[k] = static_cast<unsigned char>(k * 31 + static_cast<size_t>(i));
    return v;
}

void direct_encrypt(benchmark::State& state) {
    std::vector<std::vector<unsigned char>> files;
    // The buffers are made before the loop, so only the 100 encryption calls and the release of
    // their blobs are timed.
    for (int i = 0; i < kFiles; ++i) files.push_back(file_bytes(i));
    for (auto _ : state) {
        for (const auto& f : files) {
            void* blob = nullptr;
            size_t len = 0;
            if (kstv_crypto_encrypt(f.data(), f.size(), kPassword, &blob, &len) != KSTV_CRYPTO_OK) state.SkipWithError("encrypt");
            benchmark::DoNotOptimize(blob);
            kstv_crypto_free(blob);
        }
    }
}

void folder_encrypt(benchmark::State& state) {
    const std::string folder = g_base + "/crypt";
    for (auto _ : state) {
        // The pass encrypts in place, so every iteration needs a fresh set of plain files.
        // Removing and rewriting them is kept off the clock.
        state.PauseTiming();
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (int i = 0; i < kFiles; ++i) {
            const auto bytes = file_bytes(i);
            // The stream is a temporary that closes at the end of the statement, so each file is
            // complete before the timed pass opens it.
            std::ofstream(folder + "/f" + std::to_string(i) + ".docx", std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        state.ResumeTiming();
        const auto pass = kestova::shell::encrypt_tree(folder, kPassword);
        // A pass that handled fewer files would look faster than it is, so the count has to match.
        if (pass.done != kFiles) state.SkipWithError("folder pass");
    }
}

}  // namespace

int main(int argc, char** argv) {
    g_base = make_base();
    const auto setup = [](benchmark::internal::Benchmark* b, int iterations, int repetitions) {
        // Iteration counts are fixed rather than chosen by the library, which keeps the slow cases
        // short: a single encryption iteration already covers 100 files.
        b->Unit(benchmark::kMillisecond)->Iterations(iterations)->Repetitions(repetitions)->ReportAggregatesOnly(true);
    };
    setup(benchmark::RegisterBenchmark("direct_listing", direct_listing), 10, 7);
    setup(benchmark::RegisterBenchmark("store_listing", store_listing), 10, 7);
    setup(benchmark::RegisterBenchmark("direct_encrypt", direct_encrypt), 1, 5);
    setup(benchmark::RegisterBenchmark("folder_encrypt", folder_encrypt), 1, 5);
    kstv::bench::MedianReporter reporter;
    kstv::bench::run_interleaved(argc, argv, reporter);
    // The second and third strings repeat the names registered above and must stay equal to them.
    // The last number is the target for the ratio.
    reporter.print_ratios("median of the repetitions",
                          {{"reload + list_files, 10000 files / readdir + stat", "store_listing", "direct_listing", 1.5},
                           {"encrypt folder of 100 x 16 KiB / kstv_crypto_encrypt", "folder_encrypt", "direct_encrypt",
                            1.1}});
    // Comes after the runs and the report, since the benchmarks share files under this folder.
    fs::remove_all(g_base);
    return 0;
}
