#include "core/random.h"

constinit random_generator global_random = random_generator::static_init();

float random_generator::uniform() {
  float x = u[i - 1] - u[j - 1];
  if (x < 0.0f) x += 1.0f;
  u[i - 1] = x;
  if (--i == 0) i = 97;
  if (--j == 0) j = 97;
  c -= cd;
  if (c < 0.0f) c += cm;
  x -= c;
  if (x < 0.0f) x += 1.0f;
  return x;
}

std::int32_t random_generator::integer(std::int32_t n) {
  const float x = uniform();
  if (n == 0) return 0;
  // x is k * 2^-24 with k below 2^24: the product is exact. The remainder
  // takes the sign of the non-negative dividend.
  const std::int32_t k = static_cast<std::int32_t>(x * 16777216.0f);
  return k % n;
}
