// TRANSLATE, COPILOT and IMAGE: requests to the host and the C callback protocol.
#include "host_bridge.hpp"

#include <vector>

#include "functions/dispatcher.hpp"

namespace kestova::compute::internal {

namespace {

constexpr int32_t kHostBusy = 6;

Value host_function(Engine& e, const std::string& name, const Args& args) {
    return call_host_service(e, name, args);
}

Value callback_failure(int32_t rc) { return Value::error(rc == kHostBusy ? "#BUSY!" : "#VALUE!"); }

}  // namespace

Value call_host_service(Engine& e, const std::string& name, const Args& args) {
    if (args.empty()) {
        e.fail(name + " needs >=1 arg");
        return Value::error("#ERROR!");
    }
    // How many argument texts the service takes. The loop below pushes exactly this many, so the
    // fixed indexes into `texts` stay in range even when fewer arguments were given.
    size_t used = 3;
    if (name == "COPILOT") used = 2;
    else if (name == "IMAGE") used = 5;
    Value first_error;
    std::vector<std::string> texts;
    for (size_t i = 0; i < used; ++i) texts.push_back(host_arg_text(args, first_error, e, i));
    // Tested after the loop but before any host_call, so an argument error never reaches the host.
    if (first_error.is_error()) return first_error;
    if (name == "TRANSLATE") return e.host_call("translate", texts[0], texts[1] + "|" + texts[2]);
    if (name == "COPILOT") return e.host_call("copilot", texts[0], texts[1]);
    // Each text keeps its separator even when empty, so the fields hold their positions: alt "a",
    // sizing "1", two empty texts, column 2 and row 5 give "a|1|||2|5".
    std::string option;
    for (size_t i = 1; i < used; ++i) option += texts[i] + "|";
    option += std::to_string(e.cur_col) + "|" + std::to_string(e.cur_row);
    return e.host_call("image", texts[0], option);
}

Value invoke_host_callback(kstv_host_service_fn fn, void* user, const std::string& service,
                           const std::string& arg, const std::string& option) {
    uint64_t size = 0;
    int32_t rc = fn(user, service.c_str(), arg.c_str(), option.c_str(), nullptr, &size);
    if (rc != 0) return callback_failure(rc);
    // Returning here also keeps capacity - 1 at 1 or more below.
    if (size < 2) return Value::text(std::string());
    std::vector<char> buffer(static_cast<size_t>(size), '\0');
    // Kept apart from `written`, which the callback may overwrite with a larger number.
    const uint64_t capacity = size;
    uint64_t written = capacity;
    rc = fn(user, service.c_str(), arg.c_str(), option.c_str(), buffer.data(), &written);
    if (rc != 0) return callback_failure(rc);
    // With a capacity of 6, a reported 3 gives 3 bytes, while 6 or 9 gives 5, leaving out the
    // terminator's byte.
    const uint64_t m = written < capacity - 1 ? written : capacity - 1;
    return Value::text(std::string(buffer.data(), static_cast<size_t>(m)));
}

HostServiceFn host_service_from_callback(kstv_host_service_fn fn, void* user) {
    // Both pointers are captured by value, so whatever `user` points to must outlive the returned
    // function.
    return [fn, user](const std::string& service, const std::string& arg, const std::string& option) {
        return invoke_host_callback(fn, user, service, arg, option);
    };
}

void register_host_functions(FunctionTable& table) {
    table.add("TRANSLATE", host_function);
    table.add("COPILOT", host_function);
    table.add("IMAGE", host_function);
}

}  // namespace kestova::compute::internal
