// Shared set-up of the generated piece and generator tests: the world
// fixture's two-room level with the project file being loaded set (as while
// a generator element loads), a generating info of the test's own, a
// stand-in generator device point, a recorder of the messages that ending
// pieces send, a sensing body that records the commands it is given, and
// the count of live units of the active control.
#pragma once

#include <string>
#include <vector>

#include "core/active_control.h"
#include "core/random.h"
#include "elements/generators/generated_piece.h"
#include "elements/generators/generating_info.h"
#include "tests/elements/world/unit_support.h"
#include "tests/elements/world/world_test_support.h"

namespace generator_test {

using namespace world_test;

// What a next generator hears: the message numbers and each msg_generate_at's
// place and direction.
struct next_record {
  connect_point point;
  std::vector<std::int32_t> codes;
  std::vector<place> places;
  std::vector<vector> directions;
  std::vector<const placement*> transforms;
  std::vector<std::uintptr_t> shooters;
  void (*on_generate)(next_record* self) = nullptr;
  void* context = nullptr;

  static std::int32_t handler(connect_point* p, command* cmd) {
    auto* self = unit_of<next_record>(p, offsetof(next_record, point));
    const std::int32_t code = command_int(cmd, 0);
    if (code == msg_identify) {
      report_identify(command_ptr<char>(cmd, 1), "test", "next", "");
      return 0;
    }
    self->codes.push_back(code);
    if (code == msg_generate_at) {
      self->places.push_back(place{vector{command_float(cmd, 1), command_float(cmd, 2), command_float(cmd, 3)},
                                   command_ptr<room>(cmd, 4)});
      self->directions.push_back(vector{command_float(cmd, 5), command_float(cmd, 6), command_float(cmd, 7)});
      if (self->on_generate) self->on_generate(self);
    }
    if (code == msg_set_start_transform) self->transforms.push_back(command_ptr<const placement>(cmd, 1));
    if (code == msg_set_shooter) self->shooters.push_back(cmd[1]);
    return 0;
  }
  void init() { point.init(&next_record::handler); }
};

inline std::int32_t quiet_owner(void*, command* cmd) {
  if (command_int(cmd, 0) == msg_identify) report_identify(command_ptr<char>(cmd, 1), "test", "device", "");
  return 0;
}

// The stand-in device's pieces point: identify only.
inline std::int32_t pieces_handler(connect_point*, command* cmd) {
  if (command_int(cmd, 0) == msg_identify) report_identify(command_ptr<char>(cmd, 1), "test", "device", "");
  return 0;
}

// The pieces of the stand-in device now linked with it.
inline std::vector<generated_piece*> pieces_of(connect_point* pieces) {
  std::vector<generated_piece*> out;
  if (!pieces->is_connected()) return out;
  if (pieces->link & 2) {
    out.push_back(unit_of<generated_piece>(reinterpret_cast<connect_point*>(pieces->link & ~std::uintptr_t{3}),
                                           offsetof(generated_piece, point)));
    return out;
  }
  for (std::uintptr_t* slot = connect_chain::first_peer(pieces->link); slot != nullptr;
       slot = connect_chain::next_peer(pieces->link, slot))
    out.push_back(unit_of<generated_piece>(reinterpret_cast<connect_point*>(*slot), offsetof(generated_piece, point)));
  return out;
}

// A loose copy of the scene's box_b under another name and id (no scene
// lists it: it builds its own record).
inline std::string object_copy(int id, const std::string& name) {
  const std::string scene = read_text(here / ".." / ".." / "render" / "scene" / "data" / "Vesk_scene");
  const std::size_t from = scene.find("name=box_b");
  const std::size_t begin = scene.rfind("[chunk]", from);
  const std::size_t end = scene.find("[chunk]", from);
  std::string chunk = scene.substr(begin, end - begin);
  chunk = replaced(chunk, "id=6", "id=" + std::to_string(id));
  chunk = replaced(chunk, "name=box_b", "name=" + name);
  return "\r\n" + chunk;
}

// The level of the piece tests: the world fixture's, with the object
// variants "shard0" and "shard1" and the light variants "glow0" (red, radius
// 40) and "glow1" (blue, radius 60).
inline std::string piece_level() {
  return level_text({object_copy(50, "shard0"), object_copy(51, "shard1"),
                     world_test::light_chunk(52, "glow0", "0.0,0.0,0.0", 40.0f, "255 0 0", 0),
                     world_test::light_chunk(53, "glow1", "0.0,0.0,0.0", 60.0f, "0 0 255", 0)});
}

class piece_fixture : public world_fixture {
 protected:
  generating_info info;
  connect_point pieces;
  // The stand-in device's timer user: passes the clock's shifts on to the
  // pieces as the device does.
  timer_user_record clock_user;
  // The fixture of the running test: the timer user is a member of a
  // fixture that is not standard-layout, so the handler finds it here.
  static inline piece_fixture* clock_user_owner = nullptr;
  int units_at_start = 0;

  static std::int32_t clock_handler(timer_user_record* user, command* cmd) {
    (void)user;
    piece_fixture* self = clock_user_owner;
    if (command_int(cmd, 0) == msg_clock_shifted) self->pieces.send(cmd);
    return 0;
  }

  void SetUp() override {
    world_fixture::SetUp();
    load_level(piece_level());
    project_file_control.current = project_file_control.get_project_file("level.vesk");
    info.owner = owner_callback{this, &quiet_owner};
    info.construct();
    pieces.init(&pieces_handler);
    clock_user_owner = this;
    clock_user.construct(&piece_fixture::clock_handler);
    global_random = random_generator::static_init();
    units_at_start = live_units();
  }
  void TearDown() override {
    // The device's going: every piece is told and destroys itself.
    command gone[1] = {command_word(std::int32_t{msg_generator_gone})};
    pieces.send(gone);
    element_unlink_point(&pieces);
    clock_user.destroy();
    info.destruct();
    project_file_control.current = nullptr;
    world_fixture::TearDown();
  }

  void start_at(float x, float y, float z) {
    const place at{vector{x, y, z}, room_a()};
    info.set_start_place(&at);
  }
  generated_piece* make() { return generate_piece(&pieces, &info); }
  static float now() { return event_control.event_time; }
  // What a goto does after loading: the room excluders take their rooms'
  // pieces, so that the static walls hold.
  static void detect_room_pieces() {
    command_line on;
    on.construct();
    on.add("on");
    command detect[2] = {command_word(std::int32_t{msg_detect}), command_word(&on)};
    scene_device.room_point.send(detect);
  }
};

}  // namespace generator_test
