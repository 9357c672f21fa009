// The font rows `pdffonts` lists for a PDF file, for tests that check how a program's export
// embeds its fonts.
#pragma once

#include <cstdio>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace kstv::test {

// One row per font (the heading and its rule left out); empty when pdffonts cannot run.
inline std::vector<std::string> pdffonts_rows(const std::string& pdf) {
    std::string out;
    if (FILE* pipe = ::popen(("pdffonts '" + pdf + "' 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        ::pclose(pipe);
    }
    std::vector<std::string> rows;
    std::istringstream lines(out);
    for (std::string row; std::getline(lines, row);)
        if (!row.empty() && row.rfind("name", 0) != 0 && row.rfind("----", 0) != 0) rows.push_back(row);
    return rows;
}

// A subset ("ABCDEF+Name") of a CID TrueType font, Identity-H, embedded with a Unicode map.
inline bool embedded_subset_with_unicode(const std::string& row) {
    static const std::regex subset("^[A-Z]{6}\\+\\S+ +CID TrueType +Identity-H +yes +yes +yes ");
    return std::regex_search(row, subset);
}

}  // namespace kstv::test
