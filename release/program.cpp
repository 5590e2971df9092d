// The entry of vesk and vesk_release: the same libraries, and this object
// compiled once per program with its release switch.
#include "core/release_switch.h"
#include "platform/system_environment.h"
#include "release/program_services.h"

#ifndef VESK_RELEASE_BUILD
#define VESK_RELEASE_BUILD 0
#endif

int main() {
  release_switch_set(VESK_RELEASE_BUILD);
  vesk_register_program_services();
  return vesk_main();
}
