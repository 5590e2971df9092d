#include "elements/logic/room_window_element.h"

#include "core/chunk_connect.h"
#include "core/messages.h"
#include "core/project_file.h"
#include "core/project_file_control.h"
#include "elements/logic/element_class.h"
#include "elements/logic/element_lines.h"
#include "render/scene/room.h"

namespace {

room_window_element* room_window_of(game_element* element) {
  return reinterpret_cast<room_window_element*>(element);
}

// ---- text commands ---------------------------------------------------------------

// Both ignore the rest of the line and send nothing.
std::int32_t process_on(void* unit, command_line*) {
  room_window_element* self = static_cast<room_window_element*>(unit);
  if (self->window != nullptr) self->window->set_open(1);
  return 0;
}
std::int32_t process_off(void* unit, command_line*) {
  room_window_element* self = static_cast<room_window_element*>(unit);
  if (self->window != nullptr) self->window->set_open(0);
  return 0;
}

const command_entry room_window_commands[] = {
    {"on", &process_on},
    {"off", &process_off},
    {"terminate", &element_process_terminate<&room_window_type>},
    {nullptr, nullptr},
};

void process(game_element* element, command_line* line) {
  element_process(element, &room_window_type, room_window_commands, line);
}

std::int32_t default_connect(connect_point* point, command* cmd) {
  return element_default_common(point, cmd, &room_window_type, &process);
}

// The window of the chunk named by the line (null when the chunk built
// none). A chunk of another type is refused like a name that names no
// chunk: its object is no window, and "off" would write into it. The
// temporary connection lets go at once; the scene that listed the window
// keeps it.
void load_window(room_window_element* self, const char* names) {
  // The connection cuts the list in place: it gets a copy.
  char list[element_text_size];
  element_copy_text(list, names);
  chunk_connect connection;
  connection.init();
  if (!connection.load(list) || !connection.is_room_window()) {
    connection.destroy();
    element_fatal_format(&self->head, &room_window_type, "E4129", "chunk(load): Nem jo [room_window] van megadva: %s !",
                         names);
  }
  self->window = static_cast<room_window_record*>(connection.get_object());
  connection.destroy();
}

void apply_window(room_window_element* self, const element_line_value* v) { load_window(self, v->text); }

const element_line<room_window_element> room_window_lines[] = {
    {"room_window", element_line_kind::text, &apply_window, nullptr},
};

void load(room_window_element* self, const active_chunk_context* context) {
  // No place kept and no element list joined.
  project_file* file = project_file_control.current;
  if (file == nullptr)
    element_fatal(&self->head, &room_window_type, room_window_type.codes.load_no_project_file,
                  "chunk(load): Nincs project file !");
  element_load_table(self, &room_window_type, context, file, room_window_lines);
}

}  // namespace

const element_type room_window_type = {
    "game element", "room window", &element_class_handler<room_window_element>, &room_window_element_chunk, nullptr,
    {"E4128", "E5020", "E5110", "E5111", "E4130", nullptr, nullptr, nullptr},
};

void room_window_element::construct() {
  element_construct(&head, &room_window_type, &default_connect);
  window = nullptr;
}

void room_window_element::destruct() { element_destruct(&head); }

std::int32_t room_window_element_chunk(connect_point* point, command* cmd) {
  room_window_element* self = room_window_of(element_of_chunk_point(point));
  switch (command_int(cmd, 0)) {
    case msg_chunk_load:
      load(self, command_ptr<active_chunk_context>(cmd, 1));
      return 0;
    case msg_chunk_position:
      element_fatal(&self->head, &room_window_type, "E1031", "Nincs kezelve az aktiv elem pozició !");
    default:
      return element_chunk_common(point, cmd, &room_window_type);
  }
}
