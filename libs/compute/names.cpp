// Defined names: the process-wide registry and the lookup behind the evaluator's name reader.
#include <algorithm>

#include "sheet.hpp"

namespace kestova::compute::internal {

ResolvedRange resolve_name(const std::string& text) {
    const std::string key = to_lower(text);
    SheetRegistry& reg = registry();
    std::lock_guard<std::mutex> lock(reg.mutex);
    ResolvedRange out;
    if (NamedRange* n = reg.names.find(key)) {
        out.found = true;
        out.sheet = n->sheet;
        out.rect = n->rect;
    }
    return out;
}

// Defines, replaces or (with an empty ref) removes a name; bad references change nothing.
void define_name(SheetId sheet, const std::string& name, const std::string& ref) {
    if (name.empty()) return;
    const std::string key = to_lower(name);
    if (ref.empty()) {
        {
            std::lock_guard<std::mutex> lock(registry().mutex);
            registry().names.erase(key);
        }
        refresh_name_users(key, false);
        return;
    }
    std::string body = ref;
    const size_t bang = body.find('!');
    if (bang != std::string::npos) body = body.substr(bang + 1);  // the sheet part is ignored
    std::string first = body, second = body;
    const size_t colon = body.find(':');
    if (colon != std::string::npos) {
        first = body.substr(0, colon);
        second = body.substr(colon + 1);
    }
    auto strip = [](std::string t) {
        t.erase(std::remove(t.begin(), t.end(), '$'), t.end());
        return t;
    };
    int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    if (!parse_cell_ref(strip(first), c1, r1) || !parse_cell_ref(strip(second), c2, r2)) return;
    NamedRange entry{sheet, Rect{std::min(c1, c2), std::min(r1, r2), std::max(c1, c2), std::max(r1, r2)}};
    {
        std::lock_guard<std::mutex> lock(registry().mutex);
        registry().names.put(key, entry);
    }
    refresh_name_users(key, false);
}

}  // namespace kestova::compute::internal
