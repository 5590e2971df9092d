/*
 * Reads up to three lines from the project file and turns them into one upgrade unit and its
 * place. The first line creates the unit on upgrade_point, and what follows reaches it only as
 * messages through that point, so the line order matters. The follow line either stands the unit
 * at the element's place or joins it to a mover through ride_point. On its way out the element
 * sends the unit a remove message before it cuts the links.
 */
#include "player/upgrades/upgrade_element.h"

#include "core/active_type.h"
#include "core/chunk_connect.h"
#include "core/messages.h"
#include "core/project_file_control.h"
#include "elements/logic/element_class.h"
#include "player/upgrades/upgrade_units.h"
#include "render/scene/room.h"

namespace {

upgrade_element* of(game_element* element) { return reinterpret_cast<upgrade_element*>(element); }

const command_entry upgrade_commands[] = {
    {"terminate", &element_process_terminate<&upgrade_element_type>},
    {nullptr, nullptr},
};

}  // namespace

// The index is the number in the level's project file, not the unit's own kind: 0 makes the red
// energy, 1 the green and 2 the yellow one. Reordering would change existing levels.
void (*const upgrade_creators[6])(connect_point* caller) = {
    &energy_upgrade::create_red,    &energy_upgrade::create_green,  &energy_upgrade::create_yellow,
    &flame_gallon_upgrade::create, &rocket_sphere_upgrade::create, &dark_gallon_upgrade::create,
};

const element_type upgrade_element_type = {
    "game element",
    "upgrade",
    &element_class_handler<upgrade_element>,
    &upgrade_element::chunk,
    nullptr,
    {"E4466", "E5263", "E5262", "E5260", "E4465", nullptr, nullptr, nullptr},
};

void upgrade_element::fatal(const char* code, const char* message) {
  element_fatal(&head, &upgrade_element_type, code, message);
}

void upgrade_element::construct() {
  element_construct(&head, &upgrade_element_type, &upgrade_element::default_connect);
  upgrade_point.init(&upgrade_element::upgrade);
  ride_point.init(&empty_connect_handler);
}

void upgrade_element::destruct() {
  // The unit removes itself and unlinks from the upgrade point as it goes.
  command remove[1] = {command_word(std::int32_t{msg_remove})};
  // Has to go out before the unlinking below, as this point is the only way to the unit.
  upgrade_point.send(remove);
  element_unlink_point(&upgrade_point);
  element_unlink_point(&ride_point);
  element_destruct(&head);
}

void upgrade_element::create_unit(std::int32_t kind) {
  // Both bounds are tested because the number is signed and indexes the table directly.
  if (kind < 0 || kind >= 6) fatal("E5264", "chunk(load): Nincs ilyen tipusu upgrade !");
  upgrade_creators[kind](&upgrade_point);
}

void upgrade_element::follow(const char* text, const active_chunk_context* context) {
  chunk_connect followed;
  followed.init();
  // load may cut the text it is given, so it works on a copy and the report below can still show
  // the whole name.
  char names[element_text_size];
  element_copy_text(names, text);
  if (followed.load(names)) {
    command ask[2] = {command_word(std::int32_t{msg_connect_default}), command_word(&ride_point)};
    followed.send_command(ask);
  } else if (element_holds_a_name(text)) {
    followed.destroy();
    element_fatal_format(&head, &upgrade_element_type, "E4112", "chunk(load): Nem jo [follow] van megadva: %s !",
                         text);
  }
  // The element's place as a place record (the context keeps its room
  // after the position with the padding of a pointer).
  place at{vector{context->position[0], context->position[1], context->position[2]},
           static_cast<room*>(context->room)};
  // Two cases stand the unit still: an empty follow text, and a followed chunk that loaded but did
  // not connect to ride_point.
  if (!ride_point.is_connected()) {
    command stand[2] = {command_word(std::int32_t{msg_upgrade_place}), command_word(&at)};
    upgrade_point.send(stand);
  } else {
    // The unit joins the mover first and the mover is placed afterwards, so body and sensor
    // already hang on it when it is put at the element's place.
    command ride[2] = {command_word(std::int32_t{msg_upgrade_ride}), command_word(&ride_point)};
    upgrade_point.send(ride);
    // The followed mover starts at the element's place.
    command put[2] = {command_word(std::int32_t{msg_set_position}), command_word(&at)};
    followed.send_command(put);
  }
  followed.destroy();
}

void upgrade_element::load(const active_chunk_context* context) {
  project_file* file = project_file_control.current;
  if (file == nullptr) fatal("E4466", "chunk(load): Nincs project file !");
  char text[element_text_size];
  // The unit gets its place only from the third line, so that line has to be there even when it
  // names nothing to follow. A fourth line is reported.
  for (std::uint32_t i = 0; i < context->parameter_lines; ++i) {
    switch (i) {
      case 0:
        create_unit(element_read_long(file, "tipus"));
        break;
      case 1: {
        element_read_text(file, "paraméter", text);
        command notice[2] = {command_word(std::int32_t{msg_upgrade_parameter}), command_word(text)};
        upgrade_point.send(notice);
        break;
      }
      case 2:
        element_read_text(file, "follow", text);
        follow(text, context);
        break;
      default:
        element_too_many_lines(&head, &upgrade_element_type);
    }
  }
}

std::int32_t upgrade_element::chunk(connect_point* point, command* cmd) {
  if (command_int(cmd, 0) == msg_chunk_load) {
    of(element_of_chunk_point(point))->load(command_ptr<active_chunk_context>(cmd, 1));
    return 0;
  }
  // No place of its own: a position query is the unknown-chunk report.
  return element_chunk_common(point, cmd, &upgrade_element_type);
}

std::int32_t upgrade_element::default_connect(connect_point* point, command* cmd) {
  return element_default_common(point, cmd, &upgrade_element_type, &upgrade_element::process);
}

// The point is a member of the element, so the element is found by stepping back by the member's
// offset.
std::int32_t upgrade_element::upgrade(connect_point* point, command* cmd) {
  // The unit's report trail goes on through the element; the rest is ignored.
  if (command_int(cmd, 0) == msg_identify) {
    auto* self = unit_of<upgrade_element>(point, offsetof(upgrade_element, upgrade_point));
    element_identify(&self->head, &upgrade_element_type, command_ptr<char>(cmd, 1));
  }
  return 0;
}

void upgrade_element::process(game_element* element, command_line* line) {
  element_process(element, &upgrade_element_type, upgrade_commands, line);
}

void upgrade_register() { active_type_set_handler("upgrade", &upgrade_element::chunk); }
