/*
 * Keeps a point at an offset from another unit's mover and lets further elements ride on that
 * point. Loading asks the followed unit for its default point, joins the point to the unit's mover
 * and then places it; text commands later jump the point or glide its offset. Riders come in
 * through default_connect with the same two requests that load sends out, so one offset mover can
 * follow another. Every handler works on the one point member, whose own questions to its owner
 * end in mover().
 */
#include "elements/logic/offset_mover_element.h"

#include "core/chunk_connect.h"
#include "core/configuration.h"
#include "core/messages.h"
#include "elements/logic/element_class.h"
#include "render/scene/room.h"

namespace {

offset_mover_element* offset_of(void* unit) { return static_cast<offset_mover_element*>(unit); }

// Three numbers of the line, or the report.
vector read_vector(offset_mover_element* self, command_line* line, const char* code, const char* message) {
  vector v{0.0f, 0.0f, 0.0f};
  // Reading stops at the first missing number, and fatal does not return, so a half-read vector
  // never reaches the caller.
  if (!line->next_float(&v.x) || !line->next_float(&v.y) || !line->next_float(&v.z)) self->fatal(code, message);
  return v;
}

// The optional time in seconds, in milliseconds; a missing time is 0 (the
// point mover makes a glide of at least 1 ms of it).
float read_time(command_line* line) {
  float seconds = 0.0f;
  line->next_float(&seconds);
  // Example: with 1000 milliseconds to the second, a time of 1.5 becomes 1500.
  return seconds * configuration.milliseconds_per_second();
}

std::int32_t process_set_position(void* unit, command_line* line) {
  offset_mover_element* self = offset_of(unit);
  // The word names a chunk, not coordinates: the point jumps to the position and room which that
  // chunk answers.
  const char* name = line->next_word();
  if (name == nullptr) self->fatal("E4105", "process_set_position: Nincs megadva a pozicio !");
  chunk_connect connection;
  connection.init();
  connection.request_project_file(&self->head.chunk_point);
  char names[element_text_size];
  // Loading cuts the names in place, so it works on a copy and the command line keeps its text.
  element_copy_text(names, name);
  if (!connection.load(names)) {
    connection.destroy();
    self->fatal("E4106", "process_set_position: Nem tudtuk betolteni a pozicio chunk-ot !");
  }
  // Three coordinates, then the room. The zeros stand for whatever the answer leaves unwritten.
  command answer[4] = {0, 0, 0, 0};
  connection.get_position(answer);
  const place at{vector{command_float(answer, 0), command_float(answer, 1), command_float(answer, 2)},
                 command_ptr<room>(answer, 3)};
  // Takes a place in the level, unlike move_to, which takes an offset.
  self->point.set_place(&at);
  connection.destroy();
  return 0;
}

std::int32_t process_set_speed(void* unit, command_line* line) {
  offset_mover_element* self = offset_of(unit);
  // The vector must be read before the time, because each read moves on along the line.
  vector v = read_vector(self, line, "E1025", "process_set_speed: Nincs megadva a sebesseg !");
  // Speed goes from units per second to units per millisecond, to match the time. Example with
  // 1000 milliseconds to the second: 500 for 2 seconds becomes 0.5 for 2000, which is 1000 units
  // either way.
  const float k = 1.0f / configuration.milliseconds_per_second();
  v = vector{v.x * k, v.y * k, v.z * k};
  self->point.move_at_speed(&v, read_time(line));
  return 0;
}

std::int32_t process_move_to(void* unit, command_line* line) {
  offset_mover_element* self = offset_of(unit);
  // The target is an offset and not a speed, so it is passed on unscaled; only the time is
  // converted.
  const vector target = read_vector(self, line, "E1026", "process_move_to: Nincs megadva a cel offset !");
  self->point.move_to(&target, read_time(line));
  return 0;
}

// The null row closes the list, so new commands go above it.
const command_entry offset_mover_commands[] = {
    {"set_position", &process_set_position},
    {"set_speed", &process_set_speed},
    {"move_to", &process_move_to},
    {"terminate", &element_process_terminate<&offset_mover_type>},
    {nullptr, nullptr},
};

}  // namespace

const element_type offset_mover_type = {
    "game element",
    "offset mover",
    &offset_mover_element::class_handler,
    &offset_mover_element::chunk,
    nullptr,
    {"E4102", "E5017", "E5104", nullptr, "E4107", nullptr, nullptr, nullptr},
};

// Can be noreturn only because element_fatal does not return; callers such as read_vector leave
// out any code for going on.
void offset_mover_element::fatal(const char* code, const char* message) {
  element_fatal(&head, &offset_mover_type, code, message);
}

void offset_mover_element::construct() {
  element_construct(&head, &offset_mover_type, &offset_mover_element::default_connect);
  // This point only sends and holds the link; whatever arrives on it meets the empty handler.
  follow_point.init(&empty_connect_handler);
  // The owner is written before init(), so the point has somewhere to send its messages from the
  // start.
  point.owner = owner_callback{this, &offset_mover_element::mover};
  point.init();
}

void offset_mover_element::destruct() {
  // The point is released before the link to the followed unit is cut, and the head goes last
  // because mover() reports through it.
  point.release();
  element_unlink_point(&follow_point);
  element_destruct(&head);
}

void offset_mover_element::load(const active_chunk_context* context) {
  // A room is required because the point is placed in the element's own room below.
  if (context->room == nullptr) fatal("E4424", "chunk(load): Ez csak a scene-ben használható !");
  project_file* file = element_begin_load(&head, &offset_mover_type, context);
  const auto count = static_cast<std::int32_t>(context->parameter_lines);
  for (std::int32_t i = 0; i < count; ++i) {
    // One line is allowed: with a count of 2 the first is loaded and the second is reported at i =
    // 1.
    if (i > 0) element_too_many_lines(&head, &offset_mover_type);
    char text[element_text_size];
    element_read_text(file, "follow", text);
    chunk_connect followed;
    followed.init();
    char names[element_text_size];
    // The copy is cut by load, while text stays whole for the two reports below.
    element_copy_text(names, text);
    if (!followed.load(names)) {
      followed.destroy();
      element_fatal_format(&head, &offset_mover_type, "E4103", "chunk(load): Nem jo [follow] van megadva: %s !", text);
    }
    // The followed unit is asked to link its default point with follow_point. A unit that offers
    // none leaves it unconnected, which is reported, since there would be no mover to ride on.
    command ask[2] = {command_word(std::int32_t{msg_connect_default}), command_word(&follow_point)};
    followed.send_command(ask);
    if (!follow_point.is_connected()) {
      followed.destroy();
      element_fatal_format(&head, &offset_mover_type, "E4104",
                           "chunk(load): Nem sikerult a mozgatot elkerni, a [follow]: %s !", text);
    }
    command join[2] = {command_word(std::int32_t{msg_connect_operator}), command_word(&point.operator_point)};
    // Goes over the link just made and hands the unit the operator point to join. It has to come
    // before set_place, as the offset is measured from the mover: with the element at x = 10 and
    // the mover at x = 4 it is 6.
    follow_point.send(join);
    // The point starts at the element's own position: the difference from
    // the mover's is its offset.
    const place at{vector{context->position[0], context->position[1], context->position[2]},
                   static_cast<room*>(context->room)};
    point.set_place(&at);
    // Only the temporary connection ends here; follow_point is a member and stays linked until
    // destruct.
    followed.destroy();
  }
}

std::int32_t offset_mover_element::chunk(connect_point* point, command* cmd) {
  switch (command_int(cmd, 0)) {
    case msg_chunk_load:
      reinterpret_cast<offset_mover_element*>(element_of_chunk_point(point))
          ->load(command_ptr<active_chunk_context>(cmd, 1));
      return 0;
    case msg_chunk_position: {
      auto* self = reinterpret_cast<offset_mover_element*>(element_of_chunk_point(point));
      command sync[1] = {command_word(std::int32_t{msg_sync})};
      // Sent ahead of get_place, so that the place is read after the operator has handled the
      // sync.
      self->point.send_to_operator(sync);
      place at{};
      self->point.get_place(&at);
      const float position[3] = {at.position.x, at.position.y, at.position.z};
      element_answer_position(cmd, position, at.in_room);
      return 0;
    }
    default:
      return element_chunk_common(point, cmd, &offset_mover_type);
  }
}

std::int32_t offset_mover_element::class_handler(connect_point* point, command* cmd) {
  // Gives the type record a plain member to point at; the work is done by the shared template.
  return element_class_handler<offset_mover_element>(point, cmd);
}

std::int32_t offset_mover_element::default_connect(connect_point* p, command* cmd) {
  auto* self = reinterpret_cast<offset_mover_element*>(element_of_default_point(p));
  switch (command_int(cmd, 0)) {
    case msg_command_line:
      process(&self->head, command_ptr<command_line>(cmd, 1));
      // A command line is answered with 1, the other cases handled here with 0.
      return 1;
    case msg_set_position:
      self->point.set_place(command_ptr<place>(cmd, 1));
      return 0;
    case msg_disconnect:
    case msg_disconnect_release:
      // Both ways of disconnecting end the element alike. Nothing of self is used after this call.
      element_end(&self->head, &offset_mover_type);
      return 0;
    case msg_connect_operator:
      // The second half of a rider's request: it first gets the default point through
      // msg_connect_default, then sends its operator point here to be hung on the point.
      self->point.connect_follower(command_ptr<connect_point>(cmd, 1));
      return 0;
    case msg_connect_default:
      command_ptr<connect_point>(cmd, 1)->connect(&self->head.default_point);
      return 0;
    default:
      // As if a rider asked the point: its place, speed and the like.
      return point_mover::follower_handler(&self->point.follower_point, cmd);
  }
}

std::int32_t offset_mover_element::mover(void* owner, command* cmd) {
  offset_mover_element* self = offset_of(owner);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      element_identify(&self->head, &offset_mover_type, command_ptr<char>(cmd, 1));
      return 0;
    // Accepted without action: the element keeps nothing that would have to change with the point.
    // Any message not listed is reported as an error.
    case msg_follow_point:
      return 0;
    default:
      self->fatal("E5105", "mover: Nem kiertekelheto command !");
  }
}

void offset_mover_element::process(game_element* element, command_line* line) {
  element_process(element, &offset_mover_type, offset_mover_commands, line);
}
