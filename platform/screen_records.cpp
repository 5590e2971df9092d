/*
 * Gives a pixel buffer back to the heap and forgets its address.
 */
#include "platform/screen_records.h"

#include <cstdlib>

void engine_screen::release() {
  if (pixels != nullptr) {
    std::free(pixels);
    pixels = nullptr;
  }
}
