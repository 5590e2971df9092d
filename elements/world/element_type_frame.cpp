/*
 * Holds the steps that element types call while they load and while they answer commands. Loading
 * runs in order: the room test and list registration, then the project-file lookup, then the
 * numbered parameter lines. The rest passes places and links between elements as small command
 * arrays, whose words hold a message number, floats or pointers. Bad input ends in a fatal report,
 * and the code after such a call relies on it not returning.
 */
#include "elements/world/element_type_frame.h"

#include "core/command_line.h"
#include "core/messages.h"
#include "core/project_file_control.h"
#include "elements/logic/switcher.h"
#include "physics/contain_mover.h"
#include "render/scene/room.h"
#include "shell/devices/scene_device.h"

void world_load_open(game_element* element, const world_type* type, const active_chunk_context* context) {
  // Tested before the point is listed, so a unit refused for want of a room does not join the
  // scene's element list.
  if (type->no_room != nullptr && context->room == nullptr)
    element_fatal(element, &type->frame, type->no_room, "chunk(load): Ez csak a scene-ben használható !");
  scene::connect_element_list_1(&element->default_point);
}

project_file* world_load_project_file(game_element* element, const world_type* type) {
  project_file* file = project_file_control.current;
  if (file == nullptr)
    element_fatal(element, &type->frame, type->frame.codes.load_no_project_file, "chunk(load): Nincs project file !");
  return file;
}

project_file* world_load_placed(game_element* element, const world_type* type, const active_chunk_context* context,
                                place* where) {
  // The room test runs first and the file test last, so a unit that fails both reports the room.
  world_load_open(element, type, context);
  *where = place{vector{context->position[0], context->position[1], context->position[2]},
                 static_cast<room*>(context->room)};
  return world_load_project_file(element, type);
}

void world_load_lines(game_element* element, const world_type* type, const active_chunk_context* context,
                      project_file* file, world_line_reader read_line) {
  // The count is the chunk's signed "parameterline": 0 or less reads none.
  const auto count = static_cast<std::int32_t>(context->parameter_lines);
  // With a count of 8 and a type of 6 lines, indexes 0 to 5 are applied and index 6 makes the
  // report.
  for (std::int32_t i = 0; i < count; ++i)
    if (!read_line(element, file, i)) element_too_many_lines(element, &type->frame);
}

vector world_read_three(game_element* element, const world_type* type, command_line* line, const char* code,
                        const char* message) {
  vector v{0.0f, 0.0f, 0.0f};
  // The chain stops at the first number it cannot read: "1 2" sets x and y, then fails on z.
  if (!line->next_float(&v.x) || !line->next_float(&v.y) || !line->next_float(&v.z))
    element_fatal(element, &type->frame, code, message);
  return v;
}

void world_follow_open(game_element* element, const world_type* type, chunk_connect* connection,
                       connect_point* follow_point, const char* name, const char* code) {
  connection->init();
  // The connection cuts the names in place: it gets a copy.
  char names[element_text_size];
  element_copy_text(names, name);
  // Success returns here, so the name test below only decides between a silent failure and a fatal
  // one.
  if (connection->load(names)) {
    command ask[2] = {command_word(std::int32_t{msg_connect_default}), command_word(follow_point)};
    connection->send_command(ask);
    return;
  }
  if (element_holds_a_name(name))
    element_fatal_format(element, &type->frame, code, "chunk(load): Nem jo [follow] van megadva: %s !", name);
}

void world_follow_carry(chunk_connect* connection, connect_point* follow_point, connect_point* operator_point,
                        place* at) {
  // The join reaches the peers of follow_point, so world_follow_open must have had the link made
  // first.
  command join[2] = {command_word(std::int32_t{msg_connect_operator}), command_word(operator_point)};
  follow_point->send(join);
  command placed[2] = {command_word(std::int32_t{msg_set_position}), command_word(at)};
  connection->send_command(placed);
}

void world_answer_carrier_place(command* cmd, contain_mover* carrier) {
  command sync[1] = {command_word(std::int32_t{msg_sync})};
  carrier->send_to_operator(sync);
  place at{};
  carrier->get_place(&at);
  const float position[3] = {at.position.x, at.position.y, at.position.z};
  element_answer_position(cmd, position, at.in_room);
}

place world_place_of(chunk_connect* connection) {
  command answer[4] = {0, 0, 0, 0};
  connection->get_position(answer);
  return place{vector{command_float(answer, 0), command_float(answer, 1), command_float(answer, 2)},
               command_ptr<room>(answer, 3)};
}

void world_set_switcher(game_element* element, const element_type* type, switcher* s, command_line* line,
                        const char* code, const char* message) {
  // Letting go comes first, so the command without a word still drops the old target.
  s->disconnect();
  const char* name = line->next_word();
  if (name == nullptr) return;
  if (!s->load_relative(&element->chunk_point, name) && name[0] != '\0') element_fatal_format(element, type, code, message, name);
}
