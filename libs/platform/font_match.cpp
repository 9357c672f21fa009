#include "kstv_platform/font_match.hpp"

#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace kstv::platform {

namespace {

constexpr const char* kUiFamilies[] = {"Segoe UI", "Arial", "Tahoma", "DejaVu Sans", "Liberation Sans", "Noto Sans"};

std::atomic<FcConfig*> g_config{nullptr};

// One configuration per library that links this code, read from the environment (FONTCONFIG_FILE
// and the usual files) on first use.
FcConfig* config() {
    static FcConfig* loaded = [] {
        FcConfig* c = FcInitLoadConfigAndFonts();
        g_config.store(c);
        return c;
    }();
    return loaded;
}

// At unload, gives this configuration back. fontconfig itself is not shut down (FcFini): each
// library that links this code holds a configuration of its own, and the drawing library may
// still hold patterns of fontconfig's default one.
struct ConfigRelease {
    ~ConfigRelease() {
        if (FcConfig* c = g_config.exchange(nullptr)) FcConfigDestroy(c);
    }
} g_config_release;

struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

Pattern style_pattern(const char* family, bool bold, bool italic) {
    Pattern p(FcPatternCreate());
    if (!p) return p;
    if (family != nullptr) FcPatternAddString(p.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(p.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(p.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddInteger(p.get(), FC_WIDTH, FC_WIDTH_NORMAL);
    FcPatternAddBool(p.get(), FC_SCALABLE, FcTrue);
    return p;
}

// The families a request may resolve to: after substitution, the requested name and the aliases
// bound as strongly as it; the weak entries that follow are generic fallbacks.
std::vector<std::string> acceptable_families(FcPattern* substituted) {
    std::vector<std::string> names;
    FcValue value;
    FcValueBinding binding;
    for (int i = 0; FcPatternGetWithBinding(substituted, FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i) {
        if (binding == FcValueBindingWeak || value.type != FcTypeString) break;
        names.emplace_back(reinterpret_cast<const char*>(value.u.s));
    }
    return names;
}

bool family_listed(FcPattern* font, const std::vector<std::string>& names) {
    FcChar8* family = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &family) == FcResultMatch; ++i)
        for (const auto& name : names)
            if (strcasecmp(name.c_str(), reinterpret_cast<const char*>(family)) == 0) return true;
    return false;
}

std::optional<FontFile> file_of(FcPattern* font, const char* requested) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || file == nullptr) return std::nullopt;
    FontFile found;
    found.path = reinterpret_cast<const char*>(file);
    FcPatternGetInteger(font, FC_INDEX, 0, &found.index);
    FcChar8* name = nullptr;
    FcPatternGetString(font, FC_FAMILY, 0, &name);
    found.family = name != nullptr ? reinterpret_cast<const char*>(name) : requested != nullptr ? requested : "";
    return found;
}

}  // namespace

std::optional<FontFile> match_font_family(const char* family, bool bold, bool italic) {
    FcConfig* c = config();
    if (c == nullptr || family == nullptr) return std::nullopt;
    Pattern pattern = style_pattern(family, bold, italic);
    if (!pattern) return std::nullopt;
    FcConfigSubstitute(c, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    const std::vector<std::string> accepted = acceptable_families(pattern.get());
    FcResult result = FcResultNoMatch;
    Pattern font(FcFontMatch(c, pattern.get(), &result));
    if (!font || !family_listed(font.get(), accepted)) return std::nullopt;
    return file_of(font.get(), family);
}

namespace {

// The faces the character fallback has answered with, and the characters of every installed
// face together: a text full of characters no face has (a private-use range, a script no font
// covers) is answered without asking fontconfig once per character, and a character a face
// already chosen has takes that face.
struct Fallbacks {
    std::mutex lock;
    FcCharSet* installed = nullptr;  // null until first needed
    struct Found {
        FcCharSet* characters;
        FontFile file;
        bool bold, italic;
    };
    std::vector<Found> found;
};

Fallbacks& fallbacks() {
    static Fallbacks* f = new Fallbacks();  // lives as long as the configuration it reads
    return *f;
}

FcCharSet* installed_characters(FcConfig* c) {
    FcCharSet* all = FcCharSetCreate();
    Pattern pattern(FcPatternCreate());
    if (!pattern || all == nullptr) return all;
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    FcObjectSet* objects = FcObjectSetBuild(FC_CHARSET, nullptr);
    FcFontSet* set = objects != nullptr ? FcFontList(c, pattern.get(), objects) : nullptr;
    for (int i = 0; set != nullptr && i < set->nfont; ++i) {
        FcCharSet* has = nullptr;
        if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &has) == FcResultMatch) FcCharSetMerge(all, has, nullptr);
    }
    if (set != nullptr) FcFontSetDestroy(set);
    if (objects != nullptr) FcObjectSetDestroy(objects);
    return all;
}

}  // namespace

std::optional<FontFile> match_font_character(char32_t code, bool bold, bool italic) {
    FcConfig* c = config();
    if (c == nullptr) return std::nullopt;
    Fallbacks& f = fallbacks();
    std::lock_guard lock(f.lock);
    if (f.installed == nullptr) f.installed = installed_characters(c);
    if (f.installed == nullptr || !FcCharSetHasChar(f.installed, code)) return std::nullopt;
    for (const Fallbacks::Found& found : f.found)
        if (found.bold == bold && found.italic == italic && FcCharSetHasChar(found.characters, code)) return found.file;

    Pattern pattern = style_pattern(nullptr, bold, italic);
    if (!pattern) return std::nullopt;
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, code);
    FcPatternAddCharSet(pattern.get(), FC_CHARSET, wanted);
    FcCharSetDestroy(wanted);
    FcConfigSubstitute(c, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    Pattern font(FcFontMatch(c, pattern.get(), &result));
    FcCharSet* has = nullptr;
    if (!font || FcPatternGetCharSet(font.get(), FC_CHARSET, 0, &has) != FcResultMatch || !FcCharSetHasChar(has, code))
        return std::nullopt;
    std::optional<FontFile> file = file_of(font.get(), nullptr);
    if (file) f.found.push_back({FcCharSetCopy(has), *file, bold, italic});
    return file;
}

std::string first_installed_font_family() {
    FcConfig* c = config();
    if (c == nullptr) return {};
    Pattern pattern(FcPatternCreate());
    if (!pattern) return {};
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = objects != nullptr ? FcFontList(c, pattern.get(), objects) : nullptr;
    std::string first;
    for (int i = 0; set != nullptr && i < set->nfont; ++i) {
        FcChar8* name = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &name) != FcResultMatch) continue;
        std::string candidate(reinterpret_cast<const char*>(name));
        if (first.empty() || candidate < first) first = std::move(candidate);
    }
    if (set != nullptr) FcFontSetDestroy(set);
    if (objects != nullptr) FcObjectSetDestroy(objects);
    return first;
}

std::span<const char* const> ui_font_families() { return kUiFamilies; }

}  // namespace kstv::platform
