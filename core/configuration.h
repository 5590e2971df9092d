// The configuration record: 88 numeric settings (32-bit integers or single
// floats) that size the pools and fix the limits and constants of the game.
// Filled with the built-in defaults once at the start of the game thread and
// read by name afterwards. Each word's index, name, kind and default are one
// line of core/configuration.def.
#pragma once

#include <bit>
#include <cstdint>

constexpr int configuration_word_count = 88;

// The types of the two kinds of word in configuration.def.
using configuration_int = std::int32_t;
using configuration_float = float;

struct configuration_record {
  std::uint32_t words[configuration_word_count];

  void set_defaults();
  void release() {}

  std::int32_t int_word(int n) const { return static_cast<std::int32_t>(words[n]); }
  float float_word(int n) const { return std::bit_cast<float>(words[n]); }
  void set_int(int n, std::int32_t v) { words[n] = static_cast<std::uint32_t>(v); }
  void set_float(int n, float v) { words[n] = std::bit_cast<std::uint32_t>(v); }

  // One reader per word, named in configuration.def.
#define X(index, name, kind, value) configuration_##kind name() const { return kind##_word(index); }
#include "core/configuration.def"
#undef X
};

extern configuration_record configuration;
