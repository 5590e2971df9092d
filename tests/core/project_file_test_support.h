// Shared set-up of the project file tests: the memory system, the registry,
// a fresh working folder, project files built from sections, and a loader
// that writes and reads a fixed set of fields for the chunks given to it.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/memory_fix.h"
#include "core/memory_simple.h"
#include "core/messages.h"
#include "core/project_file.h"
#include "core/project_file_control.h"
#include "file_test_support.h"

namespace project_file_testing {

// The fields that the field loader saves for one chunk.
struct fields {
  std::int32_t value = 0;
  float place[3] = {0, 0, 0};
  float list[4] = {0, 0, 0, 0};
  std::string label;
};
inline std::map<std::uint32_t, fields> saved;

inline void write_fields(project_file* file, const fields& f) {
  if (file->form == project_file_text) {
    file->write_long("value", f.value);
    file->write_vector("place", f.place);
    file->write_float_list("list", f.list, 4);
    file->write_ascii_string("label", f.label.c_str(), 32);
  } else {
    file->file.write(f.value);
    for (float v : f.place) file->file.write(v);
    for (float v : f.list) file->file.write(v);
    file->write_string_binary(f.label.c_str(), 33);
  }
}

inline std::int32_t binary_size(const fields& f) { return 4 + 12 + 16 + 4 + static_cast<std::int32_t>(f.label.size()) + 1; }

inline fields read_fields(project_file* file) {
  fields f;
  file->read_long("value", &f.value);
  file->read_vector("place", f.place);
  file->read_float_list("list", f.list, 4);
  char label[34] = {};
  if (file->form == project_file_text)
    file->read_ascii("label", label, 32);
  else
    file->read_string_binary(label, 33);
  f.label = label;
  return f;
}

// Answers msg_chunk_size and msg_chunk_save from `saved`; ignores the rest.
inline std::int32_t field_loader(connect_point* point, command* cmd) {
  chunk* record = chunk::of_loader_point(point);
  const fields& f = saved[record->id];
  switch (command_int(cmd, 0)) {
    case msg_chunk_size:
      command_set_int(cmd, 1, binary_size(f));
      return 0;
    case msg_chunk_save:
      write_fields(record->owning_file, f);
      return 0;
    default:
      return 0;
  }
}

inline std::string console_text;
inline void capture_write(const char* text) { console_text += text; }
inline void capture_write_line(const char* text) {
  if (!console_text.empty()) console_text += "\r\n";
  console_text += text;
}

// The reports of the project file.
inline std::string file_report(const std::string& message, const std::string& name) {
  return "project file:: " + message + " (file: " + name + ") ";
}
inline std::string damaged(const std::string& name, const std::string& detail = "") {
  return file_report(detail.empty() ? "A file megsérült !" : "A file megsérült ! (" + detail + ")", name);
}
inline const char* code_star = "project file:: Error code: *";

// A text project file: "text", CR LF, and one section per entry of
// {id line value, type value, name value, data lines}.
struct section {
  std::string id;
  std::string type;
  std::string name;
  std::string data;
};
inline std::string text_file(const std::vector<section>& sections) {
  std::string s = "text\r\n";
  for (const section& c : sections) {
    s += "\r\n[chunk]\r\nid=" + c.id + "\r\ntype=" + c.type + "\r\nname=" + c.name + "\r\n" + c.data;
  }
  return s;
}

inline std::string le32(std::uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}
// One binary record; a length of 0 means the right one.
inline std::string binary_record(std::uint32_t id, std::int32_t type, const std::string& name, const std::string& data,
                                 std::uint32_t length = 0) {
  std::string n = name;
  n.resize(32, '\0');
  std::uint32_t len = length ? length : static_cast<std::uint32_t>(44 + data.size());
  return le32(len) + le32(id) + le32(static_cast<std::uint32_t>(type)) + n + data;
}

class project_file_test : public file_system_test {
 protected:
  void SetUp() override {
    file_system_test::SetUp();
    enter_folder();
    project_file_control.init();
    project_file_control.set_search_paths(game_search_paths);
    saved.clear();
    console_text.clear();
    console_write_hook = capture_write;
    console_write_line_hook = capture_write_line;
    chunk_type_set_loader(17, field_loader);
    chunk_type_set_loader(18, field_loader);
  }
  void TearDown() override {
    project_file_control.destroy();
    chunk_type_set_loader(17, unlinked_chunk_loader);
    chunk_type_set_loader(18, unlinked_chunk_loader);
    file_system_test::TearDown();
  }
  project_file* open(const std::string& name) {
    project_file* file = project_file_control.add_project_file();
    file->set_name(name.c_str(), game_search_paths);
    file->read_directory();
    return file;
  }
  project_file* open_bytes(const std::string& name, const std::string& bytes) {
    put_file(name, bytes);
    return open(name);
  }
  static std::int32_t count(project_file* file) { return chunk_directory_count(file); }
};

}  // namespace project_file_testing
