// The programs' ribbon icon lists (one icon name a line, "#" comments), as the build reads them,
// and the icons folder the build draws them into.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/build_paths.hpp"

namespace kstv::test {

// The names of one list in order, each once; empty for a missing file.
inline std::vector<std::string> read_icon_list(const std::string& path) {
    std::vector<std::string> names;
    std::set<std::string> seen;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find('#'));
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos) continue;
        std::string name = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
        if (seen.insert(name).second) names.push_back(std::move(name));
    }
    return names;
}

// The list paths of a build definition joined by '|' (the programs' lists, as CMake hands them).
inline std::vector<std::string> split_icon_lists(const std::string& joined) {
    std::vector<std::string> lists;
    std::string::size_type start = 0;
    while (start <= joined.size()) {
        const auto bar = joined.find('|', start);
        const std::string list = joined.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (!list.empty()) lists.push_back(list);
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return lists;
}

// The build's bin folder (KSTV_BIN_DIR), where the programs and their folders lie.
inline std::string bin_dir() {
    const char* bin = getenv("KSTV_BIN_DIR");
    return bin != nullptr ? bin : ".";
}

// The folder the build writes the icon files into: build/bin/icons.
inline std::string built_icon_dir() { return bin_dir() + "/icons"; }

// What is wrong between a program's ribbon table and its icon list: each (command, icon name) of
// the table's named items must be listed, each listed name used, and each drawn into the icons
// folder. One message a problem; empty when all agree.
inline std::vector<std::string> icon_list_problems(const std::string& list,
                                                   const std::vector<std::pair<std::string, std::string>>& named_items) {
    std::vector<std::string> problems;
    const std::vector<std::string> names = read_icon_list(list);
    if (names.empty()) problems.push_back(list + " lists no icon");
    const std::set<std::string> listed(names.begin(), names.end());
    std::set<std::string> used;
    for (const auto& [command, name] : named_items) {
        used.insert(name);
        if (!listed.count(name)) problems.push_back("icon \"" + name + "\" of " + command + " is missing from " + list);
    }
    for (const std::string& name : names) {
        if (!used.count(name)) problems.push_back("icon \"" + name + "\" of " + list + " is not in the ribbon table");
        if (!std::filesystem::is_regular_file(built_icon_dir() + "/" + name + ".png"))
            problems.push_back("no icon file for \"" + name + "\" in " + built_icon_dir());
    }
    return problems;
}

// The problems of a ribbon table (groups holding items with `command` and `icon_name`) against
// its icon list, given relative to the source folder.
template <class Groups>
std::vector<std::string> table_icon_problems(const Groups& groups, const std::string& source_list) {
    std::vector<std::pair<std::string, std::string>> named;
    for (const auto& g : groups)
        for (const auto& item : g.items)
            if (item.icon_name != nullptr) named.emplace_back(item.command, item.icon_name);
    if (named.empty()) return {"the ribbon table names no icon"};
    return icon_list_problems(std::string(source_dir()) + "/" + source_list, named);
}

}  // namespace kstv::test
