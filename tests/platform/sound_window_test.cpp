// The sound system behind the real main window: a game thread asks for
// sounds with synchronous registered messages, the window thread serves them
// in its message loop and runs the maintenance on the 200 ms window timer;
// the lines appear in the output console.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/host/window.h"
#include "platform/main_window.h"
#include "platform/output_dialog.h"
#include "platform/sound_list.h"
#include "platform/sound_window.h"
#include "platform_test_support.h"
#include "sound_test_support.h"

namespace {

TEST(SoundThroughTheWindow, GameThreadIsServedByTheWindowThread) {
  SOUND_TEST_NEED_SOX();
  sound_test::temp_folder dir;
  ASSERT_EQ(mkdir(dir.file("sound").c_str(), 0755), 0);
  ASSERT_TRUE(sound_test::make_sine(dir.file("sound/shot.wav"), 22050, 16, 1, 5.0));
  std::string list = "shot\nsound/shot.wav\n0 100 0\n";
  ASSERT_TRUE(sound_test::write_all(dir.file("sound/soundlist"), std::vector<std::uint8_t>(list.begin(), list.end())));
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir.path.c_str()), 0);

  // The main window's class registers once per process: the window is the
  // one shared by the platform tests, and stays. The console is a fresh one.
  headless_main_window();
  output_dialog.destroy();
  dialogbox__create();
  sound_window_services saved = sound_window;
  sound_window_init();
  ASSERT_EQ(sound_system.enabled, 1);

  int results[6] = {-1, -1, -1, -1, -1, -1};
  playing_sound_class *a = nullptr, *b = nullptr, *c = nullptr;
  std::thread game([&] {
    sound_unit_class* shot = nullptr;
    results[0] = sound_system.load(&shot, "shot");
    results[1] = sound_system.play(&a, shot) && sound_system.play(&b, shot) && a != b;
    results[2] = sound_system.stop(a, shot) && sound_system.stop(b, shot);
    // Several maintenance ticks of the window timer go by.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    results[3] = sound_system.play(&c, shot) && (c == a || c == b);
    std::int32_t state = 0;
    results[4] = sound_system.need_playing_state(&state, c, shot) && state == 1;
    results[5] = sound_system.unload(shot);
    main_window.send_breakmainloop();
  });
  host_message message;
  int got;
  while ((got = host_get_message(&message)) > 0) {
    host_translate_message(&message);
    host_dispatch_message(&message);
  }
  game.join();
  EXPECT_EQ(got, 0);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(results[i], 1) << "step " << i;
  std::string text = output_dialog.text();
  EXPECT_NE(text.find("shot / sound/shot.wav was loaded"), std::string::npos) << text;
  EXPECT_NE(text.find("shot buffer recycled"), std::string::npos) << text;
  EXPECT_NE(text.find("shot playing buffer destroyed"), std::string::npos) << text;
  EXPECT_NE(text.find("shot / sound/shot.wav was unloaded"), std::string::npos) << text;

  sound_window_close();
  EXPECT_EQ(sound_system.enabled, 0);
  sound_window = saved;
  ASSERT_EQ(chdir(cwd), 0);
}

}  // namespace
