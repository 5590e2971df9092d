// Fuzz target: a project file of any bytes whose chunks are loaded through
// chunk connections, with every element type bound to a small test type.
// Active chunks read their common fields, create, load and tear down their
// elements; every other outcome must be a report, never a crash or a hang.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/active_control.h"
#include "core/active_type.h"
#include "core/chunk.h"
#include "core/chunk_connect.h"
#include "core/messages.h"
#include "fuzz/project_fuzz_support.h"

namespace {

struct fuzz_element {
  connect_point point;
  connect_handler entry;
};

std::int32_t fuzz_class(connect_point* point, command* cmd) {
  if (command_int(cmd, 0) == msg_type_size) command_set_int(cmd, 1, static_cast<std::int32_t>(sizeof(fuzz_element)));
  if (command_int(cmd, 0) == msg_type_construct) reinterpret_cast<fuzz_element*>(point + 1)->point.init(&null_handler);
  return 0;
}

template <int row>
std::int32_t fuzz_chunk_handler(connect_point* point, command* cmd) {
  switch (command_int(cmd, 0)) {
    case msg_chunk_create: {
      fuzz_element* unit = static_cast<fuzz_element*>(global_active_control.create_element(&fuzz_class));
      unit->entry = active_type_table[row].chunk_entry;
      unit->point.init(unit->entry);
      command_set_ptr(cmd, 1, &unit->point);
      return 0;
    }
    case msg_chunk_release: {
      fuzz_element* unit = unit_of<fuzz_element>(point, 0);
      unit->point.disconnect_all();
      global_active_control.destroy_element(unit);
      return 0;
    }
    case msg_chunk_link:
      command_ptr<connect_point>(cmd, 1)->connect(point);
      return 0;
    default:
      return 0;
  }
}

template <int... rows>
void bind_all(std::integer_sequence<int, rows...>) {
  ((active_type_chunk_handler[rows] = &fuzz_chunk_handler<rows>), ...);
}

const char* const input_name = "vesk_fuzz_active.vesk";
const char* const describe_name = "active description.vesk";

void write_describe_file() {
  std::string text = "text\r\n";
  for (int row = 0; row < active_type_count; ++row)
    text += "\r\n[chunk]\r\nid=" + std::to_string(row) + "\r\ntype=active_describe\r\nname=" +
            active_type_table[row].name + "\r\n";
  fuzz_support::put_file(describe_name, text);
  std::atexit([] {
    std::remove((fuzz_support::work_folder + input_name).c_str());
    std::remove((fuzz_support::work_folder + describe_name).c_str());
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool once = [] {
    fuzz_support::enter_work_folder();
    write_describe_file();
    bind_all(std::make_integer_sequence<int, active_type_count>{});
    return true;
  }();
  (void)once;
  fuzz_support::start();
  fuzz_support::put_file(input_name, std::string(reinterpret_cast<const char*>(data), size));
  fuzz_support::guarded([] {
    project_file_control.set_active_describe(describe_name);
    project_file* file = project_file_control.get_project_file(input_name);
    std::int32_t count = chunk_directory_count(file);
    for (std::int32_t id = 0; id < count && id < 64; ++id) {
      if (get_chunk(file, id)->type == -1) continue;  // empty chunks refuse every message
      char name[64];
      std::snprintf(name, sizeof name, "%s/$%ld", input_name, static_cast<long>(id));
      chunk_connect connection;
      connection.init();
      connection.load(name);
      connection.destroy();
    }
  });
  fuzz_support::stop();
  return 0;
}
