/*
 * Turns an SDL scancode, which names a physical key position, into a virtual-key code and extended
 * flag. Runs of consecutive keys are mapped by offset, keypad digits by table and the rest by a
 * switch. It keeps no state, and of the modifiers only Num Lock matters, for the keypad digits and
 * period.
 */
#include "platform/host/keyboard.h"

#include <SDL.h>

host_virtual_key host_key_from_scancode(int scancode, std::uint32_t modifiers) {
  const bool num_lock = (modifiers & KMOD_NUM) != 0;
  auto normal = [](std::uint32_t code) { return host_virtual_key{code, 0}; };
  auto extended = [](std::uint32_t code) { return host_virtual_key{code, 1}; };
  // Both numberings run through the alphabet without gaps, so the offset carries over: C is two
  // past A on either side.
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    return normal(vk::a + static_cast<std::uint32_t>(scancode - SDL_SCANCODE_A));
  }
  // Zero is left to the switch: SDL places it after 9, while the virtual-key codes place it before
  // 1.
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
    return normal(vk::d1 + static_cast<std::uint32_t>(scancode - SDL_SCANCODE_1));
  }
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
    return normal(vk::f1 + static_cast<std::uint32_t>(scancode - SDL_SCANCODE_F1));
  }
  // A range of its own, because SDL's codes for F13 onwards do not follow F12 directly; F14 gives
  // vk::f13 + 1.
  if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24) {
    return normal(vk::f13 + static_cast<std::uint32_t>(scancode - SDL_SCANCODE_F13));
  }
  if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_0) {
    // Num Lock on: the digits; off: the navigation keys of the keypad, which
    // are the non-extended forms of Home, Up, Page Up and the rest.
    static const std::uint32_t digits[10] = {vk::keypad_1, vk::keypad_2, vk::keypad_3, vk::keypad_4, vk::keypad_5,
                                             vk::keypad_6, vk::keypad_7, vk::keypad_8, vk::keypad_9, vk::keypad_0};
    static const std::uint32_t navigation[10] = {vk::end,   vk::down, vk::page_down, vk::left, vk::clear,
                                                 vk::right, vk::home, vk::up,        vk::page_up, vk::insert};
    // SDL orders the keypad 1 to 9 and then 0, and both tables follow that. Keypad 7 is index 6:
    // keypad_7 with Num Lock on, home with it off. Keypad 0 is index 9.
    int i = scancode - SDL_SCANCODE_KP_1;
    return normal(num_lock ? digits[i] : navigation[i]);
  }
  // Where two keys share a code, the extended flag can tell them apart, as with the main Enter
  // (normal) and the keypad's (extended).
  switch (scancode) {
    case SDL_SCANCODE_0: return normal(vk::d0);
    case SDL_SCANCODE_RETURN: return normal(vk::enter);
    case SDL_SCANCODE_ESCAPE: return normal(vk::escape);
    case SDL_SCANCODE_BACKSPACE: return normal(vk::back);
    case SDL_SCANCODE_TAB: return normal(vk::tab);
    case SDL_SCANCODE_SPACE: return normal(vk::space);
    case SDL_SCANCODE_MINUS: return normal(vk::minus);
    case SDL_SCANCODE_EQUALS: return normal(vk::equal);
    case SDL_SCANCODE_LEFTBRACKET: return normal(vk::left_bracket);
    case SDL_SCANCODE_RIGHTBRACKET: return normal(vk::right_bracket);
    case SDL_SCANCODE_BACKSLASH: return normal(vk::backslash);
    // The extra key beside Enter on ISO keyboards shares the backslash code, so the two cannot be
    // told apart in the result.
    case SDL_SCANCODE_NONUSHASH: return normal(vk::backslash);
    case SDL_SCANCODE_SEMICOLON: return normal(vk::semicolon);
    case SDL_SCANCODE_APOSTROPHE: return normal(vk::apostrophe);
    case SDL_SCANCODE_GRAVE: return normal(vk::grave);
    case SDL_SCANCODE_COMMA: return normal(vk::comma);
    case SDL_SCANCODE_PERIOD: return normal(vk::period);
    case SDL_SCANCODE_SLASH: return normal(vk::slash);
    case SDL_SCANCODE_NONUSBACKSLASH: return normal(vk::less_greater);
    case SDL_SCANCODE_CAPSLOCK: return normal(vk::caps_lock);
    case SDL_SCANCODE_PRINTSCREEN: return extended(vk::print_screen);
    case SDL_SCANCODE_SCROLLLOCK: return normal(vk::scroll_lock);
    case SDL_SCANCODE_PAUSE: return normal(vk::pause);
    // From here to Up, the flag is the only difference from the same codes sent by the keypad with
    // Num Lock off.
    case SDL_SCANCODE_INSERT: return extended(vk::insert);
    case SDL_SCANCODE_HOME: return extended(vk::home);
    case SDL_SCANCODE_PAGEUP: return extended(vk::page_up);
    case SDL_SCANCODE_DELETE: return extended(vk::del);
    case SDL_SCANCODE_END: return extended(vk::end);
    case SDL_SCANCODE_PAGEDOWN: return extended(vk::page_down);
    case SDL_SCANCODE_RIGHT: return extended(vk::right);
    case SDL_SCANCODE_LEFT: return extended(vk::left);
    case SDL_SCANCODE_DOWN: return extended(vk::down);
    case SDL_SCANCODE_UP: return extended(vk::up);
    // Num Lock carries the flag and Pause does not, as in Windows key messages.
    case SDL_SCANCODE_NUMLOCKCLEAR: return extended(vk::num_lock);
    case SDL_SCANCODE_KP_DIVIDE: return extended(vk::divide);
    case SDL_SCANCODE_KP_MULTIPLY: return normal(vk::multiply);
    case SDL_SCANCODE_KP_MINUS: return normal(vk::subtract);
    case SDL_SCANCODE_KP_PLUS: return normal(vk::add);
    case SDL_SCANCODE_KP_ENTER: return extended(vk::enter);
    // Follows Num Lock like the digits; its del is normal, while the Delete key's is extended.
    case SDL_SCANCODE_KP_PERIOD: return normal(num_lock ? vk::decimal : vk::del);
    case SDL_SCANCODE_APPLICATION: return extended(vk::applications);
    case SDL_SCANCODE_LCTRL: return normal(vk::control);
    case SDL_SCANCODE_RCTRL: return extended(vk::control);
    // Both Shift keys give the same result, unlike Control and Alt, whose right-hand keys are
    // marked extended.
    case SDL_SCANCODE_LSHIFT: return normal(vk::shift);
    case SDL_SCANCODE_RSHIFT: return normal(vk::shift);
    case SDL_SCANCODE_LALT: return normal(vk::alt);
    case SDL_SCANCODE_RALT: return extended(vk::alt);
    case SDL_SCANCODE_LGUI: return extended(vk::left_windows);
    case SDL_SCANCODE_RGUI: return extended(vk::right_windows);
    // Keys without a mapping give code 0 with the flag clear, so callers can test the code alone.
    default: return normal(0);
  }
}
