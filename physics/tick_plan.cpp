/*
 * Turns planned times into whole ticks and the constants that go with them; both functions work
 * only on their arguments and write results through pointers.
 */
#include "physics/tick_plan.h"

tick_split split_ticks(std::int32_t n, std::int32_t a, std::int32_t b, std::int32_t* accelerate_ticks,
                       std::int32_t* cruise_ticks, std::int32_t* brake_ticks) {
  if (a < 1) a = 1;
  if (b < 0) b = 0;
  if (n < a + b) n = a + b;
  const std::int32_t c = n - a - b;
  *accelerate_ticks = a;
  *cruise_ticks = c;
  *brake_ticks = b;
  const float fa = static_cast<float>(a), fb = static_cast<float>(b), fc = static_cast<float>(c);
  // m multiplies the present step and q the gain per tick in plan_axis. With n 10, a 2 and b 3, c
  // is 5, m is 8.5 and q is 16.
  return tick_split{fa, fb, fa + fc + fb / 2.0f, fa * ((fa + 1.0f + fb) / 2.0f + fc)};
}

void speed_change_in_ticks(vector* acceleration, std::int32_t* ticks, float time, float r, const vector* wanted,
                           const vector* current) {
  std::int32_t n = ticks_in(time, r);
  if (n < 1) n = 1;
  *ticks = n;
  const float k = 1.0f / (static_cast<float>(n) * r);
  *acceleration = vector{(wanted->x - current->x) * k, (wanted->y - current->y) * k, (wanted->z - current->z) * k};
}
