#include "platform/host/keyboard.h"

#include <SDL.h>

host_virtual_key host_key_from_scancode(int scancode, std::uint32_t modifiers) {
  const bool num_lock = (modifiers & KMOD_NUM) != 0;
  auto normal = [](std::uint32_t code) { return host_virtual_key{code, 0}; };
  auto extended = [](std::uint32_t code) { return host_virtual_key{code, 1}; };
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    return normal(0x41u + static_cast<std::uint32_t>(scancode - SDL_SCANCODE_A));
  }
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
    return normal(0x31u + static_cast<std::uint32_t>(scancode - SDL_SCANCODE_1));
  }
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
    return normal(0x70u + static_cast<std::uint32_t>(scancode - SDL_SCANCODE_F1));
  }
  if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24) {
    return normal(0x7Cu + static_cast<std::uint32_t>(scancode - SDL_SCANCODE_F13));
  }
  if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_0) {
    // Num Lock on: the digits; off: the navigation keys of the keypad, which
    // are the non-extended forms of Home, Up, Page Up and the rest.
    static const std::uint32_t digits[10] = {0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x60};
    static const std::uint32_t navigation[10] = {0x23, 0x28, 0x22, 0x25, 0x0C, 0x27, 0x24, 0x26, 0x21, 0x2D};
    int i = scancode - SDL_SCANCODE_KP_1;
    return normal(num_lock ? digits[i] : navigation[i]);
  }
  switch (scancode) {
    case SDL_SCANCODE_0: return normal(0x30);
    case SDL_SCANCODE_RETURN: return normal(0x0D);
    case SDL_SCANCODE_ESCAPE: return normal(0x1B);
    case SDL_SCANCODE_BACKSPACE: return normal(0x08);
    case SDL_SCANCODE_TAB: return normal(0x09);
    case SDL_SCANCODE_SPACE: return normal(0x20);
    case SDL_SCANCODE_MINUS: return normal(0xBD);
    case SDL_SCANCODE_EQUALS: return normal(0xBB);
    case SDL_SCANCODE_LEFTBRACKET: return normal(0xDB);
    case SDL_SCANCODE_RIGHTBRACKET: return normal(0xDD);
    case SDL_SCANCODE_BACKSLASH: return normal(0xDC);
    case SDL_SCANCODE_NONUSHASH: return normal(0xDC);
    case SDL_SCANCODE_SEMICOLON: return normal(0xBA);
    case SDL_SCANCODE_APOSTROPHE: return normal(0xDE);
    case SDL_SCANCODE_GRAVE: return normal(0xC0);
    case SDL_SCANCODE_COMMA: return normal(0xBC);
    case SDL_SCANCODE_PERIOD: return normal(0xBE);
    case SDL_SCANCODE_SLASH: return normal(0xBF);
    case SDL_SCANCODE_NONUSBACKSLASH: return normal(0xE2);
    case SDL_SCANCODE_CAPSLOCK: return normal(0x14);
    case SDL_SCANCODE_PRINTSCREEN: return extended(0x2C);
    case SDL_SCANCODE_SCROLLLOCK: return normal(0x91);
    case SDL_SCANCODE_PAUSE: return normal(0x13);
    case SDL_SCANCODE_INSERT: return extended(0x2D);
    case SDL_SCANCODE_HOME: return extended(0x24);
    case SDL_SCANCODE_PAGEUP: return extended(0x21);
    case SDL_SCANCODE_DELETE: return extended(0x2E);
    case SDL_SCANCODE_END: return extended(0x23);
    case SDL_SCANCODE_PAGEDOWN: return extended(0x22);
    case SDL_SCANCODE_RIGHT: return extended(0x27);
    case SDL_SCANCODE_LEFT: return extended(0x25);
    case SDL_SCANCODE_DOWN: return extended(0x28);
    case SDL_SCANCODE_UP: return extended(0x26);
    case SDL_SCANCODE_NUMLOCKCLEAR: return extended(0x90);
    case SDL_SCANCODE_KP_DIVIDE: return extended(0x6F);
    case SDL_SCANCODE_KP_MULTIPLY: return normal(0x6A);
    case SDL_SCANCODE_KP_MINUS: return normal(0x6D);
    case SDL_SCANCODE_KP_PLUS: return normal(0x6B);
    case SDL_SCANCODE_KP_ENTER: return extended(0x0D);
    case SDL_SCANCODE_KP_PERIOD: return normal(num_lock ? 0x6E : 0x2E);
    case SDL_SCANCODE_APPLICATION: return extended(0x5D);
    case SDL_SCANCODE_LCTRL: return normal(0x11);
    case SDL_SCANCODE_RCTRL: return extended(0x11);
    case SDL_SCANCODE_LSHIFT: return normal(0x10);
    case SDL_SCANCODE_RSHIFT: return normal(0x10);
    case SDL_SCANCODE_LALT: return normal(0x12);
    case SDL_SCANCODE_RALT: return extended(0x12);
    case SDL_SCANCODE_LGUI: return extended(0x5B);
    case SDL_SCANCODE_RGUI: return extended(0x5C);
    default: return normal(0);
  }
}
