// Keys and typed text: SDL keycodes to Windows virtual keys, and the rules for which modifier
// combinations reach the key and char callbacks.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace kestova::ui::internal {

constexpr int32_t kVkReturn = 0x0D;
constexpr int32_t kVkAlt = 0x12;
constexpr int32_t kVkF10 = 0x79;

// The virtual key of a key: by keycode (letters and digits follow the keyboard layout), else by
// the key's position for punctuation keys; 0 for keys without one.
int32_t virtual_key(SDL_Keycode key, SDL_Scancode scancode);

// Alt held as a plain Alt (left Alt). Right Alt and the mode switch are AltGr, which types text.
bool plain_alt(uint16_t mods);
bool altgr(uint16_t mods);

// Whether text typed with these modifiers is typed text: AltGr text is; Alt+letter and
// Ctrl+letter are not (Ctrl+letter's control character comes from the key itself).
bool typed_text_allowed(uint16_t mods);

// The character key translation adds after a key down: 8 Backspace (127 with Ctrl), 9 Tab,
// 13 Enter (10 with Ctrl), 27 Escape, 1..26 for Ctrl+letter; 0 for none.
uint32_t translated_char(int32_t virtual_key, uint16_t mods);

}  // namespace kestova::ui::internal
