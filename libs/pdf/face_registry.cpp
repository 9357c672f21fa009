/*
 * Turns a style, a family name or a character into an opened face and remembers the answer, misses
 * included, until the process ends. A request takes the registry's one lock, looks in the cache
 * for its kind, and on a miss asks the platform for a font file and opens it through a table
 * shared by all three kinds. A family that yields no face falls back to the interface face; a
 * character does not.
 */
#include "face_registry.hpp"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

#include "kstv_platform/font_match.hpp"

namespace kstv::pdf {

namespace {

struct Registry {
    std::mutex lock;
    // Opened files; null for a file that cannot be embedded, so it is not tried again.
    std::map<std::pair<std::string, int>, std::unique_ptr<FontFace>> files;
    std::map<std::tuple<std::string, bool, bool>, const FontFace*> families;  // null: did not resolve
    std::map<std::tuple<char32_t, bool, bool>, const FontFace*> fallbacks;    // null: no face has it
    std::optional<const FontFace*> ui[4];
};

Registry& registry() {
    static Registry* r = new Registry();  // kept to the end: faces handed out point into it
    return *r;
}

// Requests that resolve to the same path and index share one face. The raw pointer stays good
// because entries are never erased and the face itself sits on the heap. The caller holds the
// lock.
const FontFace* open_locked(Registry& r, const std::optional<platform::FontFile>& file) {
    if (!file) return nullptr;
    auto key = std::make_pair(file->path, file->index);
    auto it = r.files.find(key);
    if (it == r.files.end()) {
        std::string why;
        it = r.files.emplace(std::move(key), FontFace::load(file->path, file->index, why)).first;
    }
    return it->second.get();
}

const FontFace* ui_face_locked(Registry& r, bool bold, bool italic) {
    // Bold adds 1 and italic 2, so bold italic is slot 3. An empty slot was not looked up yet; a
    // slot holding null was, and found nothing.
    std::optional<const FontFace*>& slot = r.ui[(bold ? 1 : 0) + (italic ? 2 : 0)];
    if (slot) return *slot;
    const FontFace* found = nullptr;
    for (const char* family : platform::ui_font_families())
        if ((found = open_locked(r, platform::match_font_family(family, bold, italic))) != nullptr) break;
    if (found == nullptr) {
        const std::string first = platform::first_installed_font_family();
        if (!first.empty()) found = open_locked(r, platform::match_font_family(first.c_str(), bold, italic));
    }
    slot = found;
    return found;
}

}  // namespace

const FontFace* ui_face(bool bold, bool italic) {
    Registry& r = registry();
    std::lock_guard lock(r.lock);
    return ui_face_locked(r, bold, italic);
}

const FontFace* family_face(const char* family, bool bold, bool italic) {
    Registry& r = registry();
    std::lock_guard lock(r.lock);
    // Uses the locked helper because ui_face would take the same non-recursive mutex again.
    if (family == nullptr || family[0] == '\0') return ui_face_locked(r, bold, italic);
    auto key = std::make_tuple(std::string(family), bold, italic);
    auto it = r.families.find(key);
    if (it == r.families.end())
        it = r.families.emplace(std::move(key), open_locked(r, platform::match_font_family(family, bold, italic))).first;
    return it->second != nullptr ? it->second : ui_face_locked(r, bold, italic);
}

const FontFace* fallback_face(char32_t code, bool bold, bool italic) {
    Registry& r = registry();
    std::lock_guard lock(r.lock);
    const auto key = std::make_tuple(code, bold, italic);
    auto it = r.fallbacks.find(key);
    if (it == r.fallbacks.end())
        it = r.fallbacks.emplace(key, open_locked(r, platform::match_font_character(code, bold, italic))).first;
    return it->second;
}

}  // namespace kstv::pdf
