// The unit table and the temperature formulas of CONVERT.
#include "kernels/unit_conversion.hpp"

#include <cstring>

namespace kestova::compute::internal {

namespace {

// Converts numbers between named units. Temperature scales differ by an offset as well as a
// factor, so they are computed by formula through Celsius; the other units are rows of this table,
// each giving the size of one unit in its category's base unit. convert_units tries the
// temperature formulas first and then searches the table from the top, where the first matching
// row wins. Aliases such as "sec" and "s" are separate rows whose factors must be kept equal.
const ConvertUnit convert_unit_table[] = {
    {"g", 0, 1},
    {"kg", 0, 1000},
    {"mg", 0, 0.001},
    {"lbm", 0, 453.59237},
    {"ozm", 0, 28.349523125},
    {"stone", 0, 6350.29318},
    {"u", 0, 1.66053886e-24},
    {"m", 1, 1},
    {"km", 1, 1000},
    {"cm", 1, 0.01},
    {"mm", 1, 0.001},
    {"mi", 1, 1609.344},
    {"yd", 1, 0.9144},
    {"ft", 1, 0.3048},
    {"in", 1, 0.0254},
    {"Nmi", 1, 1852},
    {"ang", 1, 1e-10},
    {"ly", 1, 9460730472580800},
    {"sec", 2, 1},
    {"s", 2, 1},
    {"min", 2, 60},
    {"mn", 2, 60},
    {"hr", 2, 3600},
    {"day", 2, 86400},
    {"d", 2, 86400},
    {"yr", 2, 31557600},
    {"Pa", 3, 1},
    {"p", 3, 1},
    {"atm", 3, 101325},
    {"at", 3, 101325},
    {"mmHg", 3, 133.322387415},
    {"psi", 3, 6894.757293168},
    {"Torr", 3, 133.322368421},
    {"J", 4, 1},
    {"e", 4, 1e-07},
    {"cal", 4, 4.184},
    {"c", 4, 4.184},
    {"eV", 4, 1.602176487e-19},
    {"ev", 4, 1.602176487e-19},
    {"Wh", 4, 3600},
    {"wh", 4, 3600},
    {"HPh", 4, 2684519.537696173},
    {"flb", 4, 1.3558179483314},
    {"BTU", 4, 1055.05585262},
    {"btu", 4, 1055.05585262},
    {"W", 5, 1},
    {"w", 5, 1},
    {"HP", 5, 745.6998715822702},
    {"h", 5, 745.6998715822702},
    {"PS", 5, 735.49875},
    {"l", 6, 1},
    {"L", 6, 1},
    {"lt", 6, 1},
    {"tsp", 6, 0.00492892159375},
    {"tbs", 6, 0.01478676478125},
    {"oz", 6, 0.0295735295625},
    {"cup", 6, 0.2365882365},
    {"pt", 6, 0.473176473},
    {"qt", 6, 0.946352946},
    {"gal", 6, 3.785411784},
    {"m3", 6, 1000},
    {"ang3", 6, 1e-27},
    {"m2", 7, 1},
    {"km2", 7, 1000000},
    {"cm2", 7, 0.0001},
    {"mi2", 7, 2589988.110336},
    {"yd2", 7, 0.83612736},
    {"ft2", 7, 0.09290304},
    {"in2", 7, 0.00064516},
    {"ha", 7, 10000},
    {"ar", 7, 100},
    {"acre", 7, 4046.8564224},
    {"m/s", 8, 1},
    {"m/h", 8, 0.0002777777777777778},
    {"km/h", 8, 0.2777777777777778},
    {"mph", 8, 0.44704},
    {"kn", 8, 0.5144444444444445},
};

// Pins the number of rows at compile time, so adding or removing a unit means changing this count
// as well.
static_assert(sizeof convert_unit_table / sizeof convert_unit_table[0] == 77);

enum class Scale { None, Celsius, Fahrenheit, Kelvin };

Scale temperature_scale(const std::string& u) {
    // Case matters here: "C" is Celsius, while "c" is not a temperature and is found in the table
    // as an energy unit.
    if (u == "C" || u == "cel") return Scale::Celsius;
    if (u == "F" || u == "fah") return Scale::Fahrenheit;
    if (u == "K" || u == "kel") return Scale::Kelvin;
    return Scale::None;
}

}  // namespace

bool to_celsius(double x, const std::string& unit, double& out) {
    switch (temperature_scale(unit)) {
        case Scale::Celsius: out = x; return true;
        // Subtracts the offset before scaling: 212 gives 180 * 5 / 9 = 100.
        case Scale::Fahrenheit: out = (x - 32) * 5 / 9; return true;
        case Scale::Kelvin: out = x - 273.15; return true;
        // An unknown name leaves out untouched. convert_units relies on this false to tell that
        // the unit must be looked up in the table.
        default: return false;
    }
}

bool from_celsius(double x, const std::string& unit, double& out) {
    switch (temperature_scale(unit)) {
        case Scale::Celsius: out = x; return true;
        // Scales before adding the offset, the reverse order of to_celsius: 100 gives 900 / 5 + 32
        // = 212.
        case Scale::Fahrenheit: out = x * 9 / 5 + 32; return true;
        case Scale::Kelvin: out = x + 273.15; return true;
        default: return false;
    }
}

bool find_convert_unit(const std::string& name, int32_t& category, double& factor) {
    // Byte for byte, so a name with an embedded NUL matches nothing.
    for (const ConvertUnit& u : convert_unit_table) {
        if (name.size() == std::strlen(u.name) && name.compare(u.name) == 0) {
            category = u.category;
            factor = u.factor;
            return true;
        }
    }
    return false;
}

bool convert_units(double x, const std::string& from, const std::string& to, double& out) {
    double celsius = 0;
    // Once the source is a temperature, the target must be one too: "C" to "m" ends here with
    // false. The other way round, "m" to "C" fails below because the table has no "C" row.
    if (to_celsius(x, from, celsius)) return from_celsius(celsius, to, out);
    int32_t cat_a = 0, cat_b = 0;
    double f_a = 0, f_b = 0;
    if (!find_convert_unit(from, cat_a, f_a) || !find_convert_unit(to, cat_b, f_b)) return false;
    // Factors are comparable only within one category; grams over metres would give a meaningless
    // number.
    if (cat_a != cat_b) return false;
    // Goes through the base unit: 2 "hr" to "min" is 2 * 3600 / 60 = 120.
    out = x * f_a / f_b;
    return true;
}

}  // namespace kestova::compute::internal
