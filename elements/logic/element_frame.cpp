/*
 * Gives the logic elements their common life: reports, construction and end, the shared chunk and
 * default point messages, loading, saving and the sending of text lines. Loading, saving and
 * release come in over an element's chunk point; its holders and its text lines use the default
 * point. A line passes default_entry(), the type's handler and element_default_common() to the
 * type's process function, and may go on to other elements through element_send_line(). Such a
 * send can come back and end the sender, so `busy` and `end_pending` put off the freeing until the
 * outermost handler has returned.
 */
#include "elements/logic/element_frame.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/active_control.h"
#include "core/active_type.h"
#include "core/chunk_connect.h"
#include "core/messages.h"
#include "core/project_file.h"
#include "core/project_file_control.h"
#include "core/report.h"
#include "elements/logic/switcher.h"
#include "shell/devices/scene_device.h"

// ---- labels and reports ------------------------------------------------------

void element_describe(const game_element* element, const element_type* type, char* text, std::size_t size) {
  // With size 0 there is no room even for the terminator. Otherwise the text starts empty, which
  // is the result for a type without a describe function.
  if (size == 0) return;
  text[0] = '\0';
  if (type->describe != nullptr) type->describe(element, text, size);
}

void element_describe_position(const float position[3], char* text, std::size_t size) {
  std::snprintf(text, size, "(pos:%f%f%f)", static_cast<double>(position[0]), static_cast<double>(position[1]),
                static_cast<double>(position[2]));
}

// The element's own labels go in first, then an arrow, then the peers of the chunk point add
// theirs to the same text, so the trail leads from the element to its holders.
void element_identify(game_element* element, const element_type* type, char* text) {
  char describe[report_buffer_size];
  element_describe(element, type, describe, sizeof describe);
  report_identify(text, type->group, type->unit, describe);
  report_identify_arrow(text);
  element->chunk_point.identify_peers(text);
}

void element_fatal(game_element* element, const element_type* type, const char* code, const char* message) {
  // Built aside first: the describe text and the message may be long.
  char describe[report_buffer_size];
  element_describe(element, type, describe, sizeof describe);
  // The calls from begin to end build one report in this order. Callers count on not coming back
  // from it: their default cases return no value afterwards.
  report_begin(type->group, type->unit, code);
  report_message(message);
  report_name_piece(describe);
  report_trail(&element->chunk_point);
  report_end();
}

void element_fatal_format(game_element* element, const element_type* type, const char* code, const char* format,
                          ...) {
  // A message longer than the buffer is cut, but still terminated.
  char message[report_buffer_size];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  element_fatal(element, type, code, message);
}

// ---- construction and the common cases ----------------------------------------

namespace {

// The handler of every element's default point: the type's handler, with
// the element held while it runs.
std::int32_t default_entry(connect_point* point, command* cmd) {
  game_element* element = element_of_default_point(point);
  // The scope lasts until the type's handler has returned, so the handler can go on using the
  // element after a send that ended it.
  element_busy_scope busy(element);
  return element->type_default(point, cmd);
}

}  // namespace

void element_construct(game_element* element, const element_type* type, connect_handler default_handler) {
  element->chunk_point.init(type->chunk_handler);
  // The point gets default_entry() and not the type's handler, so that a message to it cannot
  // bypass the hold; the type's handler is kept in `type_default` for it to call.
  element->default_point.init(&default_entry);
  element->type_default = default_handler;
  element->busy = 0;
  element->end_pending = 0;
}

// Holds nest, because an element can be entered again while its handler is still sending.
void element_hold(game_element* element) { ++element->busy; }

void element_let_go(game_element* element) {
  // With two holds the first release leaves 1 and frees nothing; the second reaches 0 and carries
  // out a pending end. The caller must not touch the element after that.
  if (--element->busy == 0 && element->end_pending) {
    // Cleared first, so that a hold and release during the destruction cannot start a second one.
    element->end_pending = 0;
    global_active_control.destroy_element(element);
  }
}

// Can run twice on one point: element_destroy() unlinks both points of a busy element, and
// element_destruct() does so again when it is freed.
void element_unlink_point(connect_point* point) {
  point->disconnect_all();
  point->reset();
}

void element_destruct(game_element* element) {
  element_unlink_point(&element->default_point);
  element_unlink_point(&element->chunk_point);
}

void element_destroy(game_element* element) {
  // Outside its handlers nothing on the stack still uses the element, so it can be freed at once.
  if (element->busy == 0) {
    global_active_control.destroy_element(element);
    return;
  }
  // Ended inside its own handler: gone for its holders and its chunk now
  // (the loader then resets the chunk record), freed when the handler ends.
  element_unlink_point(&element->default_point);
  element_unlink_point(&element->chunk_point);
  element->end_pending = 1;
}

std::int32_t element_chunk_common(connect_point* point, command* cmd, const element_type* type) {
  switch (command_int(cmd, 0)) {
    case msg_identify:
      element_identify(element_of_chunk_point(point), type, command_ptr<char>(cmd, 1));
      return 0;
    case msg_chunk_create: {
      // `point` is the describe chunk's here, not an element's.
      auto* element = static_cast<game_element*>(global_active_control.create_element(type->class_handler));
      // The answer is the new element's chunk point, over which its further chunk messages come.
      command_set_ptr(cmd, 1, &element->chunk_point);
      return 0;
    }
    case msg_chunk_link:
      // The asking point becomes a holder of the element; msg_chunk_release looks for such
      // connections.
      command_ptr<connect_point>(cmd, 1)->connect(&element_of_chunk_point(point)->default_point);
      return 0;
    case msg_chunk_deliver: {
      game_element* element = element_of_chunk_point(point);
      // Going through the default point's handler gives the delivered command the same hold as one
      // sent there directly.
      return element->default_point.call(command_ptr<command>(cmd, 1));
    }
    case msg_chunk_release: {
      game_element* element = element_of_chunk_point(point);
      // An element that still has a holder on its default point stays; without one there is nobody
      // left to use it.
      if (!element->default_point.is_connected()) element_destroy(element);
      return 0;
    }
    case msg_chunk_destroy:
      element_destroy(element_of_chunk_point(point));
      return 0;
    default:
      element_fatal(element_of_chunk_point(point), type, type->codes.unknown_chunk,
                    "chunk: Nem kiertekelheto command !");
  }
}

// The answer fills cells 1 to 3 with the position and cell 4 with the room, so the asker's command
// needs five cells.
void element_answer_position(command* cmd, const float position[3], void* room) {
  for (int i = 0; i < 3; ++i) command_set_float(cmd, 1 + i, position[i]);
  command_set_ptr(cmd, 4, room);
}

std::int32_t element_chunk_placed(connect_point* point, command* cmd, const element_type* type,
                                  const float position[3], void* room) {
  // The position is the one message that needs a place; the rest is the same for elements without
  // one.
  if (command_int(cmd, 0) != msg_chunk_position) return element_chunk_common(point, cmd, type);
  element_answer_position(cmd, position, room);
  return 0;
}

std::int32_t element_chunk_saving(connect_point* point, command* cmd, const element_type* type,
                                  const float position[3], void* room, std::uint32_t saved_lines,
                                  element_save_lines save) {
  game_element* element = element_of_chunk_point(point);
  switch (command_int(cmd, 0)) {
    case msg_chunk_save_1540: {
      auto* record = command_ptr<active_chunk_context>(cmd, 1);
      // The record belongs to the asker. It gets the place and the number of parameter lines that
      // the save function will write.
      for (int i = 0; i < 3; ++i) record->position[i] = position[i];
      record->room = room;
      record->parameter_lines = saved_lines;
      return 0;
    }
    case msg_chunk_save_1541:
      // The unit label is the search key, so it must be the same in the element's type and in the
      // active type table.
      cmd[1] = reinterpret_cast<command>(active_type_table[active_type_find(type->unit)].chunk_entry);
      return 0;
    case msg_chunk_save_data: {
      project_file* file = element_saving_file(element, type, "save");
      // No size pointer means that the lines are really written.
      save(element, command_ptr<active_chunk_context>(cmd, 1), file, nullptr, "save");
      return 0;
    }
    case msg_chunk_binary_size: {
      project_file* file = element_saving_file(element, type, "get_binary_size");
      // The running size comes in and goes back in cell 2. The same save function does the
      // counting and the writing, which keeps the announced size in step with the data.
      std::int32_t size = command_int(cmd, 2);
      save(element, command_ptr<active_chunk_context>(cmd, 1), file, &size, "get_binary_size");
      command_set_int(cmd, 2, size);
      return 0;
    }
    case msg_chunk_path:
      // The element does not know its own path, so the question goes on to the peers of its chunk
      // point.
      return element->chunk_point.send(cmd);
    default:
      return element_chunk_placed(point, cmd, type, position, room);
  }
}

std::int32_t element_default_common(connect_point* point, command* cmd, const element_type* type,
                                    void (*process)(game_element* element, command_line* line)) {
  game_element* element = element_of_default_point(point);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      element_identify(element, type, command_ptr<char>(cmd, 1));
      return 0;
    case msg_command_line:
      process(element, command_ptr<command_line>(cmd, 1));
      return 0;
    // Either message ends the element. This runs under the hold of default_entry(), so the storage
    // stays until the handler has returned.
    case msg_disconnect:
    case msg_disconnect_release:
      element_end(element, type);
      return 0;
    default:
      element_fatal(element, type, type->codes.unknown_default, "default_connect: Nem kiertekelheto command !");
  }
}

void element_process(game_element* element, const element_type* type, const command_entry* table,
                     command_line* line) {
  // A word missing from the table is fatal here. A type that gives such lines a meaning, as the
  // calculator does with expressions, has to dispatch by itself.
  if (line->dispatch(element, table)) return;
  element_fatal_format(element, type, type->codes.unknown_command, "process: Ismeretlen szoveges parancs: %s",
                       line->get_text());
}

void element_release_unit(game_element* element, const element_type*) {
  element_unlink_point(&element->default_point);
  // Without a chunk nobody would answer the teardown, so the element is destroyed directly.
  if (!element->chunk_point.is_connected()) {
    element_destroy(element);
    return;
  }
  // The chunk answers with msg_chunk_release, which now finds the default
  // point unlinked and destroys the element.
  command teardown[1] = {command_word(std::int32_t{msg_chunk_teardown})};
  // The element may be gone when the send returns, so nothing may touch it afterwards.
  element->chunk_point.send(teardown);
}

void element_end(game_element* element, const element_type* type) { element_release_unit(element, type); }

// ---- loading ---------------------------------------------------------------------

project_file* element_begin_load(game_element* element, const element_type* type,
                                 const active_chunk_context* context) {
  // Elements with and without a room go on different scene lists. The list connects to the default
  // point, and that connection keeps the element when its chunk is released.
  if (context->room != nullptr)
    scene::connect_element_list_1(&element->default_point);
  else
    scene::connect_element_list_2(&element->default_point);
  project_file* file = project_file_control.current;
  // The report does not return, so callers get a file that is never null.
  if (file == nullptr) element_fatal(element, type, type->codes.load_no_project_file, "chunk(load): Nincs project file !");
  return file;
}

project_file* element_begin_placed_load(game_element* element, const element_type* type,
                                        const active_chunk_context* context, float position[3], void** room) {
  for (int i = 0; i < 3; ++i) position[i] = context->position[i];
  *room = context->room;
  return element_begin_load(element, type, context);
}

void element_too_many_lines(game_element* element, const element_type* type) {
  element_fatal(element, type, type->codes.load_too_many_lines, "chunk(load): Tul sok parameter sor van !");
}

void element_read_text(project_file* file, const char* key, char text[element_text_size]) {
  // The binary form has no keys, so its lines must be read in the order in which they were
  // written. The text form looks them up by key.
  if (file->form == project_file_text)
    file->read_ascii(key, text, element_text_size - 1);
  else
    file->read_string_binary(text, element_text_size);
}

float element_read_float(project_file* file, const char* key) {
  // Preset because the result of the read is not checked: 0 stands when nothing is stored.
  float value = 0.0f;
  file->read_float(key, &value);
  return value;
}

std::int32_t element_read_long(project_file* file, const char* key) {
  std::int32_t value = 0;
  file->read_long(key, &value);
  return value;
}

// Tells a list left blank from one whose names did not load; blanks, tabs and newlines alone count
// as no name.
int element_holds_a_name(const char* names) {
  for (const char* p = names; *p != '\0'; ++p)
    if (*p != ' ' && *p != '\t' && *p != '\n') return 1;
  return 0;
}

int element_link_targets(connect_point* point, const char* names, connect_point* own_chunk) {
  // The connection cuts the list in place: it gets a copy.
  char list[element_text_size];
  element_copy_text(list, names);
  chunk_connect connection;
  connection.init();
  // Lists read at load time come with null. A list that arrives later by a command brings the
  // element's chunk point, from which the project file is then requested.
  if (own_chunk != nullptr) connection.request_project_file(own_chunk);
  const int loaded = connection.load(list);
  // The connection is a go-between; what stays after destroy() is the link of `point` itself. When
  // the list does not load, the point is left as it was.
  if (loaded) connection.connect_unit(point);
  connection.destroy();
  return loaded;
}

void element_load_target_line(game_element* element, const element_type* type, connect_point* point,
                              const char* names, const char* key, const char* code) {
  // The load is tried first; the name check merely decides whether its failure is worth a report,
  // so a blank line passes silently.
  if (element_link_targets(point, names, nullptr) || !element_holds_a_name(names)) return;
  element_fatal_format(element, type, code, "chunk(load): Nem jo [%s] van megadva: %s !", key, names);
}

void element_load_switch_line(game_element* element, const element_type* type, switcher* pass_on,
                              const char* names, const char* code) {
  // The same rule as for target lines: a blank list is allowed, a name that fails is not.
  if (pass_on->load(names) || !element_holds_a_name(names)) return;
  element_fatal_format(element, type, code, "chunk(load): Nem jo [tovabbkapcsolas] van megadva: %s !", names);
}

void element_add_targets(game_element* element, const element_type* type, connect_point* point,
                         command_line* line, const char* code) {
  char* rest = nullptr;
  // Nothing is unlinked here, so the new targets join the present ones, and a command without
  // names changes nothing.
  if (!line->get_rest(&rest)) return;
  if (!element_link_targets(point, rest, &element->chunk_point) && element_holds_a_name(rest))
    element_fatal_format(element, type, code, "process_add_target: Nem jo cel van megadva: %s !", rest);
}

void element_take_rest(command_line* line, char text[element_text_size]) {
  char* rest = nullptr;
  // With no text after the command word the stored text is cleared, not kept.
  if (line->get_rest(&rest))
    element_copy_text(text, rest);
  else
    text[0] = '\0';
}

// ---- saving -------------------------------------------------------------------

project_file* element_saving_file(game_element* element, const element_type* type, const char* what) {
  // `what` names the step in the report, since both the saving and the size count come here.
  project_file* file = project_file_control.current;
  if (file == nullptr)
    element_fatal_format(element, type, type->codes.save_no_project_file, "chunk(%s): Nincs project file !", what);
  return file;
}

namespace {

// 1 when a name with a file part comes before a bare one: a list is loaded
// with the file part of a name holding for the bare names after it.
int bare_after_full(const char* text) {
  // "x/a b" gives 1, because "b" would be looked for in "x". "b x/a" gives 0, as the bare name
  // comes first.
  bool full_seen = false;
  const char* p = text;
  while (*p != '\0') {
    while (*p == ' ') ++p;
    if (*p == '\0') break;
    bool full = false;
    for (; *p != '\0' && *p != ' '; ++p)
      if (*p == '/') full = true;
    if (full)
      full_seen = true;
    else if (full_seen)
      return 1;
  }
  return 0;
}

void gather(game_element* element, const element_type* type, connect_point* point, project_file* file,
            char text[element_text_size]) {
  text[0] = '\0';
  // Cell 1 is the shared buffer, cell 2 the project file, cell 3 the room in the buffer and cell 4
  // the mark for a text that did not fit. The buffer starts empty and the units on the point fill
  // in their names.
  command cmd[5] = {command_word(std::int32_t{msg_chunk_path}), command_word(text), command_word(file),
                    static_cast<command>(element_text_size), 0};
  point->send(cmd);
  if (command_int(cmd, 4) != 0)
    element_fatal_format(element, type, type->codes.path_too_long,
                         "chunk(save): A celok neve nem fer el 259 karakterben: %s !", text);
}

}  // namespace

void element_gather_path(game_element* element, const element_type* type, connect_point* point,
                         project_file* file, char text[element_text_size]) {
  // Passing the file lets names be written without their file part. A second pass starts from an
  // empty text again, so nothing of the first remains.
  gather(element, type, point, file, text);
  // Such a list would not load back: every name then gets its file part.
  if (bare_after_full(text)) gather(element, type, point, nullptr, text);
}

void element_write_text(project_file* file, const char* key, const char* text) {
  // The binary form drops the key, so the order of the writes is the order in which
  // element_read_text() must ask.
  if (file->form == project_file_text)
    file->write_ascii_string(key, text, element_text_size);
  else
    file->write_string_binary(text, element_text_size);
}

void element_write_long(project_file* file, const char* key, std::int32_t value) {
  // The binary form is the bare 32-bit value, the 4 bytes that element_save_long() counts.
  if (file->form == project_file_text)
    file->write_long(key, value);
  else
    file->file.write(value);
}

std::int32_t element_binary_text_size(const char* text) {
  // What write_string_binary stores for the same maximum: the count word and
  // the text with its terminator, at most maximum - 1 bytes.
  constexpr std::int32_t limit = element_text_size - 1;
  // "abc" counts 3 + 1 for its terminator, and 8 with the count word; an empty text takes 5. At or
  // above the limit the sum would be limit + 1 and is cut back to the limit.
  std::int32_t length = static_cast<std::int32_t>(strnlen(text, limit)) + 1;
  if (length > limit) length = limit;
  return 4 + length;
}

void element_save_text(project_file* file, std::int32_t* size, const char* key, const char* text) {
  // With a size pointer the file is not touched, so one save function can serve both passes.
  if (size)
    *size += element_binary_text_size(text);
  else
    element_write_text(file, key, text);
}

void element_save_long(project_file* file, std::int32_t* size, const char* key, std::int32_t value) {
  if (size)
    *size += 4;
  else
    element_write_long(file, key, value);
}

void element_save_too_many_lines(game_element* element, const element_type* type, const char* what) {
  element_fatal_format(element, type, type->codes.save_too_many_lines, "chunk(%s): Tul sok parameter sor van !",
                       what);
}

// ---- sending -------------------------------------------------------------------

int element_send_depth = 0;

void element_send_line(connect_point* point, command_line* line) {
  // Elements that send to each other in a ring would otherwise recurse
  // until the stack ends.
  if (element_send_depth >= element_send_depth_limit) {
    // A point and a line are all that is known here, so the report names the text of the line in
    // place of a unit.
    report_begin("game element", nullptr, "E4208");
    report_message_format("element_send_line: Tul mely az elemek egymasnak kuldott parancsainak lancolata (%d) ! ",
                          element_send_depth_limit);
    report_name_piece(line->get_text());
    report_end();
  }
  // Counts nesting, not sends: two sends one after the other run at the same depth, while a send
  // from inside a receiver's handler goes one deeper.
  ++element_send_depth;
  command cmd[2] = {command_word(std::int32_t{msg_command_line}), command_word(line)};
  // Receivers get a pointer to the caller's own line, and their handlers may move its read
  // position or change its text.
  point->send(cmd);
  --element_send_depth;
}

// The line lives on this function's stack, so receivers must be done with it when the send
// returns.
void element_send_text(connect_point* point, const char* text) {
  command_line line;
  line.construct();
  line.add(text);
  element_send_line(point, &line);
}

void element_copy_text(char destination[element_text_size], const char* source) {
  // A longer source is cut to element_text_size - 1 bytes, and strnlen reads no further than that.
  // The two buffers must not overlap, as memcpy does not allow it.
  const std::size_t n = strnlen(source, element_text_size - 1);
  std::memcpy(destination, source, n);
  destination[n] = '\0';
}
