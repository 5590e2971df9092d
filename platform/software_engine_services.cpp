/*
 * Fills the engine table with functions that match each entry's signature and end in one fatal
 * report, so a call made before registration stops with a clear message instead of jumping through
 * a null pointer.
 */
#include "platform/platform_hooks.h"

#include "core/report.h"

namespace {

// Being noreturn lets the row number getter below end without a return value.
[[noreturn]] void not_registered() {
  fatalerror_with_title("software_engine_services", "the software engine is not registered");
}

void missing_set_defaults() { not_registered(); }
void missing_set_work_memory(std::uint8_t*, std::uint8_t*) { not_registered(); }
void missing_set_error_handler(void (*)(const char*)) { not_registered(); }
void missing_set_perspective(float) { not_registered(); }
void missing_set_defined_screen(const engine_screen*, std::int32_t) { not_registered(); }
void missing_set_clip_description(const clip_description*) { not_registered(); }
void missing_get_defined_screen(engine_screen*) { not_registered(); }
std::int32_t missing_get_light_interpolation_row_number() { not_registered(); }
void missing_set_light_interpolation_row_number(std::int32_t) { not_registered(); }

}  // namespace

// Entries are matched by position, so they must follow the field order of the struct. A field
// added there without an entry here would be null. It is constexpr so that software_engine can be
// constant-initialised from it.
constexpr software_engine_services software_engine_unregistered = {
    missing_set_defaults,
    missing_set_work_memory,
    missing_set_error_handler,
    missing_set_perspective,
    missing_set_defined_screen,
    missing_set_clip_description,
    missing_get_defined_screen,
    missing_get_light_interpolation_row_number,
    missing_set_light_interpolation_row_number,
};

// Constant-initialised, so a registration made by a static constructor of a
// higher library is never overwritten by this default.
constinit software_engine_services software_engine = software_engine_unregistered;
