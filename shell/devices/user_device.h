// The user device that a unit embeds to receive keys: binds key names to the
// unit's action numbers through the user control and turns the bindings'
// reports into action messages for its owner; and the key name table of 128
// names over the 96 key functions. Reads no input itself. Game thread only.
#pragma once

#include <cstdint>

#include "core/command_line.h"
#include "core/connect.h"

struct user_device;

// One key function per control 1-96: answers its code (msg_key_code) and its
// name (msg_key_name).
struct key_function {
  std::int32_t code;
};
std::int32_t process_key_func(const key_function* function, user_device* device, command* cmd);

struct key_name_entry {
  const char* name;
  const key_function* function;
};
constexpr int key_name_count = 128;
// key_name_count entries, then one without a name.
extern const key_name_entry key_name_table[key_name_count + 1];

struct user_device {
  owner_callback owner;        // the action messages go here; the owner fills it
  std::int32_t enabled;        // while 0 every report is ignored
  std::int32_t priority;       // of the bindings that add_control makes
  std::int32_t flags;          // binding_flag bits of those bindings
  connect_point control_point; // control; linked with every binding of the device
  std::int32_t further[3];

  void init();
  void release();
  void remove_action(std::int32_t action);
  void remove_all_controls();

  static std::int32_t control(connect_point* point, command* cmd);
};

// Binds every word of the line, a key name, to the action (E1004 for a word
// that is not a key name).
void add_control(user_device* device, std::int32_t action, command_line* line);
// The same on a text of at most 259 characters (E1051).
void add_control_text(user_device* device, std::int32_t action, const char* text);
// The first name of the code that a command line keeps as one word (E4449
// when no name has that code).
const char* get_control_name(user_device* device, std::int32_t code);
