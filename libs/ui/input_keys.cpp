// The key tables.
#include "input_keys.hpp"

#include <array>
#include <utility>

namespace kestova::ui::internal {

namespace {

// Keycodes that do not follow from their character.
constexpr std::pair<SDL_Keycode, int32_t> kKeycodeTable[] = {
    {SDLK_BACKSPACE, 0x08}, {SDLK_TAB, 0x09}, {SDLK_RETURN, 0x0D}, {SDLK_KP_ENTER, 0x0D},
    {SDLK_ESCAPE, 0x1B}, {SDLK_SPACE, 0x20}, {SDLK_PAGEUP, 0x21}, {SDLK_PAGEDOWN, 0x22},
    {SDLK_END, 0x23}, {SDLK_HOME, 0x24}, {SDLK_LEFT, 0x25}, {SDLK_UP, 0x26},
    {SDLK_RIGHT, 0x27}, {SDLK_DOWN, 0x28}, {SDLK_PRINTSCREEN, 0x2C}, {SDLK_INSERT, 0x2D},
    {SDLK_DELETE, 0x2E}, {SDLK_LSHIFT, 0x10}, {SDLK_RSHIFT, 0x10}, {SDLK_LCTRL, 0x11},
    {SDLK_RCTRL, 0x11}, {SDLK_LALT, 0x12}, {SDLK_RALT, 0x12}, {SDLK_PAUSE, 0x13},
    {SDLK_CAPSLOCK, 0x14}, {SDLK_LGUI, 0x5B}, {SDLK_RGUI, 0x5C}, {SDLK_APPLICATION, 0x5D},
    {SDLK_KP_0, 0x60}, {SDLK_KP_1, 0x61}, {SDLK_KP_2, 0x62}, {SDLK_KP_3, 0x63},
    {SDLK_KP_4, 0x64}, {SDLK_KP_5, 0x65}, {SDLK_KP_6, 0x66}, {SDLK_KP_7, 0x67},
    {SDLK_KP_8, 0x68}, {SDLK_KP_9, 0x69}, {SDLK_KP_MULTIPLY, 0x6A}, {SDLK_KP_PLUS, 0x6B},
    {SDLK_KP_MINUS, 0x6D}, {SDLK_KP_PERIOD, 0x6E}, {SDLK_KP_DIVIDE, 0x6F}, {SDLK_NUMLOCKCLEAR, 0x90},
    {SDLK_SCROLLLOCK, 0x91}, {SDLK_SEMICOLON, 0xBA}, {SDLK_EQUALS, 0xBB}, {SDLK_COMMA, 0xBC},
    {SDLK_MINUS, 0xBD}, {SDLK_PERIOD, 0xBE}, {SDLK_SLASH, 0xBF}, {SDLK_BACKQUOTE, 0xC0},
    {SDLK_LEFTBRACKET, 0xDB}, {SDLK_BACKSLASH, 0xDC}, {SDLK_RIGHTBRACKET, 0xDD}, {SDLK_QUOTE, 0xDE},
    {SDLK_PLUS, 0xBB}, {SDLK_MENU, 0x5D},
};

// Punctuation keys of other layouts (their keycodes are characters such as 'ñ'), by position.
constexpr std::pair<SDL_Scancode, int32_t> kScancodeTable[] = {
    {SDL_SCANCODE_SEMICOLON, 0xBA}, {SDL_SCANCODE_EQUALS, 0xBB}, {SDL_SCANCODE_COMMA, 0xBC},
    {SDL_SCANCODE_MINUS, 0xBD}, {SDL_SCANCODE_PERIOD, 0xBE}, {SDL_SCANCODE_SLASH, 0xBF},
    {SDL_SCANCODE_GRAVE, 0xC0}, {SDL_SCANCODE_LEFTBRACKET, 0xDB}, {SDL_SCANCODE_BACKSLASH, 0xDC},
    {SDL_SCANCODE_RIGHTBRACKET, 0xDD}, {SDL_SCANCODE_APOSTROPHE, 0xDE}, {SDL_SCANCODE_NONUSBACKSLASH, 0xE2},
};

}  // namespace

// Lookups run from cheap contiguous ranges to tables, and the first hit wins. The keycode is tried
// before the scancode, so a character the layout does produce decides over the key's place on the
// board.
int32_t virtual_key(SDL_Keycode key, SDL_Scancode scancode) {
    // Works as an offset because both ranges run in alphabetical order: SDLK_c gives 'A' + 2 =
    // 0x43.
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12) return 0x70 + (key - SDLK_F1);
    // SDL's codes for F13 to F24 do not follow on from F12, so they need their own range, although
    // the results do: F12 gives 0x7B and F13 gives 0x7C.
    if (key >= SDLK_F13 && key <= SDLK_F24) return 0x7C + (key - SDLK_F13);
    for (const auto& [k, vk] : kKeycodeTable)
        if (k == key) return vk;
    // Reached only when the keycode matched nothing, such as 'ñ' on the semicolon key, which gives
    // 0xBA here.
    for (const auto& [s, vk] : kScancodeTable)
        if (s == scancode) return vk;
    return 0;
}

bool altgr(uint16_t mods) { return (mods & (KMOD_RALT | KMOD_MODE)) != 0; }
// With both Alt keys down AltGr wins, so this is false.
bool plain_alt(uint16_t mods) { return (mods & KMOD_LALT) != 0 && !altgr(mods); }

bool typed_text_allowed(uint16_t mods) {
    // Has to come before the mask test: AltGr together with Ctrl would otherwise be refused as a
    // shortcut.
    if (altgr(mods)) return true;
    return (mods & (KMOD_LALT | KMOD_CTRL)) == 0;
}

uint32_t translated_char(int32_t vk, uint16_t mods) {
    // AltGr combinations give no control character, even with Ctrl down, since they count as typed
    // text.
    if (altgr(mods)) return 0;
    const bool ctrl = (mods & KMOD_CTRL) != 0;
    switch (vk) {
    case 0x08: return ctrl ? 127 : 8;
    case 0x09: return 9;
    case 0x0D: return ctrl ? 10 : 13;
    case 0x1B: return 27;
    default: break;
    }
    // Letter virtual keys equal the uppercase ASCII codes, so Ctrl+C is 0x43 - 0x41 + 1 = 3. Shift
    // is not looked at and changes nothing.
    if (ctrl && vk >= 'A' && vk <= 'Z') return static_cast<uint32_t>(vk - 'A' + 1);
    return 0;
}

}  // namespace kestova::ui::internal
