// Element type table and describe chunks.
#include "core/active_type.h"

#include <cstring>
#include <utility>

#include "core/chunk.h"
#include "core/messages.h"
#include "core/project_file.h"
#include "core/report.h"

// Zeroed before any start-up code runs, so a row counts as undefined until active_type_set_handler
// fills it.
connect_handler active_type_chunk_handler[active_type_count] = {};

namespace {

// A connect_handler carries no data of its own, so the row number is compiled into a separate
// function for each row.
template <std::size_t row>
std::int32_t chunk_entry(connect_point* point, command* cmd) {
  // Read at each message, so a handler set after the chunk was bound still takes effect.
  connect_handler handler = active_type_chunk_handler[row];
  if (handler == nullptr) return undefined_active_type(point, cmd);
  return handler(point, cmd);
}

// The type names in the order of their rows.
constexpr const char* type_names[active_type_count] = {
    "mover",    "set",      "simple_object", "simple_light", "delay",       "offset_mover", "erzekelo", "hatas",
    "erohatas", "scene",    "selector",      "rotator",      "effect",      "room_window",  "generator", "sound",
    "upgrade",  "locker",   "calculator",    "animation",    "bone",        "player",       "enemy",     "option",
};

// One row per name, each with the entry of its own row.
template <std::size_t... row>
constexpr std::array<active_type_row, active_type_count + 1> make_table(std::index_sequence<row...>) {
  // The extra row with a null name stops the loops that walk the table without a count.
  return {{{type_names[row], &chunk_entry<row>}..., {nullptr, nullptr}}};
}

}  // namespace

constinit const std::array<active_type_row, active_type_count + 1> active_type_table =
    make_table(std::make_index_sequence<active_type_count>{});

int active_type_find(const char* name) {
  for (int i = 0; active_type_table[i].name; ++i)
    if (std::strcmp(active_type_table[i].name, name) == 0) return i;
  return -1;
}

// Returns 0 and stores nothing for an unknown name; a second call for the same name replaces the
// first handler.
int active_type_set_handler(const char* name, connect_handler handler) {
  int row = active_type_find(name);
  if (row < 0) return 0;
  active_type_chunk_handler[row] = handler;
  return 1;
}

void build_active_type_describe_chunks(project_file* file) {
  for (int i = 0; active_type_table[i].name; ++i) {
    std::int32_t index = 0;
    if (!file->find_chunk(&index, active_type_table[i].name)) {
      report_begin("game system", "command line (inline)", "E0012");
      report_message_format("build_active_type_describe_chunks: Nincs leiras az egyik aktiv elem tipusra: %s !",
                            active_type_table[i].name);
      report_end();
    }
    // For a chunk of type active_describe the first build reaches active_type_chunk, which binds
    // the row and reads no chunk data.
    file->build_chunk(index);
  }
}

// Serves one message per chunk: the build replaces the loader handler, so whatever follows, a
// second build included, goes to the newly bound entry.
std::int32_t active_type_chunk(connect_point* point, command* cmd) {
  if (command_int(cmd, 0) != msg_chunk_build)
    fatal_report("game system", "command line (inline)", "E0013", "active_type_chunk:: Nem kezelt uzenet !");
  chunk* record = chunk::of_loader_point(point);
  // The record's name is kept terminated, so it compares as a text.
  int row = active_type_find(record->name);
  // An unknown name is accepted here and fails with E0011 at the chunk's next message.
  record->loader_point.handler = row < 0 ? &undefined_active_type : active_type_table[row].chunk_entry;
  return 0;
}

std::int32_t undefined_active_type(connect_point*, command*) {
  fatal_report("game system", "command line (inline)", "E0011",
               "undefined_active_type: Uzenetet kapott egy nem definialt aktiv elem tipus !");
}
