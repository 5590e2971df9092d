/*
 * Turns lines of key names into control bindings and passes the input reported for those bindings
 * on to the owner. A name leads through key_name_table to a key function, whose answer add_control
 * puts into a binding next to the action, priority and flags. Input messages then arrive at
 * control_point, where control() renumbers them and forwards them with the action. init has to
 * come before any binding, since it gives control_point its handler and sets the priority and
 * flags that bindings take. The table also works the other way, from a code back to a name.
 */
#include "shell/devices/user_device.h"

#include <array>
#include <cstddef>
#include <cstring>

#include "core/messages.h"
#include "core/report.h"
#include "platform/input.h"
#include "shell/game_system.h"
#include "shell/devices/user_control.h"

namespace {

constexpr const char* group_label = "game device";
constexpr const char* unit_label = "user";
// Control codes start at 1, so the highest code is also the number of functions.
constexpr int key_function_count = control_mouse_y;

// Slot i holds code i + 1: slot 0 answers 1 and the last slot answers key_function_count. key()
// undoes this shift.
constexpr std::array<key_function, key_function_count> make_key_functions() {
  std::array<key_function, key_function_count> functions{};
  for (int i = 0; i < key_function_count; ++i) functions[i].code = i + 1;
  return functions;
}
constexpr std::array<key_function, key_function_count> key_functions = make_key_functions();

// Takes codes from 1 to key_function_count and does not check them; 0 would point before the
// array. Aliases of one key get the same address this way, which process_key_func relies on when
// it looks for a name by pointer.
constexpr const key_function* key(int code) { return &key_functions[code - 1]; }

// report_end has to stay a call that does not return: the default cases that end here have no
// return or break behind them.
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
  // Asks the entries for their codes in table order, so the order picks among aliases: minus gives
  // "-" rather than "minus", while comma passes over "," and gives "colon". get_control_name turns
  // a null result into a fatal report.
  for (const key_name_entry* entry = key_name_table; entry->name != nullptr; ++entry) {
    command ask[2] = {command_word(std::int32_t{msg_key_code}), 0};
    process_key_func(entry->function, device, ask);
    if (command_int(ask, 1) == code && storable(entry->name)) return entry->name;
  }
  return nullptr;
}

}  // namespace

// Names may share a function, and their order counts: lookups by code or by function take the
// first storable name, so an alias put ahead of an older one changes the name given back. The null
// entry stops every search loop and has to stay last; key_name_count has to grow with each added
// name.
const key_name_entry key_name_table[key_name_count + 1] = {
    {"-", key(key_code::minus)},
    {"=", key(key_code::equal)},
    {"[", key(key_code::left_bracket)},
    {"]", key(key_code::right_bracket)},
    {"'", key(key_code::apostrophe)},
    {".", key(key_code::period)},
    {",", key(key_code::comma)},
    {";", key(key_code::semicolon)},
    {"/", key(key_code::slash)},
    {"\\", key(key_code::backslash)},
    {"n_insert", key(key_code::keypad_insert)},
    {"n_end", key(key_code::keypad_end)},
    {"down", key(key_code::down)},
    {"n_pgdown", key(key_code::keypad_page_down)},
    {"left", key(key_code::left)},
    {"right", key(key_code::right)},
    {"n_home", key(key_code::keypad_home)},
    {"up", key(key_code::up)},
    {"n_pgup", key(key_code::keypad_page_up)},
    {"n_delete", key(key_code::keypad_delete)},
    {"*", key(key_code::keypad_multiply)},
    {"mouse1", key(control_left_button)},
    {"mouse3", key(control_right_button)},
    {"esc", key(key_code::escape)},
    {"backspace", key(key_code::backspace)},
    {"tab", key(key_code::tab)},
    {"enter", key(key_code::enter)},
    {"pause", key(key_code::pause)},
    {"insert", key(key_code::insert)},
    {"delete", key(key_code::del)},
    {"home", key(key_code::home)},
    {"end", key(key_code::end)},
    {"pgup", key(key_code::page_up)},
    {"pgdown", key(key_code::page_down)},
    {"0", key(key_code::digit_0)},
    {"1", key(key_code::digit_1)},
    {"2", key(key_code::digit_2)},
    {"3", key(key_code::digit_3)},
    {"4", key(key_code::digit_4)},
    {"5", key(key_code::digit_5)},
    {"6", key(key_code::digit_6)},
    {"7", key(key_code::digit_7)},
    {"8", key(key_code::digit_8)},
    {"9", key(key_code::digit_9)},
    {"space", key(key_code::space)},
    {"minus", key(key_code::minus)},
    {"equal", key(key_code::equal)},
    {"left_square_bracket", key(key_code::left_bracket)},
    {"right_square_bracket", key(key_code::right_bracket)},
    {"apostrophe", key(key_code::apostrophe)},
    {"tilde", key(key_code::grave)},
    {"point", key(key_code::period)},
    {"colon", key(key_code::comma)},
    {"semi_colon", key(key_code::semicolon)},
    {"slash", key(key_code::slash)},
    {"backslash", key(key_code::backslash)},
    {"a", key(key_code::a)},
    {"b", key(key_code::b)},
    {"c", key(key_code::c)},
    {"d", key(key_code::d)},
    {"e", key(key_code::e)},
    {"f", key(key_code::f)},
    {"g", key(key_code::g)},
    {"h", key(key_code::h)},
    {"i", key(key_code::i)},
    {"j", key(key_code::j)},
    {"k", key(key_code::k)},
    {"l", key(key_code::l)},
    {"m", key(key_code::m)},
    {"n", key(key_code::n)},
    {"o", key(key_code::o)},
    {"p", key(key_code::p)},
    {"q", key(key_code::q)},
    {"r", key(key_code::r)},
    {"s", key(key_code::s)},
    {"t", key(key_code::t)},
    {"u", key(key_code::u)},
    {"v", key(key_code::v)},
    {"w", key(key_code::w)},
    {"x", key(key_code::x)},
    {"y", key(key_code::y)},
    {"z", key(key_code::z)},
    {"shift", key(key_code::shift)},
    {"control", key(key_code::control)},
    {"alt", key(key_code::alt)},
    {"num_0", key(key_code::keypad_insert)},
    {"num_1", key(key_code::keypad_end)},
    {"num_2", key(key_code::keypad_down)},
    {"num_3", key(key_code::keypad_page_down)},
    {"num_4", key(key_code::keypad_left)},
    {"num_5", key(key_code::keypad_clear)},
    {"num_6", key(key_code::keypad_right)},
    {"num_7", key(key_code::keypad_home)},
    {"num_8", key(key_code::keypad_up)},
    {"num_9", key(key_code::keypad_page_up)},
    {"num_insert", key(key_code::keypad_insert)},
    {"num_end", key(key_code::keypad_end)},
    {"num_down", key(key_code::keypad_down)},
    {"num_pgdown", key(key_code::keypad_page_down)},
    {"num_left", key(key_code::keypad_left)},
    {"num_right", key(key_code::keypad_right)},
    {"num_home", key(key_code::keypad_home)},
    {"num_up", key(key_code::keypad_up)},
    {"num_pgup", key(key_code::keypad_page_up)},
    {"num_asterisk", key(key_code::keypad_multiply)},
    {"num_plus", key(key_code::keypad_plus)},
    {"num_minus", key(key_code::keypad_minus)},
    {"num_point", key(key_code::keypad_delete)},
    {"num_enter", key(key_code::keypad_enter)},
    {"num_slash", key(key_code::keypad_slash)},
    {"num_lock", key(key_code::num_lock)},
    {"scroll_lock", key(key_code::scroll_lock)},
    {"f1", key(key_code::f1)},
    {"f2", key(key_code::f2)},
    {"f3", key(key_code::f3)},
    {"f4", key(key_code::f4)},
    {"f5", key(key_code::f5)},
    {"f6", key(key_code::f6)},
    {"f7", key(key_code::f7)},
    {"f8", key(key_code::f8)},
    {"f9", key(key_code::f9)},
    {"f10", key(key_code::f10)},
    {"f11", key(key_code::f11)},
    {"f12", key(key_code::f12)},
    {"mouse_left_button", key(control_left_button)},
    {"mouse_right_button", key(control_right_button)},
    {"mouse_x_move", key(control_mouse_x)},
    {"mouse_y_move", key(control_mouse_y)},
    {nullptr, nullptr},
};

// Answers to the code and name requests go into word 1 of the command; the return value is 0 for
// each handled message and carries no answer.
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
      // Compares functions by address and stops at the first hit, because name is then no longer
      // null. Word 1 becomes null if the function has no storable name.
      for (const key_name_entry* entry = key_name_table; entry->name != nullptr && name == nullptr; ++entry)
        if (entry->function == function && storable(entry->name)) name = entry->name;
      command_set_ptr(cmd, 1, name);
      return 0;
    }
    default:
      device_fatal(device, "E5072", "process_key_func: Nem kiertekelheto belso command !");
  }
}

// Leaves owner alone: the embedding unit has to fill it, since reports, identification and
// control() all go through it.
void user_device::init() {
  control_point.init(&user_device::control);
  enabled = 1;
  priority = 1;
  flags = 1;
  for (std::int32_t& word : further) word = 0;
}

// Cuts the point from its bindings, so that none of them can reach control() once the device is
// gone.
void user_device::release() { unlink_all(&control_point); }

// The device keeps no list of its bindings. The address of control_point tells the user control
// whose bindings are meant, as the action number alone does not name a device.
void user_device::remove_action(std::int32_t action) { user_control.remove_id_of(&control_point, action); }

void user_device::remove_all_controls() { user_control.remove_all_of(&control_point); }

// Each word becomes a binding of its own: the line "a space" with action 7 lets either key report
// 7. Words are handled in turn, so those ahead of an unknown name are already bound when the
// report comes. An empty line binds nothing.
void add_control(user_device* device, std::int32_t action, command_line* line) {
  for (char* word = line->next_word(); word != nullptr; word = line->next_word()) {
    // The comparison minds case: "a" is found, "A" runs on to the null entry.
    const key_name_entry* entry = key_name_table;
    while (entry->name != nullptr && std::strcmp(entry->name, word) != 0) ++entry;
    // Relies on report_end not returning, because the null entry reached here has no function for
    // the code below to ask.
    if (entry->name == nullptr) {
      report_begin(group_label, unit_label, "E1004");
      report_message_format("add_control: Nincs ilyen a key kivalaszto parancs: %s !", word);
      report_name_piece("");
      report_trail_owner(&device->owner);
      report_end();
    }
    command ask[2] = {command_word(std::int32_t{msg_key_code}), 0};
    process_key_func(entry->function, device, ask);
    // The order is control code, action, priority, flags. The last two are read from the device
    // now, so they have to be set before the call.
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

// The result points into key_name_table, so it stays valid for the whole run and must not be
// freed.
const char* get_control_name(user_device* device, std::int32_t code) {
  const char* name = name_of_code(device, code);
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
  // The point is embedded in the device, so subtracting its offset leads from the point that got
  // the message back to the device.
  auto* device = unit_of<user_device>(point, offsetof(user_device, control_point));
  // Tested before the message number, so a disabled device also answers 0 to identification and to
  // unknown commands, which would otherwise be fatal.
  if (!device->enabled) return 0;
  const std::int32_t number = command_int(cmd, 0);
  if (number == msg_identify) {
    char* text = command_ptr<char>(cmd, 1);
    report_identify(text, group_label, unit_label, "");
    report_identify_arrow(text);
    return device->owner.send(cmd);
  }
  std::int32_t out = 0;
  switch (number) {
    case msg_input_down: out = msg_control_down; break;
    case msg_input_up: out = msg_control_up; break;
    case msg_input_move: out = msg_control_held; break;
    case msg_input_axis: out = msg_control_axis; break;
    case msg_input_hidden: out = msg_control_hidden; break;
    default:
      device_fatal(device, "E5071", "control: Nem kiertekelheto command !");
  }
  // The binding word stays as it is: every binding of the control hears the
  // event, in falling priority.
  const auto* binding = command_ptr<user_control_unit>(cmd, 1);
  // Without a binding there is no action to name, so the report ends here with 0.
  if (binding == nullptr) return 0;
  const command id = command_word(binding->get_id());
  const command control_code = command_word(binding->get_control());
  // These two messages carry the value from cmd[2] between the action and the control code. The
  // control code is therefore word 3 here but word 2 in the shorter message below, and a receiver
  // has to go by the message number.
  if (out == msg_control_held || out == msg_control_axis) {
    command message[4] = {command_word(out), id, cmd[2], control_code};
    return device->owner.send(message);
  }
  // For action 7 on control code 5 going down the owner gets {msg_control_down, 7, 5}. Its answer
  // is returned unchanged to whoever sent the report.
  command message[3] = {command_word(out), id, control_code};
  return device->owner.send(message);
}
