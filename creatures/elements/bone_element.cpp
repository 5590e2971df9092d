/*
 * Keeps one bone's id and its drawable object, and adds them to a caller's bone table on request.
 * load fills both from the chunk's parameter lines; later a msg_get_bone command comes to
 * default_connect, and build_bone_list writes one entry and raises the fill count. That count
 * travels inside the command, so bone elements that receive the same command in turn fill
 * successive entries.
 */
#include "creatures/elements/bone_element.h"

#include <cstdio>

#include "core/messages.h"
#include "core/project_file_control.h"
#include "creatures/animation/animation_types.h"
#include "elements/world/element_type_frame.h"
#include "render/scene/piece.h"

namespace {

bone_element* bone_of(game_element* element) { return reinterpret_cast<bone_element*>(element); }

const command_entry bone_commands[] = {{nullptr, nullptr}};

}  // namespace

const element_type bone_type = {
    "game element", "bone", &world_carried_class<bone_element>, &bone_element::chunk, nullptr,
    {"E4486", "E5278", "E5279", "E5280", "E4488", nullptr, nullptr, nullptr},
};

void bone_element::construct() {
  element_construct(&head, &bone_type, &bone_element::default_connect);
  id[0] = '\0';
  object.init();
}

// In load the object was given head.chunk_point, so it is destroyed while head still stands.
void bone_element::destruct() {
  object.destroy();
  element_destruct(&head);
}

void bone_element::load(const active_chunk_context* context) {
  project_file* file = project_file_control.current;
  if (file == nullptr) element_fatal(&head, &bone_type, bone_type.codes.load_no_project_file, "chunk(load): Nincs project file !");
  char text[element_text_size];
  for (std::uint32_t i = 0; i < context->parameter_lines; ++i) {
    switch (i) {
      case 0:
        element_read_text(file, "id", id);
        break;
      case 1:
        element_read_text(file, "animation", text);
        break;
      case 2:
        element_read_text(file, "parent_bone", text);
        break;
      case 3: {
        element_read_text(file, "object", text);
        char names[element_text_size];
        // object.load gets its own copy, so text stays as it was read for the error message.
        std::snprintf(names, sizeof names, "%s", text);
        object.request_project_file(&head.chunk_point);
        if (!object.load(names))
          element_fatal_format(&head, &bone_type, "E4487", "default::load_object: Nincs ilyen object: %s !", text);
        break;
      }
      case 4:
        element_read_float(file, "mozdithatosag");
        break;
      default:
        element_too_many_lines(&head, &bone_type);
    }
  }
}

// The command carries the table, its capacity and the fill count. With filled 2 and count 20, the
// entry written is table[2] and filled becomes 3. When filled equals count no slot is left, and
// the check comes before the entry's address is taken, ahead of a write past the end.
void bone_element::build_bone_list(command* cmd) {
  const std::int32_t filled = command_int(cmd, bone_list_word::filled);
  const std::int32_t count = command_int(cmd, bone_list_word::count);
  if (filled >= count)
    element_fatal_format(&head, &bone_type, "E4493",
                         "default::build_bone_list: Túl sok bon van rákötve az animációs aktiv elemre, max: %ld !",
                         static_cast<long>(count));
  animation_bone_entry* entry = command_ptr<animation_bone_entry>(cmd, bone_list_word::table) + filled;
  // The entry borrows this element's own id buffer, so the element must outlive the use of the
  // table.
  entry->bone_id = id;
  // A bone element whose chunk named no object gives an entry without a
  // piece, which the instance leaves out of the drawing.
  piece* shape = object.is_linked() ? static_cast<piece*>(object.get_object()) : nullptr;
  // A new clone is made for each request that finds a piece; this element keeps no pointer to it
  // and cannot release it later.
  entry->shape = shape ? shape->clone() : nullptr;
  command_set_int(cmd, bone_list_word::filled, filled + 1);
}

std::int32_t bone_element::chunk(connect_point* point, command* cmd) {
  bone_element* self = bone_of(element_of_chunk_point(point));
  switch (command_int(cmd, 0)) {
    case msg_chunk_load:
      self->load(command_ptr<active_chunk_context>(cmd, 1));
      return 0;
    case msg_chunk_position:
      element_fatal(&self->head, &bone_type, "E1080", "Nincs kezelve az aktiv elem pozició !");
    default:
      return element_chunk_common(point, cmd, &bone_type);
  }
}

std::int32_t bone_element::default_connect(connect_point* point, command* cmd) {
  if (command_int(cmd, 0) == msg_get_bone) {
    bone_of(element_of_default_point(point))->build_bone_list(cmd);
    return 0;
  }
  return element_default_common(point, cmd, &bone_type, &bone_element::process);
}

void bone_element::process(game_element* element, command_line* line) {
  element_process(element, &bone_type, bone_commands, line);
}
