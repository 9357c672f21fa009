// Engine::apply: the volatile prologue, the lookup of the name and the unknown-function branch.
#include "functions/dispatcher.hpp"

namespace kestova::compute::internal {

namespace {

bool is_volatile_function(const std::string& n) {
    static const char* const names[] = {"TODAY",  "NOW",  "RAND",      "RANDBETWEEN",
                                        "RANDARRAY", "INDIRECT", "OFFSET", "INFO",
                                        "TRANSLATE", "COPILOT", "IMAGE"};
    for (const char* v : names)
        if (n == v) return true;
    return false;
}

}  // namespace

const FunctionTable& builtin_functions() {
    static const FunctionTable table = [] {
        FunctionTable t;
        register_all_families(t);
        return t;
    }();
    return table;
}

Value arity_error(Engine& e, const std::string& message) {
    e.fail(message);
    return Value::error("#ERROR!");
}

Value Engine::apply(const std::string& written, const Args& args) {
    const std::string name = bare_function_name(written);
    if (refs && is_volatile_function(name)) refs->is_volatile = true;
    if (BuiltinFn fn = builtin_functions().find(name)) return fn(*this, name, args);
    if (BuiltinFn fn = find_stand_in_function(name)) return fn(*this, name, args);
    // An unknown function is "#NAME?" where it stands (other programs show the same) and its text
    // stays for the save.
    return Value::error("#NAME?");
}

}  // namespace kestova::compute::internal
