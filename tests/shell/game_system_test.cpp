// The game system: build and teardown, the search folders and the start
// chunk, the quit flag, the mode switch, the small-piece pool and the gravity.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

#include "../core/report_capture.h"
#include "core/active_control.h"
#include "core/chain_pool.h"
#include "core/chunk.h"
#include "core/memory_simple.h"
#include "core/project_file.h"
#include "core/project_file_control.h"
#include "core/release_switch.h"
#include "physics/gravity.h"
#include "render/texture/texture.h"
#include "shell_test_support.h"
#include "test_temp.h"

using namespace shell_test;

namespace {

// Starts the memory system, the default configuration and a fake clock, but not the game system,
// which the tests build themselves. Whatever a test builds in this process it must take down
// again, since TearDown expects zero bytes allocated.
class game_system_bare : public ::testing::Test {
 protected:
  void SetUp() override {
    configuration.set_defaults();
    memory_system_init();
    vesk_test::start_fake_clock();
    received_log.clear();
  }
  void TearDown() override {
    memory_system_exit();
    // The stopwatch is a global, so it goes back to the real clock for tests that follow.
    global_stopwatch.tick = &monotonic_ticks;
    EXPECT_EQ(global_memory.get_allocated(), 0);
  }
};

// A snapshot of the memory in use and of the free pieces in two pools. Comparing free pieces
// catches one that was taken and not returned even when the pool's block stays allocated and the
// byte total is unchanged.
struct pool_counts {
  std::int64_t global_total;
  std::size_t active_free;
  std::size_t chain_free;
  bool operator==(const pool_counts&) const = default;
};
pool_counts counts_now() {
  return {global_memory.get_allocated(), free_pieces(global_active_control.general_memory),
          free_pieces(connect_chain_pool.memory)};
}

struct ticking {
  connect_point point;
  static std::int32_t handler(connect_point*, command*) { return 0; }
};

TEST_F(game_system_bare, builds_and_tears_down_with_every_pool_back) {
  // Taken once, before the first init, and compared after both rounds. A leak in either round
  // shows, and the second round proves that init works again after destroy.
  const pool_counts before = counts_now();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    game_system.init();
    EXPECT_EQ(game_mode::current, game_mode::play);
    EXPECT_EQ(event_control.game_mode, game_mode::play);
    EXPECT_EQ(timed_control.game_mode, game_mode::play);
    EXPECT_EQ(game_system.quit, 0);
    EXPECT_EQ(game_system.start_chunk_point.is_connected(), 0);

    // Use everything: users in both modes over several chain blocks, events
    // left queued, loop users, a deferred call waiting, small pieces.
    std::vector<probe> users(40);
    for (int i = 0; i < 20; ++i) users[i].construct(i);
    game_mode::set(game_mode::option_menu);
    for (int i = 20; i < 40; ++i) users[i].construct(i);
    // These events are queued while the option menu is current, at 520 to 539, and the play users'
    // at 0 to 190 after the switch back. Both modes thus have a queue of their own at the
    // teardown.
    for (int i = 20; i < 40; ++i) users[i].at(500.0f + float(i), 1000);
    game_mode::set(game_mode::play);
    for (int i = 0; i < 20; ++i) users[i].at(10.0f * float(i), 1000);
    ticking loop[3];
    for (auto& t : loop) {
      t.point.init(&ticking::handler);
      event_control.add_loop_user(&t.point);
    }
    ticking waiting;
    waiting.point.init(&ticking::handler);
    timed_control.wake_child(&waiting.point);
    // All 300 pieces are out at the same time before the first is given back, so the pool has to
    // supply them together instead of handing one piece round.
    void* pieces[300];
    for (auto& piece : pieces) piece = small_piece_take();
    for (auto& piece : pieces) small_piece_give(piece);
    fake_now += 100;
    EXPECT_EQ(game_system.step(), 0);
    // The loop points and the users are taken out by the test. The waiting point is not, so its
    // check after destroy shows that the game system unlinks it.
    for (auto& t : loop) t.point.disconnect_all();
    for (auto& u : users) u.user.destroy();

    game_system.destroy();
    EXPECT_EQ(game_mode::current, game_mode::play);
    EXPECT_EQ(waiting.point.is_connected(), 0);
    EXPECT_EQ(counts_now(), before);
  }
}

TEST_F(game_system_bare, the_registry_searches_the_game_folders_and_the_start_chunk_is_held) {
  // The counters are static so that the loader, a lambda without captures that is passed as a
  // plain function, can reach them.
  static int built = 0;
  static int torn_down = 0;
  chunk_type_set_loader(7, [](connect_point* point, command* cmd) -> std::int32_t {
    chunk* record = chunk::of_loader_point(point);
    switch (command_int(cmd, 0)) {
      case msg_chunk_build:
        ++built;
        // The loader itself must record the new state, here and at the teardown. Messages other
        // than these two go on to the chunk's common handler.
        record->state = chunk_state_built;
        return 0;
      case msg_chunk_teardown:
        ++torn_down;
        record->state = chunk_state_none;
        return 0;
      default:
        return chunk::handle(record, cmd);
    }
  });
  game_system.init();
  project_file_control.init();
  // Starting from the menu mode makes the next check mean something: play is current afterwards
  // because loading the description set it.
  game_mode::set(game_mode::option_menu);
  game_system.load_active_description();
  EXPECT_EQ(game_mode::current, game_mode::play);
  std::vector<std::string> folders;
  // The path list ends with a null pointer, not a count. The order is part of the check.
  for (const char* const* path = project_file_control.search_paths; *path != nullptr; ++path)
    folders.push_back(*path);
  // The user folder (the tests' own, in their temporary root) comes first.
  EXPECT_EQ(folders, (std::vector<std::string>{std::string(std::getenv("VESK_USER_DIR")) + "/", "", "game/",
                                               "game/safety/", "run/", "ini/"}));
  EXPECT_NE(project_file_control.describe_file, nullptr);

  // "game.vesk" lies in "game/" here.
  game_mode::set(game_mode::option_menu);
  game_system.run_start_chunk();
  EXPECT_EQ(game_mode::current, game_mode::play);
  EXPECT_EQ(built, 1);
  EXPECT_EQ(game_system.start_chunk_point.is_connected(), 1);
  // Unlinked at the stop; the chunk goes with its project file.
  game_system.stop();
  EXPECT_EQ(game_system.start_chunk_point.is_connected(), 0);
  project_file_control.destroy();
  EXPECT_EQ(torn_down, 1);
  game_system.destroy();
  // The loader table outlives the test, so the entry is put back; otherwise later chunks of this
  // type would still reach the counting lambda.
  chunk_type_set_loader(7, &unlinked_chunk_loader);
}

// Each program runs its own start chunk of "game.vesk", never the other's:
// vesk "start", vesk_release "release_start". A game.vesk without the
// release one stops vesk_release with the report (its code line only).
std::string built_chunks;

TEST_F(game_system_bare, each_program_runs_its_own_start_chunk) {
  // Read before any run changes the working directory, because the path is relative to the folder
  // the tests start in.
  const std::string active_description = vesk_test::read_file("active description.vesk");
  ASSERT_FALSE(active_description.empty());
  const std::string both =
      "text\r\n\r\n[chunk]\r\nid=0\r\ntype=camera\r\nname=release_start\r\n\r\n[chunk]\r\nid=1\r\ntype=camera\r\n"
      "name=start\r\n";
  const std::string only_start = "text\r\n\r\n[chunk]\r\nid=0\r\ntype=camera\r\nname=start\r\n";
  // Runs inside the child process of a death test. The release switch, the loader, the working
  // directory and the game system are changed there and end with _exit, so nothing has to be
  // undone.
  auto run = [&](int release, const std::string& game_file) {
    release_switch_set(release);
    chunk_type_set_loader(7, [](connect_point* point, command* cmd) -> std::int32_t {
      chunk* record = chunk::of_loader_point(point);
      if (command_int(cmd, 0) == msg_chunk_build) {
        // Each built chunk adds a space and its name. The patterns allow one name between the
        // colon and the full stop, so a second chunk built along with the right one fails the
        // match too.
        built_chunks += std::string(" ") + record->name;
        record->state = chunk_state_built;
        return 0;
      }
      return chunk::handle(record, cmd);
    });
    const std::string folder = vesk_test::make_temp_folder("own_start");
    vesk_test::write_file(folder + "/active description.vesk", active_description);
    ASSERT_EQ(mkdir((folder + "/game").c_str(), 0755), 0);
    vesk_test::write_file(folder + "/game/game.vesk", game_file);
    ASSERT_EQ(chdir(folder.c_str()), 0);
    game_system.init();
    project_file_control.init();
    game_system.load_active_description();
    game_system.run_start_chunk();
    // Written to stderr, the stream a death test matches against.
    std::fprintf(stderr, "\nbuilt:%s.\n", built_chunks.c_str());
    std::fflush(stderr);
    _exit(0);
  };
  EXPECT_EXIT(run(0, both), ::testing::ExitedWithCode(0), "\nbuilt: start\\.\n");
  EXPECT_EXIT(run(1, both), ::testing::ExitedWithCode(0), "\nbuilt: release_start\\.\n");
  EXPECT_REPORT("game system:: game system:: Error code: E4256", "game system:: game system:: Error code: E4256",
                run(1, only_start));
}

// A "game.vesk" without its start chunk, whole or cut short of it where the
// file still reads (a cut inside a chunk's head is the file's own report):
// the start is reported instead of a game that shows nothing and never
// ends. Each cut runs in a process of its own.
TEST_F(game_system_bare, a_start_chunk_that_is_not_there_is_reported) {
  const std::string whole =
      "text\r\n\r\n[chunk]\r\nid=0\r\ntype=camera\r\nname=title\r\n\r\n[chunk]\r\nid=1\r\ntype=camera\r\nname=start\r\n";
  const std::string active_description = vesk_test::read_file("active description.vesk");
  ASSERT_FALSE(active_description.empty());
  struct cut_case {
    const char* what;
    std::string text;
  };
  // The 8 characters kept from here leave "name=sta", a name that reads well but is not the start
  // chunk's.
  const std::size_t start_at = whole.find("name=start");
  const cut_case cases[] = {
      {"no start chunk", whole.substr(0, whole.find("[chunk]\r\nid=1"))},
      {"cut in the start chunk's name", whole.substr(0, start_at + 8)},
      {"cut after the first chunk's name", whole.substr(0, whole.find("name=title") + 12)},
      {"only the magic", "text\r\n"},
  };
  // The four texts differ in where they end, yet all must give the same report, with the file and
  // the chunk that was looked for.
  for (const cut_case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_REPORT("game system:: game system:: run_start_chunk: Nem tudtuk betölteni a start chunk-ot: game.vesk/start ! ",
                  "game system:: game system:: Error code: E4256", {
                    const std::string folder = vesk_test::make_temp_folder("start_chunk");
                    vesk_test::write_file(folder + "/active description.vesk", active_description);
                    ASSERT_EQ(mkdir((folder + "/game").c_str(), 0755), 0);
                    vesk_test::write_file(folder + "/game/game.vesk", c.text);
                    ASSERT_EQ(chdir(folder.c_str()), 0);
                    game_system.init();
                    project_file_control.init();
                    game_system.load_active_description();
                    game_system.run_start_chunk();
                  });
  }
}

class game_system_test : public game_fixture {};

TEST_F(game_system_test, the_quit_flag_set_during_a_step_is_returned_by_that_step) {
  probe p;
  p.construct(1);
  p.on_message = [](probe*, command* cmd) {
    if (command_int(cmd, 0) == 1000) game_system.set_quit();
  };
  // With frames of 20 the event at 45 falls in the third, from 40 to 60, and that step already
  // returns 1. The fourth returns 1 as well: a step does not clear the flag.
  p.at(45.0f, 1000);
  EXPECT_EQ(frame(20), 0);
  EXPECT_EQ(frame(20), 0);
  EXPECT_EQ(frame(20), 1);
  EXPECT_EQ(frame(20), 1);
  p.user.destroy();
}

TEST_F(game_system_test, small_pieces_are_16_bytes_and_the_pool_grows) {
  EXPECT_EQ(small_piece_pool.piece_size(), 16);
  std::vector<char*> pieces;
  for (int i = 0; i < 250; ++i) {
    auto* piece = static_cast<char*>(small_piece_take());
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(piece) % 8, 0u);
    // The numbers 0 to 249 fit in a byte without repeating, so each piece gets a filling of its
    // own over its full 16 bytes.
    std::memset(piece, i, 16);
    pieces.push_back(piece);
  }
  // Read only after all pieces are filled. If two overlapped or one had been handed out twice, the
  // later filling would show in the last byte. The cast matches the sign that values above 127 may
  // take in a char.
  for (int i = 0; i < 250; ++i) EXPECT_EQ(pieces[i][15], static_cast<char>(i)) << i;
  for (char* piece : pieces) small_piece_give(piece);
}

struct sensing_unit {
  connect_point point;
  std::vector<std::pair<std::int32_t, const void*>> got;
  static std::int32_t handler(connect_point* point, command* cmd) {
    // The handler receives just the connect point; the offset of that member leads back to the
    // unit that holds the log.
    auto* self = unit_of<sensing_unit>(point, offsetof(sensing_unit, point));
    self->got.push_back({command_int(cmd, 0), command_ptr<void>(cmd, 1)});
    return 0;
  }
};

TEST_F(game_system_test, the_gravity_pulls_down_and_attaches_through_the_sensing_point) {
  EXPECT_EQ(gravity.force.x, 0.0f);
  EXPECT_EQ(gravity.force.y, -0.001f);
  EXPECT_EQ(gravity.force.z, 0.0f);
  EXPECT_EQ(gravity.active, 1u);
  EXPECT_EQ(gravity.owner.owner, &gravity);

  sensing_unit sensor;
  sensor.point.init(&sensing_unit::handler);
  gravity.attach(&sensor.point);
  gravity.detach(&sensor.point);
  // Attach and detach do not link the sensor themselves here: each sends it a message with the
  // gravity's own point as the argument, and the log keeps their order.
  EXPECT_EQ(sensor.got, (std::vector<std::pair<std::int32_t, const void*>>{{msg_force_attach, &gravity.point},
                                                                          {msg_force_detach, &gravity.point}}));

  // The owner takes a force record and leaves it as it was (the force point
  // then adds the pull: the physics tests' fall).
  float record[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  command cmd[2] = {command_word(std::int32_t{msg_force_record}), command_word(record)};
  EXPECT_EQ(gravity_force(&gravity, cmd), 0);
  // Eight different values make a change or a swap in any of the record's floats visible.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(record[i], float(i + 1));

  // A mover's force point linked to it goes with the gravity's release.
  sensing_unit mover;
  mover.point.init(&sensing_unit::handler);
  // A real link this time, unlike the sensor's messages. Releasing the gravity must break it from
  // its side and clear the active flag.
  mover.point.connect(&gravity.point);
  gravity.release();
  EXPECT_EQ(mover.point.is_connected(), 0);
  EXPECT_EQ(gravity.active, 0u);
  // The gravity is a global of the running game system, so it is built again before the fixture
  // takes the system down.
  gravity.init();
}

TEST_F(game_system_test, the_gravity_refuses_other_messages) {
  // The same unknown code goes to the owner function and then to the force point. They report
  // under different labels and codes, which tells the two refusals apart.
  command cmd[1] = {command_word(std::int32_t{4321})};
  EXPECT_REPORT("game system:: command line (inline):: gravity_force: Nem kiertekelheto command !  ",
                "game system:: command line (inline):: Error code: E5205", gravity_force(&gravity, cmd));
  EXPECT_REPORT("physics:: simple force:: operated_mover: Nem kiertekelheto command !  \n\n <-  ",
                "physics:: simple force:: Error code: E5128", gravity.point.call(cmd));
}

}  // namespace

namespace {

TEST_F(game_system_test, the_texture_event_is_a_timer_user_of_the_scheduler) {
  EXPECT_EQ(texture_event::state.timer_user_alive, 1);
  // Moves the game time off zero first, so that the step's time is checked as current time plus
  // delay and not as the delay alone.
  run_for(50);
  texture_event::start();
  const timed_event* step = texture_event::state.timer_user.first_event;
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(step->time, timed_control.game_time + configuration.mover_rest_refresh_time());
  EXPECT_EQ(command_int(step->message, 0), msg_texture_step);
}

TEST_F(game_system_bare, the_game_system_connects_and_disconnects_the_texture_event) {
  game_system.init();
  EXPECT_EQ(texture_event::state.timer_user_alive, 1);
  texture_event::start();  // the step event, queued at game time + 2000
  EXPECT_EQ(texture_event::state.scheduled, 1);
  // The step event is still queued here. Destroy must cope with that, and the fixture's check for
  // zero bytes would show an event left behind.
  game_system.destroy();
  EXPECT_EQ(texture_event::state.timer_user_alive, 0);
}

}  // namespace
