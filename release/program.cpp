// The entry of vesk and vesk_release: the same libraries, and this object
// compiled once per program with its release switch.
#include "platform/system_environment.h"
#include "release/program_services.h"
#include "release/release_switch.h"

#ifndef VESK_RELEASE_BUILD
#define VESK_RELEASE_BUILD 0
#endif

extern const int vesk_release_build = VESK_RELEASE_BUILD;

int main() {
  vesk_register_program_services();
  return vesk_main();
}
