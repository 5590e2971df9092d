#include "elements/world/rotator_element.h"

#include <cstdio>
#include <cstring>

#include "core/configuration.h"
#include "core/messages.h"
#include "render/scene/piece.h"

namespace {

rotator_element* rotator_of(void* unit) { return static_cast<rotator_element*>(unit); }

float per_second() { return configuration.milliseconds_per_second(); }

bool is_zero(const vector& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

float dot(const vector& a, const vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

void copy_axes(placement* to, const placement* from) {
  to->axis_x = from->axis_x;
  to->axis_y = from->axis_y;
  to->axis_z = from->axis_z;
}

// ---- parameter lines ----------------------------------------------------------------

void apply_follow(rotator_element* self, const world_line_value* v) {
  chunk_connect followed;
  world_follow_open(&self->head, &rotator_type, &followed, &self->follow_point, v->text, "E4132");
  if (self->follow_point.is_connected()) {
    // The followed elements make the rotator a follower of their bodies.
    command join[2] = {command_word(std::int32_t{msg_connect_operator}),
                       command_word(&self->rotator.operator_point)};
    self->follow_point.send(join);
  } else {
    const active_chunk_context* c = self->loading;
    const place at{vector{c->position[0], c->position[1], c->position[2]}, static_cast<room*>(c->room)};
    self->rotator.set_place(&at);
  }
  followed.destroy();
}

void apply_done(rotator_element* self, const world_line_value* v) {
  if (!self->done_switcher.load(v->text) && element_holds_a_name(v->text))
    element_fatal_format(&self->head, &rotator_type.frame, "E4133", "chunk(load): Nem jo [forgas_kesz] van megadva: %s !",
                         v->text);
}

void apply_broke(rotator_element* self, const world_line_value* v) {
  if (!self->broke_switcher.load(v->text) && element_holds_a_name(v->text))
    element_fatal_format(&self->head, &rotator_type.frame, "E4134",
                         "chunk(load): Nem jo [forgas_megszakad] van megadva: %s !", v->text);
}

void apply_local(rotator_element* self, const world_line_value* v) {
  chunk_connect object;
  object.init();
  char names[element_text_size];
  element_copy_text(names, v->text);
  if (object.load(names)) {
    if (!object.is_object2()) {
      object.destroy();
      element_fatal_format(&self->head, &rotator_type.frame, "E4135", "chunk(load): Ez nem object: %s !", v->text);
    }
    auto* p = static_cast<piece*>(object.get_object());
    if (p == nullptr) {
      object.destroy();
      self->fatal("E4136", "chunk(load): Nincs vagy rosszul van megadva a [local] parameter !");
    }
    copy_axes(&self->base_frame, &p->place);
    if (self->rotator.place_override == 1 && p->in_room != nullptr) {
      const place at{p->place.position, p->in_room};
      self->rotator.set_place(&at);
    }
  }
  object.destroy();
}

void apply_flags(rotator_element* self, const world_line_value* v) {
  const std::uint32_t flags = static_cast<std::uint32_t>(v->whole) & 0xffu;
  self->rotator.set_locks((flags & 1) ? 1 : 0, (flags & 4) ? 1 : 0, (flags & 16) ? 1 : 0);
  // The followers are asked before each turn (and may refuse it) while the
  // notice is on.
  self->rotator.check_followers = (flags & 2) ? 1 : 0;
  self->fine_refresh = (flags & 8) ? 1 : 0;
  self->followers_may_refuse = (flags & 32) ? 1 : 0;
  self->rotator.follow_operator_transform = (flags & 64) ? 0 : 1;
  self->tracking_enabled = (flags & 128) ? 1 : 0;
}

const world_line<rotator_element> rotator_lines[] = {
    {"follow", world_line_kind::text, &apply_follow},
    {"forgas_kesz", world_line_kind::text, &apply_done},
    {"forgas_megszakad", world_line_kind::text, &apply_broke},
    {"local", world_line_kind::text, &apply_local},
    {"flags", world_line_kind::whole, &apply_flags},
};

// ---- arguments --------------------------------------------------------------------

// Three angle words into `v` (filled before): "*" keeps a component, a
// number is scaled.
void read_angles(rotator_element* self, command_line* line, vector* v, float scale) {
  static const char* const missing[3] = {"process_rotate: Nincs megadva az X tengely koruli forgatas !",
                                         "process_rotate: Nincs megadva az Y tengely koruli forgatas !",
                                         "process_rotate: Nincs megadva az Z tengely koruli forgatas !"};
  static const char* const wrong[3] = {"process_rotate: Nem jo az X tengely koruli forgatas !",
                                       "process_rotate: Nem jo az Y tengely koruli forgatas !",
                                       "process_rotate: Nem jo az Z tengely koruli forgatas !"};
  static const char* const missing_codes[3] = {"E4141", "E4143", "E4145"};
  static const char* const wrong_codes[3] = {"E4142", "E4144", "E4146"};
  float* component[3] = {&v->x, &v->y, &v->z};
  for (int i = 0; i < 3; ++i) {
    const char* word = line->next_word();
    if (word == nullptr) self->fatal(missing_codes[i], missing[i]);
    if (word[0] == '*') continue;
    float value = 0.0f;
    if (std::sscanf(word, "%f", &value) != 1) self->fatal(wrong_codes[i], wrong[i]);
    *component[i] = value * scale;
  }
}

// The piece of an object chunk named on the line, through a connection in
// the rotator's own project file; null when the chunk is no built object.
piece* named_piece(rotator_element* self, chunk_connect* connection, const char* name, const char* load_code,
                   const char* load_message) {
  connection->init();
  connection->request_project_file(&self->head.chunk_point);
  char names[element_text_size];
  element_copy_text(names, name);
  if (!connection->load(names)) {
    connection->destroy();
    element_fatal_format(&self->head, &rotator_type.frame, load_code, load_message, name);
  }
  if (!connection->is_object2()) return nullptr;
  return static_cast<piece*>(connection->get_object());
}

// ---- text commands ----------------------------------------------------------------

std::int32_t process_local(void* unit, command_line* line) {
  rotator_element* self = rotator_of(unit);
  const char* name = line->next_word();
  if (name == nullptr) self->fatal("E4137", "process_local: Nincs megadva az object !");
  chunk_connect object;
  object.init();
  object.request_project_file(&self->head.chunk_point);
  char names[element_text_size];
  element_copy_text(names, name);
  if (!object.load(names)) {
    object.destroy();
    element_fatal_format(&self->head, &rotator_type.frame, "E4138",
                         "process_local: Nem tudtuk betolteni az object chunk-ot: %s !", name);
  }
  if (!object.is_object2()) {
    object.destroy();
    element_fatal_format(&self->head, &rotator_type.frame, "E4139", "process_local: Ez nem object: %s !", name);
  }
  auto* p = static_cast<piece*>(object.get_object());
  if (p == nullptr) {
    object.destroy();
    self->fatal("E4140", "process_local: Nincs vagy rosszul van megadva az object parameter !");
  }
  placement base;
  placement::identity(&base);
  copy_axes(&base, &p->place);
  self->rotator.set_transform(&base);
  if (self->rotator.place_override == 1 && p->in_room != nullptr) {
    const place at{p->place.position, p->in_room};
    self->rotator.set_place(&at);
  }
  object.destroy();
  return 0;
}

std::int32_t process_rotate_now(void* unit, command_line* line) {
  rotator_element* self = rotator_of(unit);
  vector angles = self->rotator.angles;
  read_angles(self, line, &angles, 1.0f);
  self->rest_angles = angles;
  self->rotator.set_angles(&angles);
  self->rotation_function = rotator_element::set_at_once;
  self->rotator_begin();
  return 0;
}

std::int32_t process_rotate_speed(void* unit, command_line* line) {
  rotator_element* self = rotator_of(unit);
  if (self->locked == 1) return 0;
  self->rotator_broke(rotator_element::replaced);
  self->target = self->rotator.turn_speeds;
  read_angles(self, line, &self->target, 1.0f / per_second());
  float seconds = 0.5f;
  line->next_float(&seconds);
  // A negative time would never run out: it is taken as none.
  if (seconds < 0.0f) seconds = 0.0f;
  self->refresh_for(seconds);
  self->restart_tick_limited();
  self->rotator.turn_speed_to_reach(&self->impulse, &self->change_ticks, seconds * per_second(), &self->target);
  self->rotation_function = rotator_element::speed_change;
  self->rotator_begin();
  if (seconds == 0.0f) self->rotator_done();
  return 0;
}

std::int32_t process_rotate_to_angles(void* unit, command_line* line) {
  rotator_element* self = rotator_of(unit);
  if (self->locked == 1) return 0;
  vector angles = self->rotator.angles;
  read_angles(self, line, &angles, 1.0f);
  self->tracking = self->tracking_enabled == 1 ? 1 : 0;
  self->rotate_to(&angles, line);
  return 0;
}

std::int32_t process_rotate_back(void* unit, command_line* line) {
  rotator_element* self = rotator_of(unit);
  if (self->locked == 1) return 0;
  self->tracking = 0;
  const vector angles = self->rest_angles;
  self->rotate_to(&angles, line);
  return 0;
}

std::int32_t process_rotate_to_object(void* unit, command_line* line) {
  rotator_element* self = rotator_of(unit);
  if (self->locked == 1) return 0;
  const char* name = line->next_word();
  if (name == nullptr) self->fatal("E4148", "process_rotate_to_object: Nincs megadva az object chunk !");
  chunk_connect object;
  piece* p = named_piece(self, &object, name, "E4149",
                         "process_rotate_to_object: Nem tudtuk betolteni az object chunk-ot: %s !");
  // A chunk that is no built object gives no orientation: nothing turns.
  if (p != nullptr) {
    placement orientation;
    placement::compose(&orientation, &p->place, &self->rotator.base_inverse);
    orientation.position = vector::origin;
    self->tracking = self->tracking_enabled == 1 ? 1 : 0;
    self->rotate_to_orientation(&orientation, line);
  }
  object.destroy();
  return 0;
}

std::int32_t process_rotate_direction(void* unit, command_line* line) {
  rotator_element* self = rotator_of(unit);
  if (self->locked == 1) return 0;
  const char* name = line->next_word();
  if (name == nullptr) self->fatal("E4150", "process_rotate_direction: Nincs megadva az irany chunk !");
  chunk_connect element;
  element.init();
  element.request_project_file(&self->head.chunk_point);
  char names[element_text_size];
  element_copy_text(names, name);
  if (!element.load(names)) {
    element.destroy();
    element_fatal_format(&self->head, &rotator_type.frame, "E4151",
                         "process_rotate_direction: Nem tudtuk betolteni az irany chunk-ot: %s !", name);
  }
  const place to = world_place_of(&element);
  element.destroy();
  place from{};
  self->rotator.get_place(&from);
  vector direction{to.position.x - from.position.x, to.position.y - from.position.y, to.position.z - from.position.z};
  placement::rotate(&direction, &self->rotator.base_inverse);
  placement orientation;
  placement::identity(&orientation);
  if (is_zero(direction) || !placement::set_axes_from_direction_2(&orientation, &direction)) {
    char text[element_text_size];
    element_copy_text(text, line->get_text());
    element_fatal_format(&self->head, &rotator_type.frame, "E4152", "process_rotate_direction: Nem jó a forgatás célja: %s",
                         text);
  }
  self->tracking = self->tracking_enabled == 1 ? 1 : 0;
  self->rotate_to_orientation(&orientation, line);
  return 0;
}

std::int32_t process_follow_rotate(void* unit, command_line* line) {
  rotator_element* self = rotator_of(unit);
  if (self->locked == 1) return 0;
  self->rotator_broke(rotator_element::replaced);
  vector* rows[3] = {&self->target, &self->impulse, &self->brake_impulse};
  static const char* const codes[3] = {"E4410", "E4411", "E4412"};
  static const char* const messages[3] = {
      "process_follow_rotate: Nincsenek megadva a X tengely forgatási szög arányszámok !",
      "process_follow_rotate: Nincsenek megadva a Y tengely forgatási szög arányszámok !",
      "process_follow_rotate: Nincsenek megadva a Z tengely forgatási szög arányszámok !"};
  for (int i = 0; i < 3; ++i)
    if (!line->next_float(&rows[i]->x) || !line->next_float(&rows[i]->y) || !line->next_float(&rows[i]->z))
      self->fatal(codes[i], messages[i]);
  self->set_refresh(self->fine_refresh == 1 ? configuration.rotator_turn_refresh_time()
                                            : configuration.rotator_follow_refresh_time());
  self->restart_tick_limited();
  self->rotation_function = rotator_element::speed_following;
  self->rotator_begin();
  return 0;
}

std::int32_t process_back_is_here(void* unit, command_line*) {
  rotator_element* self = rotator_of(unit);
  command sync[1] = {command_word(std::int32_t{msg_sync})};
  self->rotator.send_to_operator(sync);
  self->rest_angles = self->rotator.angles;
  return 0;
}

std::int32_t process_set_switcher_done(void* unit, command_line* line) {
  rotator_element* self = rotator_of(unit);
  world_set_switcher(&self->head, &rotator_type.frame, &self->done_switcher, line, "E4153",
               "process_set_switcher_done: Nem letezo az uj [forgas_kesz] chunk: %s !");
  return 0;
}

std::int32_t process_set_switcher_broke(void* unit, command_line* line) {
  rotator_element* self = rotator_of(unit);
  world_set_switcher(&self->head, &rotator_type.frame, &self->broke_switcher, line, "E4154",
               "process_set_switcher_broke: Nem letezo az uj [forgas_megszakad] chunk: %s !");
  return 0;
}

std::int32_t process_break(void* unit, command_line*) {
  rotator_of(unit)->rotator_broke(rotator_element::broken);
  return 0;
}

std::int32_t process_lock(void* unit, command_line*) {
  rotator_element* self = rotator_of(unit);
  if (self->locked == 1) return 0;
  self->rotator_broke(rotator_element::refused);
  self->set_refresh(configuration.rotator_rest_refresh_time());
  self->restart_tick_limited();
  self->rotator.clear_turn_speed();
  self->locked = 1;
  return 0;
}

std::int32_t process_unlock(void* unit, command_line*) {
  rotator_of(unit)->locked = 0;
  return 0;
}

std::int32_t process_terminate(void* unit, command_line*) {
  element_release_unit(&rotator_of(unit)->head, &rotator_type.frame);
  return 0;
}

const command_entry rotator_commands[] = {
    {"local", &process_local},
    {"rotate", &process_rotate_now},
    {"rotate_speed", &process_rotate_speed},
    {"rotate_to", &process_rotate_to_angles},
    {"rotate_to_object", &process_rotate_to_object},
    {"rotate_back", &process_rotate_back},
    {"rotate_direction", &process_rotate_direction},
    {"follow_rotate", &process_follow_rotate},
    {"back_is_here", &process_back_is_here},
    {"set_switcher_done", &process_set_switcher_done},
    {"set_switcher_broke", &process_set_switcher_broke},
    {"break", &process_break},
    {"lock", &process_lock},
    {"unlock", &process_unlock},
    {"terminate", &process_terminate},
    {nullptr, nullptr},
};

}  // namespace

const world_type rotator_type =
    make_world_type("rotator", &rotator_element::class_handler, &rotator_element::chunk, nullptr);

// ---- the unit ----------------------------------------------------------------------

void rotator_element::fatal(const char* code, const char* message) {
  element_fatal(&head, &rotator_type.frame, code, message);
}

void rotator_element::construct() {
  element_construct(&head, &rotator_type.frame, &rotator_element::default_connect);
  follow_point.init(&empty_connect_handler);
  rotator.owner = owner_callback{this, &rotator_element::rotator_owner};
  rotator.init();
  rotator.socket.handler = &rotator_element::body_event;
  fine_refresh = rotation_function = rotation_phase = locked = 0;
  rest_angles = vector{0.0f, 0.0f, 0.0f};
  rotator.set_refresh_time(configuration.rotator_rest_refresh_time());
  done_switcher.init();
  broke_switcher.init();
  tick_restarts = 0;
  tracking_enabled = 0;
  followers_may_refuse = 0;
  target = impulse = brake_impulse = vector{0.0f, 0.0f, 0.0f};
  change_ticks = accel_steps = cruise_steps = brake_steps = 0;
  total_time = 0.0f;
  stop_at_end = tracking = retry_pending = 0;
  planned_steps = retry_wait = retry_steps = retry_accel_steps = retry_brake_steps = 0;
  placement::identity(&base_frame);
  loading = nullptr;
}

void rotator_element::destruct() {
  done_switcher.release();
  broke_switcher.release();
  rotator.release();
  element_unlink_point(&follow_point);
  element_destruct(&head);
}

void rotator_element::load(const active_chunk_context* context) {
  world_load_open(&head, &rotator_type, context);
  project_file* file = world_load_project_file(&head, &rotator_type);
  placement::identity(&base_frame);
  loading = context;
  world_load_table(this, &rotator_type, context, file, rotator_lines);
  loading = nullptr;
  rotator.set_transform(&base_frame);
  rest_angles = rotator.angles;
}

// ---- rotation ----------------------------------------------------------------------

void rotator_element::refresh_after_speed() {
  set_refresh(is_zero(rotator.turn_speeds) ? configuration.rotator_rest_refresh_time()
                                           : configuration.rotator_follow_refresh_time());
}

// The interval of a command lasting `seconds`. The threshold is the word of
// the long rotations' interval itself, read as seconds.
void rotator_element::refresh_for(float seconds) {
  const bool short_interval = fine_refresh == 1 || seconds < configuration.rotator_turn_refresh_time();
  set_refresh(short_interval ? configuration.rotator_short_refresh_time() : configuration.rotator_turn_refresh_time());
}

void rotator_element::restart_tick_limited() {
  if (tick_restarts >= 10) return;
  rotator.restart_tick();
  tick_restarts += 2;
}

void rotator_element::rotator_begin() {
  switch (rotation_function) {
    case set_at_once:
      rotation_function = none;
      return;
    case speed_change:
      rotation_phase = 0;
      rotator.report_refusal = 1;
      return;
    case timed:
      rotation_phase = accelerate;
      rotator.report_refusal = 1;
      if (tracking == 1) retry_pending = 0;
      stop_at_end = (brake_steps == 0 && tracking != 0) ? 0 : 1;
      return;
    case speed_following:
      return;
    default:
      fatal("E5022", "process_rotator_begin: Nem ertelemezett forgas funkcio !");
  }
}

void rotator_element::plan_rotation(float total, float accelerate_ms, float brake_ms, const vector* to) {
  rotator.plan_turn(&impulse, &accel_steps, &cruise_steps, &brake_impulse, &brake_steps, total, accelerate_ms,
                    brake_ms, to);
}

void rotator_element::rotator_refresh() {
  for (;;) {
    if (tick_restarts > 0) --tick_restarts;
    switch (rotation_function) {
      case none:
        return;
      case speed_change:
        if (rotation_phase != 0) fatal("E5023", "process_rotator_refresh: Nem ertelemezett forgas allapot !");
        if (change_ticks-- == 0)
          rotator_done();
        else
          rotator.add_turn_impulse(&impulse);
        return;
      case speed_following: {
        vector speed{0.0f, 0.0f, 0.0f};
        float until = 0.0f;
        command ask[3] = {command_word(std::int32_t{msg_get_speed_and_tick}), command_word(&speed),
                          command_word(&until)};
        rotator.send_to_operator(ask);
        const vector turn{dot(target, speed), dot(impulse, speed), dot(brake_impulse, speed)};
        rotator.set_turn_speed(&turn);
        return;
      }
      case timed:
        break;
      default:
        fatal("E5025", "process_rotator_refresh: Nem ertelemezett forgas funkcio !");
    }
    if (tracking == 1 && retry_pending == 1 && retry_wait-- == 0) {
      rotator.clear_turn_speed();
      restart_tick_limited();
      const float r = rotator.refresh_time;
      plan_rotation(static_cast<float>(retry_steps) * r, static_cast<float>(retry_accel_steps) * r,
                    static_cast<float>(retry_brake_steps) * r, &target);
      rotator_begin();
      return;
    }
    switch (rotation_phase) {
      case accelerate:
        if (accel_steps-- != 0) {
          rotator.add_turn_impulse(&impulse);
          return;
        }
        rotation_phase = cruise;
        continue;
      case cruise:
        if (cruise_steps-- != 0) return;
        rotation_phase = brake;
        continue;
      case brake:
        if (brake_steps-- != 0) {
          rotator.add_turn_impulse(&brake_impulse);
          return;
        }
        if (tracking == 1 && retry_pending == 1) {
          rotation_phase = hold;
          rotator.clear_turn_speed();
          return;
        }
        if (stop_at_end == 1) rotator.clear_turn_speed();
        rotator_done();
        return;
      case hold:
        return;
      default:
        fatal("E5024", "process_rotator_refresh: Nem ertelemezett forgas allapot !");
    }
  }
}

void rotator_element::rotator_done() {
  switch (rotation_function) {
    case none:
      return;
    case speed_change:
      rotator.report_refusal = 0;
      rotator.set_turn_speed(&target);
      refresh_after_speed();
      break;
    case timed:
      rotator.report_refusal = 0;
      set_refresh(configuration.rotator_rest_refresh_time());
      tracking = 0;
      break;
    case speed_following:
      set_refresh(configuration.rotator_rest_refresh_time());
      break;
    default:
      fatal("E5026", "process_rotator_done: Nem ertelemezett forgas funkcio !");
  }
  rotation_function = none;
  done_switcher.on();
}

void rotator_element::rotator_broke(int reason) {
  switch (rotation_function) {
    case none:
      return;
    case speed_change:
      refresh_after_speed();
      rotator.report_refusal = 0;
      break;
    case timed:
      if (tracking != 1) {
        refresh_after_speed();
        rotator.report_refusal = 0;
        break;
      }
      rotator.report_refusal = 0;
      if (reason == replaced) {
        rotation_function = none;
        return;
      }
      if (reason == refused && broke_switcher.output.is_connected()) {
        broke_switcher.on();
        return;
      }
      back_off();
      return;
    case speed_following:
      set_refresh(configuration.rotator_rest_refresh_time());
      break;
    default:
      fatal("E5027", "process_rotator_broke: Nem ertelemezett forgas funkcio !");
  }
  rotation_function = none;
  broke_switcher.on();
}

// A refused tracking rotation turns back to the rest orientation, holds
// there about a second and tries its own target again.
void rotator_element::back_off() {
  rotator.clear_turn_speed();
  if (retry_pending == 1) {
    rotation_phase = hold;
    return;
  }
  const float r = rotator.refresh_time;
  retry_wait = static_cast<std::int32_t>(per_second() / r);
  if (retry_wait < 1) retry_wait = 1;
  retry_accel_steps = accel_steps < 1 ? 1 : accel_steps;
  retry_brake_steps = brake_steps < 1 ? 1 : brake_steps;
  retry_steps = accel_steps + cruise_steps + brake_steps;
  restart_tick_limited();
  std::int32_t back = 2 * (planned_steps - retry_steps);
  if (back < 2) back = 2;
  const float back_time = static_cast<float>(back) * r;
  plan_rotation(back_time, back_time * 0.5f, back_time * 0.5f, &rest_angles);
  if (back < retry_wait) {
    retry_steps += back / 2;
    retry_wait += (retry_wait - back) / 2;
  } else {
    retry_steps += retry_wait / 2;
  }
  rotator_begin();
  retry_pending = 1;
}

void rotator_element::rotate_to(const vector* angles, command_line* line) {
  float total = 0.0f;
  if (!line->next_float(&total)) fatal("E4147", "process_rotate_to: Meg kell adni a teljes idotartamot !");
  if (rotation_function == timed && total_time == total && target.x == angles->x && target.y == angles->y &&
      target.z == angles->z)
    return;
  float accelerate_s = total < 1.0f ? total * 0.5f : 0.5f;
  float brake_s = accelerate_s;
  if (line->next_float(&accelerate_s)) line->next_float(&brake_s);
  const std::uint32_t keep_tracking = tracking;
  rotator_broke(replaced);
  tracking = keep_tracking;
  target = *angles;
  total_time = total;
  refresh_for(total);
  restart_tick_limited();
  const float ms = per_second();
  plan_rotation(total * ms, accelerate_s * ms, brake_s * ms, &target);
  if (tracking == 1) planned_steps = accel_steps + cruise_steps + brake_steps;
  rotation_function = timed;
  rotator_begin();
}

void rotator_element::rotate_to_orientation(const placement* orientation, command_line* line) {
  std::int32_t lx, ly, lz;
  rotator.get_locks(&lx, &ly, &lz);
  std::int32_t mode = 0;
  if (lx) mode |= placement::skip_x;
  if (ly) mode |= placement::skip_y;
  if (lz || (!lx && !ly)) mode |= placement::skip_z;
  vector angles;
  placement::get_angles(&angles, orientation, mode);
  if (!lx && !ly && !lz) {
    // The Z angle that is left once the X and Y turns are undone.
    placement turn, undo, rest;
    const vector xy{angles.x, angles.y, 0.0f};
    placement::set(&turn, &vector::origin, &xy);
    placement::invert(&undo, &turn);
    rest = *orientation;
    placement::rotate_axes(&rest, &undo);
    vector z_only;
    placement::get_angles(&z_only, &rest, placement::skip_y);
    angles.z = z_only.z;
  }
  rotate_to(&angles, line);
}

// ---- handlers ----------------------------------------------------------------------

std::int32_t rotator_element::chunk(connect_point* point, command* cmd) {
  switch (command_int(cmd, 0)) {
    case msg_chunk_load:
      reinterpret_cast<rotator_element*>(element_of_chunk_point(point))->load(command_ptr<active_chunk_context>(cmd, 1));
      return 0;
    case msg_chunk_position: {
      auto* self = reinterpret_cast<rotator_element*>(element_of_chunk_point(point));
      command sync[1] = {command_word(std::int32_t{msg_sync})};
      self->rotator.send_to_operator(sync);
      place at{};
      self->rotator.get_place(&at);
      const float position[3] = {at.position.x, at.position.y, at.position.z};
      element_answer_position(cmd, position, at.in_room);
      return 0;
    }
    default:
      return element_chunk_common(point, cmd, &rotator_type.frame);
  }
}

std::int32_t rotator_element::class_handler(connect_point* point, command* cmd) {
  return element_class_handler<rotator_element>(point, cmd);
}

std::int32_t rotator_element::default_connect(connect_point* point, command* cmd) {
  rotator_element* self = reinterpret_cast<rotator_element*>(element_of_default_point(point));
  switch (command_int(cmd, 0)) {
    case msg_command_line:
      process(&self->head, command_ptr<command_line>(cmd, 1));
      return 1;
    case msg_set_position:
      if (self->follow_point.is_connected())
        self->follow_point.send(cmd);
      else
        self->rotator.send_to_operator(cmd);
      return 0;
    case msg_disconnect:
    case msg_disconnect_release:
      element_end(&self->head, &rotator_type.frame);
      return 0;
    case msg_connect_operator:
      self->rotator.connect_follower(command_ptr<connect_point>(cmd, 1));
      return 0;
    case msg_connect_default:
      command_ptr<connect_point>(cmd, 1)->connect(&self->head.default_point);
      return 0;
    case msg_set_refresh_time:
      self->rotator.set_refresh_time(command_float(cmd, 1));
      return 0;
    default:
      self->rotator.send_to_operator(cmd);
      return 0;
  }
}

// The rotator's events: the owner's callback inside its tick may end the
// element (a done switcher whose target sends "terminate" back), so the
// element stays until the event is over.
std::int32_t rotator_element::body_event(timer_user_record* user, command* cmd) {
  auto* self = reinterpret_cast<rotator_element*>(reinterpret_cast<char*>(user) - offsetof(rotator_element, rotator) -
                                                  offsetof(simple_rotator, socket));
  element_busy_scope busy(&self->head);
  return simple_rotator::event_connect(user, cmd);
}

std::int32_t rotator_element::rotator_owner(void* owner, command* cmd) {
  rotator_element* self = rotator_of(owner);
  // A switcher's target may end the element while the callback sends.
  element_busy_scope busy(&self->head);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      element_identify(&self->head, &rotator_type.frame, command_ptr<char>(cmd, 1));
      return 0;
    case msg_at_rest:
      self->rotator_refresh();
      return 0;
    case msg_moving_linear:
      self->rotator_broke(refused);
      return 0;
    default:
      self->fatal("E5113", "rotator: Nem kiertekelheto command !");
  }
}

void rotator_element::process(game_element* element, command_line* line) {
  element_process(element, &rotator_type.frame, rotator_commands, line);
}
