// Element type table and describe chunks.
#include "core/active_type.h"

#include <cstring>

#include "core/chunk.h"
#include "core/messages.h"
#include "core/project_file.h"
#include "core/report.h"

connect_handler active_type_chunk_handler[active_type_count] = {};

namespace {

template <int row>
std::int32_t chunk_entry(connect_point* point, command* cmd) {
  connect_handler handler = active_type_chunk_handler[row];
  if (handler == nullptr) return undefined_active_type(point, cmd);
  return handler(point, cmd);
}

}  // namespace

const active_type_row active_type_table[active_type_count + 1] = {
    {"mover", &chunk_entry<0>},         {"set", &chunk_entry<1>},
    {"simple_object", &chunk_entry<2>}, {"simple_light", &chunk_entry<3>},
    {"delay", &chunk_entry<4>},         {"offset_mover", &chunk_entry<5>},
    {"erzekelo", &chunk_entry<6>},      {"hatas", &chunk_entry<7>},
    {"erohatas", &chunk_entry<8>},      {"scene", &chunk_entry<9>},
    {"selector", &chunk_entry<10>},     {"rotator", &chunk_entry<11>},
    {"effect", &chunk_entry<12>},       {"room_window", &chunk_entry<13>},
    {"generator", &chunk_entry<14>},    {"sound", &chunk_entry<15>},
    {"upgrade", &chunk_entry<16>},      {"locker", &chunk_entry<17>},
    {"calculator", &chunk_entry<18>},   {"animation", &chunk_entry<19>},
    {"bone", &chunk_entry<20>},         {"player", &chunk_entry<21>},
    {"enemy", &chunk_entry<22>},        {"option", &chunk_entry<23>},
    {nullptr, nullptr},
};

int active_type_find(const char* name) {
  for (int i = 0; active_type_table[i].name; ++i)
    if (std::strcmp(active_type_table[i].name, name) == 0) return i;
  return -1;
}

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
    file->build_chunk(index);
  }
}

std::int32_t active_type_chunk(connect_point* point, command* cmd) {
  if (command_int(cmd, 0) != msg_chunk_build)
    fatal_report("game system", "command line (inline)", "E0013", "active_type_chunk:: Nem kezelt uzenet !");
  chunk* record = chunk::of_loader_point(point);
  // The record's name is kept terminated, so it compares as a text.
  int row = active_type_find(record->name);
  record->loader_point.handler = row < 0 ? &undefined_active_type : active_type_table[row].chunk_entry;
  return 0;
}

std::int32_t undefined_active_type(connect_point*, command*) {
  fatal_report("game system", "command line (inline)", "E0011",
               "undefined_active_type: Uzenetet kapott egy nem definialt aktiv elem tipus !");
}
