// A stand-in for a document program: writes its arguments, one a line, to a new file in the folder
// named by KSTV_STUB_LOG_DIR ("<program>-<pid>.args"), then stays alive for KSTV_STUB_HOLD_MS.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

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
    std::rename(temp.c_str(), path.c_str());
    if (const char* hold = std::getenv("KSTV_STUB_HOLD_MS")) usleep(static_cast<useconds_t>(std::atoi(hold)) * 1000);
    return 0;
}
