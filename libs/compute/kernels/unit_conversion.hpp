// CONVERT's units: temperatures by formula through Celsius, every other unit a row of a fixed
// table of kinds and sizes. Names match whole and byte for byte: no prefixes, no case folding.
#pragma once

#include <cstdint>
#include <string>

namespace kestova::compute::internal {

struct ConvertUnit {
    const char* name;
    int32_t category;  // 0 mass (g), 1 distance (m), 2 time (s), 3 pressure (Pa), 4 energy (J),
                       // 5 power (W), 6 volume (l), 7 area (m2), 8 speed (m/s)
    double factor;     // one unit in the base unit of its category
};

// "C"/"cel", "F"/"fah", "K"/"kel" to Celsius and back; false for any other name.
bool to_celsius(double x, const std::string& unit, double& out);
bool from_celsius(double x, const std::string& unit, double& out);

// The first table row of that exact name.
bool find_convert_unit(const std::string& name, int32_t& category, double& factor);

// x from unit `from` to unit `to`: through Celsius for temperatures, else x * f(from) / f(to)
// within one category. False when the units are unknown or of different kinds.
bool convert_units(double x, const std::string& from, const std::string& to, double& out);

}  // namespace kestova::compute::internal
