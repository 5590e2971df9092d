/*
 * Turns one level chunk into one creature and passes messages between the two afterwards. A load
 * command reads the chunk's text lines, looks the first one up in the type table, and lets the
 * matching creator link its new creature to enemy_point. The parameter command then goes over that
 * same link, so creation must come before sending. From then on the chunk and default handlers
 * answer what concerns the element and send the rest across enemy_point, while destruction sends a
 * last message over it before unlinking.
 */
#include "creatures/enemies/enemy_element.h"

#include <cstring>

#include "core/active_control.h"
#include "core/messages.h"
#include "core/project_file_control.h"
#include "creatures/enemies/enemy_types.h"
#include "elements/logic/element_class.h"
#include "render/scene/room.h"
#include "shell/devices/scene_device.h"

namespace {

// The cast holds only while head is the first member of enemy_element, so that both share one
// address.
enemy_element* enemy_of(game_element* element) { return reinterpret_cast<enemy_element*>(element); }

// Takes "on" and "off" as handled, so default_connect does not send them on to the creature.
std::int32_t ignored(void*, command_line*) { return 0; }

const command_entry enemy_commands[] = {
    {"terminate", &enemy_element::process_terminate},
    {"on", &ignored},
    {"off", &ignored},
    {nullptr, nullptr},
};

// The chunk's parameter lines, in their fixed order.
constexpr int enemy_line_count = 6;
const char* const enemy_line_keys[enemy_line_count] = {"select",     "parameter1", "parameter2",
                                                      "parameter3", "parameter4", "parameter5"};

}  // namespace

// Rows are compared as whole words, so "longtail" cannot catch "longtailson" and their order is
// free. The null row ends the search loop and must stay last.
const enemy_type_row enemy_type_table[] = {
    {"szunyog", &szunyog_create},
    {"longtailson", &longtailson_create},
    {"longtail", &longtail_create},
    {"lanternhead", &lanternhead_create},
    {nullptr, nullptr},
};

const element_type enemy_element_type = {
    "jar", "enemy", &element_class_handler<enemy_element>, &enemy_element::chunk, nullptr,
    {"E4315", "E5047", "E5291", "E5292", nullptr, nullptr, nullptr, nullptr},
};

std::int32_t create_enemy_type(const char* name, connect_point* enemy_point) {
  for (const enemy_type_row* row = enemy_type_table; row->name != nullptr; ++row) {
    if (std::strcmp(row->name, name) != 0) continue;
    row->creator(enemy_point, name);
    return 1;
  }
  return 0;
}

// The default point goes into the scene's list only after element_construct has set up head.
void enemy_element::construct() {
  element_construct(&head, &enemy_element_type, &enemy_element::default_connect);
  enemy_point.init(&enemy_element::enemy_connect);
  scene::connect_element_list_1(&head.default_point);
}

void enemy_element::destruct() {
  // The creature ends itself on 527, before the links go.
  command gone[1] = {command_word(std::int32_t{msg_enemy_527})};
  enemy_point.send(gone);
  element_unlink_point(&enemy_point);
  element_destruct(&head);
}

void enemy_element::load(const active_chunk_context* context) {
  project_file* file = project_file_control.current;
  if (file == nullptr)
    element_fatal(&head, &enemy_element_type, enemy_element_type.codes.load_no_project_file,
                  "chunk(load): Nincs project file !");
  // Lines that the chunk does not have stay empty texts.
  char texts[enemy_line_count][element_text_size] = {};
  // The limit is tested before i is used as an index: with seven lines, 0 to 5 are read and i = 6
  // stops at the report, before it can reach past either array.
  for (std::uint32_t i = 0; i < context->parameter_lines; ++i) {
    if (i >= static_cast<std::uint32_t>(enemy_line_count)) element_too_many_lines(&head, &enemy_element_type);
    element_read_text(file, enemy_line_keys[i], texts[i]);
  }
  // A chunk without lines leaves texts[0] empty, which matches no row and ends in this report too.
  if (!create_enemy_type(texts[0], &enemy_point))
    element_fatal_format(&head, &enemy_element_type, "E4521", "chunk(load): Nincs ilyen ellenség tipus: %s",
                         texts[0]);
  // The context keeps its room apart from its position: the creature gets
  // a place record.
  place at{vector{context->position[0], context->position[1], context->position[2]},
           static_cast<room*>(context->room)};
  // Word 0 is the message, word 1 the place, words 2 and 3 the radius, words 4 to 8 the five
  // texts. The place and the texts are locals of this call, so a receiver that needs them later
  // must copy them during the send.
  command parameters[9] = {command_word(std::int32_t{msg_enemy_parameters}),
                           command_word(&at),
                           command_word(static_cast<std::int32_t>(context->radius_given)),
                           command_word(context->radius),
                           command_word(texts[1]),
                           command_word(texts[2]),
                           command_word(texts[3]),
                           command_word(texts[4]),
                           command_word(texts[5])};
  enemy_point.send(parameters);
}

void enemy_element::release_unit() { element_release_unit(&head, &enemy_element_type); }

std::int32_t enemy_element::process_terminate(void* unit, command_line*) {
  static_cast<enemy_element*>(unit)->release_unit();
  return 0;
}

std::int32_t enemy_element::chunk(connect_point* point, command* cmd) {
  switch (command_int(cmd, 0)) {
    case msg_chunk_load:
      enemy_of(element_of_chunk_point(point))->load(command_ptr<active_chunk_context>(cmd, 1));
      return 0;
    case msg_chunk_position:
      // The creature has no answer for it: its own report follows.
      return enemy_of(element_of_chunk_point(point))->enemy_point.send(cmd);
    default:
      return element_chunk_common(point, cmd, &enemy_element_type);
  }
}

std::int32_t enemy_element::default_connect(connect_point* point, command* cmd) {
  enemy_element* self = enemy_of(element_of_default_point(point));
  switch (command_int(cmd, 0)) {
    case msg_command_line: {
      command_line* line = command_ptr<command_line>(cmd, 1);
      // "terminate" can end the element inside dispatch, so self is not touched again once a
      // command was found.
      if (!line->dispatch(self, enemy_commands)) self->enemy_point.send(cmd);
      return 0;
    }
    // Accepted without effect: the creature got its place from the chunk at load.
    case msg_set_position:
      return 0;
    // The creature fills in the place or links the operator to its own mover, and its result
    // becomes the answer here.
    case msg_get_place:
    case msg_connect_operator:
      return self->enemy_point.send(cmd);
    case msg_connect_default:
      command_ptr<connect_point>(cmd, 1)->connect(&self->head.default_point);
      return 0;
    default:
      return element_default_common(point, cmd, &enemy_element_type, nullptr);
  }
}

// Receives what comes from the creature's side of the link. The element is found by stepping back
// from the point by its offset. Identification is the one request answered; another message is a
// fatal error.
std::int32_t enemy_element::enemy_connect(connect_point* point, command* cmd) {
  enemy_element* self = unit_of<enemy_element>(point, offsetof(enemy_element, enemy_point));
  if (command_int(cmd, 0) == msg_identify) {
    element_identify(&self->head, &enemy_element_type, command_ptr<char>(cmd, 1));
    return 0;
  }
  element_fatal(&self->head, &enemy_element_type, "E5293", "enemy_connect: Nem kiertekelheto command !");
}
