#include "core/messages.h"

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
