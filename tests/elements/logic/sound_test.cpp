// The sound element over the platform's sound system: plain and positional
// play by its flags at the element's own position, "off", "lock" and
// "unlock", the place it answers, and its reports.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../core/report_capture.h"
#include "../../platform/sound_test_support.h"
#include "core/messages.h"
#include "elements/logic/sound_element.h"
#include "logic_test_support.h"
#include "platform/main_window.h"
#include "platform/sound_list.h"
#include "platform/sound_window.h"
#include "shell/player_services.h"

using namespace logic_test;

namespace {

// Plays a generated sound through a sound element and checks its playing state together with the
// requests that reach the sound window. The fixture moves into a temporary folder with its own
// sound list, starts the sound system, and puts a recording function and a test view in the place
// of the real services. The tests write a level of one sound chunk, hold it, deliver lines and
// then read the element and the recorded requests. TearDown closes the sound system before it puts
// the services back.
constexpr int sound_row = 15;

struct sent_value {
  std::int32_t request;
  std::int32_t value;
};
std::vector<sent_value> sent;
// Notes the request and passes it on to the real handler, so the sound still plays. The second
// argument is turned back into a signed number, since volumes such as -1250 arrive in an unsigned
// word.
std::intptr_t recording_send(std::int32_t request, std::uintptr_t first, std::uintptr_t second) {
  sent.push_back({request, static_cast<std::int32_t>(static_cast<std::intptr_t>(second))});
  return sound_window_request(request, first, second);
}
void quiet_line(const char*) {}
int count_of(std::int32_t request) {
  int n = 0;
  for (const sent_value& s : sent) n += s.request == request;
  return n;
}
// Gives the value of the latest such request, or -1 if there was none, which differs from the
// volumes and pans expected here.
std::int32_t last_of(std::int32_t request) {
  std::int32_t v = -1;
  for (const sent_value& s : sent)
    if (s.request == request) v = s.value;
  return v;
}

bool view_available = true;
// With a view it answers the identity placement, so an element at x = 50 lies 50 units from the
// view. Without one it returns 0 and leaves the output untouched.
std::int32_t test_view(placement* out) {
  if (!view_available) return 0;
  placement::identity(out);
  return 1;
}

const char* at_50 = "50.000000,0.000000,0.000000";

// Runs in the logic tests' temporary folder (with the type descriptions and
// a sound list), so that the sound list's relative names resolve.
class Sound : public LogicFixture {
 protected:
  std::string saved_cwd;
  // This copy and the next are taken when the fixture is constructed, before SetUp replaces the
  // functions.
  sound_window_services saved = sound_window;
  player_service_hooks saved_player = player_services;
  // Set as the last step of SetUp. TearDown also runs when SetUp stopped early, and then must not
  // close a sound system that was not started.
  bool ready = false;

  void SetUp() override {
    SOUND_TEST_NEED_SOX();
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    saved_cwd = cwd;
    // Read under its relative name before the change of folder, because afterwards that name
    // refers to the temporary folder.
    std::ifstream description("active description.vesk", std::ios::binary);
    std::stringstream bytes;
    bytes << description.rdbuf();
    write_temp_file("active description.vesk", bytes.str());
    mkdir((temp_folder() + "sound").c_str(), 0755);
    ASSERT_TRUE(sound_test::make_sine(temp_folder() + "sound/long.wav", 22050, 16, 1, 5.0));
    // The 100.0 is the hearing radius, so the default position at 50 lies halfway.
    write_temp_file("sound/soundlist", "long\nsound/long.wav\n0 100.0 1.0\n");
    // The folder changes before the base fixture and the sound system start, as both then work
    // with relative names.
    ASSERT_EQ(chdir(temp_folder().c_str()), 0);
    LogicFixture::SetUp();
    sound_window.write_line = quiet_line;
    ASSERT_EQ(sound_system.init(), 1);
    // Put in after init, so the requests of starting up are not recorded.
    sound_window.send = recording_send;
    player_services.get_view = &test_view;
    view_available = true;
    sent.clear();
    ready = true;
  }
  void TearDown() override {
    if (ready) {
      LogicFixture::TearDown();
      sound_system.close();
    }
    sound_window = saved;
    player_services = saved_player;
    if (!saved_cwd.empty()) {
      EXPECT_EQ(chdir(saved_cwd.c_str()), 0);
    }
  }
  // Writes the file but loads nothing; the chunk is built when a test holds it.
  void level(const std::string& file, const lines& parameters, const char* position = at_50) {
    write_temp_file(file, text_level({active_section(1, "s", sound_row, parameters, position)}));
  }
};

// Only the lowest bit decides: 1 and 3 have it and play by position, 2 and 0 do not. The "follow"
// line names something the level lacks, yet the sound loads and its place is the element's own.
TEST_F(Sound, FlagBitZeroPlaysRelativeToTheViewAtTheElementsPosition) {
  struct row {
    const char* flags;
    bool positional;
  };
  const row rows[] = {{"1", true}, {"3", true}, {"2", false}, {"0", false}};
  int n = 0;
  for (const row& r : rows) {
    SCOPED_TRACE(r.flags);
    // A new file name for each row, so that its flags are read from a newly loaded chunk.
    const std::string file = "flags" + std::to_string(n++) + ".vesk";
    level(file, {{"hang_neve", "long"}, {"flags", r.flags}, {"follow", "elsewhere"}});
    holder h(file + "/s");
    sound_element* self = unit<sound_element>(file + "/s");
    ASSERT_NE(self, nullptr);
    ASSERT_EQ(self->sound.loaded, 1u);
    // Without a view only the plain sound plays.
    view_available = false;
    deliver(file + "/s", "on");
    EXPECT_EQ(self->sound.playing, r.positional ? 0u : 1u);
    view_available = true;
    // Cleared so that the values below come from the second "on". A plain sound is already playing
    // then, and still has its volume and pan sent again.
    sent.clear();
    deliver(file + "/s", "on");
    EXPECT_EQ(self->sound.playing, 1u);
    if (r.positional) {
      // Half the hearing radius to the right of the view.
      EXPECT_EQ(last_of(row_dsoundsetvolume), -1250);
      EXPECT_EQ(last_of(row_dsoundsetpan), 2000);
    } else {
      EXPECT_EQ(last_of(row_dsoundsetvolume), 0);
      EXPECT_EQ(last_of(row_dsoundsetpan), 0);
    }
    deliver(file + "/s", "off");
    EXPECT_EQ(self->sound.playing, 0u);
  }
}

TEST_F(Sound, LockSilencesUntilUnlockAndTheChunkAnswersItsPlace) {
  level("lock.vesk", {{"hang_neve", "long"}});
  holder h("lock.vesk/s");
  sound_element* self = unit<sound_element>("lock.vesk/s");
  ASSERT_NE(self, nullptr);
  deliver("lock.vesk/s", "on");
  ASSERT_EQ(self->sound.playing, 1u) << "one line is enough to play plainly";
  // The counts below cover the lock and the "on" after it: one stop, and no start request while
  // locked.
  sent.clear();
  deliver("lock.vesk/s", "lock");
  EXPECT_EQ(self->sound.playing, 0u);
  EXPECT_EQ(count_of(row_dsoundstopdsound), 1);
  deliver("lock.vesk/s", "on");
  EXPECT_EQ(self->sound.playing, 0u);
  EXPECT_EQ(count_of(row_dsoundstartdsound), 0);
  deliver("lock.vesk/s", "unlock");
  EXPECT_EQ(self->sound.playing, 0u) << "unlock does not restart";
  deliver("lock.vesk/s", "on");
  EXPECT_EQ(self->sound.playing, 1u);

  // The first word holds the request, and the element writes its x, y and z into the three words
  // after it.
  command cmd[5] = {command_word(std::int32_t{msg_chunk_position}), 0, 0, 0, 0};
  self->head.chunk_point.call(cmd);
  EXPECT_EQ(command_float(cmd, 1), 50.0f);
  EXPECT_EQ(command_float(cmd, 2), 0.0f);
  EXPECT_EQ(command_float(cmd, 3), 0.0f);
}

TEST_F(Sound, ReportsOfLinesAndCommands) {
  // Five parameter lines are one too many, and the report comes while the holder loads the chunk.
  level("five.vesk", {{"hang_neve", "long"}, {"flags", "0"}, {"follow", ""}, {"hang_vége", "x"}, {"extra", "1"}});
  EXPECT_REPORT("game element:: sound:: chunk(load): Tul sok parameter sor van !  \n\n <-  project file:: "
                "chunk(name: five.vesk/s id: 1) ",
                "game element:: sound:: Error code: E5250", holder h("five.vesk/s"));
  // The same lines without the fifth load normally, so four is the most allowed, and the unknown
  // command can be tried on a working element.
  level("cmd.vesk", {{"hang_neve", "long"}, {"flags", "0"}, {"follow", ""}, {"hang_vége", "x"}});
  holder h("cmd.vesk/s");
  EXPECT_REPORT("game element:: sound:: process: Ismeretlen szoveges parancs: play now  \n\n <-  project file:: "
                "chunk(name: cmd.vesk/s id: 1) ",
                "game element:: sound:: Error code: E4463", deliver("cmd.vesk/s", "play now"));
}

}  // namespace
