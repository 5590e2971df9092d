// Death-test support: a final clean-up hook that checks the title, the text
// and the code line of a fatal end against what the test expects, and writes
// "REPORT-OK" or what it got (line feeds shown as \n) to stderr.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/report.h"

struct expected_fatal_end {
  const char* title = "fatalerror";
  const char* text = "";
  const char* code_line = nullptr;  // null: not checked
};

inline expected_fatal_end expected_end;

inline std::string shown(const char* s) {
  std::string out;
  for (; *s != '\0'; ++s) {
    if (*s == '\n')
      out += "\\n";
    else
      out += *s;
  }
  return out;
}

inline void checking_final_clean(const char* title, const char* text) {
  bool ok = fatalerror_happened == 1 && std::strcmp(title, expected_end.title) == 0 &&
            std::strcmp(text, expected_end.text) == 0 &&
            (expected_end.code_line == nullptr || std::strcmp(report_code_line, expected_end.code_line) == 0);
  std::fprintf(stderr, "%s\ntitle [%s]\ntext [%s] (%zu)\ncode line [%s]\n", ok ? "REPORT-OK" : "REPORT-MISMATCH",
               shown(title).c_str(), shown(text).c_str(), std::strlen(text), shown(report_code_line).c_str());
}

template <typename Statement>
void run_expecting_end(const char* title, const char* text, const char* code_line, Statement statement) {
  expected_end = expected_fatal_end{title, text, code_line};
  fatal_final_clean_hook = checking_final_clean;
  statement();
}

// Runs the statement (the last argument) in a death test and expects it to
// end with exit code 1 after the final clean-up saw exactly title, text and
// (when not null) code line.
#define EXPECT_FATAL_END(title_, text_, code_line_, ...) \
  EXPECT_EXIT(run_expecting_end(title_, text_, code_line_, [&] { __VA_ARGS__; }), ::testing::ExitedWithCode(1), "REPORT-OK")

#define EXPECT_REPORT(text_, code_line_, ...) EXPECT_FATAL_END("fatalerror", text_, code_line_, __VA_ARGS__)

// A death test whose statement may hold commas.
#define EXPECT_EXIT_1(regex, ...) EXPECT_EXIT(([&] { __VA_ARGS__; }()), ::testing::ExitedWithCode(1), regex)
