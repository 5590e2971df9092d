// Shared set-up of the effect tests: the world elements' two-room level with
// the effect type registered, a loose "spark" object (a square 10 wide in
// the z = 0 plane) and effect chunks; a timer user that runs test steps at
// exact game times and keeps the clock's shifts, so that times read
// unshifted; the peers of a point; and the text commands of an element.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../../../core/report_capture.h"
#include "../../world/world_test_support.h"
#include "core/active_control.h"
#include "core/random.h"
#include "elements/generators/effects/effect_element.h"
#include "elements/generators/effects/effects_register.h"
#include "elements/generators/effects/generator_effect.h"
#include "elements/generators/effects/lens_flare.h"
#include "physics/sensor_selectors.h"
#include "render/scene/piece.h"
#include "schedule/event_control.h"
#include "schedule/timed_control.h"

namespace effects_test {

using namespace world_test;

// A loose object2 chunk of one square face, `half` x 2 wide, around `base`,
// in one colour of the blue stone texture.
inline std::string square_object(int id, const std::string& name, const std::string& base, float half,
                                 float transparency = 0.0f) {
  const std::string h = std::to_string(half), m = std::to_string(-half);
  std::string s = "\r\n[chunk]\r\nid=" + std::to_string(id) + "\r\ntype=object2\r\nname=" + name +
                  "\r\nhide=false\r\nroomchunkid=2\r\nbasepoint=" + base +
                  "\r\naxisx=1.0,0.0,0.0\r\naxisy=0.0,1.0,0.0\r\naxisz=0.0,0.0,1.0\r\npiecenumber=1\r\nfaceindex=0\r\n"
                  "facenumber=1\r\nfacenumber=1\r\ntextureindexinobject=0\r\nbrightnessresistance=1.0\r\n"
                  "ambient=1.0,1.0,1.0\r\ncolor=0\r\n";
  for (int v = 0; v < 4; ++v) s += "vertexindex=" + std::to_string(v) + "\r\n";
  for (int v = 0; v < 4; ++v) s += "x=0.0\r\ny=0.0\r\n";
  // Wound so that the face is seen from -z, where a camera looking along
  // +z stands.
  s += "flags=0\r\nvertexnumber=4\r\nposition=" + m + "," + h + ",0.0\r\nposition=" + h + "," + h +
       ",0.0\r\nposition=" + h + "," + m + ",0.0\r\nposition=" + m + "," + m +
       ",0.0\r\ntexturechunkidnumber=1\r\ntexturechunkidlist=1\r\ntype=0\r\ntransparency=" + std::to_string(transparency) +
       "\r\nflags=0\r\n";
  return s;
}

// The level of the world tests with the effect chunks:
//   spark: a loose object 10 wide; glass: the same with transparency 0.2
//   fountain: effect, select "generator"; flare: effect, select "lens flare"
//   bare: effect without a line; far: effect with radius 12
inline std::string effects_level(const std::vector<std::string>& more = {}) {
  std::vector<std::string> chunks = {
      square_object(60, "spark", "0.0,0.0,0.0", 5.0f),
      square_object(61, "glass", "0.0,0.0,0.0", 5.0f, 0.2f),
      active_section(62, "fountain", "effect", {{"select", "generator"}}),
      active_section(63, "flare", "effect", {{"select", "lens flare"}}),
      active_section(64, "bare", "effect", {}),
  };
  for (const std::string& m : more) chunks.push_back(m);
  return level_text(chunks);
}

// The points linked with `point`, in link order.
inline std::vector<connect_point*> peers(const connect_point* point) {
  std::vector<connect_point*> out;
  if (point->link & 2) {
    auto* p = reinterpret_cast<connect_point*>(point->link - 2);
    if (p != &null_point) out.push_back(p);
    return out;
  }
  for (std::uintptr_t* slot = connect_chain::first_peer(point->link); slot != nullptr;
       slot = connect_chain::next_peer(point->link, slot))
    out.push_back(reinterpret_cast<connect_point*>(*slot));
  return out;
}

// Test steps at exact game times, and the clock's shifts: true time is the
// event control's time less the shifts so far.
struct test_timeline;
inline test_timeline* running_timeline = nullptr;

struct test_timeline {
  timer_user_record user;
  std::map<int, std::function<void()>> steps;
  int next = 0;
  float shifted = 0.0f;

  static std::int32_t handler(timer_user_record*, command* cmd) {
    test_timeline* self = running_timeline;
    switch (command_int(cmd, 0)) {
      case msg_clock_shifted:
        self->shifted += command_float(cmd, 1);
        return 0;
      case msg_delay_on_event: {
        auto it = self->steps.find(command_int(cmd, 1));
        std::function<void()> step = std::move(it->second);
        self->steps.erase(it);
        step();
        return 0;
      }
      default:
        return 0;
    }
  }
  void start() {
    running_timeline = this;
    user.construct(&test_timeline::handler);
  }
  void stop() {
    user.destroy();
    running_timeline = nullptr;
  }
  float now() const { return event_control.event_time - shifted; }
  // Runs `step` at true game time `at`.
  void at(float at_time, std::function<void()> step) {
    steps[next] = std::move(step);
    const command message[2] = {command_word(std::int32_t{msg_delay_on_event}), command_word(std::int32_t{next})};
    ++next;
    event_control.schedule_message(&user, at_time + shifted, message, 2);
  }
};

// A final clean-up that writes the code line and the report's first line
// as "[code line] [first line]" for a death test to match.
inline void print_code_line(const char*, const char* text) {
  std::string first(text);
  first = first.substr(0, first.find('\n'));
  std::fprintf(stderr, "[%s] [%s]\n", report_code_line, first.c_str());
}

// A death test whose stderr holds "[code line] [first line...".
#define EXPECT_EFFECT_REPORT(labels, code, message, ...)                                                    \
  EXPECT_EXIT(([&] {                                                                                      \
                fatal_final_clean_hook = print_code_line;                                                 \
                __VA_ARGS__;                                                                              \
              }()),                                                                                       \
              ::testing::ExitedWithCode(1),                                                               \
              ::testing::HasSubstr(std::string("[") + (labels) + "Error code: " + (code) + "] [" + (labels) + \
                                   (message)))

class effects_fixture : public world_fixture {
 protected:
  test_timeline timeline;
  float ms = 0.0f;  // true game time reached by the steps

  void SetUp() override {
    world_fixture::SetUp();
    effects_register();
    global_random.init(1802, 9373);
    timeline.start();
  }
  void TearDown() override {
    timeline.stop();
    world_fixture::TearDown();
  }

  void load(const std::vector<std::string>& more = {}) { load_level(effects_level(more)); }

  effect_element* effect(const std::string& name) {
    hold("level.vesk/" + name);
    auto* self = unit<effect_element>(name);
    EXPECT_NE(self, nullptr) << name;
    return self;
  }

  static void tell(effect_element* self, const std::string& text) {
    command_line line;
    line.construct();
    line.add(text.c_str());
    command cmd[2] = {command_word(std::int32_t{msg_command_line}), command_word(&line)};
    self->head.default_point.call(cmd);
  }

  static std::vector<generator_effect*> particles(effect_element* self) {
    std::vector<generator_effect*> out;
    for (connect_point* p : peers(&self->effect_main.effect_point))
      out.push_back(unit_of<generator_effect>(p, offsetof(generator_effect, effect_point)));
    return out;
  }

  // Game steps of 2 ms (the clock's smallest step) until true game time
  // `until`; `each` after every step.
  void run_until(float until, const std::function<void()>& each = {}) {
    while (ms < until) {
      fake_now += 2;
      game_system.step();
      ms = timed_control.game_time - timeline.shifted;
      if (each) each();
    }
  }
};

}  // namespace effects_test
