#include "family_lookup.hpp"

#include <algorithm>
#include <memory>
#include <tuple>
#include <mutex>
#include <utility>
#include <vector>

#include <fontconfig/fontconfig.h>

namespace kestova::text::internal {

namespace {

// One configuration for the process, read from the environment (FONTCONFIG_FILE and the
// usual files) on first use. Every fontconfig call runs under this lock.
std::mutex& fontconfig_lock() {
    static std::mutex lock;
    return lock;
}

// Released at process exit, so leak checkers see fontconfig's memory returned.
class Configuration {
public:
    Configuration() : config_(FcInitLoadConfigAndFonts()) {}
    ~Configuration() {
        if (config_ != nullptr) FcConfigDestroy(config_);
        FcFini();
    }
    FcConfig* get() const { return config_; }

private:
    FcConfig* config_;
};

FcConfig* config_locked() {
    static Configuration config;
    return config.get();
}

struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

std::optional<FontLocation> location_of(FcPattern* match) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch || file == nullptr) return std::nullopt;
    int index = 0;
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    return FontLocation{reinterpret_cast<const char*>(file), index, {}};
}

bool has_family(FcPattern* match, const std::vector<std::string>& wanted) {
    FcChar8* name = nullptr;
    for (int k = 0; FcPatternGetString(match, FC_FAMILY, k, &name) == FcResultMatch; ++k)
        for (const std::string& w : wanted)
            if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(w.c_str())) == 0) return true;
    return false;
}

// fontconfig's best face for `family`, when one of its family names is in `accepted`.
std::optional<FontLocation> match(FcConfig* config, const std::string& family,
                                  const std::vector<std::string>& accepted) {
    Pattern pattern(FcPatternCreate());
    if (!pattern) return std::nullopt;
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    Pattern found(FcFontMatch(config, pattern.get(), &result));
    if (!found || !has_family(found.get(), accepted)) return std::nullopt;
    return location_of(found.get());
}

// The first scalable font in path order, so the choice does not depend on scan order.
std::optional<FontLocation> any_scalable(FcConfig* config) {
    Pattern pattern(FcPatternCreate());
    if (!pattern) return std::nullopt;
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
    FcFontSet* set = objects != nullptr ? FcFontList(config, pattern.get(), objects) : nullptr;
    if (objects != nullptr) FcObjectSetDestroy(objects);
    if (set == nullptr) return std::nullopt;
    std::optional<FontLocation> best;
    for (int i = 0; i < set->nfont; ++i) {
        std::optional<FontLocation> loc = location_of(set->fonts[i]);
        if (loc && (!best || std::tie(loc->path, loc->index) < std::tie(best->path, best->index)))
            best = std::move(loc);
    }
    FcFontSetDestroy(set);
    return best;
}

}  // namespace

std::optional<FontLocation> find_family(const std::string& family, std::string& error) {
    std::lock_guard lock(fontconfig_lock());
    FcConfig* config = config_locked();
    if (config == nullptr) {
        error = "fontconfig could not be initialised";
        return std::nullopt;
    }
    if (auto exact = match(config, family, {family})) return exact;
    // fontconfig's own metric-compatible alias answers for Arial (Liberation Sans on Debian).
    if (auto arial = match(config, "Arial", {"Arial", "Liberation Sans"})) {
        arial->warning = "kstv_text: family '" + family + "' not found, using Arial";
        return arial;
    }
    if (auto any = any_scalable(config)) {
        any->warning = "kstv_text: family '" + family + "' not found, using " + any->path;
        return any;
    }
    error = "font family '" + family + "' not found and no fallback available";
    return std::nullopt;
}

}  // namespace kestova::text::internal
