/*
 * Runs one light from project file lines, text commands and messages of its carrier and timer.
 * Loading attaches a scene_light, ties the carrier to a fixed place or a followed element, then
 * applies flags. When the carrier reports a visible room, frame_step brings the running process up
 * to the game time, copies the carrier's place into the light and hands it to scene_control.
 * Static lights take another path: a flag on the record switches them, and they are neither moved
 * nor added per frame. Commands and processes change the same record, so a command given during a
 * process alters what the process continues from.
 */
#include "elements/world/simple_light_element.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/messages.h"
#include "core/random.h"
#include "render/scene/scene_control.h"
#include "render/scene/scene_light.h"
#include "schedule/timed_control.h"

namespace {

// The cast from game_element* works because `head` is the first member of simple_light_element, so
// both have the same address. A member placed before `head` would break the lambda in load, which
// receives only the head.
simple_light_element* light_of(game_element* element) { return reinterpret_cast<simple_light_element*>(element); }
simple_light_element* light_of(void* unit) { return static_cast<simple_light_element*>(unit); }

// The game clock: the frame's game time when a room is drawn and a command
// starts a process; while an event is delivered, its due time.
float now() { return timed_control.game_time; }
float event_now() { return event_control.event_time; }

// This bit chooses between two ways of working: a static light stays where the scene built it and
// is switched through its switched_off bit, while another light takes the carrier's place and is
// entered into the frame by frame_step.
bool is_static(const scene_light* light) { return (light->flags & scene_light::static_light) != 0; }

// ---- text commands ------------------------------------------------------------------

// The light2 record that `connection` loads from `name`, or the report with
// the codes of `codes` (nothing connected, not a light, no built light).
scene_light* load_light_chunk(simple_light_element* self, chunk_connect* connection, const char* name,
                              const char* where, const char* const codes[3]) {
  // The tests go from the outside in: the name must load, the chunk must be a light2, and it must
  // hold a built record. The code relies on the reports not returning, so callers use the result
  // without a null test. The copy goes to the connection, while `name` stays whole for the report.
  char names[element_text_size];
  element_copy_text(names, name);
  if (!connection->load(names))
    element_fatal_format(&self->head, &simple_light_type.frame, codes[0],
                         "%s: Nem tudtuk betolteni a fenyforras chunk-ot: %s !", where, name);
  if (!connection->is_light2())
    element_fatal_format(&self->head, &simple_light_type.frame, codes[1], "%s: Ez nem fenyforras: %s !", where, name);
  auto* record = static_cast<scene_light*>(connection->get_object());
  if (record == nullptr)
    element_fatal_format(&self->head, &simple_light_type.frame, codes[2],
                         "%s: Nincs vagy rosszul van megadva a fenyforras parameter !", where);
  return record;
}

// Swaps the light for the one of another light2 chunk. `light_chunk` is the one connection for
// both, so the old light is let go before the new one is loaded. The new record comes from the
// chunk, so `light_owned` ends at 0 even if the old light was a private copy.
std::int32_t process_set_light(void* unit, command_line* line) {
  simple_light_element* self = light_of(unit);
  const char* name = line->next_word();
  if (name == nullptr) self->fatal("E4072", "process_set_light: Nincs megadva a fenyforras !");
  // The light in use keeps the carrier's last place.
  self->sync_place();
  if (self->light_owned == 1) {
    scene_light::destroy(self->light);
    self->light_owned = 0;
  }
  // Until the new record is stored, `light` is null although `has_light` may be 1. attach_light
  // cannot do the rest of the work here: it begins with sync_place, which could read the flags
  // through the null pointer.
  self->light = nullptr;
  self->light_chunk.unload();
  static const char* const codes[3] = {"E4073", "E4074", "E4075"};
  scene_light* record = load_light_chunk(self, &self->light_chunk, name, "process_set_light", codes);
  self->light = record;
  self->has_light = 1;
  // A static light takes over the present `on` state at once, so an element that is switched off
  // stays dark with its new light. Another light needs no flag, since frame_step tests `on`, but
  // the carrier's sphere must take its radius.
  if (is_static(record))
    self->apply_on_state();
  else
    self->carrier.set_radius(record->radius);
  return 0;
}

// Guards the commands that work on `light`. fatal does not return, so after this call the pointer
// can be used without a further test.
void need_light(simple_light_element* self, const char* code, const char* message) {
  if (self->has_light != 1) self->fatal(code, message);
}

// An optional second number scales the first in thousandths: "8 250" gives 8 x 250 x 0.001 = 2,
// while "8" alone gives 8.
std::int32_t process_set_radius(void* unit, command_line* line) {
  simple_light_element* self = light_of(unit);
  need_light(self, "E1012", "process_set_radius: Meg nincs definialva a fenyforras !");
  float radius = 0.0f, thousandths = 0.0f;
  if (!line->next_float(&radius)) self->fatal("E4076", "process_set_radius: Nincs megadva a sugar !");
  if (line->next_float(&thousandths)) radius = radius * thousandths * 0.001f;
  self->light->radius = radius;
  return 0;
}

// A negative delta shrinks the light: 8 with -3 becomes 5. A radius process that is running
// carries on from the new value, because advance_process adds increments instead of computing from
// a start value.
std::int32_t process_add_radius(void* unit, command_line* line) {
  simple_light_element* self = light_of(unit);
  need_light(self, "E1013", "process_add_radius: Meg nincs definialva a fenyforras !");
  float delta = 0.0f;
  if (!line->next_float(&delta)) self->fatal("E1014", "process_add_radius: Nincs megadva a sugar novekmeny !");
  self->light->radius += delta;
  return 0;
}

// Three numbers r, g, b of the line, or the report.
vector read_colour(simple_light_element* self, command_line* line, const char* code, const char* message) {
  return world_read_three(&self->head, &simple_light_type, line, code, message);
}

// A fourth number, if given, is an intensity in thousandths that scales all three parts: "1 0.5 0
// 500" stores 0.5, 0.25 and 0. Without it the colour is stored as read.
std::int32_t process_set_color(void* unit, command_line* line) {
  simple_light_element* self = light_of(unit);
  need_light(self, "E1015", "process_set_color: Meg nincs definialva a fenyforras !");
  vector c = read_colour(self, line, "E1016", "process_set_color: Nincs megadva jol a szin (r,g,b) !");
  float intensity = 0.0f;
  if (line->next_float(&intensity)) {
    const float k = intensity * 0.001f;
    c = vector{c.x * k, c.y * k, c.z * k};
  }
  self->light->color = c;
  return 0;
}

// The parts are added one by one and stored as they come out, with no clamping; negative numbers
// darken. Unlike set_color, no intensity is read here.
std::int32_t process_add_color(void* unit, command_line* line) {
  simple_light_element* self = light_of(unit);
  need_light(self, "E1017", "process_add_color: Meg nincs definialva a fenyforras !");
  const vector d = read_colour(self, line, "E1018", "process_add_color: Nincs megadva jol a szin (r,g,b) !");
  vector& c = self->light->color;
  c = vector{c.x + d.x, c.y + d.y, c.z + d.z};
  return 0;
}

// A duration in seconds, refused when missing or negative; in milliseconds.
float read_duration(simple_light_element* self, command_line* line, const char* missing_code,
                    const char* negative_code, const char* where) {
  float seconds = 0.0f;
  if (!line->next_float(&seconds))
    element_fatal_format(&self->head, &simple_light_type.frame, missing_code, "%s: Nincs megadva az idötartam !",
                         where);
  if (seconds < 0.0f)
    element_fatal_format(&self->head, &simple_light_type.frame, negative_code, "%s: Negativ az idötartam !", where);
  // Process rates and event times count in milliseconds, so 1.5 becomes 1500. Zero is let through,
  // and rate_to deals with it.
  return seconds * 1000.0f;
}

// The change per millisecond that reaches `target` from `present` in
// `duration` milliseconds; 0 for a duration of 0.
float rate_to(float target, float present, float duration) {
  // Going from 2 to 5 in 1500 ms gives 3 / 1500 = 0.002 per millisecond, so after 500 ms the value
  // stands at 3. The test for 0 keeps the division from running; such a process leaves the value
  // as it was.
  return duration == 0.0f ? 0.0f : (target - present) * (1.0f / duration);
}

// Only sets up the change; frame_step and the end event carry it out. The rate is measured from
// the radius the light has now, so after an interrupted process the new one sets out from where
// the old one stopped.
std::int32_t process_process_radius(void* unit, command_line* line) {
  simple_light_element* self = light_of(unit);
  need_light(self, "E1019", "process_process_radius: Meg nincs definialva a fenyforras !");
  float target = 0.0f;
  if (!line->next_float(&target)) self->fatal("E4077", "process_process_radius: Nincs megadva a sugar novekmeny !");
  const float duration = read_duration(self, line, "E4078", "E4079", "process_process_radius");
  self->start_process(simple_light_element::radius_process, duration);
  self->process_rate[0] = rate_to(target, self->light->radius, duration);
  return 0;
}

std::int32_t process_process_color(void* unit, command_line* line) {
  simple_light_element* self = light_of(unit);
  need_light(self, "E1020", "process_process_color: Meg nincs definialva a fenyforras !");
  char* rest = nullptr;
  // The rest of the line is kept as text because it may be parsed twice through `local`: first as
  // a chunk name and, if that finds no light, from its beginning as numbers.
  if (!line->get_rest(&rest))
    self->fatal("E4515", "process_process_color: Nincs a parancsnak semmilyen paraméter sem megadva !");
  command_line local;
  local.construct();
  local.add(rest);
  char first[element_text_size];
  element_copy_text(first, local.next_word());

  // The first word names a light2 chunk of the element's project file, or
  // the line is three numbers r, g, b.
  chunk_connect named;
  named.init();
  named.request_project_file(&self->head.chunk_point);
  vector target{0.0f, 0.0f, 0.0f};
  const scene_light* source = nullptr;
  if (named.load(first) && named.is_light2()) source = static_cast<const scene_light*>(named.get_object());
  if (source != nullptr) {
    // `source` points to the record that `named` provides, so the colour is copied out here, and
    // `named` is destroyed only at the end of the function.
    target = source->color;
  } else {
    // next_word has already taken the first word, which in this branch is the red part, so the
    // line is built anew from `rest`. After either branch `local` stands just before the duration:
    // "lamp 2" leaves "2" after the name, "1 0.5 0 2" leaves it after blue.
    local.construct();
    local.add(rest);
    float* parts[3] = {&target.x, &target.y, &target.z};
    static const char* const codes[3] = {"E4516", "E4517", "E4518"};
    for (int i = 0; i < 3; ++i)
      if (!local.next_float(parts[i])) self->fatal(codes[i], "process_process_color: Nincs megadva jol a szin (r,g,b) !");
  }
  const float duration = read_duration(self, &local, "E4080", "E4081", "process_process_color");
  self->start_process(simple_light_element::colour_process, duration);
  const vector& c = self->light->color;
  // Each part has its own rate over the same duration, so all three arrive together. From 1, 0, 0
  // to 0, 0.5, 0 in 1000 ms the rates are -0.001, 0.0005 and 0.
  self->process_rate[0] = rate_to(target.x, c.x, duration);
  self->process_rate[1] = rate_to(target.y, c.y, duration);
  self->process_rate[2] = rate_to(target.z, c.z, duration);
  named.destroy();
  return 0;
}

// The draw bound (V + 1) x 1000 truncated; a V whose bound passes the 32
// bits (above about 2.1e6, or infinite) takes the largest bound, which
// switches on at almost every draw like any V that large.
std::int32_t flash_bound_of(float value) {
  // advance_process draws below this bound and switches on above 1000, so the odds are roughly V
  // to 1. V = 0 gives 1000, which no draw exceeds; V = 1 gives 2000, and about half the draws do;
  // V = 3 gives 4000, and about three quarters do.
  const float bound = (value + 1.0f) * 1000.0f;
  // Converting a float that does not fit the integer type is undefined in C++, so the test must
  // precede the cast. Written as a negated less-than, it catches NaN as well.
  if (!(bound < 2147483648.0f)) return INT32_MAX;
  return static_cast<std::int32_t>(bound);
}

std::int32_t process_process_flash(void* unit, command_line* line) {
  simple_light_element* self = light_of(unit);
  need_light(self, "E1022", "process_process_flash: Meg nincs definialva a fenyforras !");
  // "nan" reads as a number but gives none: it counts as not given.
  float value = 0.0f, timer = 0.0f;
  if (!line->next_float(&value) || std::isnan(value))
    self->fatal("E4082", "process_process_flash: Nincs megadva a random érték !");
  // A NaN would pass this test, as comparing it with 0 gives false; the isnan test before it is
  // what keeps it out.
  if (value < 0.0f) self->fatal("E4083", "process_process_flash: Negativ a random érték !");
  if (!line->next_float(&timer) || std::isnan(timer))
    self->fatal("E4084", "process_process_flash: Nincs megadva a random idözitö !");
  // With a period of 0 advance_process would draw anew at every call, since the elapsed time could
  // not be below it.
  if (timer <= 0.0f) self->fatal("E4085", "process_process_flash: Negativ vagy nulla a random idözitö !");
  // A flash has no end time, so the 0 is not used and no event is scheduled. It runs on until
  // another process takes its place or the element is destructed.
  self->start_process(simple_light_element::flash_process, 0.0f);
  self->process_rate[0] = timer * 1000.0f;
  self->flash_bound = flash_bound_of(value);
  return 0;
}

std::int32_t process_terminate(void* unit, command_line*) {
  element_release_unit(&light_of(unit)->head, &simple_light_type.frame);
  return 0;
}

// Maps a command word to its handler. element_process gets the table without a length, so the pair
// of null pointers has to stay last.
const command_entry simple_light_commands[] = {
    {"on", &world_process_on<simple_light_element>},
    {"off", &world_process_off<simple_light_element>},
    {"set_light", &process_set_light},
    {"set_radius", &process_set_radius},
    {"add_radius", &process_add_radius},
    {"set_color", &process_set_color},
    {"add_color", &process_add_color},
    {"process_radius", &process_process_radius},
    {"process_color", &process_process_color},
    {"process_flash", &process_process_flash},
    {"terminate", &process_terminate},
    {nullptr, nullptr},
};

}  // namespace

// The extern declaration in the header gives this const external linkage; without it the
// definition would be private to this file.
const world_type simple_light_type =
    make_world_type("simple_light", &simple_light_element::class_handler, &simple_light_element::chunk, "E5099");

// ---- the unit ----------------------------------------------------------------------

void simple_light_element::fatal(const char* code, const char* message) {
  element_fatal(&head, &simple_light_type.frame, code, message);
}

// Until a light is attached, `has_light` at 0 keeps frame_step and the commands away from the null
// `light`. The process timer is not constructed here but by the first start_process, and
// `process_timer_made` records whether that happened.
void simple_light_element::construct() {
  element_construct(&head, &simple_light_type.frame, &simple_light_element::default_connect);
  light_chunk.init();
  carrier.owner = owner_callback{this, &simple_light_element::contain_mover_owner};
  carrier.init();
  follow_point.init(&empty_connect_handler);
  on = 1;
  has_light = 0;
  light = nullptr;
  light_owned = 0;
  where = place{vector{0.0f, 0.0f, 0.0f}, nullptr};
  carrier.set_group_0();
  process_timer_made = 0;
  process_kind = no_process;
  process_time = 0.0f;
  for (float& r : process_rate) r = 0.0f;
  flash_bound = 0;
}

// Only a private copy is destroyed directly; a record that came from the chunk is left to
// `light_chunk`. The timer is destroyed only if start_process has made it.
void simple_light_element::destruct() {
  if (light_owned == 1) {
    scene_light::destroy(light);
    light_owned = 0;
  }
  if (process_timer_made == 1) process_timer.destroy();
  element_unlink_point(&follow_point);
  carrier.release();
  light_chunk.destroy();
  element_destruct(&head);
}

// Brings the light to the carrier's position and room. The operator gets the sync message before
// get_place; in the other order the light would take the place from before the sync. Nothing
// happens without a light, while the carrier's position is unknown, or for a static light.
void simple_light_element::sync_place() {
  if (has_light != 1 || carrier.position_known != 1 || is_static(light)) return;
  command sync[1] = {command_word(std::int32_t{msg_sync})};
  carrier.send_to_operator(sync);
  place at{};
  carrier.get_place(&at);
  light->position = at.position;
  light->in_room = at.in_room;
}

// Carries `on` into the record of a static light; frame_step leaves out other lights by itself. It
// has to run when either `on` or the light changes, so set_on and both ways of attaching a light
// call it.
void simple_light_element::apply_on_state() {
  if (has_light != 1 || !is_static(light)) return;
  if (on == 1)
    light->flags &= ~scene_light::switched_off;
  else
    light->flags |= scene_light::switched_off;
}

// A flash switches through here too and may draw the same state several times in a row, in which
// case nothing is touched.
void simple_light_element::set_on(std::uint32_t value) {
  if (value == on) return;
  on = value;
  apply_on_state();
}

void simple_light_element::attach_light(scene_light* record) {
  // Must come before the assignments, because it writes through `light` and is meant for the
  // record being left. At the first load `has_light` is still 0 and it returns at once.
  sync_place();
  has_light = 1;
  light = record;
  if (is_static(record))
    apply_on_state();
  else
    carrier.set_radius(record->radius);
}

// Gives the element a light of its own, so that later changes do not reach the chunk's record.
// `light_owned` then makes destruct and process_set_light destroy the copy.
void simple_light_element::copy_light() {
  if (has_light != 1) fatal("E4070", "copy_light: Másolat készitésehez definiálni kell az light-et !");
  if (is_static(light)) fatal("E4071", "copy_light: Statikus light-rol nem keszitheto masolat !");
  light = scene_light::create(light);
  light_owned = 1;
}

void simple_light_element::frame_step() {
  if (has_light != 1) return;
  // The process is advanced before `on` is tested, because a flash may have switched the light
  // off; in the other order the function would return early and the flash could not switch it on
  // again. A second call at the same game time finds no elapsed time and changes nothing.
  advance_process(now());
  if (on == 0 || carrier.position_known != 1 || is_static(light)) return;
  sync_place();
  scene_control.add_frame_light(light);
}

// Replaces the running process, since there is one kind, one timer and one set of rates. Callers
// fill `process_rate` after this call, measured from the light's present values.
void simple_light_element::start_process(std::uint32_t kind, float duration) {
  if (process_timer_made == 0) {
    process_timer.construct(&simple_light_element::event_connect);
    process_timer_made = 1;
    process_kind = no_process;
  }
  // The running process stops where its last advance left it.
  if (process_kind != no_process) process_timer.flush();
  process_kind = kind;
  // These two kinds need an end event: started at 10000 with a duration of 1500, it is due at
  // 11500. The event finishes the change even if the light's room is not drawn meanwhile, when no
  // frame_step runs.
  if (kind == colour_process || kind == radius_process) {
    const command message[1] = {command_word(std::int32_t{msg_light_event})};
    event_control.schedule_message(&process_timer, now() + duration, message, 1);
  }
  if (kind != no_process) process_time = now();
}

// Applies the time since the last call and moves `process_time` up to `time`, so each stretch of
// time counts once, however often this is called.
void simple_light_element::advance_process(float time) {
  if (process_timer_made == 0 || process_kind == no_process) return;
  const float elapsed = time - process_time;
  process_time = time;
  switch (process_kind) {
    case colour_process:
      light->color = vector{light->color.x + elapsed * process_rate[0], light->color.y + elapsed * process_rate[1],
                            light->color.z + elapsed * process_rate[2]};
      return;
    case radius_process:
      light->radius += elapsed * process_rate[0];
      return;
    case flash_process:
      // The elapsed time adds up until a whole period has passed.
      if (elapsed < process_rate[0]) {
        // Puts `process_time` back to its former value. With a period of 500 and calls every 200
        // ms, the third call sees 600 and draws.
        process_time = time - elapsed;
        return;
      }
      // One draw is made however many periods have passed, and the next period counts from this
      // call.
      set_on(global_random.integer(flash_bound) > 1000 ? 1 : 0);
      return;
    default:
      return;
  }
}

// ---- loading -----------------------------------------------------------------------

int simple_light_element::read_line(project_file* file, std::int32_t index) {
  char text[element_text_size];
  switch (index) {
    case 0: {
      element_read_text(file, "light", text);
      static const char* const codes[3] = {"E4064", "E4065", "E4066"};
      attach_light(load_light_chunk(this, &light_chunk, text, "chunk(load)", codes));
      // A light that already stands in a room overrides the place that load read for the element.
      if (light->in_room != nullptr) where = place{light->position, light->in_room};
      return 1;
    }
    case 1: {
      element_read_text(file, "follow", text);
      chunk_connect followed;
      world_follow_open(&head, &simple_light_type, &followed, &follow_point, text, "E4067");
      if (!follow_point.is_connected()) {
        carrier.set_static_place(&where);
      } else {
        // A light of the scene's list is built in place and drawn as a
        // static part of its rooms: it cannot move.
        if (light_chunk.is_built()) fatal("E4068", "chunk(load): Mozgo light nem kapcsolodhat [scene] light-hoz !");
        world_follow_carry(&followed, &follow_point, &carrier.operator_point, &where);
      }
      followed.destroy();
      return 1;
    }
    case 2: {
      const std::int32_t flags = element_read_long(file, "flags");
      // The copy is made first, so with flags 3 the two_sided bit lands on the copy and the
      // chunk's record keeps its own flags. With flags 2 alone the chunk's record is marked.
      if (flags & 1) copy_light();
      if (flags & 2) light->flags |= scene_light::two_sided;
      return 1;
    }
    default:
      return 0;
  }
}

void simple_light_element::load(const active_chunk_context* context) {
  project_file* file = world_load_placed(&head, &simple_light_type, context, &where);
  world_load_lines(&head, &simple_light_type, context, file, [](game_element* element, project_file* f, std::int32_t i) {
    return light_of(element)->read_line(f, i);
  });
  if (static_cast<std::int32_t>(context->parameter_lines) < 2)
    fatal("E4069", "chunk(load): Nincs megadva eleg parameter sor !");
}

// ---- handlers ----------------------------------------------------------------------

std::int32_t simple_light_element::chunk(connect_point* point, command* cmd) {
  return world_carried_chunk<simple_light_element>(point, cmd, &simple_light_type);
}

std::int32_t simple_light_element::class_handler(connect_point* point, command* cmd) {
  return world_carried_class<simple_light_element>(point, cmd);
}

std::int32_t simple_light_element::default_connect(connect_point* point, command* cmd) {
  return world_carried_default<simple_light_element>(point, cmd, &simple_light_type, &simple_light_element::process);
}

void simple_light_element::process(game_element* element, command_line* line) {
  element_process(element, &simple_light_type.frame, simple_light_commands, line);
}

// The carrier calls this with the `owner` pointer set in construct. msg_room_visible is what
// drives the light's drawing and its running process; a message not listed here ends in a report,
// so a new kind needs its own case.
std::int32_t simple_light_element::contain_mover_owner(void* owner, command* cmd) {
  simple_light_element* self = light_of(owner);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      element_identify(&self->head, &simple_light_type.frame, command_ptr<char>(cmd, 1));
      return 0;
    case msg_room_visible:
      self->frame_step();
      return 0;
    case msg_room_reached:
      return 0;
    default:
      self->fatal("E5100", "contain_mover: Nem kiertekelheto command !");
  }
}

// The timer hands over its own record, not the element, so the element's address is found by
// subtracting the offset of `process_timer`. This needs the record to be a direct member of the
// element.
std::int32_t simple_light_element::event_connect(timer_user_record* user, command* cmd) {
  auto* self = reinterpret_cast<simple_light_element*>(reinterpret_cast<char*>(user) -
                                                       offsetof(simple_light_element, process_timer));
  switch (command_int(cmd, 0)) {
    case msg_identify:
      element_identify(&self->head, &simple_light_type.frame, command_ptr<char>(cmd, 1));
      return 0;
    case msg_event_returned:
      return 0;
    case msg_clock_shifted:
      // When the game clock is shifted, `process_time` moves by the same amount; otherwise the
      // next elapsed time would include the jump and the change would run too far or backwards.
      self->process_time += command_float(cmd, 1);
      return 0;
    case msg_event_refused:
      self->fatal("E1011", "event_connect: Tul sok egyideju esemeny erkezett !");
    case msg_light_event:
      // Advances to the event's due time, not the frame's: for an end at 11500 the change stops at
      // 11500 even if a later frame follows. Clearing the kind afterwards keeps frame_step from
      // adding anything beyond the target.
      self->advance_process(event_now());
      self->process_kind = no_process;
      return 0;
    default:
      self->fatal("E5101", "event_connect: Nem kiertekelheto command !");
  }
}
