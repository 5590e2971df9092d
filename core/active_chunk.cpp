// The loader of active chunks.
#include "core/active_chunk.h"

#include <cstdio>

#include "core/chunk.h"
#include "core/messages.h"
#include "core/project_file.h"
#include "core/project_file_control.h"
#include "core/report.h"

namespace {

// Callers rely on this not returning: load_active_chunk would otherwise go on to connect a null
// point.
[[noreturn]] void report_active_error(chunk* record, const char* code, const char* message) {
  char piece[100];
  // The two 32-character limits keep the text whole: 7 + 32 + 1 + 32 + 5 + 20 for the longest
  // 64-bit id + 1 is 98 characters, 99 with the closing zero. A chunk without a file gets an empty
  // file name.
  std::snprintf(piece, sizeof piece, "(name: %.32s/%.32s id: %ld)",
                record->owning_file ? record->owning_file->name : "", record->name,
                static_cast<long>(record->id));
  report_begin("project file", "active_chunk", code);
  report_message(message);
  report_name_piece(piece);
  report_end();
}

// Loading and saving both start from these values, so a field that the element leaves alone when
// asked is still written with a defined value.
void default_context(active_chunk_context* context, chunk* record) {
  context->name = record->name;
  for (float& v : context->position) v = 0.0f;
  context->room = nullptr;
  const float boundary[6] = {-4.0f, -4.0f, -4.0f, 4.0f, 4.0f, 4.0f};
  for (int i = 0; i < 6; ++i) context->boundary[i] = boundary[i];
  context->radius_given = 0;
  context->radius = 128.0f;
  context->type_flag = 1;
  context->parameter_lines = 0;
}

// Reads the record's fields into a context, has the type chunk create the element, links the
// element to the loader point and hands it the context. A second call on a loaded chunk does
// nothing.
void load_active_chunk(chunk* record) {
  if (record->state == chunk_state_loaded) return;
  project_file* file = record->owning_file;
  open_chunk(record);
  active_chunk_context context;
  default_context(&context, record);
  std::int32_t room_id = 0;
  file->read_long("roomchunkid", &room_id);
  // The context carries the room as an object, so the id is kept here for save_active_chunk to
  // write back.
  record->loader_data = room_id;
  context.room = file->get_chunk_object(room_id);
  file->read_vector("position", context.position);
  file->read_float_list("boundary", context.boundary, 6);
  file->read_float("radius", &context.radius);
  // The sign alone decides: 0 or 128 counts as given, -1 does not. save_active_chunk writes -1 for
  // a radius not given, which comes back here as 0 in radius_given.
  context.radius_given = context.radius >= 0.0f ? 1 : 0;
  std::int32_t type_id = 0;
  file->read_long("activetypeid", &type_id);
  // The type id refers to a chunk of the describe file, not of the file being read.
  chunk* type_chunk = get_chunk(project_file_control.describe_file, type_id);
  std::int32_t flag = 0;
  file->read_long("type", &flag);
  context.type_flag = flag != 0 ? 1 : 0;
  std::int32_t lines = 0;
  file->read_long("parameterline", &lines);
  context.parameter_lines = static_cast<std::uint32_t>(lines);

  // The type answers in slot 1 with the address of the new element's connect point. The slot
  // starts at 0, so a type that sets nothing is caught below.
  command create[2] = {command_word(static_cast<std::int32_t>(msg_chunk_create)), 0};
  type_chunk->loader_point.call(create);
  connect_point* unit_point = command_ptr<connect_point>(create, 1);
  if (unit_point == nullptr)
    report_active_error(record, "E3029",
                        "load_active_chunk: Az aktiv elem nem allitotta be a chunk kapcsolatanak cimet !");
  record->loader_point.init(&active_chunk::build_at);
  record->loader_point.connect(unit_point);
  // Set before the load message: a build request that comes back while the element handles it
  // returns at the first test instead of creating a second element.
  record->state = chunk_state_loaded;
  command load[2] = {command_word(static_cast<std::int32_t>(msg_chunk_load)), command_word(&context)};
  // The context is a local of this function, so the element must copy whatever it keeps from it
  // before returning.
  record->loader_point.send(load);
}

// The element may refuse to go. Only when it has dropped its link to the loader point are the
// chunk's other links taken down.
void teardown_active_chunk(chunk* record) {
  if (record->state != chunk_state_loaded) return;
  // While the element is released the chunk counts as not loaded: chunks
  // whose elements hold each other come back here through the element's
  // own connections, and must not release the element a second time.
  record->state = chunk_state_none;
  command release[2] = {command_word(static_cast<std::int32_t>(msg_chunk_release)), 0};
  record->loader_point.send(release);
  if (record->loader_point.is_connected()) {
    record->state = chunk_state_loaded;  // the element stayed
    return;
  }
  command unlink[2] = {command_word(static_cast<std::int32_t>(msg_chunk_unlink)), command_word(&record->child_point)};
  // Those linked to the child point are told while the links still exist; after disconnect_all the
  // message would reach nobody.
  record->child_point.send(unlink);
  record->parent_point.disconnect_all();
  record->child_point.disconnect_all();
  record->loader_point.reset();
  record->state = chunk_state_none;
}

// Fills the context from the element and answers its type's chunk_entry.
connect_handler ask_element(chunk* record, active_chunk_context* context) {
  // Only a loaded chunk has an element to ask, so saving any other ends in the error report.
  if (record->state != chunk_state_loaded)
    report_active_error(record, "E4418", "save_active_chunk: A menteni kivánt chunk nincs betöltve !");
  default_context(context, record);
  command values[2] = {command_word(static_cast<std::int32_t>(msg_chunk_save_1540)), command_word(context)};
  record->loader_point.send(values);
  command entry[2] = {command_word(static_cast<std::int32_t>(msg_chunk_save_1541)), 0};
  record->loader_point.send(entry);
  return reinterpret_cast<connect_handler>(entry[1]);
}

}  // namespace

// Writes the fields that load_active_chunk reads, then lets the element add its own data after
// them.
void save_active_chunk(chunk* record) {
  active_chunk_context context;
  connect_handler entry = ask_element(record, &context);
  project_file* file = record->owning_file;
  // The file stores a type as its index in the describe file, found through the handler the
  // element answered with. Without a describe file -1 is written.
  std::int32_t type_index = -1;
  if (project_file_control.describe_file)
    project_file_control.describe_file->find_chunk_by_loader(&type_index, entry);
  float radius = context.radius_given == 1 ? context.radius : -1.0f;
  // Only an exact 1 is saved as 1, whereas loading turns every non-zero value into 1.
  std::int32_t flag = context.type_flag == 1 ? 1 : 0;
  std::int32_t lines = static_cast<std::int32_t>(context.parameter_lines);
  if (file->form == 1) {
    file->write_long("roomchunkid", record->loader_data);
    file->write_vector("position", context.position);
    file->write_float_list("boundary", context.boundary, 6);
    file->write_float("radius", radius);
    file->write_long("activetypeid", type_index);
    file->write_long("type", flag);
    file->write_long("parameterline", lines);
  } else {
    // The other form has no names, so the order alone tells the values apart; it is the same order
    // as in the named form above.
    file->file.write(record->loader_data);
    for (float v : context.position) file->file.write(v);
    for (float v : context.boundary) file->file.write(v);
    file->file.write(radius);
    file->file.write(type_index);
    file->file.write(flag);
    file->file.write(lines);
  }
  command data[2] = {command_word(static_cast<std::int32_t>(msg_chunk_save_data)), command_word(&context)};
  // Sent last, with the file standing just behind the common fields.
  record->loader_point.send(data);
}

// The size is the fixed part plus what the element reports in slot 2. That slot starts at 0, so an
// element that leaves it alone adds nothing: the result is then active_chunk_binary_size.
std::int32_t active_chunk::get_save_data(chunk* record) {
  active_chunk_context context;
  ask_element(record, &context);
  command size[3] = {command_word(static_cast<std::int32_t>(msg_chunk_binary_size)), command_word(&context), 0};
  record->loader_point.send(size);
  return active_chunk_binary_size + command_int(size, 2);
}

// Handles the messages that arrive at a chunk's loader point, both before and after the element is
// linked to it. Building, saving, teardown and size are dealt with here, four messages go on to
// the element, and the rest fall to the common chunk handler.
std::int32_t active_chunk::build_at(connect_point* point, command* cmd) {
  chunk* record = chunk::of_loader_point(point);
  switch (command_int(cmd, 0)) {
    case msg_chunk_bind:
      fatal_report("project file", "active_chunk", "E0009", "active_chunk::build_at: Nem kezelt uzenet !");
    case msg_chunk_build:
      load_active_chunk(record);
      return 0;
    case msg_chunk_save:
      save_active_chunk(record);
      return 0;
    case msg_chunk_teardown:
      teardown_active_chunk(record);
      return 0;
    case msg_chunk_size:
      // The size goes back in slot 1 of the caller's command; the return value stays 0.
      command_set_int(cmd, 1, get_save_data(record));
      return 0;
    case msg_chunk_position:
    case msg_chunk_link:
    case msg_chunk_1536:
    case msg_chunk_deliver:
      // Until the element exists the loader point holds 0 as its object,
      // which is no link: there is nobody to pass the message to.
      if (record->loader_point.link == 0) return 0;
      // The element gets the caller's own command, so answers it writes into the slots reach the
      // caller, along with its return value.
      return record->loader_point.send(cmd);
    default:
      return chunk::handle(record, cmd);
  }
}
