// Names for the cases of parameterised tests: a case's own text made into a
// test name (letters, digits and underscores), led by its index so that two
// cases never share a name.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace vesk_test {

inline std::string case_name(std::size_t index, const std::string& text) {
  std::string name = std::to_string(index);
  if (!text.empty()) name += '_';
  bool gap = false;
  for (unsigned char c : text) {
    if (std::isalnum(c)) {
      if (gap && name.back() != '_') name += '_';
      name += static_cast<char>(c);
      gap = false;
    } else {
      gap = true;
    }
  }
  return name;
}

// The generator for INSTANTIATE_TEST_SUITE_P of a case type with a
// `const char* what`-like label given by `label(case)`.
template <class Case, const char* (*label)(const Case&)>
std::string name_of(const ::testing::TestParamInfo<Case>& info) {
  return case_name(info.index, label(info.param));
}

}  // namespace vesk_test
