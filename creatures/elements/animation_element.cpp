/*
 * Ties one model in the animation store to the life of one element. Chunk messages come to chunk,
 * which runs load; messages on the default point come to default_connect, and both pass what they
 * do not handle to the shared element code. The flag loaded joins the steps: load sets it after
 * the store has taken the model, default_connect checks it before giving out the name, and
 * destruct checks it before deleting. The bone links made in load are the route by which
 * msg_get_bone reaches the bone elements.
 */
#include "creatures/elements/animation_element.h"

#include <cstdio>

#include "core/messages.h"
#include "core/project_file_control.h"
#include "creatures/animation/animation_units.h"
#include "elements/world/element_type_frame.h"

namespace {

// The cast relies on head being the first member of animation_element; a field placed before it
// would break the conversion.
animation_element* animation_of(game_element* element) { return reinterpret_cast<animation_element*>(element); }

const command_entry animation_commands[] = {{nullptr, nullptr}};

}  // namespace

const element_type animation_element_type = {
    "game element", "animation", &world_carried_class<animation_element>, &animation_element::chunk, nullptr,
    {"E4483", "E5275", "E5276", "E5277", "E4484", nullptr, nullptr, nullptr},
};

void animation_element::construct() {
  element_construct(&head, &animation_element_type, &animation_element::default_connect);
  bones_point.init(&empty_connect_handler);
  loaded = 0;
  name[0] = '\0';
}

// The model is deleted first, while name still holds its key; an element that never loaded a model
// leaves the store alone.
void animation_element::destruct() {
  if (loaded == 1) {
    if (!animation_units.model_delete_by_name(name))
      element_fatal_format(&head, &animation_element_type, "E4490", "remove: Nem birtuk törölni az animációt: %s !",
                           name);
    loaded = 0;
  }
  element_unlink_point(&bones_point);
  element_destruct(&head);
}

void animation_element::load(const active_chunk_context* context) {
  project_file* file = project_file_control.current;
  if (file == nullptr)
    element_fatal(&head, &animation_element_type, animation_element_type.codes.load_no_project_file,
                  "chunk(load): Nincs project file !");
  char text[element_text_size];
  // Parameter lines are told apart by position alone: i picks the case, and a seventh line (i = 6)
  // falls to the default.
  for (std::uint32_t i = 0; i < context->parameter_lines; ++i) {
    switch (i) {
      case 0: {
        element_read_text(file, "filenev", text);
        // The eight extra bytes cover the five of "game/", so the longest text still fits with its
        // terminator.
        char path[element_text_size + 8];
        std::snprintf(path, sizeof path, "%s/%s", "game", text);
        if (!animation_units.model_load(path))
          element_fatal_format(&head, &animation_element_type, "E4489",
                               "chunk(load): Nem birtuk betölteni az animációt: %s !", text);
        loaded = 1;
        element_copy_text(name, text);
        break;
      }
      case 1:
        element_read_text(file, "follow", text);
        break;
      case 2:
        element_read_text(file, "projection_point", text);
        break;
      case 3:
      case 4:
      case 5: {
        static const char* const keys[3] = {"bones1", "bones2", "bones3"};
        // For i = 4 the key is keys[1], "bones2"; all three lines link onto the same bones_point.
        // A failed link is fatal only when the text holds a name, so a line that names no bone
        // passes.
        element_read_text(file, keys[i - 3], text);
        if (!element_link_targets(&bones_point, text, &head.chunk_point) && element_holds_a_name(text))
          element_fatal_format(&head, &animation_element_type, "E4485",
                               "chunk(load): Nem jo valamelyik bone hivatkozás: %s !", text);
        break;
      }
      default:
        element_too_many_lines(&head, &animation_element_type);
    }
  }
}

std::int32_t animation_element::chunk(connect_point* point, command* cmd) {
  animation_element* self = animation_of(element_of_chunk_point(point));
  switch (command_int(cmd, 0)) {
    case msg_chunk_load:
      self->load(command_ptr<active_chunk_context>(cmd, 1));
      return 0;
    case msg_chunk_position:
      element_fatal(&self->head, &animation_element_type, "E1079", "Nincs kezelve az aktiv elem pozició !");
    default:
      return element_chunk_common(point, cmd, &animation_element_type);
  }
}

std::int32_t animation_element::default_connect(connect_point* point, command* cmd) {
  animation_element* self = animation_of(element_of_default_point(point));
  switch (command_int(cmd, 0)) {
    case msg_get_animation:
      if (self->loaded != 1)
        element_fatal(&self->head, &animation_element_type, "E4492", "default(setup): Nincs betöltve az animáció !");
      // The reply points into this element, so it is good only while the element lives and name
      // stays unchanged.
      command_set_ptr(cmd, 1, self->name);
      return 0;
    case msg_get_bone:
      // In link order: the bone elements of "bones1" first.
      self->bones_point.send(cmd);
      return 0;
    default:
      return element_default_common(point, cmd, &animation_element_type, &animation_element::process);
  }
}

void animation_element::process(game_element* element, command_line* line) {
  element_process(element, &animation_element_type, animation_commands, line);
}
