// A stand-in for a document program: writes its arguments, one a line, to a new file in the folder
// named by KSTV_STUB_LOG_DIR ("<program>-<pid>.args"). With KSTV_STUB_APPEND it saves its
// document with that text appended, as the programs save: a sibling renamed onto the name (after
// KSTV_STUB_SAVE_AFTER_MS, before the arguments file appears when that is unset). It stays alive for
// KSTV_STUB_HOLD_MS in all.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

void save_with(const std::string& path, const std::string& text) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf() << text;
    const std::string temp = path + ".kstv-tmp";
    std::ofstream(temp, std::ios::binary | std::ios::trunc) << content.str();
    std::rename(temp.c_str(), path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    const char* dir = std::getenv("KSTV_STUB_LOG_DIR");
    if (dir == nullptr) return 2;
    std::string name = argv[0];
    const std::size_t slash = name.rfind('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    const std::string path = std::string(dir) + "/" + name + "-" + std::to_string(getpid()) + ".args";
    const std::string temp = path + ".part";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (f == nullptr) return 3;
    for (int i = 1; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
    std::fclose(f);
    const char* append = argc > 1 ? std::getenv("KSTV_STUB_APPEND") : nullptr;
    const char* after = std::getenv("KSTV_STUB_SAVE_AFTER_MS");
    const int wait = after != nullptr ? std::atoi(after) : 0;
    if (append != nullptr && after == nullptr) save_with(argv[1], append);
    std::rename(temp.c_str(), path.c_str());
    if (append != nullptr && after != nullptr) {
        usleep(static_cast<useconds_t>(wait) * 1000);
        save_with(argv[1], append);
    }
    if (const char* hold = std::getenv("KSTV_STUB_HOLD_MS"))
        usleep(static_cast<useconds_t>(std::max(0, std::atoi(hold) - wait)) * 1000);
    return 0;
}
