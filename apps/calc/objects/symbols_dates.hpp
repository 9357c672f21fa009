// Inserts that write into the active cell: symbols from seven subsets (with the recently used
// ones), and dates and times, static or as TODAY and NOW formulas.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <vector>

namespace kestova::calc {

struct SymbolSubset {
    const char* english;
    const char* spanish;
    std::vector<const char*> symbols;  // UTF-8, in the order offered
};

// Currency, Punctuation, Math, Arrows, Greek, Fractions, Shapes.
const std::vector<SymbolSubset>& symbol_subsets();

inline constexpr size_t kRecentSymbols = 12;

// The clock of the date inserts (seconds since the epoch, read in local time); tests replace it.
std::function<std::time_t()>& insert_clock();

// Days from 1899-12-30 to the date (1970-01-01 is 25569), month 1..12.
int64_t date_serial(int32_t year, int32_t month, int32_t day);

}  // namespace kestova::calc
