/*
 * Turns a message number into its name through a switch generated from the table, and stops the
 * build when the table's rows are not in strictly rising order.
 */
#include "core/messages.h"

#include <cstddef>

const char* message_name(std::int32_t number) {
  switch (number) {
#define X(name, num) \
  case num:          \
    return #name;
#include "core/messages.def"
#undef X
  }
  return nullptr;
}

namespace {

// The table's numbers in the order of their rows: strictly rising.
constexpr std::int32_t table_numbers[] = {
#define X(name, number) number,
#include "core/messages.def"
#undef X
};

constexpr bool rising(const std::int32_t* numbers, std::size_t count) {
  // Starts at 1 because each number is compared with the one before it.
  for (std::size_t i = 1; i < count; ++i)
    if (numbers[i] <= numbers[i - 1]) return false;
  return true;
}
static_assert(rising(table_numbers, sizeof(table_numbers) / sizeof(table_numbers[0])),
              "core/messages.def must list its numbers in rising order");

}  // namespace
