// Shared set-up of the sensor element tests: the simple object tests' level
// and clock with the program's own mover, a recorder element (row
// "upgrade") that keeps the text commands and forces it is given with their
// game times, and the parameter lines of the three sensor types.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "elements/world/effective_sensor_element.h"
#include "elements/world/force_sensor_element.h"
#include "elements/world/mover_element.h"
#include "elements/world/sensitive_sensor_element.h"
#include "simple_object_support.h"

namespace sensor_test {

using namespace simple_object_test;

constexpr int sensitive_row = 6, effective_row = 7, force_row = 8, recorder_row = 16;

// ---- the recorder: an element that keeps what it is told ----

struct heard_line {
  std::string text;
  float time;
};

struct recorder {
  connect_point chunk_point;
  connect_point default_point;
  std::vector<heard_line> heard;
  int attaches = 0, detaches = 0;
  // A word that makes it end itself when it hears it (the release steps of
  // an element).
  std::string ends_on;
};
inline std::vector<recorder*> recorders;

inline void recorder_destroy(recorder* r) {
  element_unlink_point(&r->default_point);
  element_unlink_point(&r->chunk_point);
  std::erase(recorders, r);
  delete r;
}

inline void recorder_end(recorder* r) {
  element_unlink_point(&r->default_point);
  if (!r->chunk_point.is_connected()) {
    recorder_destroy(r);
    return;
  }
  command teardown[1] = {command_word(std::int32_t{msg_chunk_teardown})};
  r->chunk_point.send(teardown);
}

inline std::int32_t recorder_default(connect_point* point, command* cmd) {
  recorder* r = unit_of<recorder>(point, offsetof(recorder, default_point));
  switch (command_int(cmd, 0)) {
    case msg_command_line: {
      const std::string text = command_ptr<command_line>(cmd, 1)->get_text();
      r->heard.push_back({text, event_control.event_time});
      if (!r->ends_on.empty() && text == r->ends_on) recorder_end(r);
      return 0;
    }
    case msg_force_attach:
      ++r->attaches;
      return 0;
    case msg_force_detach:
      ++r->detaches;
      return 0;
    default:
      return 0;
  }
}

inline std::int32_t recorder_chunk(connect_point* point, command* cmd) {
  if (command_int(cmd, 0) == msg_chunk_create) {
    auto* r = new recorder;
    r->chunk_point.init(&recorder_chunk);
    r->default_point.init(&recorder_default);
    recorders.push_back(r);
    command_set_ptr(cmd, 1, &r->chunk_point);
    return 0;
  }
  recorder* r = unit_of<recorder>(point, offsetof(recorder, chunk_point));
  switch (command_int(cmd, 0)) {
    case msg_chunk_link:
      command_ptr<connect_point>(cmd, 1)->connect(&r->default_point);
      return 0;
    case msg_chunk_deliver:
      return r->default_point.call(command_ptr<command>(cmd, 1));
    case msg_chunk_release:
      if (!r->default_point.is_connected()) recorder_destroy(r);
      return 0;
    case msg_chunk_destroy:
      recorder_destroy(r);
      return 0;
    case msg_chunk_position: {
      const float at[3] = {0.0f, 0.0f, 0.0f};
      element_answer_position(cmd, at, nullptr);
      return 0;
    }
    default:
      return 0;
  }
}

// ---- parameter lines ----

inline lines sensitive_lines(const std::string& target, const std::string& select, const std::string& when,
                             const std::string& follow = "", const std::string& shape = "",
                             const std::string& pass_on = "") {
  return {{"cel", target},       {"select", select},     {"mikor_hat", when},
          {"follow", follow},    {"hato_object", shape}, {"tovabbkapcsolas", pass_on}};
}

inline lines effective_lines(const std::string& direct, const std::string& entry, const std::string& exit,
                             const std::string& select, const std::string& when, const std::string& follow = "",
                             const std::string& shape = "", const std::string& entry_signal = "",
                             const std::string& exit_signal = "", const std::string& pass_on = "") {
  return {{"erzekelo", direct},        {"belepes_uzenet", entry},      {"kilepes_uzenet", exit},
          {"select", select},          {"mikor_hat", when},            {"follow", follow},
          {"hato_object", shape},      {"belepes_jelzo", entry_signal}, {"kilepes_jelzo", exit_signal},
          {"tovabbkapcsolas", pass_on}};
}

inline lines force_lines(const std::string& direct, const std::string& direction, const std::string& acceleration,
                         const std::string& maximum, const std::string& flags, const std::string& select,
                         const std::string& when, const std::string& follow = "", const std::string& shape = "",
                         const std::string& pass_on = "") {
  return {{"erzekelo", direct}, {"irany", direction}, {"gyorsulas", acceleration}, {"sebesseg_maximum", maximum},
          {"flags", flags},     {"select", select},   {"mikor_hat", when},         {"follow", follow},
          {"hato_object", shape}, {"tovabbkapcsolas", pass_on}};
}

// A mover chunk with its lines (mass, no friction, full impulse loss, flags).
inline lines mover_lines(const std::string& mass, const std::string& flags) {
  return {{"tomeg", mass}, {"surlodas", "0.0"}, {"impulzus_veszteseg", "1.0"}, {"flags", flags}};
}

// A body "m" (a mover of mass 1) with a sensitive sensor "feel" riding on it
// and sensing `feel_select`, a field "field" of the given lines at
// `field_place`, and the field's direction chunk "to". Load it with the
// names "m feel field".
inline std::vector<std::string> body_and_field_level(const std::string& feel_select, const lines& field,
                                                     const char* field_place) {
  return {active_section(10, "m", mover_row, 0, mover_lines("1.0", "4"), "100.0,10.0,50.0"),
          active_section(11, "to", mover_row, 0, {}, "200.0,10.0,50.0"),
          active_section(12, "feel", sensitive_row, 0, sensitive_lines("m", feel_select, "0", "m"),
                         "100.0,10.0,50.0", "1.0"),
          active_section(13, "field", force_row, 0, field, field_place, "500.0")};
}

// ---- the fixture ----

class SensorFixture : public SimpleObjectFixture {
 protected:
  void SetUp() override {
    SimpleObjectFixture::SetUp();
    active_type_set_handler("mover", &mover_element::chunk);
    active_type_set_handler("upgrade", &recorder_chunk);
  }
  void TearDown() override {
    SimpleObjectFixture::TearDown();
    EXPECT_TRUE(recorders.empty()) << "every recorder was let go with its chunk";
    while (!recorders.empty()) recorder_destroy(recorders.back());
    active_type_set_handler("upgrade", nullptr);
  }

  // Everything ended and started again, for the next row's level.
  void restart() {
    TearDown();
    SetUp();
  }

  static recorder* recorder_of(const std::string& chunk_name) {
    project_file* file = project_file_control.get_project_file("level.vesk");
    std::int32_t index = 0;
    if (file == nullptr || !file->find_chunk(&index, chunk_name.c_str())) return nullptr;
    auto* point = static_cast<connect_point*>(file->get_chunk_object(index));
    return point ? unit_of<recorder>(point, offsetof(recorder, chunk_point)) : nullptr;
  }
  template <class T>
  static T* unit(const std::string& chunk_name) {
    return reinterpret_cast<T*>(element_of(chunk_name));
  }
  static std::vector<std::string> texts(const recorder* r) {
    std::vector<std::string> out;
    for (const heard_line& h : r->heard) out.push_back(h.text);
    return out;
  }
};

inline std::string trail(const std::string& name, int id) {
  return "\n\n <-  project file:: chunk(name: level.vesk/" + name + " id: " + std::to_string(id) + ") ";
}

}  // namespace sensor_test
