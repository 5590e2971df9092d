// The pieces of a binary project file that the tests write by hand: 32-bit
// little-endian words and floats, length-prefixed texts and chunk records
// (length, id, type, 32-byte name, data). No GoogleTest.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace binary_form {

inline std::string le32(std::uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}
inline std::string lef(float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return le32(bits);
}
inline std::string bin_text(const std::string& t) { return le32(static_cast<std::uint32_t>(t.size())) + t; }
inline std::string record(std::uint32_t id, std::int32_t type, const std::string& name, const std::string& data) {
  std::string n = name;
  n.resize(32, '\0');
  return le32(static_cast<std::uint32_t>(44 + data.size())) + le32(id) + le32(static_cast<std::uint32_t>(type)) + n +
         data;
}

}  // namespace binary_form
