// kstv-ribbon-icons: renders the named icons of the programs' icon lists into PNG files, run by
// the build to fill the "icons" folder beside the programs.
//
//   kstv-ribbon-icons OUT_DIR LIST...
//
// A list holds one icon name a line; "#" starts a comment, blank lines are skipped. Every name is
// written as OUT_DIR/<name>.png, a 60-pixel square (the big-button icon at scale 2) drawn in the
// light ribbon's text colour on a transparent ground. A name without a picture, a malformed name
// or an unreadable list is reported with its file and line, and nothing is written then.
// Exits 0 on success, 1 for a bad list or name, 2 when a file cannot be written, 64 for bad usage.
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "kstv_ui.h"
#include "ribbon/named_icons.hpp"

using namespace kestova::ui::internal;

namespace {

constexpr std::size_t kMaxName = 64;

struct Entry {
    std::string name;
    std::string where;  // "list:line"
};

bool valid_name(const std::string& name) {
    if (name.empty() || name.size() > kMaxName || name[0] == '-') return false;
    for (char ch : name)
        if (!((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_' || ch == '-')) return false;
    return true;
}

std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// Appends the list's names not seen before; false after reporting a problem.
bool read_list(const char* path, std::vector<Entry>& out, std::set<std::string>& seen) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read the icon list\n", path);
        return false;
    }
    bool ok = true;
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        const std::string name = trimmed(line.substr(0, line.find('#')));
        if (name.empty()) continue;
        const std::string where = std::string(path) + ":" + std::to_string(n);
        if (!valid_name(name)) {
            std::fprintf(stderr, "%s: \"%s\" is not an icon name (a-z, 0-9, '_' and '-', at most %zu)\n",
                         where.c_str(), name.c_str(), kMaxName);
            ok = false;
        } else if (seen.insert(name).second) {
            out.push_back({name, where});
        }
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT_DIR LIST...\n", argv[0]);
        return 64;
    }
    std::vector<Entry> entries;
    std::set<std::string> seen;
    bool ok = true;
    for (int i = 2; i < argc; ++i) ok = read_list(argv[i], entries, seen) && ok;
    for (const Entry& e : entries)
        if (find_named_icon_art(e.name) == nullptr) {
            std::fprintf(stderr, "%s: icon \"%s\" has no picture: draw it in libs/ui/ribbon/named_icons.cpp\n",
                         e.where.c_str(), e.name.c_str());
            ok = false;
        }
    if (!ok) return 1;
    for (const Entry& e : entries) {
        const std::vector<uint32_t> pixels = render_named_icon(e.name);
        const std::string path = std::string(argv[1]) + "/" + e.name + ".png";
        if (kstv_ui_image_save_png(path.c_str(), pixels.data(), kNamedIconSide, kNamedIconSide, 0) != KSTV_OK) {
            std::fprintf(stderr, "%s: cannot write the icon file\n", path.c_str());
            return 2;
        }
    }
    return 0;
}
