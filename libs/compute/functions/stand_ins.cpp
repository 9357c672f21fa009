// Test stand-ins for functions whose families are missing.
#include <map>

#include "functions/dispatcher.hpp"

namespace kestova::compute::internal {

namespace {

// The table is built on the first call, so code that registers during static initialization finds
// it ready.
std::map<std::string, BuiltinFn>& stand_ins() {
    static std::map<std::string, BuiltinFn> table;
    return table;
}

}  // namespace

// A second function added under the same name replaces the first.
void add_stand_in_function(const std::string& name, BuiltinFn fn) { stand_ins()[name] = fn; }

BuiltinFn find_stand_in_function(const std::string& name) {
    const auto& table = stand_ins();
    if (table.empty()) return nullptr;
    auto it = table.find(name);
    return it == table.end() ? nullptr : it->second;
}

}  // namespace kestova::compute::internal
