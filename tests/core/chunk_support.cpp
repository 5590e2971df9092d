/*
 * Gives chunk tests a fresh environment and a test element whose behaviour they can observe. The
 * fixture starts memory and the project file registry, then binds test_chunk_handler to the row
 * "delay" and test_plain_loader to the camera type. A create message makes an element through the
 * active control, which calls back into test_class for its size, construction and destruction.
 * Both handlers record what happened in the shared counts, which SetUp resets before each test.
 */
#include "chunk_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/active_control.h"
#include "core/active_type.h"
#include "core/chunk.h"
#include "core/configuration.h"
#include "core/memory.h"
#include "core/messages.h"
#include "core/project_file.h"
#include "core/project_file_control.h"
#include "test_temp.h"

namespace chunk_test {

test_counts counts;

const std::string& temp_folder() {
  // Made on the first call and kept for the life of the process, so the pointer SetUp takes from
  // it with c_str() stays valid.
  static std::string folder = vesk_test::make_temp_folder("vesk_chunks") + "/";
  return folder;
}

void write_temp_file(const std::string& name, const std::string& bytes) {
  vesk_test::write_file(temp_folder() + name, bytes);
}

std::string read_temp_file(const std::string& name) { return vesk_test::read_file(temp_folder() + name); }

std::string text_project(std::initializer_list<std::string> sections) {
  std::string out = "text\r\n";
  for (const std::string& section : sections) {
    std::string fields[4];
    std::size_t start = 0;
    // The first three bars split the section and the fourth field takes the rest, so data may
    // itself contain '|'. Fields that are absent come out empty, because start then rests at the
    // section's end.
    for (int i = 0; i < 4; ++i) {
      std::size_t bar = i < 3 ? section.find('|', start) : std::string::npos;
      fields[i] = section.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
      start = bar == std::string::npos ? section.size() : bar + 1;
    }
    out += "\r\n[chunk]\r\nid=" + fields[0] + "\r\ntype=" + fields[1] + "\r\nname=" + fields[2] + "\r\n";
    std::size_t line_start = 0;
    const std::string& data = fields[3];
    // Data "a\nb" becomes two CR LF lines. A final '\n' adds no blank line, and empty data adds
    // none at all.
    while (line_start < data.size()) {
      std::size_t end = data.find('\n', line_start);
      if (end == std::string::npos) end = data.size();
      out += data.substr(line_start, end - line_start) + "\r\n";
      line_start = end + 1;
    }
  }
  return out;
}

namespace {

// The class handler of the test element: size, construct, destruct.
std::int32_t test_class(connect_point* point, command* cmd) {
  switch (command_int(cmd, 0)) {
    case msg_type_size:
      command_set_int(cmd, 1, static_cast<std::int32_t>(sizeof(test_element)));
      return 0;
    case msg_type_construct: {
      // The element's memory begins directly behind its connect_point header.
      test_element* unit = reinterpret_cast<test_element*>(point + 1);
      unit->point.init(active_type_table[active_type_find("delay")].chunk_entry);
      unit->value = 0;
      // Copied at construction, so a later change of refuse_next affects only elements made
      // afterwards.
      unit->refuse = counts.refuse_next;
      unit->last_inner = 0;
      counts.constructed++;
      counts.last = unit;
      return 0;
    }
    case msg_type_destruct:
      counts.destructed++;
      // Forgets the element only if it is the latest one, so last does not point to destroyed
      // memory.
      if (counts.last == reinterpret_cast<test_element*>(point + 1)) counts.last = nullptr;
      return 0;
    default:
      return 0;
  }
}

}  // namespace

std::int32_t test_chunk_handler(connect_point* point, command* cmd) {
  test_element* unit = unit_of<test_element>(point, 0);
  switch (command_int(cmd, 0)) {
    case msg_chunk_create: {
      test_element* made = static_cast<test_element*>(global_active_control.create_element(&test_class));
      command_set_ptr(cmd, 1, &made->point);
      return 0;
    }
    case msg_chunk_load: {
      // Kept by value, because the position and save messages below answer from it later.
      unit->context = *command_ptr<active_chunk_context>(cmd, 1);
      // Without parameter lines, value keeps the 0 set at construction.
      if (unit->context.parameter_lines > 0) project_file_control.current->read_long("value", &unit->value);
      counts.loaded++;
      return 0;
    }
    case msg_chunk_release:
      // Counted before the refusal check, so a refused release also shows in the counts.
      counts.released++;
      counts.release_word = cmd[1];
      if (unit->refuse) return 0;
      // Connections are undone while the point still exists; unit must not be touched after
      // destroy_element.
      unit->point.disconnect_all();
      global_active_control.destroy_element(unit);
      return 0;
    case msg_chunk_link:
      command_ptr<connect_point>(cmd, 1)->connect(&unit->point);
      return 0;
    case msg_chunk_deliver:
      unit->last_inner = command_ptr<command>(cmd, 1)[0];
      return 0;
    case msg_chunk_position:
      for (int i = 0; i < 3; ++i) command_set_float(cmd, 1 + i, unit->context.position[i]);
      command_set_ptr(cmd, 4, unit->context.room);
      return 0;
    case msg_chunk_save_1540: {
      active_chunk_context* context = command_ptr<active_chunk_context>(cmd, 1);
      for (int i = 0; i < 3; ++i) context->position[i] = unit->context.position[i];
      context->radius_given = unit->context.radius_given;
      context->radius = unit->context.radius;
      context->type_flag = unit->context.type_flag;
      // Matches the single "value" line that msg_chunk_save_data writes in form 1 and
      // msg_chunk_load reads back.
      context->parameter_lines = 1;
      return 0;
    }
    case msg_chunk_save_1541:
      command_set_ptr(cmd, 1, reinterpret_cast<const void*>(active_type_table[active_type_find("delay")].chunk_entry));
      return 0;
    case msg_chunk_save_data: {
      project_file* file = project_file_control.current;
      if (file->form == 1)
        file->write_long("value", unit->value);
      else
        file->file.write(unit->value);
      return 0;
    }
    case msg_chunk_binary_size:
      // The four bytes of the 32-bit value written by the other branch of msg_chunk_save_data.
      command_set_int(cmd, 2, 4);
      return 0;
    default:
      return 0;
  }
}

std::int32_t test_plain_loader(connect_point* point, command* cmd) {
  chunk* record = chunk::of_loader_point(point);
  switch (command_int(cmd, 0)) {
    case msg_chunk_build:
      record->state = chunk_state_built;
      return 0;
    case msg_chunk_teardown:
      record->state = chunk_state_none;
      return 0;
    case msg_chunk_save:
      return 0;
    case msg_chunk_size:
      command_set_int(cmd, 1, 0);
      return 0;
    default:
      // Messages not answered here get the chunk's ordinary handling.
      return chunk::handle(record, cmd);
  }
}

void ChunkFixture::SetUp() {
  // Static, so the array outlives this call; slot 2 is filled at run time and the last slot stays
  // null.
  static const char* paths[] = {"", "chunks/", nullptr, nullptr};
  paths[2] = temp_folder().c_str();
  counts = test_counts{};
  configuration.set_defaults();
  memory_system_init();
  project_file_control.init();
  project_file_control.set_search_paths(paths);
  // Clears handlers left by earlier tests, so "delay" is the one bound row.
  for (int i = 0; i < active_type_count; ++i) active_type_chunk_handler[i] = nullptr;
  active_type_set_handler("delay", &test_chunk_handler);
  chunk_type_set_loader(camera_type, &test_plain_loader);
}

void ChunkFixture::TearDown() {
  // Shut down in the reverse order of SetUp: the registry goes before the memory system.
  project_file_control.destroy();
  memory_system_exit();
  chunk_type_set_loader(camera_type, &unlinked_chunk_loader);
}

}  // namespace chunk_test
