/*
 * Moves one physical body by text commands: jumps, speed changes and timed paths. A movement
 * command is dropped while the motion is locked; otherwise it breaks the running movement, stores
 * a new motion.target, picks a refresh interval and starts the motion. timed_motion keeps the
 * phases and reaches the body through the function table mover_body, and the body's force records
 * come back to mover(), which steps the motion once for each. rest_place is the shared return
 * point, written by set_place and back_is_here and read by move_back.
 */
#include "elements/world/mover_element.h"

#include <cstring>

#include "core/configuration.h"
#include "core/messages.h"
#include "shell/devices/scene_device.h"

namespace {

mover_element* mover_of(void* unit) { return static_cast<mover_element*>(unit); }

// Bridges the level's seconds and the body's milliseconds: speeds are divided by it and durations
// multiplied.
float per_second() { return configuration.milliseconds_per_second(); }

// The comparison is exact, so a speed of 0.0001 still counts as moving.
bool is_zero(const vector& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// ---- parameter lines ----------------------------------------------------------------

void apply_mass(mover_element* self, const world_line_value* v) {
  // The negated comparison refuses a NaN along with zero and negative masses.
  if (!(v->real > 0.0f)) self->fatal("E4088", "chunk(load): Csak pozitiv (nem nulla) tomeg lehet !");
  self->body.set_mass(v->real);
}
void apply_friction(mover_element* self, const world_line_value* v) { self->body.set_friction(v->real); }
void apply_impulse_loss(mover_element* self, const world_line_value* v) { self->body.set_impulse_loss(v->real); }
void apply_flags(mover_element* self, const world_line_value* v) {
  // For example 6 (2 + 4) sets fine and fixed refresh, and 12 (4 + 8) sets fixed refresh and
  // tracking.
  const std::int32_t flags = v->whole;
  // "flags" is read after "tomeg", so this bit has the last word on the mass.
  if (flags & 1) self->body.set_mass_minus_one();
  self->fine_refresh = (flags & 2) ? 1 : 0;
  self->fixed_refresh = (flags & 4) ? 1 : 0;
  // Set on the body directly, because set_refresh ignores its calls once fixed_refresh is 1.
  if (self->fixed_refresh == 1) self->body.set_refresh_time(configuration.mover_short_refresh_time());
  self->motion.tracking_enabled = (flags & 8) ? 1 : 0;
}
void apply_done(mover_element* self, const world_line_value* v) {
  timed_motion_load_switcher(&self->head, &mover_type.frame, &self->motion.done_switcher, v->text, "mozgas_kesz",
                             "E4089");
}
void apply_broke(mover_element* self, const world_line_value* v) {
  timed_motion_load_switcher(&self->head, &mover_type.frame, &self->motion.broke_switcher, v->text, "mozgas_megszakad",
                             "E4090");
}

const world_line<mover_element> mover_lines[] = {
    {"tomeg", world_line_kind::real, &apply_mass},
    {"surlodas", world_line_kind::real, &apply_friction},
    {"impulzus_veszteseg", world_line_kind::real, &apply_impulse_loss},
    {"flags", world_line_kind::whole, &apply_flags},
    {"mozgas_kesz", world_line_kind::text, &apply_done},
    {"mozgas_megszakad", world_line_kind::text, &apply_broke},
};

// ---- naming an element ----------------------------------------------------------------

// The place of the element named by `name`, through a connection that
// resolves bare names in the scene's project file (`in_scene`) or in the
// mover's own; `code` and `message` when nothing connects.
place named_place(mover_element* self, const char* name, bool in_scene, const char* code, const char* message) {
  chunk_connect connection;
  connection.init();
  // set_position looks in the scene's file; set_speed_to and move_to look in the mover's own.
  if (in_scene)
    scene::set_project_file_of(&connection);
  else
    connection.request_project_file(&self->head.chunk_point);
  char names[element_text_size];
  element_copy_text(names, name);
  if (!connection.load(names)) {
    // fatal does not return, so the connection is destroyed first. The report then uses `name`,
    // which loading has not touched.
    connection.destroy();
    element_fatal_format(&self->head, &mover_type.frame, code, message, name);
  }
  // The place is copied out before the connection that answers for it goes away.
  const place at = world_place_of(&connection);
  connection.destroy();
  return at;
}

// ---- text commands ----------------------------------------------------------------

std::int32_t process_set_position(void* unit, command_line* line) {
  mover_element* self = mover_of(unit);
  const char* name = line->next_word();
  if (name == nullptr) self->fatal("E4091", "process_set_position: Nincs megadva a pozicio !");
  const place at = named_place(self, name, true, "E4092", "process_set_position: Nem tudtuk betolteni a pozicio chunk-ot: %s !");
  // Through set_place the named position also becomes the one that move_back returns to.
  self->set_place(&at);
  return 0;
}

std::int32_t process_set_speed(void* unit, command_line* line) {
  mover_element* self = mover_of(unit);
  // A locked mover drops the command before it reads a word, so even a malformed line makes no
  // report.
  if (self->motion.locked == 1) return 0;
  // The running movement is ended while its own target and function are still in place; the new
  // ones are written afterwards.
  self->movement_broke(mover_element::replaced);
  vector v{0.0f, 0.0f, 0.0f};
  if (!line->next_float(&v.x) || !line->next_float(&v.y) || !line->next_float(&v.z))
    self->fatal("E1023", "process_set_speed: Nincs megadva a sebesseg !");
  // With 1000 milliseconds per second, "2 0 0" gives a target of (0.002, 0, 0).
  const float k = 1.0f / per_second();
  self->motion.target = vector{v.x * k, v.y * k, v.z * k};
  // The duration is optional. The result of next_float is ignored, which relies on it leaving 0.5
  // in place when the line has no more numbers.
  float seconds = 0.5f;
  line->next_float(&seconds);
  self->start_speed_change(seconds);
  return 0;
}

std::int32_t process_set_speed_to(void* unit, command_line* line) {
  mover_element* self = mover_of(unit);
  if (self->motion.locked == 1) return 0;
  self->movement_broke(mover_element::replaced);
  const char* name = line->next_word();
  if (name == nullptr) self->fatal("E4093", "process_set_speed_to: Nincs megadva az iurany pozicio !");
  const place p = named_place(self, name, false, "E4094",
                              "process_set_speed_to: Nem tudtuk betolteni az irany pozicio chunk-ot: %s !");
  // Only the direction from the body's present place is used: the mover does not stop at the named
  // position, and the direction is not worked out again later.
  place q{};
  self->body.get_place(&q);
  float speed = 0.0f;
  if (!line->next_float(&speed)) self->fatal("E1024", "process_set_speed_to: Nincs megadva a sebesseg értéke !");
  const vector d{p.position.x - q.position.x, p.position.y - q.position.y, p.position.z - q.position.z};
  // Already at the position there is no direction to take, so the mover slows to a halt instead of
  // normalising a zero vector.
  if (is_zero(d)) {
    self->motion.target = vector{0.0f, 0.0f, 0.0f};
  } else {
    vector unit_d;
    vector::normalise(&unit_d, &d);
    // From (0, 0, 0) toward (3, 0, 4) at speed 10, the unit vector (0.6, 0, 0.8) becomes a target
    // of (0.006, 0, 0.008) per millisecond.
    const float k = speed / per_second();
    self->motion.target = vector{unit_d.x * k, unit_d.y * k, unit_d.z * k};
  }
  float seconds = 0.5f;
  line->next_float(&seconds);
  self->start_speed_change(seconds);
  return 0;
}

std::int32_t process_move_to(void* unit, command_line* line) {
  mover_element* self = mover_of(unit);
  timed_motion& motion = self->motion;
  if (motion.locked == 1) return 0;
  const char* name = line->next_word();
  if (name == nullptr) self->fatal("E4095", "process_move_to: Nincs megadva a pozicio !");
  // The whole line is read before the running movement is broken.
  const place p =
      named_place(self, name, false, "E4096", "process_move_to: Nem tudtuk betolteni a pozicio chunk-ot: %s !");
  float total = 0.0f;
  if (!line->next_float(&total)) self->fatal("E4097", "process_move_to: Meg kell adni a teljes idotartamot !");
  float accelerate, brake;
  timed_motion_read_phase_times(line, total, &accelerate, &brake);
  // Decided afresh at each start from bit 8 of "flags"; move_back switches tracking off instead.
  motion.tracking = motion.tracking_enabled == 1 ? 1 : 0;
  self->movement_broke(mover_element::replaced);
  // The interval is chosen before the start, so a plan counted in steps is made for the interval
  // the movement will run at.
  self->refresh_for(total);
  motion.target = p.position;
  // The address given is that of the stored target, which lives as long as the mover, not that of
  // the local place.
  motion.start_timed(total, accelerate, brake, &motion.target);
  return 0;
}

std::int32_t process_move_back(void* unit, command_line* line) {
  mover_element* self = mover_of(unit);
  timed_motion& motion = self->motion;
  if (motion.locked == 1) return 0;
  float total = 0.0f;
  if (!line->next_float(&total)) self->fatal("E4098", "process_move_back: Meg kell adni a teljes idotartamot !");
  self->movement_broke(mover_element::replaced);
  float accelerate, brake;
  timed_motion_read_phase_times(line, total, &accelerate, &brake);
  // The position is copied, so a back_is_here during the return does not bend the path under way.
  motion.target = self->rest_place.position;
  self->refresh_for(total);
  motion.tracking = 0;
  motion.start_timed(total, accelerate, brake, &motion.target);
  return 0;
}

std::int32_t process_back_is_here(void* unit, command_line*) {
  mover_element* self = mover_of(unit);
  // Takes the place as it is now, room included, even in the middle of a movement.
  self->body.get_place(&self->rest_place);
  return 0;
}

std::int32_t process_set_switcher_done(void* unit, command_line* line) {
  mover_element* self = mover_of(unit);
  world_set_switcher(&self->head, &mover_type.frame, &self->motion.done_switcher, line, "E4099",
                     "process_set_switcher_done: Nem letezo az uj [mozgas_kesz] chunk: %s !");
  return 0;
}

std::int32_t process_set_switcher_broke(void* unit, command_line* line) {
  mover_element* self = mover_of(unit);
  world_set_switcher(&self->head, &mover_type.frame, &self->motion.broke_switcher, line, "E4100",
                     "process_set_switcher_broke: Nem letezo az uj [mozgas_megszakad] chunk: %s !");
  return 0;
}

std::int32_t process_break(void* unit, command_line*) {
  mover_of(unit)->movement_broke(mover_element::broken);
  return 0;
}

std::int32_t process_lock(void* unit, command_line*) {
  mover_of(unit)->motion.lock();
  return 0;
}

std::int32_t process_unlock(void* unit, command_line*) {
  mover_element* self = mover_of(unit);
  // Without this test a stray "unlock" would reset the interval and the tick of a fixed-refresh
  // mover.
  if (self->motion.locked != 1) return 0;
  self->motion.locked = 0;
  // The interval of a fixed mover can have been replaced through body_rest_interval_now, and
  // set_refresh would refuse to restore it, so it is written directly.
  if (self->fixed_refresh == 1) {
    self->body.set_refresh_time(configuration.mover_short_refresh_time());
    self->motion.restart_tick_limited();
  }
  return 0;
}

std::int32_t process_terminate(void* unit, command_line*) {
  element_release_unit(&mover_of(unit)->head, &mover_type.frame);
  return 0;
}

const command_entry mover_commands[] = {
    {"set_position", &process_set_position},
    {"set_speed", &process_set_speed},
    {"set_speed_to", &process_set_speed_to},
    {"move_to", &process_move_to},
    {"move_back", &process_move_back},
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

// No code is given for an unknown default message, because default_connect passes those on to the
// body's operator.
const world_type mover_type = make_world_type("mover", &mover_element::class_handler, &mover_element::chunk, nullptr);

namespace {

// ---- the body of the movement ---------------------------------------------------------

void body_restart_tick(void* o) { mover_of(o)->body.restart_tick(); }
void body_stop(void* o) { mover_of(o)->body.stop(); }
void body_set_speed(void* o, const vector* v) { mover_of(o)->body.set_speed(v); }
// A tick's force is the only one on the body in that tick.
void body_add_impulse(void*, const vector* v, void* tick) { force_record_set(static_cast<force_record*>(tick), v); }
// The body writes the impulses and step counts straight into the motion's own fields, where its
// later steps find them.
void body_plan(void* o, float total, float accelerate, float brake, const vector* to) {
  mover_element* self = mover_of(o);
  timed_motion& m = self->motion;
  self->body.plan_path(&m.impulse, &m.accel_steps, &m.cruise_steps, &m.brake_impulse, &m.brake_steps, total, accelerate,
                       brake, to);
}
float body_tick_length(void* o) { return mover_of(o)->body.tick_interval; }
void body_lock(void* o, std::uint32_t on) { mover_of(o)->body.speed_locked = on; }
void body_refresh_after_speed(void* o) { mover_of(o)->refresh_after_speed(); }
// Goes through set_refresh, so a mover with fixed refresh keeps its short interval at rest.
void body_refresh_at_rest(void* o) { mover_of(o)->set_refresh(configuration.mover_rest_refresh_time()); }
const vector* body_rest(void* o) { return &mover_of(o)->rest_place.position; }
void body_fatal(void* o, const char* code, const char* message) { mover_of(o)->fatal(code, message); }
void body_interrupt(void* o, int reason) { mover_of(o)->movement_broke(reason); }
// Writes the interval even when fixed_refresh is 1, unlike body_refresh_at_rest.
void body_rest_interval_now(void* o) { mover_of(o)->body.set_refresh_time(configuration.mover_rest_refresh_time()); }

}  // namespace

// The entries are positional. Some share a signature, so swapping body_restart_tick and body_stop
// would still compile.
const timed_motion_body mover_body = {
    &body_restart_tick, &body_stop,      &body_set_speed,           &body_add_impulse,     &body_plan,
    &body_tick_length,  &body_lock,      &body_refresh_after_speed, &body_refresh_at_rest, &body_rest,
    &body_fatal,        &body_interrupt, &body_rest_interval_now};
const timed_motion_codes mover_codes = {"E5012", "E5013",
                                        "process_movement_refresh: Nem ertelemezett mozgas allapot !"};

// ---- the unit ----------------------------------------------------------------------

void mover_element::fatal(const char* code, const char* message) { element_fatal(&head, &mover_type.frame, code, message); }

void mover_element::construct() {
  element_construct(&head, &mover_type.frame, &mover_element::default_connect);
  // The owner is set before init, so the body knows whom to call from the start.
  body.owner = owner_callback{this, &mover_element::mover};
  body.init();
  // Set after init, so init cannot put another handler in its place; events then pass through
  // body_event first.
  body.socket.handler = &mover_element::body_event;
  motion.init(this, &mover_body, &mover_codes, 0, 1);
  fixed_refresh = fine_refresh = 0;
  body.set_refresh_time(configuration.mover_rest_refresh_time());
  rest_place = place{vector{0.0f, 0.0f, 0.0f}, nullptr};
}

void mover_element::destruct() {
  // The motion goes first because its functions reach into the body, and the head last because
  // reports of both are made through it.
  motion.release();
  body.release();
  element_destruct(&head);
}

void mover_element::set_place(const place* where) {
  body.set_position(where);
  rest_place = *where;
}

void mover_element::load(const active_chunk_context* context) {
  world_load_open(&head, &mover_type, context);
  const place at{vector{context->position[0], context->position[1], context->position[2]},
                 static_cast<room*>(context->room)};
  // The body stands in its place before the parameter lines are applied, and the loading position
  // is the first return point.
  set_place(&at);
  project_file* file = world_load_project_file(&head, &mover_type);
  world_load_table(this, &mover_type, context, file, mover_lines);
}

// ---- movement ------------------------------------------------------------------------

void mover_element::set_refresh(float interval) {
  if (fixed_refresh != 1) body.set_refresh_time(interval);
}

void mover_element::refresh_after_speed() {
  // Judged by the body's speed at this moment, not by the target.
  set_refresh(is_zero(body.speed) ? configuration.mover_rest_refresh_time() : configuration.mover_move_refresh_time());
}

// The interval of a command lasting `seconds`. The threshold is the word of
// the long commands' interval itself, read as seconds.
void mover_element::refresh_for(float seconds) {
  // Were the long interval 40, a command of 30 seconds would take the short interval and one of 40
  // or more the long one, unless fine_refresh is set.
  const bool short_interval = fine_refresh == 1 || seconds < configuration.mover_path_refresh_time();
  set_refresh(short_interval ? configuration.mover_short_refresh_time() : configuration.mover_path_refresh_time());
}

// Turns a target speed into an impulse and a number of ticks. The interval is set first, then the
// duration goes over in milliseconds: 0.5 seconds becomes 500 with the usual 1000.
void mover_element::start_speed_change(float seconds) {
  refresh_for(seconds);
  if (seconds != 0.0f) motion.restart_tick_limited();
  body.speed_to_reach(&motion.impulse, &motion.change_ticks, seconds * per_second(), &motion.target);
  // The function has to be set before movement_begin, which fails on one it does not know.
  motion.function = speed_change;
  movement_begin();
  // A change in no time is finished at once, without waiting for a tick; the begin still runs
  // before the done.
  if (seconds == 0.0f) movement_done();
}

// The motion's begin, step, done and broke return false for a function they cannot handle. Each
// wrapper has its own code, so the report tells the stage.
void mover_element::movement_begin() {
  if (!motion.begin()) fatal("E5011", "process_movement_begin: Nem ertelemezett mozgas funkcio !");
}

void mover_element::movement_refresh(force_record* record) {
  if (!motion.step(record)) fatal("E5014", "process_movement_refresh: Nem ertelemezett mozgas funkcio !");
}

void mover_element::movement_done() {
  if (!motion.done()) fatal("E5015", "process_movement_done: Nem ertelemezett mozgas funkcio !");
}

// The reason tells the motion why it ended: `replaced` by a new command, `broken` by the "break"
// command, `obstructed` by a speed request of the body, or whatever the motion itself passes to
// body_interrupt.
void mover_element::movement_broke(int reason) {
  if (!motion.broke(reason)) fatal("E5016", "process_movement_broke: Nem ertelemezett mozgas funkcio !");
}

// ---- handlers ----------------------------------------------------------------------

std::int32_t mover_element::chunk(connect_point* point, command* cmd) {
  switch (command_int(cmd, 0)) {
    case msg_chunk_load:
      reinterpret_cast<mover_element*>(element_of_chunk_point(point))->load(command_ptr<active_chunk_context>(cmd, 1));
      return 0;
    case msg_chunk_position: {
      place at{};
      // The mover owns its body, so the place is read directly, without the sync that a carried
      // unit sends to its operator.
      reinterpret_cast<mover_element*>(element_of_chunk_point(point))->body.get_place(&at);
      const float position[3] = {at.position.x, at.position.y, at.position.z};
      element_answer_position(cmd, position, at.in_room);
      return 0;
    }
    default:
      return element_chunk_common(point, cmd, &mover_type.frame);
  }
}

std::int32_t mover_element::class_handler(connect_point* point, command* cmd) {
  return element_class_handler<mover_element>(point, cmd);
}

std::int32_t mover_element::default_connect(connect_point* point, command* cmd) {
  mover_element* self = reinterpret_cast<mover_element*>(element_of_default_point(point));
  switch (command_int(cmd, 0)) {
    case msg_command_line:
      process(&self->head, command_ptr<command_line>(cmd, 1));
      return 1;
    case msg_set_position:
      self->set_place(command_ptr<place>(cmd, 1));
      return 0;
    case msg_get_place:
      self->body.get_place(command_ptr<place>(cmd, 1));
      return 0;
    case msg_get_speed_vector:
      self->body.get_speed(command_ptr<vector>(cmd, 1));
      return 0;
    // The scene's element list, which world_load_open joined this point to, ends the unit through
    // here.
    case msg_disconnect:
    case msg_disconnect_release:
      element_end(&self->head, &mover_type.frame);
      return 0;
    case msg_connect_operator:
      self->body.connect_operator(command_ptr<connect_point>(cmd, 1));
      return 0;
    // The answering half of world_follow_open: it links the rider's follow_point to this point,
    // and the rider's msg_connect_operator can then arrive over that link.
    case msg_connect_default:
      command_ptr<connect_point>(cmd, 1)->connect(&self->head.default_point);
      return 0;
    default:
      // Messages without a case above, msg_force_attach and msg_force_detach among them, go to the
      // body's operator point.
      return simple_mover::operated_mover(&self->body.operator_point, cmd);
  }
}

// The body's events: its tick goes on after the owner's callback, which may
// end the element (a done switcher whose target sends "terminate" back), so
// the element stays until the event is over.
std::int32_t mover_element::body_event(timer_user_record* user, command* cmd) {
  // `user` is the socket inside the body inside the mover, so both offsets are taken off. With the
  // body at 200 and its socket at 24, the mover starts 224 bytes earlier.
  auto* self = reinterpret_cast<mover_element*>(reinterpret_cast<char*>(user) - offsetof(mover_element, body) -
                                                offsetof(simple_mover, socket));
  element_busy_scope busy(&self->head);
  return simple_mover::event_connect(user, cmd);
}

std::int32_t mover_element::mover(void* owner, command* cmd) {
  mover_element* self = mover_of(owner);
  // A switcher's target may end the element while the callback sends.
  element_busy_scope busy(&self->head);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      element_identify(&self->head, &mover_type.frame, command_ptr<char>(cmd, 1));
      return 0;
    case msg_force_record:
      // The motion writes its impulse into this record, so a movement advances by one step for
      // each record it is given.
      self->movement_refresh(force_record::of(cmd));
      return 0;
    // A request for a new speed while moving means something is in the way, so the movement ends
    // as obstructed.
    case msg_speed_request:
      self->movement_broke(obstructed);
      return 0;
    default:
      self->fatal("E5103", "mover: Nem kiertekelheto command !");
  }
}

void mover_element::process(game_element* element, command_line* line) {
  element_process(element, &mover_type.frame, mover_commands, line);
}
