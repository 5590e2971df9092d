/*
 * Turns key names into bindings, and the events of bound controls into messages for a device's
 * owner. add_control looks a name up in key_name_table, asks the entry's function for its code and
 * hands code, action, priority and flags to user_control; when such a control has an event,
 * user_device::control translates it and sends it on with the action. The table also serves the
 * way back, from a code to a name. A device needs init before it is bound, and its owner set
 * before an event or a report can reach it.
 */
#include "shell/user_device.h"

#include <array>
#include <cstddef>
#include <cstring>

#include "core/messages.h"
#include "core/report.h"
#include "shell/game_system.h"
#include "shell/user_control.h"

namespace {

constexpr const char* group_label = "game device";
constexpr const char* unit_label = "user";
constexpr int key_function_count = 96;

// Gives element i the code i + 1, so the codes run from 1 to 96 and each has exactly one object;
// names that mean the same key share its address.
constexpr std::array<key_function, key_function_count> make_key_functions() {
  std::array<key_function, key_function_count> functions{};
  for (int i = 0; i < key_function_count; ++i) functions[i].code = i + 1;
  return functions;
}
constexpr std::array<key_function, key_function_count> key_functions = make_key_functions();

// Takes a code from 1 to 96, not an index: key(19) is element 18.
constexpr const key_function* key(int code) { return &key_functions[code - 1]; }

[[noreturn]] void device_fatal(user_device* device, const char* code, const char* message) {
  report_begin(group_label, unit_label, code);
  report_message(message);
  report_name_piece("");
  report_trail_owner(&device->owner);
  report_end();
}

void identify_to_owner(user_device* device, command* cmd) {
  char* text = command_ptr<char>(cmd, 1);
  report_identify(text, group_label, unit_label, "");
  report_identify_arrow(text);
  device->owner.identify(text);
}

// A command line cuts words at these, so a name that holds one can neither
// be bound from a line nor stored in one ("," is the comma key's first name).
bool storable(const char* name) { return std::strpbrk(name, " \t\n,") == nullptr; }

// The name that stands for a code: the first storable name of the table
// whose function answers the code.
const char* name_of_code(user_device* device, std::int32_t code) {
  // Goes through the rows in table order, so the first name wins: code 19 gives "-" and not
  // "minus", while code 26 passes over ",", which is not storable, and gives "colon".
  for (const key_name_entry* entry = key_name_table; entry->name != nullptr; ++entry) {
    command ask[2] = {command_word(std::int32_t{msg_key_code}), 0};
    process_key_func(entry->function, device, ask);
    if (command_int(ask, 1) == code && storable(entry->name)) return entry->name;
  }
  return nullptr;
}

}  // namespace

// Several rows may share a function, and their order decides which name a code is shown by, so a
// new alias belongs after the name to be kept. The last row, with a null name, ends the walks over
// the table.
const key_name_entry key_name_table[key_name_count + 1] = {
    {"-", key(19)},
    {"=", key(20)},
    {"[", key(21)},
    {"]", key(22)},
    {"'", key(23)},
    {".", key(25)},
    {",", key(26)},
    {";", key(27)},
    {"/", key(28)},
    {"\\", key(29)},
    {"n_insert", key(59)},
    {"n_end", key(60)},
    {"down", key(61)},
    {"n_pgdown", key(62)},
    {"left", key(63)},
    {"right", key(65)},
    {"n_home", key(66)},
    {"up", key(67)},
    {"n_pgup", key(68)},
    {"n_delete", key(72)},
    {"*", key(69)},
    {"mouse1", key(93)},
    {"mouse3", key(94)},
    {"esc", key(1)},
    {"backspace", key(2)},
    {"tab", key(3)},
    {"enter", key(4)},
    {"pause", key(5)},
    {"insert", key(6)},
    {"delete", key(7)},
    {"home", key(89)},
    {"end", key(90)},
    {"pgup", key(91)},
    {"pgdown", key(92)},
    {"0", key(8)},
    {"1", key(9)},
    {"2", key(10)},
    {"3", key(11)},
    {"4", key(12)},
    {"5", key(13)},
    {"6", key(14)},
    {"7", key(15)},
    {"8", key(16)},
    {"9", key(17)},
    {"space", key(18)},
    {"minus", key(19)},
    {"equal", key(20)},
    {"left_square_bracket", key(21)},
    {"right_square_bracket", key(22)},
    {"apostrophe", key(23)},
    {"tilde", key(24)},
    {"point", key(25)},
    {"colon", key(26)},
    {"semi_colon", key(27)},
    {"slash", key(28)},
    {"backslash", key(29)},
    {"a", key(30)},
    {"b", key(31)},
    {"c", key(32)},
    {"d", key(33)},
    {"e", key(34)},
    {"f", key(35)},
    {"g", key(36)},
    {"h", key(37)},
    {"i", key(38)},
    {"j", key(39)},
    {"k", key(40)},
    {"l", key(41)},
    {"m", key(42)},
    {"n", key(43)},
    {"o", key(44)},
    {"p", key(45)},
    {"q", key(46)},
    {"r", key(47)},
    {"s", key(48)},
    {"t", key(49)},
    {"u", key(50)},
    {"v", key(51)},
    {"w", key(52)},
    {"x", key(53)},
    {"y", key(54)},
    {"z", key(55)},
    {"shift", key(56)},
    {"control", key(57)},
    {"alt", key(58)},
    {"num_0", key(59)},
    {"num_1", key(60)},
    {"num_2", key(61)},
    {"num_3", key(62)},
    {"num_4", key(63)},
    {"num_5", key(64)},
    {"num_6", key(65)},
    {"num_7", key(66)},
    {"num_8", key(67)},
    {"num_9", key(68)},
    {"num_insert", key(59)},
    {"num_end", key(60)},
    {"num_down", key(61)},
    {"num_pgdown", key(62)},
    {"num_left", key(63)},
    {"num_right", key(65)},
    {"num_home", key(66)},
    {"num_up", key(67)},
    {"num_pgup", key(68)},
    {"num_asterisk", key(69)},
    {"num_plus", key(70)},
    {"num_minus", key(71)},
    {"num_point", key(72)},
    {"num_enter", key(73)},
    {"num_slash", key(74)},
    {"num_lock", key(75)},
    {"scroll_lock", key(76)},
    {"f1", key(77)},
    {"f2", key(78)},
    {"f3", key(79)},
    {"f4", key(80)},
    {"f5", key(81)},
    {"f6", key(82)},
    {"f7", key(83)},
    {"f8", key(84)},
    {"f9", key(85)},
    {"f10", key(86)},
    {"f11", key(87)},
    {"f12", key(88)},
    {"mouse_left_button", key(93)},
    {"mouse_right_button", key(94)},
    {"mouse_x_move", key(95)},
    {"mouse_y_move", key(96)},
    {nullptr, nullptr},
};

std::int32_t process_key_func(const key_function* function, user_device* device, command* cmd) {
  switch (command_int(cmd, 0)) {
    case msg_identify:
      identify_to_owner(device, cmd);
      return 0;
    case msg_key_code:
      command_set_int(cmd, 1, function->code);
      return 0;
    case msg_key_name: {
      const char* name = nullptr;
      // Compares addresses, which is enough because a code has one key_function. Word 1 becomes
      // null when no storable name has this function.
      for (const key_name_entry* entry = key_name_table; entry->name != nullptr && name == nullptr; ++entry)
        if (entry->function == function && storable(entry->name)) name = entry->name;
      command_set_ptr(cmd, 1, name);
      return 0;
    }
    default:
      device_fatal(device, "E5072", "process_key_func: Nem kiertekelheto belso command !");
  }
}

// Sets defaults that a caller may change before binding, such as priority and flags; owner is left
// alone, so it can be set earlier.
void user_device::init() {
  control_point.init(&user_device::control);
  enabled = 1;
  priority = 1;
  flags = 1;
  for (std::int32_t& word : further) word = 0;
}

void user_device::release() { unlink_all(&control_point); }

void user_device::remove_action(std::int32_t action) { user_control.remove_id_of(&control_point, action); }

void user_device::remove_all_controls() { user_control.remove_all_of(&control_point); }

// Each word of the line becomes a binding of its own for the same action. Priority and flags are
// read here, so they must be set before the call. With the values from init, "esc" and action 29
// give the words 1, 29, 1, 1.
void add_control(user_device* device, std::int32_t action, command_line* line) {
  for (char* word = line->next_word(); word != nullptr; word = line->next_word()) {
    const key_name_entry* entry = key_name_table;
    while (entry->name != nullptr && std::strcmp(entry->name, word) != 0) ++entry;
    // An unknown word ends in report_end, which does not return (device_fatal relies on that too),
    // so the null function of the last row is not asked for a code.
    if (entry->name == nullptr) {
      report_begin(group_label, unit_label, "E1004");
      report_message_format("add_control: Nincs ilyen a key kivalaszto parancs: %s !", word);
      report_name_piece("");
      report_trail_owner(&device->owner);
      report_end();
    }
    command ask[2] = {command_word(std::int32_t{msg_key_code}), 0};
    process_key_func(entry->function, device, ask);
    const std::int32_t binding[4] = {command_int(ask, 1), action, device->priority, device->flags};
    user_control.add_unit(&device->control_point, binding);
  }
}

void add_control_text(user_device* device, std::int32_t action, const char* text) {
  command_line line;
  line.construct();
  line.add(text);
  add_control(device, action, &line);
}

const char* get_control_name(user_device* device, std::int32_t code) {
  const char* name = name_of_code(device, code);
  // The report ends the run, so a caller gets a name and not null.
  if (name == nullptr) {
    report_begin(group_label, unit_label, "E4449");
    report_message_format("get_control_name: Nincs ilyen input kód kezelve: %ld !", static_cast<long>(code));
    report_name_piece("");
    report_trail_owner(&device->owner);
    report_end();
  }
  return name;
}

std::int32_t user_device::control(connect_point* point, command* cmd) {
  auto* device = unit_of<user_device>(point, offsetof(user_device, control_point));
  // A disabled device drops the event here, before it answers even an identify.
  if (!device->enabled) return 0;
  const std::int32_t number = command_int(cmd, 0);
  // Handled ahead of the binding, because word 1 is a text buffer in this message and not a
  // user_control_unit.
  if (number == msg_identify) {
    char* text = command_ptr<char>(cmd, 1);
    report_identify(text, group_label, unit_label, "");
    report_identify_arrow(text);
    return device->owner.send(cmd);
  }
  std::int32_t out = 0;
  switch (number) {
    case msg_input_down: out = msg_control_down; break;
    case msg_transform: out = msg_control_up; break;
    case msg_input_move: out = msg_control_held; break;
    case msg_placed: out = msg_control_axis; break;
    case msg_at_rest: out = msg_control_hidden; break;
    default:
      device_fatal(device, "E5071", "control: Nem kiertekelheto command !");
  }
  // The binding word stays as it is: every binding of the control hears the
  // event, in falling priority.
  const auto* binding = command_ptr<user_control_unit>(cmd, 1);
  // Without a binding there is no action to name, so the owner hears nothing.
  if (binding == nullptr) return 0;
  const command id = command_word(binding->get_id());
  const command control_code = command_word(binding->get_control());
  // Held and axis messages pass on word 2 of the event, which moves the control code to word 3;
  // the others leave it out and have the code in word 2. A receiver must pick the word by message.
  if (out == msg_control_held || out == msg_control_axis) {
    command message[4] = {command_word(out), id, cmd[2], control_code};
    return device->owner.send(message);
  }
  command message[3] = {command_word(out), id, control_code};
  return device->owner.send(message);
}
