// The command record sent through connect points, and the handler types.
#pragma once

#include <bit>
#include <cstdint>

using float_type = float;

// A command is an array of pointer-sized words: word 0 holds the message
// number, the following words its arguments (32-bit integers, floats as their
// 32-bit pattern, or addresses). The sender builds it, usually on its stack;
// it is valid only during the call. Handlers answer by writing into it.
using command = std::uintptr_t;

struct connect_point;

// The handler of a point; finds its unit from the point's address.
using connect_handler = std::int32_t (*)(connect_point* point, command* cmd);

// Typed access to word n of a command.
inline std::int32_t command_int(const command* cmd, int n) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(cmd[n]));
}
inline void command_set_int(command* cmd, int n, std::int32_t v) {
  cmd[n] = static_cast<std::uint32_t>(v);
}
inline float command_float(const command* cmd, int n) {
  return std::bit_cast<float>(static_cast<std::uint32_t>(cmd[n]));
}
inline void command_set_float(command* cmd, int n, float v) {
  cmd[n] = std::bit_cast<std::uint32_t>(v);
}
template <typename T>
inline T* command_ptr(const command* cmd, int n) {
  return reinterpret_cast<T*>(cmd[n]);
}
inline void command_set_ptr(command* cmd, int n, const void* p) {
  cmd[n] = reinterpret_cast<std::uintptr_t>(p);
}
// Word values for building commands in an initialiser list.
inline command command_word(std::int32_t v) { return static_cast<std::uint32_t>(v); }
inline command command_word(float v) { return std::bit_cast<std::uint32_t>(v); }
inline command command_word(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }
