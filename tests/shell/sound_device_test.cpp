// The sound emitter over the platform's sound system: plain and positional
// play, the position update every 201 ms of game time as an injected view
// moves (volume and pan as sent to the window thread), restart, stop,
// enable and disable, and the end of an instance noticed at the next update.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "../core/report_capture.h"
#include "../platform/sound_test_support.h"
#include "platform/main_window.h"
#include "platform/sound_list.h"
#include "platform/sound_window.h"
#include "shell/player_services.h"
#include "shell/devices/sound_device.h"
#include "shell_test_support.h"

using namespace shell_test;

namespace {

struct sent_value {
  std::int32_t request;
  std::int32_t value;
};
std::vector<sent_value> sent;
std::intptr_t recording_send(std::int32_t request, std::uintptr_t first, std::uintptr_t second) {
  sent.push_back({request, static_cast<std::int32_t>(static_cast<std::intptr_t>(second))});
  return sound_window_request(request, first, second);
}
void quiet_line(const char*) {}

// The injected view of the player.
bool view_available = true;
placement view;
std::int32_t test_view(placement* out) {
  if (!view_available) return 0;
  *out = view;
  return 1;
}

vector sound_at{50.0f, 0.0f, 0.0f};
void test_place(void*, vector* out) { *out = sound_at; }

std::int32_t silent_owner(void*, command* cmd) {
  if (command_int(cmd, 0) == msg_identify) report_identify(command_ptr<char>(cmd, 1), "game", "emitter", "");
  return 0;
}

// The last volume and pan sent, -1 when none since the last clear.
struct mix {
  std::int32_t volume = -1;
  std::int32_t pan = -1;
  int starts = 0;
  int stops = 0;
};
mix last_mix() {
  mix m;
  for (const sent_value& s : sent) {
    if (s.request == row_dsoundsetvolume) m.volume = s.value;
    if (s.request == row_dsoundsetpan) m.pan = s.value;
    if (s.request == row_dsoundstartdsound) ++m.starts;
    if (s.request == row_dsoundstopdsound) ++m.stops;
  }
  return m;
}

class sound_device_test : public game_fixture {
 protected:
  sound_test::temp_folder dir;
  std::string saved_cwd;
  sound_window_services saved = sound_window;
  player_service_hooks saved_player = player_services;
  sound_device device;

  void SetUp() override {
    SOUND_TEST_NEED_SOX();
    game_fixture::SetUp();
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    saved_cwd = cwd;
    ASSERT_EQ(mkdir(dir.file("sound").c_str(), 0755), 0);
    ASSERT_TRUE(sound_test::make_sine(dir.file("sound/long.wav"), 22050, 16, 1, 5.0));
    const std::string list = "long\nsound/long.wav\n0 100.0 1.0\nother\nsound/long.wav\n0 10.0 1.0\n";
    ASSERT_TRUE(sound_test::write_all(dir.file("sound/soundlist"), std::vector<std::uint8_t>(list.begin(), list.end())));
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    sound_window.write_line = quiet_line;
    ASSERT_EQ(sound_system.init(), 1);
    sound_window.send = recording_send;
    sent.clear();
    view_available = true;
    placement::identity(&view);
    sound_at = {50.0f, 0.0f, 0.0f};
    player_services.get_view = &test_view;
    device.init();
    device.owner = {nullptr, &silent_owner};
    device.place_source = {nullptr, &test_place};
  }
  void TearDown() override {
    if (!saved_cwd.empty()) {
      device.release();
      sound_system.close();
      EXPECT_EQ(chdir(saved_cwd.c_str()), 0);
      game_fixture::TearDown();
    }
    sound_window = saved;
    player_services = saved_player;
  }
  // Frames of the shortest game-time step, up to the last one before `time`.
  void advance_before(float time) {
    while (event_control.target_time + timed_control.minimum_step < time) frame(1);
  }
  bool update_queued() { return device.timer_user_built && device.timer_user.first_event != nullptr; }
};

TEST_F(sound_device_test, PositionalSoundFollowsTheMovingViewEvery201Ms) {
  device.set_sound("long");
  ASSERT_EQ(device.loaded, 1u);
  device.set_positional(1);
  device.play();
  ASSERT_EQ(device.playing, 1u);
  // Hearing radius 100; the sound at (50, 0, 0). Half the radius away is
  // 1 - 0.125 of the volume (-1250); r/2 to the view's right pans 0.1 (2000).
  mix m = last_mix();
  EXPECT_EQ(m.starts, 1);
  EXPECT_EQ(m.volume, -1250);
  EXPECT_EQ(m.pan, 2000);

  struct step {
    vector position;
    vector axis_x, axis_y, axis_z;
    std::int32_t volume, pan;
  };
  const step steps[] = {
      // Standing on the sound: full volume, centred.
      {{50, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0, 0},
      // Turned half round at the origin: the sound is to the left.
      {{0, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}, -1250, -2000},
      // Looking along +x from the origin: the sound straight ahead.
      {{0, 0, 0}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}, -1250, 0},
      // Past the hearing radius: silent.
      {{-100, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, -10000, 0},
  };
  const float started = event_control.event_time;
  float due = started;
  for (const step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.position.x << " " << s.axis_x.x << " " << s.axis_x.z);
    view.position = s.position;
    view.axis_x = s.axis_x;
    view.axis_y = s.axis_y;
    view.axis_z = s.axis_z;
    due += sound_update_interval;
    sent.clear();
    advance_before(due);
    EXPECT_EQ(last_mix().volume, -1) << "updated before 201 ms";
    frame(1);
    m = last_mix();
    EXPECT_EQ(m.volume, s.volume);
    EXPECT_EQ(m.pan, s.pan);
    EXPECT_TRUE(update_queued());
  }
}

TEST_F(sound_device_test, PositionalPlayWithoutAViewPlaysAndQueuesNothing) {
  view_available = false;
  device.set_sound("long");
  device.set_positional(1);
  device.play();
  EXPECT_EQ(device.playing, 0u);
  EXPECT_EQ(last_mix().starts, 0);
  EXPECT_FALSE(update_queued());
  // The view comes back: the next play sounds.
  view_available = true;
  device.play();
  EXPECT_EQ(device.playing, 1u);
  EXPECT_TRUE(update_queued());
}

TEST_F(sound_device_test, PlayRestartsStopAndDisableSilenceAndEnableDoesNotRestart) {
  device.set_sound("long");
  device.play();
  device.play();
  mix m = last_mix();
  EXPECT_EQ(m.starts, 2);
  EXPECT_EQ(m.stops, 1) << "the second play stops the first instance";
  EXPECT_FALSE(update_queued()) << "a plain sound without end mark has no events";

  sent.clear();
  device.set_enabled(0);
  EXPECT_EQ(device.playing, 0u);
  EXPECT_EQ(last_mix().stops, 1);
  device.set_enabled(1);
  EXPECT_EQ(device.playing, 0u);
  EXPECT_EQ(last_mix().starts, 0);

  // Disabled: a new sound unloads the old one and loads nothing.
  device.set_enabled(0);
  device.set_sound("other");
  EXPECT_EQ(device.loaded, 0u);
  device.set_enabled(1);
  device.play();
  EXPECT_EQ(device.playing, 0u);
  // A name the list does not hold stays unloaded.
  device.set_sound("missing");
  EXPECT_EQ(device.loaded, 0u);
  device.set_sound("long");
  device.play();
  EXPECT_EQ(device.playing, 1u);
  device.stop();
  EXPECT_EQ(device.playing, 0u);
}

TEST_F(sound_device_test, EndedInstanceIsStoppedAtTheNextUpdateAndQueuesNoMore) {
  device.set_sound("long");
  device.set_positional(1);
  device.play();
  ASSERT_TRUE(update_queued());
  // The instance ends behind the device's back.
  ASSERT_EQ(sound_system.stop(device.playing_item, device.sound), 1);
  run_for(202);
  EXPECT_EQ(device.playing, 0u);
  EXPECT_FALSE(update_queued());
}

TEST_F(sound_device_test, PositionalOrEndMarkOnAPlayingPlainSoundStartsTheUpdates) {
  device.set_sound("long");
  device.play();
  EXPECT_FALSE(update_queued());
  device.set_positional(1);
  EXPECT_TRUE(update_queued());
  device.set_positional(0);
  run_for(202);
  EXPECT_FALSE(update_queued()) << "neither positional nor end marked: the events end";
  device.set_end_sound("anything");
  EXPECT_TRUE(update_queued());
  sent.clear();
  run_for(402);
  EXPECT_TRUE(update_queued()) << "an end-marked plain sound keeps its update";
  EXPECT_EQ(last_mix().volume, -1) << "a plain sound's mix is not touched";
  EXPECT_EQ(device.playing, 1u);
  device.release();
  EXPECT_EQ(device.loaded, 0u);
  EXPECT_EQ(device.timer_user_built, 0u);
  device.init();
}

using sound_device_death = sound_device_test;

TEST_F(sound_device_death, UnknownEventMessageAndARefusedEventAreFatal) {
  device.set_sound("long");
  device.set_positional(1);
  device.play();
  const std::string labels = "game device:: sound:: ";
  const std::string trail = "\n\n <-  game:: emitter ";
  struct row {
    const char* code;
    const char* message;
    std::int32_t number;
  };
  const row rows[] = {
      {"E5254", "event_connect: Nem kiertekelheto command !", msg_tick},
      {"E1074", "event_connect: Tul sok egyideju esemeny erkezett !", msg_event_refused},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.code);
    command cmd[1] = {command_word(r.number)};
    EXPECT_REPORT((labels + r.message + "  " + trail).c_str(), (labels + "Error code: " + r.code).c_str(),
                  device.timer_user.call(cmd));
  }
}

}  // namespace
