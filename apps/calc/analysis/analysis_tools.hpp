// The analysis tools after their form: each command shows its form and hands the confirmed texts
// to its run_ function, which reads and checks them, computes, writes and reports on the status
// line. The run_ functions work without a window, so tests and the fuzz harness reach them with
// any texts. A refused setting writes nothing and takes no undo step.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "cell_grid.hpp"

namespace kestova::calc {

struct DescriptiveStatisticsSettings {
    std::string input;      // "A1:C10"
    int32_t grouping = 0;   // 0 columns, 1 rows
    bool labels = false;    // labels in the first row (or column)
    std::string output;     // top-left cell; empty: one row below the input
};
void run_descriptive_statistics(CellGrid& grid, const DescriptiveStatisticsSettings& settings);

struct RegressionSettings {
    std::string y_range, x_range;
    bool labels = false;
    std::string output;  // empty: one row below the Y range
};
void run_regression(CellGrid& grid, const RegressionSettings& settings);

struct GoalSeekSettings {
    std::string set_cell, goal, changing_cell;
};
void run_goal_seek(CellGrid& grid, const GoalSeekSettings& settings);

struct SolverSettings {
    std::string objective;
    int32_t goal = 0;  // 0 Max, 1 Min, 2 Value of
    std::string target;
    std::array<std::string, 3> cells;
};
void run_solver(CellGrid& grid, const SolverSettings& settings);

struct RandomNumberSettings {
    std::string variables = "1", count = "10";
    int32_t distribution = 0;  // a RandomDistribution
    std::string p1 = "0", p2 = "1", seed, output;
};
void run_random_numbers(CellGrid& grid, const RandomNumberSettings& settings);

struct SamplingSettings {
    std::string input;
    bool labels = false;
    int32_t method = 1;  // 0 periodic, 1 random
    std::string period = "5", output;
};
void run_sampling(CellGrid& grid, const SamplingSettings& settings);

// The builders write next to the selection rectangle taken before their form opened.
struct DatabaseFunctionSettings {
    int32_t function = 0;  // index into the database function names
    std::string database, field, criteria;
};
void run_database_function(CellGrid& grid, const CellRect& selection, const DatabaseFunctionSettings& settings);

struct DynamicArraySettings {
    int32_t function = 0;  // FILTER, SORT, UNIQUE, SORTBY, SEQUENCE
    std::string source, argument;
};
void run_dynamic_array(CellGrid& grid, const CellRect& selection, const DynamicArraySettings& settings);

}  // namespace kestova::calc
