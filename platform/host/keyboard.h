// Keys: SDL scancodes as the virtual-key codes and extended-key flag of the
// key messages. Tables and pure functions: any thread.
#pragma once

#include <cstdint>

// The virtual-key numbers by name (platform/host/virtual_keys.def).
namespace vk {
#define V(name, number) constexpr std::uint32_t name = number;
#include "platform/host/virtual_keys.def"
#undef V
}  // namespace vk

struct host_virtual_key {
  std::uint32_t code;  // 0 when the key has no virtual-key code
  std::uint32_t extended;  // 1 for the keys of the extended block
};

// scancode is an SDL_Scancode, modifiers SDL's SDL_Keymod bits (Num Lock
// decides what the keypad digits are).
host_virtual_key host_key_from_scancode(int scancode, std::uint32_t modifiers);
