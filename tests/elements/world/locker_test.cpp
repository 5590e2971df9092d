// The locker element and its device on the two-room level drawn by a real
// camera: which zones each visibility mode counts as seen, the unseen hold
// that comes back twice the largest clock step after the last sighting, the
// hold count and the on switch through the text commands, the owner's
// notices, the zone's place (static, followed, or an element without a
// mover), the chunk in text and binary form, and the refusals.
#include <cstring>

#include "../../core/project_file_test_support.h"
#include "../../core/report_capture.h"
#include "core/configuration.h"
#include "elements/logic/locker_element.h"
#include "render/scene/camera.h"
#include "world_test_support.h"

using namespace world_test;

namespace {

// ---- a recording target (row "enemy"): logs the first word of every line ----

struct recorder {
  // The chunk handler serves this point and the default handler the one below; each finds its
  // recorder from the point's offset, so both points must be linked and unlinked as members of the
  // same object.
  connect_point chunk_point;
  connect_point default_point;
  std::string name;
};
// One log for every recorder, in the order of telling, so a test can compare targets with each
// other. It outlives a test and is cleared in SetUp.
std::vector<std::pair<std::string, std::string>> heard;  // {target, word}
// A target that answers this word with "terminate" to `ender` (null: none).
std::string end_on_word;
// Works once: the recorder that acts on it sets it back to null, which tests also read as proof
// that the word arrived.
game_element* ender = nullptr;

// Filters the shared log by target name and keeps the order; a target that heard nothing gives an
// empty vector.
std::vector<std::string> heard_by(const std::string& name) {
  std::vector<std::string> out;
  for (const auto& [who, word] : heard)
    if (who == name) out.push_back(word);
  return out;
}

// Both points leave their links before the memory goes, so no connection is left leading to a
// freed recorder. The pointer is dead for the caller afterwards.
void recorder_destroy(recorder* r) {
  element_unlink_point(&r->default_point);
  element_unlink_point(&r->chunk_point);
  delete r;
}

// The word is logged before anything else happens, so the log holds it even when the answer ends
// the sender.
std::int32_t recorder_default(connect_point* point, command* cmd) {
  recorder* r = unit_of<recorder>(point, offsetof(recorder, default_point));
  switch (command_int(cmd, 0)) {
    case msg_command_line:
      heard.emplace_back(r->name, command_ptr<command_line>(cmd, 1)->text);
      if (ender != nullptr && heard.back().second == end_on_word) {
        // The global is cleared before the call because ending the element may send further lines
        // here; a second matching word then finds no ender and cannot terminate the same element
        // twice.
        game_element* e = ender;
        ender = nullptr;
        command_line line;
        line.construct();
        line.add("terminate");
        command terminate[2] = {command_word(std::int32_t{msg_command_line}), command_word(&line)};
        e->default_point.call(terminate);
      }
      return 0;
    case msg_disconnect: {
      // The default point is unlinked first and the chunk side is told second. Nothing of the
      // recorder is read after the send, since the chunk handler is able to delete it.
      element_unlink_point(&r->default_point);
      command teardown[1] = {command_word(std::int32_t{msg_chunk_teardown})};
      r->chunk_point.send(teardown);
      return 0;
    }
    default:
      return 0;
  }
}

// Creation is handled before the recorder is worked out from the point, because no recorder exists
// yet at that message. The new object's chunk point goes back to the caller in slot 1 of the
// command.
std::int32_t recorder_chunk(connect_point* point, command* cmd) {
  if (command_int(cmd, 0) == msg_chunk_create) {
    auto* r = new recorder;
    r->chunk_point.init(&recorder_chunk);
    r->default_point.init(&recorder_default);
    command_set_ptr(cmd, 1, &r->chunk_point);
    return 0;
  }
  recorder* r = unit_of<recorder>(point, offsetof(recorder, chunk_point));
  switch (command_int(cmd, 0)) {
    case msg_chunk_load:
      r->name = command_ptr<active_chunk_context>(cmd, 1)->name;
      scene::connect_element_list_1(&r->default_point);
      return 0;
    case msg_chunk_link:
      command_ptr<connect_point>(cmd, 1)->connect(&r->default_point);
      return 0;
    case msg_chunk_release:
      // A recorder that something is still connected to survives the release; its end then begins
      // with msg_disconnect in the default handler.
      if (!r->default_point.is_connected()) recorder_destroy(r);
      return 0;
    case msg_chunk_destroy:
      recorder_destroy(r);
      return 0;
    default:
      return 0;
  }
}

// A locker chunk: target, visibility line, follow line (lines past `count`
// are left out), in room `room_id` at `position`, with the chunk's radius.
std::string locker_section(int id, const std::string& name, const std::string& target, const std::string& visibility,
                           const std::string& follow, int room_id = room_a_id,
                           const std::string& position = "100.0,50.0,150.0", int count = 3,
                           const std::string& radius = "5.0") {
  // The order of the three lines matters, as resize works from the end: a count of 2 drops the
  // follow line, 3 keeps all, and 4 appends one "extra" line, which the locker refuses.
  lines all = {{"cél", target}, {"láthatóság", visibility}, {"follow", follow}};
  all.resize(static_cast<std::size_t>(count), {"extra", "1"});
  // The radius is set by rewriting the text "radius=5.0" that active_section produces, so this
  // depends on that exact spelling. With "7.0" the chunk reads radius=7.0.
  return replaced(active_section(id, name, "locker", all, room_id, position), "radius=5.0", "radius=" + radius);
}

std::string recorder_section(int id, const std::string& name) { return active_section(id, name, "enemy", {}); }

// The two using lines make these helpers public, because the free function end_while_telling calls
// them through a fixture pointer.
class locker_fixture : public world_fixture {
 public:
  using world_fixture::hold;
  using world_fixture::load_level;
  // The recorder's handler must be in the type table before a level with "enemy" chunks is loaded,
  // so each test loads its level after this.
  void SetUp() override {
    world_fixture::SetUp();
    active_type_set_handler("enemy", &recorder_chunk);
    heard.clear();
    ender = nullptr;
  }
  // The base teardown runs first, while the "enemy" type still has its handler; only then is the
  // table entry cleared.
  void TearDown() override {
    world_fixture::TearDown();
    active_type_set_handler("enemy", nullptr);
  }

  static room* room_b() { return &scene_control.active_scene->rooms[1]; }

  // One frame drawn from `eye` in room A looking along `ahead`.
  void draw_from(vector eye, vector ahead) {
    camera cam;
    place_camera(&cam, eye, ahead, room_a(), width, height, 100.0f);
    cam.render();
  }
  // Game time passes in steps of 50 ms, nothing drawn.
  void pass(std::uint32_t ms) {
    // Rounds up to whole steps: 250 gives five steps, and 30 would still give one of 50 ms. The
    // step stays under the largest clock step of 100 ms that the first test relies on.
    for (std::uint32_t done = 0; done < ms; done += 50) run_for(50);
  }

  locker_element* locker(const std::string& name) { return unit<locker_element>(name); }

  // Calls the element's default point directly, so the command has been carried out when this
  // returns and the line may live on the stack.
  static void tell(locker_element* self, const char* text) {
    command_line line;
    line.construct();
    line.add(text);
    command cmd[2] = {command_word(std::int32_t{msg_command_line}), command_word(&line)};
    self->head.default_point.call(cmd);
  }
};

// Looking into room A towards the door, and standing in room A with the
// back to the door.
const vector front_eye{100.0f, 50.0f, 5.0f}, front_ahead{0.0f, 0.0f, 1.0f};
const vector back_eye{100.0f, 50.0f, 100.0f}, back_ahead{0.0f, 0.0f, -1.0f};

// Nine lockers, one for each zone and mode, each with its own recorder, are drawn by both cameras
// in turn. The sightings are read from the recorders and from the device's own fields.
TEST_F(locker_fixture, each_visibility_mode_counts_its_sightings_and_the_hold_rearms_after_twice_the_largest_step) {
  struct zone {
    const char* name;
    int room_id;
    const char* position;
  } zones[] = {
      {"a_middle", room_a_id, "100.0,50.0,150.0"},  // ahead of the front camera, behind the back one
      {"b_door", room_b_id, "100.0,40.0,300.0"},    // in room B, through the door
      {"b_side", room_b_id, "15.0,10.0,215.0"},     // in room B, outside the door's view
  };
  // Line value -> mode: 2 -> 0 (every drawing), 1 -> 1 (reach), 0 -> 2 (view).
  const char* values[] = {"2", "1", "0"};
  // Mode 0 counts any drawing of the zone's room, so b_side_2 is seen though the door hides its
  // place. Mode 1 also accepts a zone behind the camera (a_middle_1), while mode 2 does not
  // (a_middle_0). The back camera does not draw room B, so every b_ row is unseen there.
  struct row {
    const char* locker;
    bool front;  // seen by the front camera
    bool back;   // seen by the back camera
  } rows[] = {
      {"a_middle_2", true, true},  {"a_middle_1", true, true},  {"a_middle_0", true, false},
      {"b_door_2", true, false},   {"b_door_1", true, false},   {"b_door_0", true, false},
      {"b_side_2", true, false},   {"b_side_1", false, false},  {"b_side_0", false, false},
  };
  std::vector<std::string> chunks;
  int id = 60;
  for (const zone& z : zones)
    for (const char* v : values) {
      // Gives names such as "a_middle_2", which must match the rows above. The last digit is the
      // line value and not the mode: "2" stands for mode 0 and "0" for mode 2.
      const std::string name = std::string(z.name) + "_" + v;
      chunks.push_back(recorder_section(id++, "t_" + name));
      chunks.push_back(locker_section(id++, name, "t_" + name, v, "", z.room_id, z.position));
    }
  load_level(level_text(chunks));
  for (const row& r : rows) hold(std::string("level.vesk/") + r.locker);
  ASSERT_EQ(locker("a_middle_2")->device.visibility_mode, 0u);
  ASSERT_EQ(locker("a_middle_1")->device.visibility_mode, 1u);
  ASSERT_EQ(locker("a_middle_0")->device.visibility_mode, 2u);
  // Loading places the unseen hold, which takes the count from 0 to 1, so each target has heard
  // exactly one "lock" before anything is drawn.
  for (const row& r : rows) EXPECT_EQ(heard_by(std::string("t_") + r.locker), std::vector<std::string>{"lock"}) << r.locker;

  // Twice the largest step of 100 ms. The waits of 150 and 50 ms below are chosen around this 200,
  // so a changed configuration stops the test here.
  const float rearm = 2.0f * configuration.game_time_difference_maximum();
  ASSERT_EQ(rearm, 200.0f);
  // The second camera can start from the same state as the first, because the first round ends
  // with every zone held again and no event pending.
  for (bool front : {true, false}) {
    SCOPED_TRACE(front ? "front camera" : "back camera");
    heard.clear();
    front ? draw_from(front_eye, front_ahead) : draw_from(back_eye, back_ahead);
    for (const row& r : rows) {
      const bool seen = front ? r.front : r.back;
      EXPECT_EQ(heard_by(std::string("t_") + r.locker), seen ? std::vector<std::string>{"unlock"}
                                                            : std::vector<std::string>{})
          << r.locker;
      // In a seen zone the unseen hold was the only one, so giving it up takes the count from 1 to
      // 0. Unseen zones keep both at 1.
      EXPECT_EQ(locker(r.locker)->device.unseen_hold, seen ? 0u : 1u) << r.locker;
      EXPECT_EQ(locker(r.locker)->device.hold_count, seen ? 0 : 1) << r.locker;
    }
    // A sighting 150 ms later pushes the hold back: 150 ms after it nothing
    // yet, 200 ms after it every seen zone is held again.
    pass(150);
    // Drawn 150 ms after the first sighting, 50 ms before its hold would return. After the next
    // 150 ms, 300 ms have gone since the first sighting but only 150 since this one, so the zones
    // must still be free.
    front ? draw_from(front_eye, front_ahead) : draw_from(back_eye, back_ahead);
    pass(150);
    heard.clear();
    for (const row& r : rows) EXPECT_EQ(locker(r.locker)->device.unseen_hold, (front ? r.front : r.back) ? 0u : 1u);
    // Completes 200 ms since the second drawing. The log was cleared just before, so the "lock"
    // must fall within this last step.
    pass(50);
    for (const row& r : rows) {
      const bool seen = front ? r.front : r.back;
      EXPECT_EQ(heard_by(std::string("t_") + r.locker), seen ? std::vector<std::string>{"lock"}
                                                            : std::vector<std::string>{})
          << r.locker;
      EXPECT_EQ(locker(r.locker)->device.unseen_hold, 1u);
      EXPECT_EQ(locker(r.locker)->device.event_pending, 0u);
    }
  }
}

// Each row has its own locker and recorder in one level, so the command sequences do not affect
// each other.
TEST_F(locker_fixture, the_hold_count_and_the_on_switch_decide_what_the_targets_hear) {
  // A locker without a follow line is never seen: its unseen hold stays.
  struct row {
    // Every row starts at a count of 1, held and on. For "unlock unlock lock" the count goes 1, 0,
    // -1, 0, and only the first step is told.
    std::vector<const char*> commands;
    std::vector<std::string> after_load;  // what the target hears after "lock" of the load
    // The count moves while the switch is off too: in "unlock off lock on" it goes 1, 0, 1 and the
    // last "on" tells the "lock". The switch tells at any count other than 0, so at -1 "off" and
    // "on" are both heard, while at 0 they are silent.
    std::int32_t count;
  } rows[] = {
      {{"lock"}, {}, 2},
      {{"unlock"}, {"unlock"}, 0},
      {{"lock", "unlock"}, {}, 1},
      {{"unlock", "unlock", "lock"}, {"unlock"}, 0},
      {{"off"}, {"unlock"}, 1},
      {{"off", "off", "on", "on"}, {"unlock", "lock"}, 1},
      {{"unlock", "off", "lock", "on"}, {"unlock", "lock"}, 1},
      {{"unlock", "off", "on"}, {"unlock"}, 0},
      {{"unlock", "unlock", "off", "on"}, {"unlock", "unlock", "lock"}, -1},
  };
  std::vector<std::string> chunks;
  for (int i = 0; i < static_cast<int>(std::size(rows)); ++i) {
    chunks.push_back(recorder_section(60 + 2 * i, "t" + std::to_string(i)));
    // A line count of 2 leaves the follow line out altogether, which differs from an empty follow
    // line: those lockers have a zone and can be seen.
    chunks.push_back(locker_section(61 + 2 * i, "l" + std::to_string(i), "t" + std::to_string(i), "2", "", room_a_id,
                                    "100.0,50.0,150.0", 2));
  }
  load_level(level_text(chunks));
  for (int i = 0; i < static_cast<int>(std::size(rows)); ++i) {
    const std::string n = std::to_string(i);
    hold("level.vesk/l" + n);
    locker_element* self = locker("l" + n);
    std::string trace;
    for (const char* c : rows[i].commands) trace += std::string(c) + " ";
    SCOPED_TRACE(trace);
    // Drops the "lock" of the load, so the rows list only what the commands cause.
    heard.clear();
    for (const char* c : rows[i].commands) tell(self, c);
    EXPECT_EQ(heard_by("t" + n), rows[i].after_load);
    EXPECT_EQ(self->device.hold_count, rows[i].count);
  }
  // None of them was ever seen, whatever was drawn.
  heard.clear();
  // These lockers have the line value "2" in room A, so with a zone this drawing would unlock
  // those still held by their unseen hold.
  draw_from(front_eye, front_ahead);
  EXPECT_TRUE(heard.empty());
}

std::vector<std::int32_t> owner_heard;
std::int32_t owner_log(void*, command* cmd) {
  owner_heard.push_back(command_int(cmd, 0));
  return 0;
}

// Drives a device without an element around it. The owner is set before construct, so a notice
// sent during the construction would be logged.
TEST_F(locker_fixture, an_owner_that_listens_hears_its_lock_and_new_targets_hear_lock_at_once) {
  load_level(level_text({recorder_section(60, "t"), recorder_section(61, "u")}));
  hold("level.vesk/t level.vesk/u");
  owner_heard.clear();
  locker_device device;
  device.owner = owner_callback{this, &owner_log};
  device.construct();
  EXPECT_TRUE(owner_heard.empty()) << "the construction's hold tells nobody";
  EXPECT_EQ(device.hold_count, 1);

  // Turning the notices on while a lock is in force tells the owner at once, so it need not ask
  // for the state.
  device.set_notify(1);
  EXPECT_EQ(owner_heard, std::vector<std::int32_t>{msg_locked});
  // Takes the count from 1 to 2. The device was locked already, so nothing changes for the owner.
  device.lock();
  device.set_notify(1);
  EXPECT_EQ(owner_heard.size(), 1u) << "more holds and the same value tell nothing";

  chunk_connect targets;
  targets.init();
  // A writable array, since load takes the names as non-const text; the space separates two
  // targets.
  char names[] = "level.vesk/t level.vesk/u";
  ASSERT_EQ(targets.load(names), 1);
  device.set_target(&targets);
  // The device keeps links of its own: this list is gone, yet both targets are told about later
  // changes.
  targets.destroy();
  EXPECT_EQ(heard_by("t"), std::vector<std::string>{"lock"});
  EXPECT_EQ(heard_by("u"), std::vector<std::string>{"lock"});

  // Targets first, then the owner.
  heard.clear();
  // Switching off ends the lock in force but leaves the count at 2, which is why set_on(1) below
  // locks again without a new hold.
  device.set_on(0);
  EXPECT_EQ(heard_by("t"), std::vector<std::string>{"unlock"});
  EXPECT_EQ(owner_heard, (std::vector<std::int32_t>{msg_locked, msg_unlocked}));
  device.set_notify(0);
  EXPECT_EQ(owner_heard.size(), 2u) << "off: the owner's lock is not in force";
  // The notices are off here, so the owner misses this lock. The next set_notify(0) repeats the
  // value and is silent; then 1 tells msg_locked and 0 tells msg_unlocked, because the lock is in
  // force at both changes.
  device.set_on(1);
  device.set_notify(0);
  device.set_notify(1);
  device.set_notify(0);
  EXPECT_EQ(owner_heard, (std::vector<std::int32_t>{msg_locked, msg_unlocked, msg_locked, msg_unlocked}));

  // A queued event at destruction comes back; nothing is sent.
  device.unseen_hold = 0;
  device.room_visible();  // mode 0: seen
  // The queued event is the one that would bring the unseen hold back after 200 ms. The pass of
  // 300 ms after destruct outlasts it, so an event left in the queue would show in the log.
  ASSERT_EQ(device.event_pending, 1u);
  heard.clear();
  owner_heard.clear();
  device.destruct();
  EXPECT_TRUE(heard.empty());
  EXPECT_TRUE(owner_heard.empty());
  pass(300);
  EXPECT_TRUE(heard.empty());
}

// All three chunks carry the place 11, 12, 13, so a zone found elsewhere must have taken its place
// from the followed element.
TEST_F(locker_fixture, the_zone_sits_at_its_own_place_rides_a_mover_or_holds_a_followed_elements_place) {
  load_level(level_text({recorder_section(60, "t"), recorder_section(64, "u"),
                         locker_section(61, "own", "u", "2", "", room_a_id, "11.0,12.0,13.0"),
                         locker_section(62, "riding", "t", "2", "mover", room_a_id, "11.0,12.0,13.0"),
                         locker_section(63, "at_light", "u", "2", "light", room_a_id, "11.0,12.0,13.0")}));
  hold("level.vesk/own level.vesk/riding level.vesk/at_light");
  // Returns a copy of the zone's place at the time of the call; it has to be called again after a
  // move.
  const auto place_of = [&](const char* name) {
    hold(std::string("level.vesk/") + name);
    place at{};
    locker(name)->device.zone.get_place(&at);
    return at;
  };
  place at = place_of("own");
  EXPECT_EQ(at.position.x, 11.0f);
  EXPECT_EQ(at.position.z, 13.0f);
  EXPECT_EQ(at.in_room, room_a());
  // The chunk says 5.0, but in mode 0 the zone gets a radius of 1.0: the chunk's radius counts
  // only for the modes that test it.
  EXPECT_EQ(locker("own")->device.zone.get_radius(), 1.0f);

  at = place_of("at_light");
  hold("level.vesk/light");
  // The message is a question: the element fills slots 1 to 3 with x, y and z and slot 4 with its
  // room.
  command light_place[5] = {command_word(std::int32_t{msg_chunk_position}), 0, 0, 0, 0};
  unit("light")->head.chunk_point.call(light_place);
  EXPECT_EQ(at.position.x, command_float(light_place, 1)) << "the light element's place, as it stood at load";
  EXPECT_EQ(at.position.y, command_float(light_place, 2));
  EXPECT_EQ(at.position.z, command_float(light_place, 3));
  EXPECT_EQ(at.in_room, command_ptr<room>(light_place, 4));

  ASSERT_EQ(movers.size(), 1u);
  test_mover* m = movers[0];
  at = place_of("riding");
  // The mover's own x, not the 11.0 of the chunk.
  EXPECT_EQ(at.position.x, 5.0f);
  m->at = place{vector{120.0f, 40.0f, 300.0f}, room_b()};
  // Changing the mover's field alone moves nothing that rides on it; this call passes the new
  // place on. The locker then gives the carried place as its chunk position.
  mover_tell_place(m);
  command position[5] = {command_word(std::int32_t{msg_chunk_position}), 0, 0, 0, 0};
  locker_chunk(&locker("riding")->head.chunk_point, position);
  EXPECT_EQ(command_float(position, 1), 120.0f);
  EXPECT_EQ(command_float(position, 3), 300.0f);
  EXPECT_EQ(command_ptr<room>(position, 4), room_b());
  // Carried into room B, where the door camera sees it.
  heard.clear();
  draw_from(front_eye, front_ahead);
  // Only the riding locker has "t" as its target, the other two tell "u", so this single word
  // belongs to the zone that was carried through.
  EXPECT_EQ(heard_by("t"), (std::vector<std::string>{"unlock"}));
}

// A target that ends the locker when it is told `word`: the locker ends once
// the telling is over (the second target still hears it), and nothing reads
// the ended locker.
void end_while_telling(locker_fixture* f, const char* word) {
  // The targets are listed as "t u" and both are recorders, so either may be told first; whichever
  // comes first sends "terminate" while the other is still to be told.
  f->load_level(level_text({recorder_section(60, "t"), recorder_section(61, "u"),
                            locker_section(62, "l", "t u", "2", "", room_a_id, "100.0,50.0,150.0")}));
  // The targets are held separately, so they stay loaded when the locker that names them is gone.
  f->hold("level.vesk/t level.vesk/u");
  // Held only by its targets' links: "terminate" ends it.
  chunk_connect loader;
  loader.init();
  char name[] = "level.vesk/l";
  ASSERT_EQ(loader.load(name), 1);
  // Armed only after the load, because the load itself tells "lock" and would end the locker too
  // early in that case.
  end_on_word = word;
  ender = &f->locker("l")->head;
  heard.clear();
  // "unlock" is told while the zone's room is drawn, "lock" from the
  // locker's own event 200 ms later.
  f->draw_from(front_eye, front_ahead);
  // Passes the 200 ms of the returning hold. In the "unlock" case the locker is already gone by
  // then, and the wait gives a leftover event time to show itself.
  f->pass(250);
  EXPECT_EQ(ender, nullptr) << "the target was told";
  ASSERT_FALSE(heard_by("u").empty());
  // The last word is checked after the whole wait, so in the "unlock" case it also proves that no
  // "lock" followed from the ended locker.
  EXPECT_EQ(heard_by("u").back(), word) << "the second target is still told";
  EXPECT_EQ(f->locker("l"), nullptr) << "the locker ended";
  loader.destroy();
}

TEST_F(locker_fixture, a_target_that_ends_the_locker_on_unlock) { end_while_telling(this, "unlock"); }
TEST_F(locker_fixture, a_target_that_ends_the_locker_on_lock) { end_while_telling(this, "lock"); }

// ---- the chunk in both forms of a project file ----

std::string le_float(float v) {
  // Copies the bit pattern of the float, since a numeric conversion would turn 1.5 into 1.
  std::uint32_t bits = 0;
  std::memcpy(&bits, &v, 4);
  return project_file_testing::le32(bits);
}
// A four-byte length, then the characters without a closing zero: "t" becomes 1, 0, 0, 0, 't'.
std::string binary_text(const std::string& s) { return project_file_testing::le32(static_cast<std::uint32_t>(s.size())) + s; }

// Fields are written in a fixed order without names, so their order and widths are the format. The
// caller must keep line_count in step with lines_data, as nothing here compares them.
std::string binary_active(std::uint32_t id, const std::string& name, const std::string& type, float radius,
                          const std::string& lines_data, int line_count) {
  std::string data = project_file_testing::le32(0);
  for (float v : {21.0f, 22.0f, 23.0f}) data += le_float(v);
  for (float v : {-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f}) data += le_float(v);
  data += le_float(radius);
  // The binary form stores the type as its index in the type table, looked up by name, so it
  // follows the table if its order changes.
  data += project_file_testing::le32(static_cast<std::uint32_t>(active_type_find(type.c_str())));
  data += project_file_testing::le32(0);
  data += project_file_testing::le32(static_cast<std::uint32_t>(line_count));
  return project_file_testing::binary_record(id, 19, name, data + lines_data);
}

class locker_forms : public locker_fixture, public ::testing::WithParamInterface<bool> {};

// Both files describe the same locker with the same expected results. The binary one has no line
// names, so target, visibility as an integer and follow are told apart by their order alone.
TEST_P(locker_forms, the_lines_are_read_in_order_in_both_forms) {
  const bool binary = GetParam();
  std::string file;
  if (binary) {
    file = "bin " + project_file_testing::binary_record(0, 1, "room", "") +
           binary_active(1, "t", "enemy", 5.0f, "", 0) +
           binary_active(2, "l", "locker", 7.0f,
                         binary_text("t") + project_file_testing::le32(1) + binary_text("level.vesk/mover"), 3);
  } else {
    file = "text\r\n\r\n[chunk]\r\nid=0\r\ntype=object\r\nname=room\r\n" +
           active_section(1, "t", "enemy", {}, 0, "21.0,22.0,23.0") +
           locker_section(2, "l", "t", "1", "level.vesk/mover", 0, "21.0,22.0,23.0", 3, "7.0");
  }
  // The default level comes first because the locker, which lies in another file, follows
  // level.vesk/mover.
  load_level();
  put_file("lockers.vesk", file);
  hold("lockers.vesk/l");
  // Looks the element up in lockers.vesk by hand. The check inside is an EXPECT because a failing
  // ASSERT returns without a value, which a lambda with a result does not allow.
  auto* self = [] {
    project_file* f = project_file_control.get_project_file("lockers.vesk");
    std::int32_t index = 0;
    EXPECT_TRUE(f->find_chunk(&index, "l"));
    return reinterpret_cast<locker_element*>(element_of_chunk_point(static_cast<connect_point*>(f->get_chunk_object(index))));
  }();
  EXPECT_EQ(heard_by("t"), std::vector<std::string>{"lock"});
  EXPECT_EQ(self->device.visibility_mode, 1u);
  // Mode 1 tests the reach, so here the chunk's radius of 7.0 is taken over, unlike the 1.0 of a
  // mode 0 zone.
  EXPECT_EQ(self->device.zone.get_radius(), 7.0f);
  place at{};
  self->device.zone.get_place(&at);
  EXPECT_EQ(at.position.x, 5.0f) << "riding on the mover of the other file";
  EXPECT_EQ(at.in_room, room_a());
}

INSTANTIATE_TEST_SUITE_P(both, locker_forms, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "binary" : "text"; });

// ---- refusals ----

const std::string labels = "game element:: locker:: ";
std::string code_line(const std::string& code) { return labels + "Error code: " + code; }
// The name and the id are fixed in the text, so a chunk whose report is compared with this must be
// called "bad" and have the id 50.
std::string report(const std::string& message) {
  return labels + message + "  \n\n <-  project file:: chunk(name: level.vesk/bad id: 50) ";
}

// In the target row "t" exists and only "nosuch" does not: one missing name refuses the whole
// line, and the report quotes all of it.
TEST_F(locker_fixture, chunks_that_do_not_load) {
  struct row {
    const char* what;
    std::string chunk;
    const char* code;
    std::string message;
  } rows[] = {
      {"view test without a radius", locker_section(50, "bad", "", "0", "", room_a_id, "1.0,2.0,3.0", 2, "-1.0"),
       "E4463", "chunk(load): Szükség van sugárra !"},
      {"reach test without a radius", locker_section(50, "bad", "", "1", "", room_a_id, "1.0,2.0,3.0", 2, "-1.0"),
       "E4463", "chunk(load): Szükség van sugárra !"},
      {"no such target", locker_section(50, "bad", "t nosuch", "2", ""), "E4196",
       "chunk(load): Nem jo cel van megadva: t nosuch !"},
      {"no such followed element", locker_section(50, "bad", "", "2", "nosuch"), "E4339",
       "chunk(load): Nem tudtuk betölteni a follow-t: nosuch"},
      {"four lines", locker_section(50, "bad", "", "2", "", room_a_id, "1.0,2.0,3.0", 4), "E5250",
       "chunk(load): Tul sok parameter sor van !"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Loading and holding both run inside the capture, so the report is caught whichever of the
    // two steps brings it.
    EXPECT_REPORT(report(r.message).c_str(), code_line(r.code).c_str(), {
      load_level(level_text({recorder_section(60, "t"), r.chunk}));
      hold("level.vesk/bad");
    });
  }
}

// The line value "-1" falls to mode 0, which tests no radius, so the chunk's -1.0 is accepted and
// the zone gets 1.0.
TEST_F(locker_fixture, any_other_visibility_needs_no_radius) {
  load_level(level_text({locker_section(50, "bad", "", "-1", "", room_a_id, "1.0,2.0,3.0", 2, "-1.0")}));
  hold("level.vesk/bad");
  EXPECT_EQ(locker("bad")->device.visibility_mode, 0u);
  EXPECT_EQ(locker("bad")->device.zone.get_radius(), 1.0f);
}

TEST_F(locker_fixture, commands_and_messages_it_does_not_know) {
  load_level(level_text({locker_section(50, "bad", "", "2", "")}));
  hold("level.vesk/bad");
  locker_element* self = locker("bad");
  EXPECT_REPORT(report("process: Ismeretlen szoveges parancs: open").c_str(), code_line("E4463").c_str(),
                tell(self, "open"));
  // One message serves as the unknown one for all four handlers below: the element's chunk and
  // default points, then the device's zone owner and event socket. Each reports with a code of its
  // own.
  command unknown[2] = {command_word(std::int32_t{msg_tick}), 0};
  EXPECT_REPORT(report("chunk: Nem kiertekelheto command !").c_str(), code_line("E5251").c_str(),
                self->head.chunk_point.call(unknown));
  EXPECT_REPORT(report("default_connect: Nem kiertekelheto command !").c_str(), code_line("E5252").c_str(),
                self->head.default_point.call(unknown));
  // Called on the device itself, so the report has the device's label and no chunk name or id.
  EXPECT_REPORT("game device:: locker:: contain_mover: Nem kiertekelheto command !  \n\n <-  ",
                "game device:: locker:: Error code: E5108", locker_device::zone_owner(&self->device, unknown));
  EXPECT_REPORT("game device:: locker:: event_connect: Nem kiertekelheto command !  \n\n <-  ",
                "game device:: locker:: Error code: E5183", self->device.event_socket.call(unknown));
  // The event socket does know this message, and answers it with a different report and code from
  // those of an unknown one.
  command refused[1] = {command_word(std::int32_t{msg_event_refused})};
  EXPECT_REPORT("game device:: locker:: event_connect: Tul sok egyideju esemeny erkezett !  \n\n <-  ",
                "game device:: locker:: Error code: E1056", self->device.event_socket.call(refused));
}

}  // namespace
