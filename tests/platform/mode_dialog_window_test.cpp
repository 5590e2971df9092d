// The mode dialog's window, driven one key per frame (headless): every text
// fits its control, the focus is framed where it is, a list keeps its caret
// in view, and the whole dialog works with the keyboard alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display_fixture.h"
#include "platform/glide_link.h"
#include "platform/host/display_dialog.h"

namespace {

struct key_press {
  SDL_Keycode key;
  std::uint16_t mod;
};

// What the frame hook checks and which keys it feeds.
struct window_run {
  std::vector<key_press> keys;
  std::size_t next = 0;
  int frames = 0;
  int labels_checked = 0;
  std::vector<std::string> faults;
};
window_run* run_now = nullptr;

void check_frame(const host_dialog_frame& frame) {
  window_run& r = *run_now;
  ++r.frames;
  for (const host_dialog_label& l : frame.labels) {
    ++r.labels_checked;
    if (l.width > l.room_width || l.height > l.room_height) {
      r.faults.push_back("cut: \"" + l.text + "\" " + std::to_string(l.width) + "x" + std::to_string(l.height) +
                         " in " + std::to_string(l.room_width) + "x" + std::to_string(l.room_height));
    }
  }
  // Every second frame: the frame before took the key in, this one shows it.
  if (r.frames % 2 != 0) return;
  if (mode_dialog.focus != 0 && frame.focus_frame != mode_dialog.focus) {
    r.faults.push_back("focus on " + std::to_string(mode_dialog.focus) + " framed " +
                       std::to_string(frame.focus_frame));
  }
  const int slot = mode_dialog.focus == dialog_fullscreen_list ? 0 : mode_dialog.focus == dialog_windowed_list ? 1 : -1;
  if (slot >= 0 && !frame.caret_in_view[slot]) {
    r.faults.push_back("caret " + std::to_string(mode_dialog.list(mode_dialog.focus)->caret) + " out of view");
  }
  if (r.next < r.keys.size()) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = r.keys[r.next].key;
    e.key.keysym.mod = r.keys[r.next].mod;
    ++r.next;
    SDL_PushEvent(&e);
  }
}

class ModeDialogWindow : public DisplayTest {
 protected:
  void TearDown() override {
    host_mode_dialog_frame_hook = nullptr;
    run_now = nullptr;
    glide = glide_link{};
    DisplayTest::TearDown();
  }
};

const key_press tab{SDLK_TAB, KMOD_NONE};
const key_press back_tab{SDLK_TAB, KMOD_LSHIFT};
const key_press down{SDLK_DOWN, KMOD_NONE};
const key_press up{SDLK_UP, KMOD_NONE};
const key_press end{SDLK_END, KMOD_NONE};
const key_press home{SDLK_HOME, KMOD_NONE};
const key_press page_down{SDLK_PAGEDOWN, KMOD_NONE};
const key_press enter{SDLK_RETURN, KMOD_NONE};
const key_press space{SDLK_SPACE, KMOD_NONE};

TEST_F(ModeDialogWindow, WorksWithTheKeyboardAloneAndCutsNoText) {
  struct keyboard_case {
    const char* name;
    bool windowed_640;  // a windowed 640 x 480 mode is set, else none yet
    std::vector<key_press> keys;
    output_screen_request chosen;
    std::int32_t light_level, resolution, light_map;
  };
  const keyboard_case cases[] = {
      {"End scrolls the list to its last mode", false, {end, enter}, {1024, 768, 1024, 768, 0, 32}, 0, 0, 0},
      {"Page Down and Up move the caret by pages", false, {page_down, page_down, up, enter},
       {640, 480, 640, 480, 0, 32}, 0, 0, 0},
      {"Tab through the drop-downs sets each from the keyboard", false,
       {tab, down, tab, down, down, tab, down, tab, end, enter}, {640, 480, 320, 240, 1, 16}, 2, 1, 4},
      {"Shift+Tab goes back and Home goes to the first entry", false,
       {tab, tab, end, back_tab, back_tab, end, home, down, enter}, {640, 400, 320, 200, 0, 32}, 4, 0, 0},
      {"Space on the button goes back with the last mode", true, {down, tab, tab, tab, tab, space},
       {640, 480, 640, 480, 1, 16}, 0, 0, 0},
      {"Tab reaches the info panel, which scrolls", true, {tab, tab, tab, tab, tab, down, page_down, enter},
       {640, 480, 640, 480, 1, 16}, 0, 0, 0},
  };
  for (const keyboard_case& c : cases) {
    SCOPED_TRACE(c.name);
    start(16);
    engine__set_light_interpolation_row_number(0);
    glide.set_resolution_index(0);
    glide.set_light_map_index(0);
    if (c.windowed_640) {
      ASSERT_EQ(screen.mode_set(640, 480, 16, 1), 1);
    }
    window_run r;
    r.keys = c.keys;
    run_now = &r;
    host_mode_dialog_frame_hook = check_frame;
    screen.screen_mode_manager.select_mode_dialogbox();
    host_mode_dialog_frame_hook = nullptr;
    EXPECT_EQ(r.next, c.keys.size());
    EXPECT_EQ(mode_dialog.chosen, c.chosen);
    EXPECT_EQ(screen_mode_manager_class::get_light_detail(), c.light_level);
    EXPECT_EQ(glide.get_resolution_index(), c.resolution);
    EXPECT_EQ(glide.get_light_map_index(), c.light_map);
    // Every text of every frame: the group titles, the buttons, each list
    // and drop-down entry.
    EXPECT_GE(r.labels_checked, r.frames * 30);
    for (const std::string& fault : r.faults) ADD_FAILURE() << fault;
    screen.close();
    screen = screen_class{};
  }
}

}  // namespace
