/*
 * Turns a generator's parameter lines into settings of its device and of the device's generating
 * info, then passes later messages on to that device. A load message reaches load, which joins the
 * scene lists, notes whether there is a room and hands the lines one by one to read_line, where a
 * line's position alone decides its meaning. After that default_connect is the way in: it changes
 * the info, runs the device or leaves the message to the common element handling. The fields
 * has_room and in_scene_list tie the two stages together, as load sets them and default_connect
 * acts on them.
 */
#include "elements/generators/generator_element.h"

#include <cstdlib>
#include <cstring>

#include "core/messages.h"
#include "core/project_file_control.h"
#include "physics/sensor_selectors.h"
#include "shell/devices/scene_device.h"

namespace {

// The cast relies on head being the first member of generator_element; a member put before it
// would break every text command.
generator_element* generator_of(game_element* element) { return reinterpret_cast<generator_element*>(element); }

// The words of a parameter line (blanks, tabs, line feeds and commas
// separate them), cut in a copy of the line.
struct line_words {
  // Words past the 64th are dropped without a message.
  static constexpr int most = 64;
  char text[element_text_size];
  // These point into this object's own text, so a copied line_words would still point into the one
  // it was copied from.
  const char* word[most];
  int count = 0;

  // The words are found in a local command_line that is gone when the constructor ends, so each
  // pointer is moved to the same offset in text: a word found 5 characters into cut.text becomes
  // text + 5.
  explicit line_words(const char* line) {
    element_copy_text(text, line);
    command_line cut;
    cut.construct();
    std::memcpy(cut.text, text, sizeof text);
    cut.length = static_cast<std::uint32_t>(std::strlen(text));
    // The cuts stay in the line's own text: copy it back once cut.
    const char* w = nullptr;
    while (count < most && (w = cut.next_word()) != nullptr) word[count++] = w - cut.text + text;
    std::memcpy(text, cut.text, sizeof text);
  }
  bool has(int i) const { return i < count; }
  // A word that is not a number reads as 0 ("%f" and "%ld" leave it undefined).
  float real(int i) const { return has(i) ? std::strtof(word[i], nullptr) : 0.0f; }
  // Reading stops at the first character that is no digit, so "2.7" gives 2; an absent word gives
  // 0.
  std::int32_t whole(int i) const { return has(i) ? static_cast<std::int32_t>(std::strtol(word[i], nullptr, 10)) : 0; }
};

// The "ambient" and "light(szin)" lines: six values the end and the start
// colour, three to five the end colour alone, fewer nothing.
template <typename One, typename Two>
void read_colours(const line_words& w, One one, Two two) {
  if (w.count < 3) return;
  // The end colour comes first in the line: "0.2 0.3 0.4 1 1 1" fades from (1, 1, 1) to (0.2, 0.3,
  // 0.4). With four or five words the surplus is ignored.
  const vector end{w.real(0), w.real(1), w.real(2)};
  if (w.count >= 6) {
    const vector start{w.real(3), w.real(4), w.real(5)};
    two(&start, &end);
  } else {
    one(&end);
  }
}

// The relative flag of a direction line: absent or "rel" is relative.
std::uint32_t relative_word(const line_words& w) { return !w.has(2) || std::strcmp(w.word[2], "rel") == 0 ? 1 : 0; }

}  // namespace

const world_type generator_type =
    make_world_type("generator", &generator_element::class_handler, &generator_element::chunk, "E5096");

void generator_element::fatal(const char* code, const char* message) {
  element_fatal(&head, &generator_type.frame, code, message);
}

// Both fields start at 0 and are settled by load. The device gets its owner callback before its
// own construct, so it can name its owner from the start.
void generator_element::construct() {
  element_construct(&head, &generator_type.frame, &generator_element::default_connect);
  has_room = 0;
  in_scene_list = 0;
  device.owner = owner_callback{this, &generator_element::generator};
  device.construct();
}

// Takes things down in the reverse order of construct: the device goes while the element that owns
// it still stands.
void generator_element::destruct() {
  device.destruct();
  element_destruct(&head);
}

void generator_element::process(game_element* element, command_line* line) {
  generator_of(element)->device.process(line);
}

// ---- loading -----------------------------------------------------------------------

int generator_element::read_line(project_file* file, std::int32_t index, const active_chunk_context* context) {
  generating_info& info = device.info;
  static const char* const keys[] = {"ciklusidö",        "müködésidö",       "object",
                                     "transparency",     "ambient",          "zoom",
                                     "forgás_sebesség",  "light",            "light(szin)",
                                     "inditás_felület",  "inditás_irány",    "inditás_sebesség",
                                     "gyorsulás_irány",  "gyorsulás_sebesség", "ütközés_fizika",
                                     "bántás",           "következö",        "sebesség_minimum",
                                     "flags",            "follow",           "müködés_után",
                                     "müködés_gömb",     "eröhatás",         "hang"};
  // The position in keys is the line number, so a new line belongs at the end, with this bound,
  // the array and the switch changed together. The 0 returned here is what makes load report too
  // many lines.
  if (index < 0 || index >= 24) return 0;
  if (index == 18) {
    // This line is read as one number, not as words, and its bits add up: 5 is 1 + 4 and sets keep
    // orientation and add direction. A clear bit leaves its setting as it was.
    const std::int32_t bits = element_read_long(file, keys[18]);
    if (bits & 1) info.set_keep_orientation();
    if (bits & 2) info.set_face_speed();
    if (bits & 4) info.set_add_direction();
    if (bits & 8) info.set_light_same_variant();
    if (bits & 16) info.set_aim_acceleration();
    if (bits & 32) info.set_flag_32();
    if (bits & 64) info.set_end_on_contact();
    if (bits & 128) info.set_turn_on_contact();
    if (bits & 256) info.set_pass_transform();
    return 1;
  }
  char text[element_text_size];
  element_read_text(file, keys[index], text);
  // The words are cut in a copy, so text still holds the whole line for the error messages and for
  // the cases that pass it on uncut.
  const line_words w(text);
  switch (index) {
    case 0:
      if (w.has(0)) {
        // Times in the lines are multiplied by 1000, speeds by 0.001 and accelerations by
        // 0.000001, which fits one change of time unit throughout: an interval of 2 becomes 2000,
        // a speed of 5 becomes 0.005. An empty line leaves the device without an interval and does
        // not turn it on.
        device.set_interval(w.real(0) * 1000.0f, w.real(1) * 1000.0f);
        device.set_on(1);
      }
      return 1;
    case 1:
      if (!w.has(0))
        element_fatal_format(&head, &generator_type.frame, "E4058", "chunk(load): A [müködésidö] nincs megadva: %s !",
                             text);
      info.set_working_time(w.real(0) * 1000.0f, w.real(1) * 1000.0f);
      return 1;
    case 2:
      if (w.has(0)) info.set_object(w.word[0], w.whole(1));
      return 1;
    case 3:
      if (w.count == 1) info.set_transparency(w.real(0));
      // With two words the second is passed first, the same end-before-start order as in the
      // colour lines; zoom does likewise.
      if (w.count >= 2) info.set_transparency(w.real(1), w.real(0));
      return 1;
    case 4:
      read_colours(
          w, [&](const vector* end) { info.set_ambient(end); },
          [&](const vector* start, const vector* end) { info.set_ambient(start, end); });
      return 1;
    case 5:
      if (w.count == 1) info.set_zoom(w.real(0));
      if (w.count >= 2) info.set_zoom(w.real(1), w.real(0));
      return 1;
    case 6:
      if (w.count >= 3) {
        const vector speed{w.real(0) * 0.001f, w.real(1) * 0.001f, w.real(2) * 0.001f};
        info.set_rotation_speed(&speed);
      }
      return 1;
    case 7:
      if (w.has(0)) {
        // A piece takes the light when a draw below this number is 0, so 4 means one piece in four
        // on average. An absent, zero or negative number becomes 1, which gives the light to every
        // piece.
        const std::int32_t chance = w.whole(2);
        info.set_light(w.word[0], w.whole(1), chance > 0 ? chance : 1);
      }
      return 1;
    case 8:
      read_colours(
          w, [&](const vector* end) { info.set_light_color(end); },
          [&](const vector* start, const vector* end) { info.set_light_color(start, end); });
      return 1;
    case 9:
      if (w.has(0)) info.set_start_surface(w.word[0]);
      return 1;
    case 10:
      if (w.has(0)) info.set_start_speed_direction(w.word[0], w.real(1), relative_word(w));
      return 1;
    case 11:
      if (w.has(0)) info.set_start_speed(w.real(0) * 0.001f, w.real(1) * 0.001f);
      return 1;
    case 12:
      if (w.has(0)) info.set_accelerate_direction(w.word[0], w.real(1), relative_word(w));
      return 1;
    case 13:
      if (w.has(0)) info.set_accelerate(w.real(0) * 0.000001f, w.real(1) * 0.000001f);
      return 1;
    case 14:
      // One word gives the two other values their defaults, 0 and 1. Exactly two words is an
      // error, as the impulse loss is then missing.
      if (w.count == 1) info.set_collision(w.real(0), 0.0f, 1.0f);
      if (w.count == 2)
        element_fatal_format(
            &head, &generator_type.frame, "E4059",
            "chunk(load): Az [ütközés_fizika] paraméterben nincs megadva az impulzus veszteség értéke: %s !", text);
      if (w.count >= 3) info.set_collision(w.real(0), w.real(1), w.real(2));
      // Stands outside the word counts, so a radius given by the chunk is taken over even when the
      // line is empty.
      if (context->radius_given == 1) info.set_collision_radius(context->radius);
      return 1;
    case 15: {
      // The line is a selector word, a radius and then a command that runs to the end of the line.
      // It is taken apart step by step with a command_line because the command must stay in one
      // piece, which line_words would cut up.
      if (!w.has(0)) return 1;
      // The whole line (up to 259 characters) as a command line.
      command_line line;
      line.construct();
      std::memcpy(line.text, text, sizeof text);
      line.length = static_cast<std::uint32_t>(std::strlen(text));
      char selector[element_text_size];
      element_copy_text(selector, line.next_word());
      // The selector gets a command line of its own, so that the selector reader cannot run on
      // into the radius and the command.
      command_line selector_line;
      selector_line.construct();
      selector_line.add(selector);
      std::int32_t category = -1, mask = 0;
      if (!sensor_read_selectors(&category, &mask, &selector_line))
        element_fatal_format(&head, &generator_type.frame, "E4346",
                             "chunk(load): Ismeretlen [bántás] kategoria: %s !", selector);
      float_type radius = 0.0f;
      if (!line.next_float(&radius))
        element_fatal_format(&head, &generator_type.frame, "E4060",
                             "chunk(load): Nincs megadva a [bántás] paraméter bántás hatósugár: %s !", text);
      char* rest = nullptr;
      if (!line.get_rest(&rest))
        element_fatal_format(&head, &generator_type.frame, "E4061",
                             "chunk(load): Nincs megadva a [bántás] paraméter bántás parancs: %s !", text);
      info.set_hurt(radius, category, static_cast<std::uint32_t>(mask), rest);
      return 1;
    }
    case 16:
      if (!w.has(0)) return 1;
      if (!w.has(1))
        element_fatal_format(&head, &generator_type.frame, "E4062",
                             "chunk(load): Nincs megadva a következö bántás idözitése: %s !", text);
      // The second word is a share of the piece's life, not a time, so it is not multiplied:
      // generated_piece::set turns 0.5 and a life of 2000 into 1000.
      device.set_next_hurt(w.word[0], w.real(1), w.real(2) * 1000.0f);
      return 1;
    case 17:
      // The words are the speed and then the time, but the time is passed first.
      if (w.has(0)) info.set_minimum_speed(w.real(1) * 1000.0f, w.real(0) * 0.001f);
      return 1;
    case 19:
      // A named target is followed; an empty line fixes the start at the generator's own place.
      // Either one satisfies the position check in generated_piece::set and in chunk_get_position.
      if (w.has(0)) {
        device.set_start_follow(w.word[0]);
      } else {
        const place at{vector{context->position[0], context->position[1], context->position[2]},
                       static_cast<room*>(context->room)};
        info.set_start_place(&at);
      }
      return 1;
    case 20:
      if (w.has(0)) info.set_next(text);
      return 1;
    case 21:
      if (w.has(0)) {
        const std::int32_t given = w.whole(1);
        // No second word or 0 gives mode 2, 1 gives mode 1, and any other number gives mode 0.
        const std::uint32_t mode = !w.has(1) || given == 0 ? 2 : given == 1 ? 1 : 0;
        device.set_working_sphere(mode, w.real(0));
      }
      return 1;
    case 22:
      info.set_force_sensor(text);
      return 1;
    case 23:
      if (w.has(0))
        info.set_sound(w.word[0], w.whole(1), w.has(2) && w.whole(2) != 0 ? 1 : 0,
                       !w.has(3) || w.whole(3) != 0 ? 1 : 0);
      return 1;
    default:
      return 1;
  }
}

void generator_element::load(const active_chunk_context* context) {
  // Generators with and without a room join this first list; in_scene_list records it, so that
  // default_connect knows when to join again.
  scene::connect_element_list_1(&head.default_point);
  in_scene_list = 1;
  if (context->room != nullptr) {
    has_room = 1;
  } else {
    // A weapon's generator: ended only when the game stops.
    scene::connect_element_list_2(&head.default_point);
    has_room = 0;
  }
  const vector position{context->position[0], context->position[1], context->position[2]};
  // The position is stored before the lines are read; aim_at uses it as the origin of relative
  // directions.
  device.info.set_chunk_position(&position);
  project_file* file = world_load_project_file(&head, &generator_type);
  // Lines are asked for by position up to the count in the chunk, so a short list leaves the later
  // settings untouched.
  const auto count = static_cast<std::int32_t>(context->parameter_lines);
  for (std::int32_t i = 0; i < count; ++i)
    if (!read_line(file, i, context)) element_too_many_lines(&head, &generator_type.frame);
}

void generator_element::chunk_get_position(command* cmd) {
  generating_info& info = device.info;
  place at{};
  // A fixed start place wins over a followed target. With neither, fatal does not return, so the
  // answer below is always a place that was filled in.
  if (info.flags & generating_flag::start_place_set)
    at = info.start_place;
  else if (info.flags & generating_flag::follow_set)
    info.follow_mover.get_place(&at);
  else
    fatal("E1067", "chunk_get_position: Nincs a generátornak poziciója !");
  element_answer_position(cmd, &at.position.x, at.in_room);
}

// ---- handlers ----------------------------------------------------------------------

std::int32_t generator_element::chunk(connect_point* point, command* cmd) {
  generator_element* self = reinterpret_cast<generator_element*>(element_of_chunk_point(point));
  switch (command_int(cmd, 0)) {
    case msg_chunk_load:
      self->load(command_ptr<active_chunk_context>(cmd, 1));
      return 0;
    case msg_chunk_position:
      self->chunk_get_position(cmd);
      return 0;
    default:
      return element_chunk_common(point, cmd, &generator_type.frame);
  }
}

std::int32_t generator_element::class_handler(connect_point* point, command* cmd) {
  return element_class_handler<generator_element>(point, cmd);
}

std::int32_t generator_element::default_connect(connect_point* point, command* cmd) {
  generator_element* self = reinterpret_cast<generator_element*>(element_of_default_point(point));
  generator_device& device = self->device;
  const std::int32_t code = command_int(cmd, 0);
  // Applies only to a roomless generator whose list membership was dropped by a disconnect.
  // Disconnecting and identifying are left out, since neither is a new use of the generator.
  if (self->has_room == 0 && self->in_scene_list == 0 && code != msg_disconnect && code != msg_disconnect_release &&
      code != msg_identify) {
    // Back on the list, so that the next change of scene takes the pieces
    // it is about to make.
    scene::connect_element_list_1(&self->head.default_point);
    self->in_scene_list = 1;
  }
  switch (code) {
    case msg_disconnect:
      // A generator without a room stays through a change of scene; only
      // its pieces go.
      if (self->has_room == 0) {
        // The message ends here and does not reach the common handling, so the element lives on.
        // Clearing in_scene_list is what lets the next use join the list again; a
        // msg_disconnect_release still takes the common way.
        device.forget_scene();
        self->in_scene_list = 0;
        return 0;
      }
      return element_default_common(point, cmd, &generator_type.frame, &generator_element::process);
    case msg_generate_at: {
      // Words 1 to 3 are the position, 4 the room and 5 to 7 the direction.
      const place at{vector{command_float(cmd, 1), command_float(cmd, 2), command_float(cmd, 3)},
                     command_ptr<room>(cmd, 4)};
      const vector direction{command_float(cmd, 5), command_float(cmd, 6), command_float(cmd, 7)};
      device.generate(&at, &direction);
      return 0;
    }
    case msg_set_start_place:
      device.info.set_start_place(command_ptr<const place>(cmd, 1));
      return 0;
    case msg_generator_490:
      device.follow_body(command_ptr<connect_point>(cmd, 1));
      return 0;
    case msg_set_start_transform:
      device.info.set_start_transform(command_ptr<const placement>(cmd, 1));
      return 0;
    case msg_set_start_vector:
      device.info.set_start_offset(command_ptr<const vector>(cmd, 1));
      return 0;
    case msg_set_shooter:
      device.info.set_shooter(cmd[1]);
      return 0;
    case msg_switch_on:
      device.switch_on();
      return 0;
    case msg_restart:
      device.restart();
      return 0;
    case msg_switch_off:
      device.switch_off();
      return 0;
    default:
      // Passing process along is what lets text commands reach the device.
      return element_default_common(point, cmd, &generator_type.frame, &generator_element::process);
  }
}

// The device's way back to its owner. It answers only the question of identity; any other message
// stops with a fatal error.
std::int32_t generator_element::generator(void* element, command* cmd) {
  auto* self = static_cast<generator_element*>(element);
  if (command_int(cmd, 0) != msg_identify) self->fatal("E5097", "generator: Nem kiertekelheto command !");
  element_identify(&self->head, &generator_type.frame, command_ptr<char>(cmd, 1));
  return 0;
}
