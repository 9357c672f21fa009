// What every fuzz harness shares: the input as a file, packages from part lists, the seeds.
//
// A harness defines LLVMFuzzerTestOneInput and kstv_fuzz_seeds(). The same source builds two
// programs: the libFuzzer target (build-fuzz) and a replay program for the ordinary test builds,
// which runs the seeds and every kept regression input once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A broken promise of the interface under test: names the check and stops the run as a crash.
#define KSTV_FUZZ_FAIL(what) ::kstv::fuzz::fail(what, __FILE__, __LINE__)

namespace kstv::fuzz {

[[noreturn]] void fail(const char* what, const char* file, int line);

using Bytes = std::string;

struct Seed {
    std::string name;  // file name in the corpus folder
    Bytes bytes;
};
using Seeds = std::vector<Seed>;

// A private file holding the input, rewritten on every call (a memory file, named by its
// /proc/self/fd path). The path stays valid for the life of the process.
const std::string& input_file(const void* data, size_t size);

// A private folder for files a harness writes (write-back targets), made once per process.
const std::string& scratch_dir();

// Packages from fuzzer input. Bytes starting with "PK" are taken as the archive itself; anything
// else is a part list: name NUL content NUL name NUL content ..., stored uncompressed into a
// fresh archive so that mutations reach the XML. At most 64 parts.
Bytes package_from_input(const uint8_t* data, size_t size);

// The part list of an archive (for seeds): the inverse of package_from_input's second form.
Bytes parts_of_package(const Bytes& zip);

// The names of an archive's entries as libzip lists them; empty when it cannot be opened.
std::vector<std::string> zip_entry_names(const std::string& path);

// The bytes of a file; empty when it cannot be read.
Bytes read_whole(const std::string& path);

// The file made to hold exactly these bytes (a settings file under the harness's home); the
// process stops when it cannot be written.
void write_whole(const std::string& path, const uint8_t* data, size_t size);

// Adds a package seed twice: as the archive and as its part list.
void add_package_seed(Seeds& seeds, const std::string& name, const Bytes& zip);

}  // namespace kstv::fuzz

// Defined by each harness: its seed inputs, made by the project's own writers.
void kstv_fuzz_seeds(kstv::fuzz::Seeds& seeds);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
