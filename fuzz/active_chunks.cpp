// Fuzz target: a project file of any bytes whose chunks are loaded through
// chunk connections, with the logic element types (delay, set, selector,
// calculator) as they are and every other type bound to a small test type.
// Active chunks read their common fields, create, load and tear down their
// elements; the loaded elements are told "on" and "off" and the game clock
// runs a few steps; every other outcome must be a report, never a crash or
// a hang.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/active_control.h"
#include "core/active_type.h"
#include "core/chunk.h"
#include "core/chunk_connect.h"
#include "core/command_line.h"
#include "core/messages.h"
#include "core/stopwatch.h"
#include "elements/logic/element_frame.h"
#include "elements/logic/elements_logic.h"
#include "fuzz/project_fuzz_support.h"
#include "shell/game_system.h"
#include "shell/devices/scene_device.h"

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

std::uint32_t fake_now = 0;
std::uint32_t fake_tick() { return fake_now; }

void tell(chunk_connect* connection, const char* word) {
  command_line line;
  line.construct();
  line.add(word);
  command cmd[2] = {command_word(std::int32_t{msg_command_line}), command_word(&line)};
  connection->send_command(cmd);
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
    elements_logic_register();
    global_stopwatch.tick = &fake_tick;
    return true;
  }();
  (void)once;
  fuzz_support::start();
  fake_now = 0;
  global_stopwatch.start();
  game_system.init();
  fuzz_support::put_file(input_name, std::string(reinterpret_cast<const char*>(data), size));
  int reported = fuzz_support::guarded([] {
    project_file_control.set_active_describe(describe_name);
    // The elements join the scene device's lists; no scene is ever loaded,
    // so its row stays the small test type.
    const int scene_row = active_type_find("scene");
    const connect_handler test_type = active_type_chunk_handler[scene_row];
    scene::init();
    active_type_chunk_handler[scene_row] = test_type;
    project_file* file = project_file_control.get_project_file(input_name);
    std::int32_t count = chunk_directory_count(file);
    for (std::int32_t id = 0; id < count && id < 64; ++id) {
      if (get_chunk(file, id)->type == -1) continue;  // empty chunks refuse every message
      char name[64];
      std::snprintf(name, sizeof name, "%s/$%ld", input_name, static_cast<long>(id));
      chunk_connect connection;
      connection.init();
      if (connection.load(name) && get_chunk(file, id)->type == 19) {
        tell(&connection, "on");
        tell(&connection, "off");
      }
      connection.destroy();
    }
    for (int frame = 0; frame < 20; ++frame) {
      fake_now += 100;
      game_system.step();
    }
  });
  // Without a report every element ends through its chunk and the registry
  // comes down in order. A report leaves the chunk connections of the
  // frames it jumped over linked to their chunks: then the elements and the
  // registry go with the memory system. The game system always comes down
  // (active control refuses to end with its plain allocations alive).
  if (!reported) reported = fuzz_support::guarded([] {
    command disconnect[2] = {command_word(std::int32_t{msg_disconnect}),
                             command_word(&scene_device.first_element_point)};
    scene_device.first_element_point.send(disconnect);
    scene::stop();
  });
  if (!reported) fuzz_support::guarded([] { project_file_control.destroy(); });
  fuzz_support::guarded([] { game_system.destroy(); });
  fuzz_support::guarded([] { memory_system_exit(); });
  // After a report nothing that the jump left behind is valid: the device's
  // lists, the depth of the elements' sends.
  scene_device.built = 0;
  element_send_depth = 0;
  return 0;
}
