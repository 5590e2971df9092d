/*
 * Keeps the call table gr callable whether or not a Glide library is present. It starts out full
 * of no-ops; load_from collects the symbols in a local table and copies it over gr only when all
 * were found, and unload puts the no-ops back. start and close reach the card through gr alone, so
 * without a library start fails at its hardware query. The two stored indexes choose rows of the
 * fixed size tables, and the hardengine__ functions pass them on from the global glide.
 */
#include "platform/glide_link.h"

#include "core/report.h"
#include "platform/host/library.h"

// Static storage starts zeroed: no module, 640x480 and a 160x100 light map.
glide_link glide;

namespace {

// Indexed by resolution_index, which is not the Glide code that start takes.
constexpr std::int32_t resolutions[3][2] = {{640, 480}, {800, 600}, {1024, 768}};
constexpr std::int32_t light_maps[5][2] = {{160, 100}, {200, 120}, {256, 160}, {320, 200}, {512, 384}};

// The no-op that every entry holds while no library is loaded (one per
// signature, as the entries are typed).
template <typename result, typename... arguments>
result no_op(arguments...) {
  // Gives zero or null, and also compiles for void; a zero reads as failure where an entry returns
  // FxBool.
  return result();
}

// Only the argument's type matters, as it selects the matching no_op; its value, null at that
// point, is ignored.
template <typename result, typename... arguments>
constexpr auto no_op_for(result (*)(arguments...)) {
  return &no_op<result, arguments...>;
}

constexpr glide_functions no_op_table() {
  // The braces are needed: the macro reads each entry before setting it, and a constant expression
  // may not read an uninitialised value.
  glide_functions table{};
#define GLIDE_FUNCTION(type, name, parameters, bytes) table.name = no_op_for(table.name);
#include "platform/glide_functions.def"
#undef GLIDE_FUNCTION
  return table;
}

// Catches a line added to or dropped from the .def file without a change to the count.
static_assert(sizeof(glide_functions) == glide_entry_count * sizeof(void*));

}  // namespace

// Built at compile time, so even a call from another file's static constructor finds a no-op and
// not a null pointer.
constinit glide_functions gr = no_op_table();

std::int32_t glide_link::load() { return load_from(glide_library_name); }

std::int32_t glide_link::load_from(const char* library_name) {
  // Stored before the lookups so that unload can release it when a symbol is missing.
  module = host_load_library(library_name);
  if (module == nullptr) return 0;
  glide_functions loaded{};
  void* found = nullptr;
// Expands to one lookup per entry, by the function's bare name; the first one missing leaves
// load_from with 0.
#define GLIDE_FUNCTION(type, name, parameters, bytes) \
  found = host_library_symbol(module, #name);         \
  if (found == nullptr) {                             \
    unload();                                         \
    return 0;                                         \
  }                                                   \
  loaded.name = reinterpret_cast<type(*) parameters>(found);
#include "platform/glide_functions.def"
#undef GLIDE_FUNCTION
  gr = loaded;
  return 1;
}

void glide_link::unload() {
  // The entries are reset before the library goes, or they would point into unmapped code.
  gr = no_op_table();
  if (module != nullptr) {
    host_free_library(module);
    module = nullptr;
  }
}

std::int32_t glide_link::get_resolution_count() { return 3; }

// The getters read the row they are given: the setters keep the stored
// indexes inside the tables.
void glide_link::get_resolution(std::int32_t index, std::int32_t* width, std::int32_t* height) {
  *width = resolutions[index][0];
  *height = resolutions[index][1];
}

// Keeps the index within 0 to 2, which get_resolution relies on because it does not check.
void glide_link::set_resolution_index(std::int32_t index) {
  if (index >= 0 && index < get_resolution_count()) resolution_index = index;
}

std::int32_t glide_link::get_light_map_count() { return 5; }

void glide_link::get_light_map_size(std::int32_t index, std::int32_t* width, std::int32_t* height) {
  *width = light_maps[index][0];
  *height = light_maps[index][1];
}

void glide_link::set_light_map_index(std::int32_t index) {
  if (index >= 0 && index < get_light_map_count()) light_map_size_index = index;
}

std::int32_t glide_link::start(const std::int32_t* request) {
  if (request == nullptr) return 0;
  char version[80] = {0};
  gr.grGlideGetVersion(version);
  gr.grGlideInit();
  GrHwConfiguration hardware{};
  if (!gr.grSstQueryHardware(&hardware)) {
    warning("grSstQueryHardware() failed");
    return 0;
  }
  // Chooses the first board; the calls that follow act on it.
  gr.grSstSelect(0);
  // Two colour buffers give a front and a back to swap, and the one auxiliary buffer can hold
  // depth. The resolution is the caller's GR_RESOLUTION_ code, passed on unchecked.
  if (!gr.grSstWinOpen(0, *request, GR_REFRESH_60Hz, GR_COLORFORMAT_ABGR, GR_ORIGIN_UPPER_LEFT, 2, 1)) {
    warning("grSstWinOpen() failed");
    return 0;
  }
  return 1;
}

// Returns 1 even with no library loaded, when the shutdown is a no-op.
std::int32_t glide_link::close() {
  gr.grGlideShutdown();
  return 1;
}

std::int32_t hardengine__get_resolution_index() { return glide.get_resolution_index(); }
void hardengine__get_resolution(std::int32_t index, std::int32_t* width, std::int32_t* height) {
  glide_link::get_resolution(index, width, height);
}
std::int32_t hardengine__get_light_map_index() { return glide.get_light_map_index(); }
void hardengine__get_light_map_size(std::int32_t index, std::int32_t* width, std::int32_t* height) {
  glide_link::get_light_map_size(index, width, height);
}
