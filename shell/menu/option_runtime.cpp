// The option menu's runtime: a panel is drawn by sending each of its lines
// msg_menu_draw, a line is asked with msg_menu_may_select whether it can be
// selected, and the keys reach the selected line as numbered messages. What
// a line does is its handler's (shell/option_menu.cpp).
#include "core/configuration.h"
#include "core/messages.h"
#include "core/report.h"
#include "shell/menu/option.h"
#include "shell/devices/user_control.h"

namespace {

// Turns key messages into actions on the lines of one shown panel, with all state kept in the
// shared option state behind u. A press arrives at user_owner: arrows are noted in the repeat
// object and carried out by menu_key_repeat, while other actions go at once to the selected line,
// the registered up or help line, or the title. open_panel resets the selection, then draws and
// counts the lines; select_line relies on that count, so a panel must be opened before a line is
// selected. Binding one key set first removes whichever set was live.
option_unit& u = option_state;

namespace action = option_action;

struct key_binding {
  std::int32_t action;
  const char* keys;
};

// Bound in this order; the last four of the menu set report press and release.
const key_binding menu_keys[] = {
    {action::home, "num_home home"},
    {action::end, "num_end end"},
    {action::activate, "space enter num_pgdown pgdown"},
    {action::clear, "delete backspace"},
    {action::page_up, "num_pgup pgup"},
    {action::back, "esc"},
    {action::help, "f1"},
    {action::yes, "y"},
    {action::no, "n"},
    {action::down, "num_down"},
    {action::up, "num_up"},
    {action::left, "num_left"},
    {action::right, "num_right"},
};
// Index of the first arrow row in menu_keys (down, up, left, right are 9 to 12). Rows added or
// moved above them must shift this number, or an arrow loses its release message and stays held in
// the repeat.
constexpr int menu_keys_held_from = 9;

// All the captured rows share one action, so the key itself is told apart by the code in the
// message, which send_selected_name turns into a name.
const key_binding capture_keys[] = {
    {action::cancel, "tilde f1 f2 f3 f4 f5 f6 f7 f8 f9 f10 f11 f12"},
    {action::captured, "mouse1 mouse3"},
    {action::captured, "enter"},
    {action::captured, "1 2 3 4 5 6 7 8 9 0 - = backspace"},
    {action::captured, "tab q w e r t y u i o p [ ]"},
    {action::captured, "a s d f g h j k l ; '"},
    {action::captured, "shift \\ z x c v b n m , . /"},
    {action::captured, "control alt space"},
    {action::captured, "num_0 num_1 num_2 num_3 num_4 num_5 num_6 num_7 num_8 num_9"},
    {action::captured, "num_asterisk num_plus num_minus num_point num_enter num_slash"},
};

const key_binding text_keys[] = {
    {action::character, "1 2 3 4 5 6 7 8 9 0 -"},
    {action::character, "q w e r t y u i o p"},
    {action::character, "a s d f g h j k l"},
    {action::character, "z x c v b n m"},
    {action::enter, "enter"},
    {action::backspace, "backspace"},
};

const key_binding title_keys[] = {{action::title, "space enter esc"}};

// Lists the actions that clear_keys removes, so an action bound in a set must also stand in that
// set's list or its keys outlive the set.
const std::int32_t set_actions_menu[] = {action::home, action::end,  action::activate, action::clear, action::page_up,
                                         action::back, action::help, action::yes,      action::no,    action::down,
                                         action::up,   action::left, action::right};
const std::int32_t set_actions_capture[] = {action::cancel, action::captured};
// Space is listed although text_keys lacks it, because set_text_keys binds it on request.
const std::int32_t set_actions_text[] = {action::character, action::enter, action::backspace, action::space};
const std::int32_t set_actions_title[] = {action::title};

struct action_list {
  const std::int32_t* actions;
  int count;
};
// Indexed by the same set number as u.key_sets, so the rows must keep the order of the
// option_key_set values.
const action_list set_actions[4] = {
    {set_actions_menu, sizeof set_actions_menu / sizeof *set_actions_menu},
    {set_actions_capture, sizeof set_actions_capture / sizeof *set_actions_capture},
    {set_actions_text, sizeof set_actions_text / sizeof *set_actions_text},
    {set_actions_title, sizeof set_actions_title / sizeof *set_actions_title},
};

// Must run before the set's keys are bound: it prepares the priority and flags on the device and
// marks the set as live, which is what clear_keys looks for.
void begin_set(int set) {
  u.key_sets[set] = 1;
  u.device.priority = configuration.option_control_priority();
  u.device.flags = binding_flag::down;
}

void bind(const key_binding* keys, int count) {
  for (int i = 0; i < count; ++i) add_control_text(&u.device, keys[i].action, keys[i].keys);
}

// Every line of the shown panel hears msg_menu_draw, then the strings go.
void take_down_panel() {
  // Cleared before the lines hear the message, so selected() answers null while they are being
  // taken down.
  u.panel_shown = 0;
  for (option_menu_line* line = u.current_panel; line->text != nullptr; ++line) {
    option_menu::send(line, msg_menu_draw);
    ++u.line_count;
  }
  u.font.remove_all_strings();
}

// Null when no panel is up or no line is selected; the senders below depend on this to drop keys
// quietly.
option_menu_line* selected() {
  if (!u.panel_shown || u.selected_line < 0) return nullptr;
  return u.current_panel + u.selected_line;
}

void send_selected(std::int32_t message) {
  command cmd[2] = {command_word(message), 0};
  option::send_to_line(cmd);
}

// Word 1 carries a pointer to the control's name, not the numeric code that came with the key.
void send_selected_name(std::int32_t message, std::int32_t code) {
  command cmd[2] = {command_word(message), command_word(get_control_name(&u.device, code))};
  option::send_to_line(cmd);
}

// Reaches the given line directly, whether or not it is the selected one, which lets esc and f1
// work from anywhere in the panel. The payload is 0 here, while activate_line passes an action
// code.
void activate_registered(std::uint32_t registered, option_menu_line* line) {
  if (!u.panel_shown || !registered) return;
  command cmd[2] = {command_word(std::int32_t{msg_menu_activate}), 0};
  option_menu::send(line, cmd);
}

[[noreturn]] void user_fatal() {
  report_begin("game", "option", "E5248");
  report_message("user: Nincs kezelve ez a lenyomas/felengedes kontrol !");
  report_trail(&u.default_point);
  report_end();
}

}  // namespace

void option::play_sound(const char* name) {
  u.sound.set_sound(name);
  u.sound.play();
}

// Does not take down a panel that is already up; go_to_panel and redraw_panel do that first.
void option::open_panel(option_menu_line* panel) {
  u.current_panel = panel;
  u.selected_line = -1;
  u.line_count = 0;
  // The registrations are dropped before the lines are drawn, so the previous panel's up or help
  // line cannot answer keys meant for this one.
  u.up_line_registered = 0;
  u.help_line_registered = 0;
  u.yes_no_live = 0;
  const vector offset{-24.0f, 80.0f, configuration.camera_zoom() - 4.0f};
  u.font.set_offset(&offset, text_placement::world);
  const vector origin{0.0f, 0.0f, 0.0f};
  u.font.add_string("\rsX182 Y188", &origin)->set_transparency(option_plain);
  for (option_menu_line* line = panel; line->text != nullptr; ++line) {
    option_menu::send(line, msg_menu_draw);
    ++u.line_count;
  }
  // Set after the loop: a line that asks for the selection while it is drawn finds none.
  u.panel_shown = 1;
  u.panel_to_reopen = panel;
  u.line_to_reselect = u.selected_line;
}

void option::close_panel() {
  if (u.panel_shown) take_down_panel();
}

void option::redraw_panel() {
  if (!u.panel_shown) return;
  // Saved first, because open_panel sets the selection back to -1.
  const std::int32_t line = u.selected_line;
  take_down_panel();
  play_sound("option_select");
  open_panel(u.current_panel);
  select_line(line);
}

void option::go_to_panel(option_menu_line* panel, std::int32_t line) {
  if (u.panel_shown) take_down_panel();
  play_sound("option_select");
  open_panel(panel);
  select_line(line);
}

void option::select_line(std::int32_t index) {
  if (!u.panel_shown) return;
  std::int32_t direction = 1;
  if (u.selected_line >= 0) {
    direction = index < u.selected_line ? -1 : 1;
    option_menu::send(u.current_panel + u.selected_line, msg_menu_deselect);
    // Cleared at once, so if no line accepts, the panel is left with nothing selected.
    u.selected_line = -1;
  }
  if (u.line_count <= 0) {
    play_sound("option_step");
    u.line_to_reselect = -1;
    return;
  }
  bool wrapped = false;
  if (index >= u.line_count) {
    index = 0;
    wrapped = true;
  } else if (index < 0) {
    index = u.line_count - 1;
    wrapped = true;
  }
  const std::int32_t start = index;
  for (;;) {
    // The answer word starts as 1, so a handler that leaves it alone accepts the selection.
    command ask[2] = {command_word(std::int32_t{msg_menu_may_select}), command_word(std::int32_t{1})};
    option_menu::send(u.current_panel + index, ask);
    if (command_int(ask, 1) == 1) break;
    index += direction;
    if (index >= u.line_count) {
      index = 0;
      wrapped = true;
    } else if (index < 0) {
      index = u.line_count - 1;
      wrapped = true;
    }
    // Ends the search after one full round. Starting at 2 of four lines, it asks 2, 3, 0 and 1,
    // then meets 2 again with wrapped set and gives up.
    if (wrapped && index == start) {
      play_sound("option_step");
      u.line_to_reselect = u.selected_line;
      return;
    }
  }
  u.selected_line = index;
  play_sound("option_step");
  u.line_to_reselect = index;
}

void option::send_to_line(command* cmd) {
  if (option_menu_line* line = selected()) option_menu::send(line, cmd);
}

void option::activate_line(std::int32_t code) {
  option_menu_line* line = selected();
  if (line == nullptr) return;
  play_sound("option_step");
  command cmd[2] = {command_word(std::int32_t{msg_menu_activate}), command_word(code)};
  option_menu::send(line, cmd);
}

void option::activate_help_line() { activate_registered(u.help_line_registered, u.help_line); }

// The null test matters because selected() is null when nothing is selected, and a null line would
// then compare equal.
int option::is_selected_line(const option_menu_line* line) { return selected() == line && line != nullptr; }

void option::set_default_panel() {
  u.panel_to_reopen = option_menu::options_panel();
  u.line_to_reselect = 1;
}

void option::set_menu_keys() {
  clear_keys();
  begin_set(option_key_set::menu);
  for (int i = 0; i < int(sizeof menu_keys / sizeof *menu_keys); ++i) {
    // From this row on the device flags ask for releases too, which user_owner needs to end a held
    // arrow.
    if (i == menu_keys_held_from) u.device.flags = binding_flag::down | binding_flag::up;
    bind(&menu_keys[i], 1);
  }
  u.repeat.reset();
}

void option::set_capture_keys() {
  clear_keys();
  begin_set(option_key_set::capture);
  bind(capture_keys, sizeof capture_keys / sizeof *capture_keys);
}

void option::set_text_keys(std::uint32_t with_space) {
  clear_keys();
  begin_set(option_key_set::text);
  bind(text_keys, sizeof text_keys / sizeof *text_keys);
  if (with_space) add_control_text(&u.device, action::space, "space");
}

void option::set_title_keys() {
  clear_keys();
  begin_set(option_key_set::title);
  bind(title_keys, 1);
}

// Safe to call with no set live. The repeat is stopped along with the menu set, so a held arrow
// does not carry on into another set.
void option::clear_keys() {
  for (int set = 0; set < 4; ++set) {
    if (!u.key_sets[set]) continue;
    for (int i = 0; i < set_actions[set].count; ++i) u.device.remove_action(set_actions[set].actions[i]);
    u.key_sets[set] = 0;
    if (set == option_key_set::menu) u.repeat.stop();
  }
}

// Left and right need a selected line, while up and down also work without one, since select_line
// accepts any index.
void option::menu_key_step() {
  if (!u.panel_shown || !u.key_sets[option_key_set::menu]) return;
  // The keys as the repeat's last tick saw them: held, or tapped since.
  if (u.repeat.stepping(option_key::left) && u.selected_line >= 0) activate_line(action::left);
  if (u.repeat.stepping(option_key::right) && u.selected_line >= 0) activate_line(action::right);
  if (u.repeat.stepping(option_key::up)) select_line(u.selected_line - 1);
  if (u.repeat.stepping(option_key::down)) select_line(u.selected_line + 1);
}

void option::menu_key_repeat(float tick_ms) {
  if (!u.panel_shown || !u.key_sets[option_key_set::menu]) return;
  // A step may leave the menu or bind other keys: the rest are dropped.
  for (int steps = u.repeat.tick(tick_ms, u.drawn_since_tick); steps > 0; --steps) {
    // Tested again before each step because the previous step may have closed the panel or changed
    // the key set.
    if (!u.panel_shown || !u.key_sets[option_key_set::menu]) return;
    menu_key_step();
  }
}

void option::stop_repeat() { u.repeat.stop(); }

// Messages other than a control press or release are ignored. Arrows merely change the held state
// here; the step itself comes from menu_key_repeat.
std::int32_t option::user_owner(void*, command* cmd) {
  const std::int32_t number = command_int(cmd, 0);
  if (number != msg_control_down && number != msg_control_up) return 0;
  const std::uint32_t down = number == msg_control_down;
  const std::int32_t id = command_int(cmd, 1);
  const std::int32_t code = command_int(cmd, 2);
  switch (id) {
    case action::down: u.repeat.set_held(option_key::down, down); return 0;
    case action::up: u.repeat.set_held(option_key::up, down); return 0;
    case action::left: u.repeat.set_held(option_key::left, down); return 0;
    case action::right: u.repeat.set_held(option_key::right, down); return 0;
    default: break;
  }
  // The rest are bound to report the press only.
  if (!down) return 0;
  // Arrow presses that no tick has stepped yet go first, so that a tap and
  // the key pressed after it in the same read act in that order.
  if (u.repeat.pending()) menu_key_repeat(0.0f);
  switch (id) {
    case action::home:
      stop_repeat();
      select_line(u.line_count);
      return 0;
    case action::end:
      stop_repeat();
      // With a line selected, -1 wraps to the last line and the search goes upwards.
      select_line(-1);
      return 0;
    case action::activate:
      stop_repeat();
      activate_line(action::activate);
      return 0;
    case action::clear:
      stop_repeat();
      send_selected(msg_menu_clear);
      return 0;
    case action::back:
    case action::page_up:
      stop_repeat();
      activate_registered(u.up_line_registered, u.up_line);
      return 0;
    case action::help:
      stop_repeat();
      activate_help_line();
      return 0;
    case action::yes:
      stop_repeat();
      // Yes and no do nothing until yes_no_live is set; open_panel clears it for each new panel.
      if (u.yes_no_live) send_selected(msg_menu_yes);
      return 0;
    case action::no:
      stop_repeat();
      if (u.yes_no_live) send_selected(msg_menu_no);
      return 0;
    case action::captured: send_selected_name(msg_menu_key_captured, code); return 0;
    case action::cancel: send_selected(msg_menu_capture_cancel); return 0;
    case action::character: send_selected_name(msg_menu_character, code); return 0;
    case action::enter: send_selected(msg_menu_enter); return 0;
    case action::backspace: send_selected(msg_menu_backspace); return 0;
    case action::space: send_selected(msg_menu_space); return 0;
    case action::title: end_title(); return 0;
    default: user_fatal();
  }
}
