// The one source of random numbers: the Marsaglia-Zaman universal generator
// (RANMAR) in single precision. The global instance starts from 1802 and 9373
// before any code runs and is never restarted, so every run draws the same
// sequence. Game thread only: two threads drawing at once corrupt the lags.
#pragma once

#include <cstdint>

struct random_generator {
  std::int32_t i;  // first lag index, 1 to 97
  std::int32_t j;  // second lag index, 1 to 97
  float c;         // carry sequence value
  float cd;
  float cm;
  float u[97];     // the lag table u[1] .. u[97], held at u[0] .. u[96]

  // Fills the table and sets the indices and the carry from the two seeds.
  constexpr void init(std::int32_t ij, std::int32_t kl);
  // The next number in [0, 1), a multiple of 2^-24; 0 is possible.
  float uniform();
  // Draws a number (always), then 0 for n = 0, else (the number's 24 bits)
  // modulo n: 0 .. |n| - 1.
  std::int32_t integer(std::int32_t n);

  // A generator started as the global one is at program start.
  static constexpr random_generator static_init();
};

constexpr void random_generator::init(std::int32_t ij, std::int32_t kl) {
  std::int32_t ii = ((ij / 177) % 177) + 2;
  std::int32_t jj = (ij % 177) + 2;
  std::int32_t kk = ((kl / 169) % 178) + 1;
  std::int32_t ll = kl % 169;
  for (float& entry : u) {
    float s = 0.0f;
    float t = 0.5f;
    for (int bit = 0; bit < 24; ++bit) {
      const std::int32_t m = (((ii * jj) % 179) * kk) % 179;
      ii = jj;
      jj = kk;
      kk = m;
      ll = (53 * ll + 1) % 169;
      if ((ll * m) % 64 >= 32) s += t;
      t *= 0.5f;
    }
    entry = s;
  }
  c = 362436.0f / 16777216.0f;
  cd = 7654321.0f / 16777216.0f;
  cm = 16777213.0f / 16777216.0f;
  i = 97;
  j = 33;
}

constexpr random_generator random_generator::static_init() {
  random_generator g{};
  g.init(1802, 9373);
  return g;
}

// The global generator, started at compile time so that it is ready before
// any other code of the program runs.
extern random_generator global_random;
