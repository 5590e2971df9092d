/*
 * Turns a unit about its axes on text commands and reports the end or the interruption of a turn
 * through two switchers. Parameter lines set the element up at load; text commands then break off
 * the running movement and plan the next. The shared timed_motion keeps the timing and acts on the
 * simple_rotator through the body_ functions, while the rotator's ticks come back through
 * rotator_owner and step the motion. speed_following is handled here beside the motion, so
 * refresh, done and broke treat it apart. Target, impulses and tracking are shared by successive
 * movements, hence the order: break off, fill, set the interval, start.
 */
#include "elements/world/rotator_element.h"

#include <cstdio>
#include <cstring>

#include "core/configuration.h"
#include "core/messages.h"
#include "render/scene/piece.h"

namespace {

// The command table, the motion's body functions and the owner callback hand the element over as
// void*; the pointer must be the rotator_element itself, as construct passes it.
rotator_element* rotator_of(void* unit) { return static_cast<rotator_element*>(unit); }

// Commands speak in seconds, the rotator in the time base: speeds are divided by this factor and
// durations multiplied by it.
float per_second() { return configuration.milliseconds_per_second(); }

// The test is exact, with no tolerance: a tiny leftover speed still counts as turning.
bool is_zero(const vector& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

float dot(const vector& a, const vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The position in `to` stays as it was, so the caller must have set it.
void copy_axes(placement* to, const placement* from) {
  to->axis_x = from->axis_x;
  to->axis_y = from->axis_y;
  to->axis_z = from->axis_z;
}

// ---- parameter lines ----------------------------------------------------------------

void apply_follow(rotator_element* self, const world_line_value* v) {
  // Valid only while load runs, because the branch without followed elements reads the chunk's
  // position and room through `loading`.
  chunk_connect followed;
  world_follow_open(&self->head, &rotator_type, &followed, &self->follow_point, v->text, "E4132");
  if (self->follow_point.is_connected()) {
    // The followed elements make the rotator a follower of their bodies.
    command join[2] = {command_word(std::int32_t{msg_connect_operator}),
                       command_word(&self->rotator.operator_point)};
    // The operator point goes to the followed elements, which connect it themselves; the rotator's
    // place then comes from them and not from the chunk.
    self->follow_point.send(join);
  } else {
    const active_chunk_context* c = self->loading;
    const place at{vector{c->position[0], c->position[1], c->position[2]}, static_cast<room*>(c->room)};
    self->rotator.set_place(&at);
  }
  followed.destroy();
}

void apply_done(rotator_element* self, const world_line_value* v) {
  timed_motion_load_switcher(&self->head, &rotator_type.frame, &self->motion.done_switcher, v->text, "forgas_kesz",
                             "E4133");
}
void apply_broke(rotator_element* self, const world_line_value* v) {
  timed_motion_load_switcher(&self->head, &rotator_type.frame, &self->motion.broke_switcher, v->text,
                             "forgas_megszakad", "E4134");
}

// Takes the object's axes as the base frame. They are only stored here; load hands them to the
// rotator once the whole table is read. If the names load nothing, the identity set by load
// stands.
void apply_local(rotator_element* self, const world_line_value* v) {
  chunk_connect object;
  object.init();
  char names[element_text_size];
  element_copy_text(names, v->text);
  if (object.load(names)) {
    // The connection is destroyed before the fatal report, as the code below counts on that call
    // not coming back.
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
    // The object gives the place too, but only under place_override and when it stands in a room;
    // otherwise just its axes are used.
    if (self->rotator.place_override == 1 && p->in_room != nullptr) {
      const place at{p->place.position, p->in_room};
      self->rotator.set_place(&at);
    }
  }
  object.destroy();
}

void apply_flags(rotator_element* self, const world_line_value* v) {
  // Only the low eight bits count. For example 13 is 1 + 4 + 8: the X and Y locks and the fine
  // refresh are on, and the Z lock (16) is off.
  const std::uint32_t flags = static_cast<std::uint32_t>(v->whole) & 0xffu;
  self->rotator.set_locks((flags & 1) ? 1 : 0, (flags & 4) ? 1 : 0, (flags & 16) ? 1 : 0);
  // The followers are told each turn before it is taken while the notice is
  // on, and a follower whose shape meets a body there refuses it; with the
  // carry switch as well, what the turning shape holds is carried along.
  self->rotator.check_followers = (flags & 2) ? 1 : 0;
  self->fine_refresh = (flags & 8) ? 1 : 0;
  self->rotator.carry = (flags & 32) ? 1 : 0;
  // This bit works the other way round: 64 switches the following of the operator's transform off,
  // so a plain 0 leaves it on.
  self->rotator.follow_operator_transform = (flags & 64) ? 0 : 1;
  self->motion.tracking_enabled = (flags & 128) ? 1 : 0;
}

// The kind must fit the function: text lines read v->text, and the whole one reads v->whole.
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
  // A kept component is not scaled either, so the caller must fill `v` in the units that the
  // scaled numbers will have. With scale 1, the words "* 90 *" on (10, 20, 30) give (10, 90, 30).
  float* component[3] = {&v->x, &v->y, &v->z};
  for (int i = 0; i < 3; ++i) {
    const char* word = line->next_word();
    if (word == nullptr) self->fatal(missing_codes[i], missing[i]);
    // Only the first character is looked at, and the word is used up, so the next word belongs to
    // the next axis.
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
  // On return the connection is still open, with a null result as well, and the caller must
  // destroy it after the last use of the piece. Only a failed load closes it here.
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
  // Does at run time what the [local] line does at load, but the base frame goes to the rotator at
  // once and the rest angles are left alone.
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
  // A chunk of another kind is fatal here, while named_piece answers null for it and lets its
  // caller go on.
  if (!object.is_object2()) {
    object.destroy();
    element_fatal_format(&self->head, &rotator_type.frame, "E4139", "process_local: Ez nem object: %s !", name);
  }
  auto* p = static_cast<piece*>(object.get_object());
  if (p == nullptr) {
    object.destroy();
    self->fatal("E4140", "process_local: Nincs vagy rosszul van megadva az object parameter !");
  }
  // copy_axes leaves the position alone, so the identity supplies it.
  placement base;
  placement::identity(&base);
  copy_axes(&base, &p->place);
  self->rotator.set_transform(&base);
  // The piece was reached through this connection, so its place is read before the destroy below.
  if (self->rotator.place_override == 1 && p->in_room != nullptr) {
    const place at{p->place.position, p->in_room};
    self->rotator.set_place(&at);
  }
  object.destroy();
  return 0;
}

std::int32_t process_rotate_now(void* unit, command_line* line) {
  rotator_element* self = rotator_of(unit);
  // Starting from the present angles lets "*" keep an axis as it stands.
  vector angles = self->rotator.angles;
  read_angles(self, line, &angles, 1.0f);
  // The angles set at once also become the rest that "rotate_back" returns to.
  self->rest_angles = angles;
  self->rotator.set_angles(&angles);
  self->motion.function = rotator_element::set_at_once;
  self->rotator_begin();
  return 0;
}

std::int32_t process_rotate_speed(void* unit, command_line* line) {
  rotator_element* self = rotator_of(unit);
  if (self->motion.locked == 1) return 0;
  // The old movement is broken off before the target is written, because both movements use the
  // same motion fields.
  self->rotator_broke(rotator_element::replaced);
  // "*" keeps the present turning speed of an axis. These speeds are already in the time base,
  // which is why read_angles scales only the numbers: with 1000 milliseconds to the second, 90
  // becomes 0.09.
  self->motion.target = self->rotator.turn_speeds;
  read_angles(self, line, &self->motion.target, 1.0f / per_second());
  // Half a second is the time of the change when the line gives none.
  float seconds = 0.5f;
  line->next_float(&seconds);
  // A negative time would never run out: it is taken as none.
  if (seconds < 0.0f) seconds = 0.0f;
  // The interval comes first, then the tick restart, then the plan: change_ticks has to match the
  // interval the change will run at, counted from the restarted tick.
  self->refresh_for(seconds);
  self->motion.restart_tick_limited();
  self->rotator.turn_speed_to_reach(&self->motion.impulse, &self->motion.change_ticks, seconds * per_second(),
                                    &self->motion.target);
  self->motion.function = rotator_element::speed_change;
  self->rotator_begin();
  // A change that takes no time is reported as done right away instead of at a later tick.
  // rotator_begin must come before it, since both work on the same motion.function.
  if (seconds == 0.0f) self->rotator_done();
  return 0;
}

std::int32_t process_rotate_to_angles(void* unit, command_line* line) {
  rotator_element* self = rotator_of(unit);
  if (self->motion.locked == 1) return 0;
  vector angles = self->rotator.angles;
  read_angles(self, line, &angles, 1.0f);
  // Tracking is set before rotate_to, which carries it over the breaking off of the old turn.
  self->motion.tracking = self->motion.tracking_enabled == 1 ? 1 : 0;
  self->rotate_to(&angles, line);
  return 0;
}

std::int32_t process_rotate_back(void* unit, command_line* line) {
  rotator_element* self = rotator_of(unit);
  if (self->motion.locked == 1) return 0;
  // The way back is made without tracking, even when the flags enable it.
  self->motion.tracking = 0;
  // A copy, because rotate_to keeps the pointer in use while it breaks off the old turn, and the
  // goal must not shift if the rest angles are set meanwhile.
  const vector angles = self->rest_angles;
  self->rotate_to(&angles, line);
  return 0;
}

std::int32_t process_rotate_to_object(void* unit, command_line* line) {
  rotator_element* self = rotator_of(unit);
  if (self->motion.locked == 1) return 0;
  const char* name = line->next_word();
  if (name == nullptr) self->fatal("E4148", "process_rotate_to_object: Nincs megadva az object chunk !");
  chunk_connect object;
  piece* p = named_piece(self, &object, name, "E4149",
                         "process_rotate_to_object: Nem tudtuk betolteni az object chunk-ot: %s !");
  // A chunk that is no built object gives no orientation: nothing turns.
  if (p != nullptr) {
    placement orientation;
    // The angles of the rotator are counted from its base frame, so the object's orientation is
    // brought into that frame first.
    placement::compose(&orientation, &p->place, &self->rotator.base_inverse);
    // Only the axes matter for a turn; where the object stands is dropped.
    orientation.position = vector::origin;
    self->motion.tracking = self->motion.tracking_enabled == 1 ? 1 : 0;
    self->rotate_to_orientation(&orientation, line);
  }
  object.destroy();
  return 0;
}

// Turns the rotator to face the named element. The goal is worked out once from where both stand
// now, and a later move of the element does not change it.
std::int32_t process_rotate_direction(void* unit, command_line* line) {
  rotator_element* self = rotator_of(unit);
  if (self->motion.locked == 1) return 0;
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
  // The place is copied out, so the connection can go before the direction is worked out.
  const place to = world_place_of(&element);
  element.destroy();
  place from{};
  self->rotator.get_place(&from);
  // From the rotator to the element, in world axes: from (1, 0, 0) to (4, 0, 4) it is (3, 0, 4).
  // The next call turns it into the base frame, where the angles are counted.
  vector direction{to.position.x - from.position.x, to.position.y - from.position.y, to.position.z - from.position.z};
  placement::rotate(&direction, &self->rotator.base_inverse);
  placement orientation;
  placement::identity(&orientation);
  // An element standing exactly on the rotator gives no direction, so the zero vector is caught
  // before axes are built from it.
  if (is_zero(direction) || !placement::set_axes_from_direction_2(&orientation, &direction)) {
    char text[element_text_size];
    element_copy_text(text, line->get_text());
    element_fatal_format(&self->head, &rotator_type.frame, "E4152", "process_rotate_direction: Nem jó a forgatás célja: %s",
                         text);
  }
  self->motion.tracking = self->motion.tracking_enabled == 1 ? 1 : 0;
  self->rotate_to_orientation(&orientation, line);
  return 0;
}

std::int32_t process_follow_rotate(void* unit, command_line* line) {
  rotator_element* self = rotator_of(unit);
  if (self->motion.locked == 1) return 0;
  self->rotator_broke(rotator_element::replaced);
  // The nine ratios borrow three vectors of the motion's plan, which is free while the speed is
  // followed: target holds the row for the X turn, impulse for Y and brake_impulse for Z. The old
  // movement must be broken off first, as it may still be using them.
  vector* rows[3] = {&self->motion.target, &self->motion.impulse, &self->motion.brake_impulse};
  static const char* const codes[3] = {"E4410", "E4411", "E4412"};
  static const char* const messages[3] = {
      "process_follow_rotate: Nincsenek megadva a X tengely forgatási szög arányszámok !",
      "process_follow_rotate: Nincsenek megadva a Y tengely forgatási szög arányszámok !",
      "process_follow_rotate: Nincsenek megadva a Z tengely forgatási szög arányszámok !"};
  // All nine numbers are required; "*" has no meaning here.
  for (int i = 0; i < 3; ++i)
    if (!line->next_float(&rows[i]->x) || !line->next_float(&rows[i]->y) || !line->next_float(&rows[i]->z))
      self->fatal(codes[i], messages[i]);
  // Following has no duration, so refresh_for cannot choose the interval; the fine refresh flag
  // decides alone.
  self->set_refresh(self->fine_refresh == 1 ? configuration.rotator_turn_refresh_time()
                                            : configuration.rotator_follow_refresh_time());
  self->motion.restart_tick_limited();
  self->motion.function = rotator_element::speed_following;
  self->rotator_begin();
  return 0;
}

std::int32_t process_back_is_here(void* unit, command_line*) {
  rotator_element* self = rotator_of(unit);
  // The operator is asked to sync before the angles are read, so that the rest is taken from the
  // state after it.
  command sync[1] = {command_word(std::int32_t{msg_sync})};
  self->rotator.send_to_operator(sync);
  self->rest_angles = self->rotator.angles;
  return 0;
}

std::int32_t process_set_switcher_done(void* unit, command_line* line) {
  rotator_element* self = rotator_of(unit);
  world_set_switcher(&self->head, &rotator_type.frame, &self->motion.done_switcher, line, "E4153",
                     "process_set_switcher_done: Nem letezo az uj [forgas_kesz] chunk: %s !");
  return 0;
}

std::int32_t process_set_switcher_broke(void* unit, command_line* line) {
  rotator_element* self = rotator_of(unit);
  world_set_switcher(&self->head, &rotator_type.frame, &self->motion.broke_switcher, line, "E4154",
                     "process_set_switcher_broke: Nem letezo az uj [forgas_megszakad] chunk: %s !");
  return 0;
}

// The lock is not tested, so a locked rotator can still be stopped this way.
std::int32_t process_break(void* unit, command_line*) {
  rotator_of(unit)->rotator_broke(rotator_element::broken);
  return 0;
}

// While locked is 1, the commands that plan a turn or follow the carrier return 0 before reading
// their words. "rotate" and "local" do not test it and still act.
std::int32_t process_lock(void* unit, command_line*) {
  rotator_of(unit)->motion.lock();
  return 0;
}

// Nothing starts here: a command that came during the lock was dropped, not kept, and must be sent
// again.
std::int32_t process_unlock(void* unit, command_line*) {
  rotator_of(unit)->motion.locked = 0;
  return 0;
}

std::int32_t process_terminate(void* unit, command_line*) {
  element_release_unit(&rotator_of(unit)->head, &rotator_type.frame);
  return 0;
}

// The null pair marks the end of the table, so new commands go above it.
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

namespace {

// ---- the body of the rotation ---------------------------------------------------------

// The restarted tick runs at once but at the time base, where a plan takes
// its start: the turn due since then is made (and told) first.
void body_restart_tick(void* o) {
  simple_rotator& r = rotator_of(o)->rotator;
  r.transform_step();
  r.restart_tick();
}
void body_stop(void* o) { rotator_of(o)->rotator.clear_turn_speed(); }
void body_set_speed(void* o, const vector* v) { rotator_of(o)->rotator.set_turn_speed(v); }
void body_add_impulse(void* o, const vector* v, void*) { rotator_of(o)->rotator.add_turn_impulse(v); }
// The rotator works out the plan and writes the impulses and the step counts of the three phases
// straight into the motion that asked for it.
void body_plan(void* o, float total, float accelerate, float brake, const vector* to) {
  rotator_element* self = rotator_of(o);
  timed_motion& m = self->motion;
  self->rotator.plan_turn(&m.impulse, &m.accel_steps, &m.cruise_steps, &m.brake_impulse, &m.brake_steps, total,
                          accelerate, brake, to);
}
float body_tick_length(void* o) { return rotator_of(o)->rotator.refresh_time; }
// While a rotation runs, a turn that a follower refuses is reported.
void body_lock(void* o, std::uint32_t on) { rotator_of(o)->rotator.report_refusal = on; }
void body_refresh_after_speed(void* o) { rotator_of(o)->refresh_after_speed(); }
void body_refresh_at_rest(void* o) { rotator_of(o)->set_refresh(configuration.rotator_rest_refresh_time()); }
const vector* body_rest(void* o) { return &rotator_of(o)->rest_angles; }
void body_fatal(void* o, const char* code, const char* message) { rotator_of(o)->fatal(code, message); }
void body_interrupt(void* o, int reason) { rotator_of(o)->rotator_broke(reason); }
// Sets the interval on the rotator directly, not through set_refresh as body_refresh_at_rest does.
void body_rest_interval_now(void* o) {
  rotator_of(o)->rotator.set_refresh_time(configuration.rotator_rest_refresh_time());
}

}  // namespace

// The entries are matched by position to the members of timed_motion_body, so the order here must
// follow that type's. Swapping two entries of the same signature would compile without a word.
const timed_motion_body rotator_body = {
    &body_restart_tick, &body_stop,      &body_set_speed,           &body_add_impulse,     &body_plan,
    &body_tick_length,  &body_lock,      &body_refresh_after_speed, &body_refresh_at_rest, &body_rest,
    &body_fatal,        &body_interrupt, &body_rest_interval_now};
const timed_motion_codes rotator_codes = {"E5023", "E5024",
                                          "process_rotator_refresh: Nem ertelemezett forgas allapot !"};

// ---- the unit ----------------------------------------------------------------------

void rotator_element::fatal(const char* code, const char* message) {
  element_fatal(&head, &rotator_type.frame, code, message);
}

void rotator_element::construct() {
  element_construct(&head, &rotator_type.frame, &rotator_element::default_connect);
  follow_point.init(&empty_connect_handler);
  rotator.owner = owner_callback{this, &rotator_element::rotator_owner};
  rotator.init();
  // Events of the rotator's socket go to body_event, which keeps the element busy and then calls
  // the rotator's own event_connect.
  rotator.socket.handler = &rotator_element::body_event;
  // `this` is the pointer that the body functions get back as void* and cast with rotator_of.
  motion.init(this, &rotator_body, &rotator_codes, 1, 0);
  fine_refresh = 0;
  rest_angles = vector{0.0f, 0.0f, 0.0f};
  rotator.set_refresh_time(configuration.rotator_rest_refresh_time());
  total_time = 0.0f;
  placement::identity(&base_frame);
  loading = nullptr;
}

// The motion and the rotator go while the head is still whole; the head is destructed last.
void rotator_element::destruct() {
  motion.release();
  rotator.release();
  element_unlink_point(&follow_point);
  element_destruct(&head);
}

void rotator_element::load(const active_chunk_context* context) {
  world_load_open(&head, &rotator_type, context);
  project_file* file = world_load_project_file(&head, &rotator_type);
  placement::identity(&base_frame);
  // Set only while the table is read, for apply_follow; the context belongs to the caller and must
  // not be kept beyond this call.
  loading = context;
  world_load_table(this, &rotator_type, context, file, rotator_lines);
  loading = nullptr;
  // Applied after the table, so a [local] line counts wherever it stands; without one the base is
  // the identity. The rest angles are then read from the rotator with this frame in place.
  rotator.set_transform(&base_frame);
  rest_angles = rotator.angles;
}

// ---- rotation ----------------------------------------------------------------------

void rotator_element::refresh_after_speed() {
  // A speed change that ends in standstill drops to the rest interval, and one that leaves the
  // rotator turning keeps the follow interval.
  set_refresh(is_zero(rotator.turn_speeds) ? configuration.rotator_rest_refresh_time()
                                           : configuration.rotator_follow_refresh_time());
}

// The interval of a command lasting `seconds`. The threshold is the word of
// the long rotations' interval itself, read as seconds.
void rotator_element::refresh_for(float seconds) {
  // The comparison is strict. If the word were 20, a turn of 10 seconds would get the short
  // interval and one of 20 seconds the long one, unless the fine refresh is on.
  const bool short_interval = fine_refresh == 1 || seconds < configuration.rotator_turn_refresh_time();
  set_refresh(short_interval ? configuration.rotator_short_refresh_time() : configuration.rotator_turn_refresh_time());
}

// set_at_once has already been carried out by its command and goes straight back to none.
// speed_following needs no start, as each refresh works out the speed anew. The rest is the
// motion's, and a false answer means that it does not know the function.
void rotator_element::rotator_begin() {
  switch (motion.function) {
    case set_at_once:
      motion.function = none;
      return;
    case speed_following:
      return;
    default:
      if (!motion.begin()) fatal("E5022", "process_rotator_begin: Nem ertelemezett forgas funkcio !");
  }
}

void rotator_element::rotator_refresh() {
  // True means that the motion handled this tick; of what is left, only speed_following is valid.
  if (motion.step(nullptr)) return;
  if (motion.function != speed_following) fatal("E5025", "process_rotator_refresh: Nem ertelemezett forgas funkcio !");
  // The turning speeds follow the carrier's speed by the three ratio rows.
  vector speed{0.0f, 0.0f, 0.0f};
  float until = 0.0f;
  // The operator answers through the two addresses. The speed starts at zero, so without an answer
  // the turning speed becomes zero; the tick time is not used.
  command ask[3] = {command_word(std::int32_t{msg_get_speed_and_tick}), command_word(&speed), command_word(&until)};
  rotator.send_to_operator(ask);
  // One row for each turning axis. With the X row (0, 0, 2) and a carrier speed of (0, 0, 0.5),
  // the X turning speed is 1. It replaces the previous speed and does not add to it.
  const vector turn{dot(motion.target, speed), dot(motion.impulse, speed), dot(motion.brake_impulse, speed)};
  rotator.set_turn_speed(&turn);
}

void rotator_element::rotator_done() {
  if (motion.function == speed_following) {
    set_refresh(configuration.rotator_rest_refresh_time());
    // The function is cleared before the switcher sends, because its target may send this rotator
    // a new command, and clearing afterwards would wipe out the movement that command started.
    motion.function = none;
    motion.done_switcher.on();
    return;
  }
  if (!motion.done()) fatal("E5026", "process_rotator_done: Nem ertelemezett forgas funkcio !");
}

void rotator_element::rotator_broke(int reason) {
  // Following ends the same way for each reason, so `reason` matters only to the motion. As in
  // rotator_done, the function is cleared before the switcher sends.
  if (motion.function == speed_following) {
    set_refresh(configuration.rotator_rest_refresh_time());
    motion.function = none;
    motion.broke_switcher.on();
    return;
  }
  if (!motion.broke(reason)) fatal("E5027", "process_rotator_broke: Nem ertelemezett forgas funkcio !");
}

void rotator_element::rotate_to(const vector* angles, command_line* line) {
  float total = 0.0f;
  if (!line->next_float(&total)) fatal("E4147", "process_rotate_to: Meg kell adni a teljes idotartamot !");
  // Repeating the command of the running turn lets it run on instead of starting it over:
  // "rotate_to 0 90 0 4" sent twice is one turn of 4 seconds. Only the goal and the total time are
  // compared, not the phase times.
  if (motion.function == timed && total_time == total && motion.target.x == angles->x && motion.target.y == angles->y &&
      motion.target.z == angles->z)
    return;
  float accelerate_s, brake_s;
  // The words are read before the old turn is broken off.
  timed_motion_read_phase_times(line, total, &accelerate_s, &brake_s);
  // The command has set tracking for the new turn, while rotator_broke still works on the old one,
  // so the value is put aside and restored.
  const std::uint32_t keep_tracking = motion.tracking;
  rotator_broke(replaced);
  motion.tracking = keep_tracking;
  motion.target = *angles;
  total_time = total;
  // Chosen before start_timed, so that the plan's steps fit the interval the turn will run at.
  refresh_for(total);
  motion.start_timed(total, accelerate_s, brake_s, &motion.target);
}

void rotator_element::rotate_to_orientation(const placement* orientation, command_line* line) {
  std::int32_t lx, ly, lz;
  rotator.get_locks(&lx, &ly, &lz);
  // Locked axes are left out of the reading. Z is also left out when X and Y are both free: with
  // no lock at all, it is worked out separately below. With only X locked, Y and Z are read
  // together.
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
    // Only the Z of this second reading is used; X and Y stay as the first one found them.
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
      // The operator is asked to sync first, so that the place answered is the one after it.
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

// Entry for messages sent to the element as a whole. A command line answers 1, and the other cases
// answer 0.
std::int32_t rotator_element::default_connect(connect_point* point, command* cmd) {
  rotator_element* self = reinterpret_cast<rotator_element*>(element_of_default_point(point));
  switch (command_int(cmd, 0)) {
    case msg_command_line:
      process(&self->head, command_ptr<command_line>(cmd, 1));
      return 1;
    // With followed elements the rotator's place comes from them, so they are the ones to move;
    // otherwise the message goes to the rotator's own operator.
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
    // The sender's point becomes a follower of the rotator and is carried by its turns, whereas
    // msg_connect_default ties it to the element's default point.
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
      // Messages not handled above belong to whatever carries the rotator and are passed on
      // unchanged.
      self->rotator.send_to_operator(cmd);
      return 0;
  }
}

// The rotator's events: the owner's callback inside its tick may end the
// element (a done switcher whose target sends "terminate" back), so the
// element stays until the event is over.
std::int32_t rotator_element::body_event(timer_user_record* user, command* cmd) {
  // `user` must be the socket inside this element's rotator, where construct installed the
  // handler. Both offsets are taken off to get back to the element: with the rotator at 200 and
  // the socket at 16 within it, 216 bytes.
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
    // Each tick of the rotator drives the running movement one step further.
    case msg_rotator_ticked:
      self->rotator_refresh();
      return 0;
    // Reported while body_lock has report_refusal on; the refusal is passed on as the reason of
    // the interruption.
    case msg_rotator_refused:
      self->rotator_broke(refused);
      return 0;
    default:
      self->fatal("E5113", "rotator: Nem kiertekelheto command !");
  }
}

void rotator_element::process(game_element* element, command_line* line) {
  element_process(element, &rotator_type.frame, rotator_commands, line);
}
