/*
 * Builds the option menu's panels as tables of lines and gives each line a handler that answers
 * messages such as draw, may select, activate and clear. A setting is a pair of neighbouring
 * entries: the label's handler does the work and changes the text of the value entry after it.
 * Drawing a setting asks the user file for its state with "get"; changing one sends "set" and
 * redraws, so the screen shows what the file answers. Edited text, the level panel and the
 * registered up and help lines live in the shared option state. Level entries are added at run
 * time by rebuilding their panel.
 */
#include "shell/menu/option_menu.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/command_line.h"
#include "core/messages.h"
#include "core/report.h"
#include "platform/glide_link.h"
#include "platform/opengl_link.h"
#include "render/scene/scene_frame.h"
#include "shell/game_system.h"
#include "shell/menu/option.h"
#include "shell/player_services.h"
#include "shell/devices/scene_device.h"

namespace {

// State shared by the handlers here and the option code: the font, the edit buffer, the level
// tables and the registered up and help lines.
option_unit& u = option_state;

using line = option_menu_line;

// Does not return, which is why the default branches that call it need no return value after it.
[[noreturn]] void line_fatal(const char* code, const char* message) {
  report_begin("game", "option menu", code);
  report_message(message);
  report_end();
}

// At most 259 characters and the end of text.
void copy_text(char* destination, const char* text) {
  // The search for the end stops at the limit, so a longer text is cut and the end mark still
  // fits. memmove allows source and destination to overlap.
  const std::size_t n = strnlen(text, option_menu_text_size - 1);
  std::memmove(destination, text, n);
  destination[n] = '\0';
}

// Word 0 of a command is the message. Word 1 carries its argument, or takes the handler's answer
// to "may select".
std::int32_t message_of(command* cmd) { return command_int(cmd, 0); }

// A setting's value must stand directly after its label in the table; a line put between them
// would be changed in its place.
line* value_of(line* item) { return item + 1; }
// The buffer that a value line's table entry gives it.
char* buffer_of(line* value) { return const_cast<char*>(value->text); }
// The word field has two meanings: on a setting's label it is the chunk name in the user file, on
// a choice's value it is the list of texts.
const char* chunk_of(line* item) { return static_cast<const char*>(item->word); }
const char* const* values_of(line* value) { return static_cast<const char* const*>(value->word); }

// The string exists once the line has been drawn; before that there is nothing to change.
void set_string_transparency(line* l, float transparency) {
  if (l->string != nullptr) l->string->set_transparency(transparency);
}

// The last left-aligned line drawn and where its string ends: the label of
// a right-aligned value that follows it on the same row.
const line* label_line = nullptr;
float label_end = 0.0f;

constexpr std::int32_t blank_character = 36;

// x is the left edge, the middle or the right edge, depending on the kind. The row is negated, so
// row 3 lies three line heights below zero. The placed string is kept in the line so that a later
// selection can change its transparency without a redraw.
void draw(line* l, float transparency) {
  const vector at{l->x, -l->row * u.font.line_height, 0.0f};
  placed_string* s = u.font.add_string(l->text, &at);
  if (l->kind == option_line_kind::centre) s->center();
  if (l->kind == option_line_kind::left) {
    label_line = l;
    label_end = s->position.x + s->width;
  }
  if (l->kind == option_line_kind::right) {
    // A value never overlaps its label: one too wide for the room between
    // the label's end and a blank after it and its own right end is
    // narrowed to fit, and without such room it starts after the blank.
    if (label_line != nullptr && label_line + 1 == l && label_line->row == l->row) {
      // With a label ending at 60 and a blank 4 wide, start is 64. A value with its right end at
      // 172 then has 108 to fit in.
      const float start = label_end + u.font.advances[blank_character];
      s->squeeze_to(l->x - start);
      // The position still means the right end here, because the string is aligned right only
      // afterwards; adding the width puts the left edge at start.
      if (l->x - s->width < start) s->position.x = start + s->width;
    }
    s->align_right();
  }
  s->set_transparency(transparency);
  l->string = s;
}

// "get" to the item's chunk of the user file: the line then holds the
// chunk's answer (no words without a user).
void ask(line* item, command_line* answer) {
  // The one object carries the request out and the answer back. It is constructed here, so callers
  // pass a bare command_line.
  answer->construct();
  answer->add("get");
  if (!player_user_set()) {
    // The "get" must be taken out again, or the caller would read it as the stored value.
    answer->clear();
    return;
  }
  player_send_to_user(chunk_of(item), answer);
}

// A null value sends "set" with no word after it, which is how a key binding is emptied.
void tell(line* item, const char* value) {
  command_line order;
  order.construct();
  order.add("set");
  if (value != nullptr) order.add(value);
  player_send_to_user(chunk_of(item), &order);
}

// The index is a position in the target panel's table, title included: 5 in the options panel is
// "quit".
void go(line* panel, std::int32_t index) { option::go_to_panel(panel, index); }

// ---- basic handlers ------------------------------------------------------------

std::int32_t text_line(line* l, command* cmd, float transparency) {
  switch (message_of(cmd)) {
    case msg_menu_draw:
      draw(l, transparency);
      return 0;
    case msg_menu_may_select:
      // Word 1 set to 0 answers that the line cannot be selected. default_menu_line leaves that
      // word as it was sent.
      command_set_int(cmd, 1, 0);
      return 0;
    case msg_menu_clear:
      return 0;
    default:
      line_fatal("E5247", "default_text_line: Nem kiertekelheto command !");
  }
}

// The up and help lines: never drawn, never selected.
std::int32_t registered_line(line* l, command* cmd, std::uint32_t* registered, line** slot, const char* report) {
  switch (message_of(cmd)) {
    // Drawing serves as a roll call: nothing is placed on the screen, but the line's address is
    // noted in the shared state, so it can be reached although it is never selected.
    case msg_menu_draw:
      *registered = 1;
      *slot = l;
      return 0;
    case msg_menu_may_select:
      command_set_int(cmd, 1, 0);
      return 0;
    case msg_menu_clear:
      return 0;
    default:
      line_fatal("E5249", report);
  }
}

// ---- panel lines ---------------------------------------------------------------

template <line* (*panel)(), std::int32_t index>
std::int32_t go_menu_line(line* l, command* cmd) {
  // Activation has to be taken here, since default_menu_line treats it as an unknown message and
  // ends in the fatal report.
  if (message_of(cmd) == msg_menu_activate) {
    go(panel(), index);
    return 0;
  }
  return option_menu::default_menu_line(l, cmd);
}

// The counterpart of go_menu_line for lines that lead back. The index names the entry to return
// to, so that the selection lands where the user came from.
template <line* (*panel)(), std::int32_t index>
std::int32_t go_up_line(line* l, command* cmd) {
  if (message_of(cmd) == msg_menu_activate) {
    go(panel(), index);
    return 0;
  }
  return option_menu::default_up_line(l, cmd);
}

std::int32_t start_level_line(line* l, command* cmd) {
  if (message_of(cmd) == msg_menu_activate) {
    // Without levels there is no level panel to open, so the activation is swallowed.
    if (u.level_count != 0) go(u.level_panel, 0);
    return 0;
  }
  return option_menu::default_menu_line(l, cmd);
}

std::int32_t options_up_line(line* l, command* cmd) {
  if (message_of(cmd) == msg_menu_activate) {
    // This is the top panel, so going up means returning to the game, and that needs an active
    // player body. Otherwise the menu stays open.
    if (player_body_active()) option::back_to_game();
    return 0;
  }
  return option_menu::default_up_line(l, cmd);
}

// Takes yes and no without acting on them, because default_up_line would end in the fatal report.
std::int32_t quit_up_line(line* l, command* cmd) {
  switch (message_of(cmd)) {
    case msg_menu_activate:
      go(option_menu::options_panel(), 5);
      return 0;
    case msg_menu_yes:
    case msg_menu_no:
      return 0;
    default:
      return option_menu::default_up_line(l, cmd);
  }
}

// Handler of the "yes" entry: activating it and answering yes both quit, while a no goes back to
// "quit" in the options panel.
std::int32_t quit_line(line* l, command* cmd) {
  switch (message_of(cmd)) {
    case msg_menu_activate:
    case msg_menu_yes:
      option::quit_game();
      return 0;
    case msg_menu_draw:
      // The yes and no answers go live as soon as the panel is drawn. Setting lines do this on
      // selection instead.
      u.yes_no_live = 1;
      return option_menu::default_menu_line(l, cmd);
    case msg_menu_no:
      go(option_menu::options_panel(), 5);
      return 0;
    default:
      return option_menu::default_menu_line(l, cmd);
  }
}

// Handler of the "no" entry: activating it means no, but an explicit yes still quits while this
// entry is selected.
std::int32_t quit_confirm_line(line* l, command* cmd) {
  switch (message_of(cmd)) {
    case msg_menu_activate:
    case msg_menu_no:
      go(option_menu::options_panel(), 5);
      return 0;
    case msg_menu_yes:
      option::quit_game();
      return 0;
    default:
      return option_menu::default_menu_line(l, cmd);
  }
}

std::int32_t level_line(line* l, command* cmd) {
  if (message_of(cmd) == msg_menu_activate) {
    // The title and the up line come before the levels, so the entry at position 3 is level 1,
    // counted from 0. This is the same index that the chunk names use.
    const std::int32_t index = static_cast<std::int32_t>(l - (u.level_panel + 2));
    option::back_to_game();
    option::set_default_panel();
    scene::request_goto(option_menu::level_chunk_name(index));
    return 0;
  }
  return option_menu::default_menu_line(l, cmd);
}

// ---- setting lines -------------------------------------------------------------

const char* const yes_text = "yes";
const char* const no_text = "no";

// The screen shows yes and no, the user file holds on and off. The shown texts are shared
// constants, so the value line is pointed at one of them and its text is never written to.
std::int32_t switch_line(line* l, command* cmd) {
  line* value = value_of(l);
  switch (message_of(cmd)) {
    case msg_menu_draw: {
      command_line answer;
      ask(l, &answer);
      const char* word = answer.next_word();
      // Only a missing word or "off" reads as no; another word, such as "1", shows as yes.
      value->text = word == nullptr || std::strcmp(word, "off") == 0 ? no_text : yes_text;
      return option_menu::default_menu_line(l, cmd);
    }
    case msg_menu_activate:
    case msg_menu_yes:
    case msg_menu_no: {
      bool yes = message_of(cmd) == msg_menu_yes;
      // Activation flips what is shown, so "yes" becomes "no" and "off" is sent. The yes and no
      // messages set the value outright, whatever was shown.
      if (message_of(cmd) == msg_menu_activate) yes = std::strcmp(value->text, yes_text) != 0;
      value->text = yes ? yes_text : no_text;
      tell(l, yes ? "on" : "off");
      option::redraw_panel();
      return 0;
    }
    case msg_menu_may_select:
      // Yes and no answers are accepted while a switch is selected; deselecting it turns them off
      // again.
      u.yes_no_live = 1;
      return option_menu::default_menu_line(l, cmd);
    case msg_menu_deselect:
      u.yes_no_live = 0;
      return option_menu::default_menu_line(l, cmd);
    default:
      return option_menu::default_menu_line(l, cmd);
  }
}

// The list must end in a null pointer, which is not counted.
std::int32_t value_count(const char* const* values) {
  std::int32_t n = 0;
  while (values[n] != nullptr) ++n;
  return n;
}

// The choice's index as the user file stores it; one outside the values
// shows the first value.
std::int32_t stored_choice(line* item, std::int32_t count) {
  command_line answer;
  ask(item, &answer);
  // A word that is not a 32-bit number reads as 0.
  std::int32_t index = 0;
  answer.next_long(&index);
  // With three values, a stored 7 or -1 becomes 0, so callers can index the list with the result
  // unchecked.
  if (index < 0 || index >= count) index = 0;
  return index;
}

// One step of a choice; the new index.
std::int32_t choice_step(line* item, std::int32_t code) {
  line* value = value_of(item);
  const char* const* values = values_of(value);
  const std::int32_t count = value_count(values);
  // Left goes back, right and activate go forward, and any other code leaves the choice where it
  // is but still stores it.
  const std::int32_t step = code == option_action::left ? -1 : code == option_action::right || code == option_action::activate ? 1 : 0;
  std::int32_t index = 0;
  // The current index is found from the shown text. A text that is not in the list, such as the
  // "x" a value has before its first draw, counts as index 0.
  for (std::int32_t i = 0; i < count; ++i)
    if (std::strcmp(values[i], value->text) == 0) {
      index = i;
      break;
    }
  index += step;
  // The choice wraps round: with three values, left from 0 gives -1 and then 2, and right from 2
  // gives 3 and then 0.
  if (index < 0) index = count - 1;
  if (index >= count) index = 0;
  value->text = values[index];
  char number[16];
  // The file stores the position, not the text, so reordering a list changes the meaning of
  // settings already stored. Sixteen characters hold any 32-bit number with its sign.
  std::snprintf(number, sizeof number, "%d", static_cast<int>(index));
  tell(item, number);
  // The redraw reads the setting back from the user file, so the shown text may differ from the
  // index returned here.
  option::redraw_panel();
  return index;
}

// The part that choices and the driver line share. Their own handlers must take activation first,
// as it would be fatal further down.
std::int32_t choice_common(line* l, command* cmd) {
  line* value = value_of(l);
  switch (message_of(cmd)) {
    case msg_menu_draw:
      // The label's draw chooses the value's text, so the label has to be drawn before the value,
      // as the table order has it.
      value->text = values_of(value)[stored_choice(l, value_count(values_of(value)))];
      return option_menu::default_menu_line(l, cmd);
    case msg_menu_may_select:
      // The value line itself cannot be selected, so the label lights it up together with itself.
      set_string_transparency(value, option_selected);
      return option_menu::default_menu_line(l, cmd);
    case msg_menu_deselect:
      set_string_transparency(value, option_unselected);
      return option_menu::default_menu_line(l, cmd);
    default:
      return option_menu::default_menu_line(l, cmd);
  }
}

std::int32_t choice_line(line* l, command* cmd) {
  if (message_of(cmd) == msg_menu_activate) {
    // Word 1 of an activation says which key caused it: left, right or activate.
    choice_step(l, command_int(cmd, 1));
    return 0;
  }
  return choice_common(l, cmd);
}

// Software always; the hardware drivers only while their library is loaded.
bool driver_usable(std::int32_t index) {
  // The numbers are positions in driver_values, and the two must be kept in step.
  if (index == 0) return true;
  if (index == 1) return glide.module != nullptr;
  if (index == 2) return opengl.module != nullptr;
  return false;
}

// Steps on until a usable driver is chosen, at most once round the values:
// without a user file the redraw shows the first value again after every
// step, and a step of 0 never moves, so a choice that cannot reach a
// usable value stays where it is.
std::int32_t driver_line(line* l, command* cmd) {
  if (message_of(cmd) == msg_menu_activate) {
    const std::int32_t code = command_int(cmd, 1);
    const std::int32_t count = value_count(values_of(value_of(l)));
    // From "software" with right, and only OpenGL loaded, the first pass stores 1 and goes on, the
    // second stores 2 and stops. The values passed over are written to the user file on the way.
    for (std::int32_t steps = 0; steps < count; ++steps)
      if (driver_usable(choice_step(l, code))) break;
    return 0;
  }
  return choice_common(l, cmd);
}

// The shown number is the stored one times scale. Step, minimum and maximum are in shown units.
struct number_setting {
  char* buffer;
  const char* format;
  double scale, step, minimum, maximum;
};

char look_speed_buffer[option_menu_text_size];
// Shown from 1 to 100 in steps of 1, which is 0.05 to 5.0 in the user file.
const number_setting look_speed{look_speed_buffer, "%3.0f", 20.0, 1.0, 1.0, 100.0};

void tell_number(line* item, double stored) {
  char number[64];
  // Ten decimals keep a division by the scale exact enough to show the same number again: 37 is
  // stored as 1.8500000000.
  std::snprintf(number, sizeof number, "%1.10f", stored);
  tell(item, number);
}

std::int32_t number_line(line* l, command* cmd, const number_setting& n) {
  line* value = value_of(l);
  switch (message_of(cmd)) {
    case msg_menu_draw: {
      command_line answer;
      ask(l, &answer);
      // Without a stored word the minimum is shown. A word that is not a number reads as 0 and is
      // then raised to the minimum as well.
      double stored = n.minimum / n.scale;
      if (const char* word = answer.next_word()) stored = std::strtod(word, nullptr);
      double shown = stored * n.scale;
      // The limits apply to what is shown; a stored value outside them stays in the file until the
      // setting is changed.
      if (shown < n.minimum) shown = n.minimum;
      if (shown > n.maximum) shown = n.maximum;
      std::snprintf(n.buffer, option_menu_text_size, n.format, shown);
      value->text = n.buffer;
      return option_menu::default_menu_line(l, cmd);
    }
    case msg_menu_activate: {
      const std::int32_t code = command_int(cmd, 1);
      // Enter has no direction to step in, so a number ignores it.
      if (code == option_action::activate) return 0;
      // The step starts from the rounded text on the screen: a stored 1.83 shows as 37, and right
      // then stores 38 / 20 = 1.9. strtod skips the blanks that the format pads with.
      double v = std::strtod(value->text, nullptr);
      if (code == option_action::left) {
        v -= n.step;
        if (v < n.minimum) v = n.minimum;
      } else if (code == option_action::right) {
        v += n.step;
        if (v > n.maximum) v = n.maximum;
      }
      tell_number(l, v / n.scale);
      option::redraw_panel();
      return 0;
    }
    // Clearing puts the setting at its minimum rather than removing it from the file.
    case msg_menu_clear:
      tell_number(l, n.minimum / n.scale);
      option::redraw_panel();
      return 0;
    default:
      return option_menu::default_menu_line(l, cmd);
  }
}

std::int32_t look_speed_line(line* l, command* cmd) { return number_line(l, cmd, look_speed); }

// Shown for an action without a key. It is also the mark that capture_key and key_binding_line
// test for, and it is not sent to the user file.
const char* const no_key = "???";

// A captured key: the first replaces "???", a second is added after the
// first, a third starts over alone; so does a second that does not fit.
void capture_key(char* value, const char* key) {
  if (std::strcmp(key, no_key) == 0 || std::strcmp(value, no_key) == 0) {
    copy_text(value, key);
    return;
  }
  // A blank in the value means that two keys are already there: "w" and then "up" give "w up", and
  // a further "e" leaves just "e".
  const bool one_word = value[0] != '\0' && std::strchr(value, ' ') == nullptr;
  const std::size_t length = std::strlen(value), key_length = std::strlen(key);
  if (one_word && length + 1 + key_length < std::size_t(option_menu_text_size)) {
    value[length] = ' ';
    // The extra byte copies the key's end mark, which closes the joined text.
    std::memcpy(value + length + 1, key, key_length + 1);
    return;
  }
  copy_text(value, key);
}

std::int32_t key_binding_line(line* l, command* cmd) {
  line* value = value_of(l);
  // Writing through this is allowed because the BINDING entries point their values at
  // binding_buffers and not at literals.
  char* buffer = buffer_of(value);
  switch (message_of(cmd)) {
    case msg_menu_draw: {
      command_line answer;
      ask(l, &answer);
      char* rest = nullptr;
      // The whole rest is taken, not one word, since a binding may hold two keys.
      copy_text(buffer, answer.get_rest(&rest) ? rest : "");
      if (buffer[0] == '\0') copy_text(buffer, no_key);
      return option_menu::default_menu_line(l, cmd);
    }
    case msg_menu_activate:
      // Left and right do nothing here. Activate starts the capture, which ends in a captured key,
      // a clear or a cancel, and each of these switches back to the menu keys.
      if (command_int(cmd, 1) == option_action::activate) {
        set_string_transparency(value, option_selected);
        option::set_capture_keys();
      }
      return 0;
    case msg_menu_clear:
    case msg_menu_key_captured: {
      const char* key = message_of(cmd) == msg_menu_clear ? no_key : command_ptr<const char>(cmd, 1);
      capture_key(buffer, key);
      set_string_transparency(value, option_unselected);
      option::set_menu_keys();
      tell(l, std::strcmp(buffer, no_key) == 0 ? nullptr : buffer);
      option::redraw_panel();
      return 0;
    }
    case msg_menu_capture_cancel:
      set_string_transparency(value, option_unselected);
      option::set_menu_keys();
      return 0;
    default:
      return option_menu::default_menu_line(l, cmd);
  }
}

// The edited text, shown for the moment in place of the value's own.
void show_edit(line* value) {
  // The text ends at the cursor: whatever stood after it is cut off by the end mark. The cursor
  // must therefore leave room for two characters.
  u.edit_buffer[u.edit_cursor] = '_';
  u.edit_buffer[u.edit_cursor + 1] = '\0';
  const char* own = value->text;
  value->text = u.edit_buffer;
  option::redraw_panel();
  // The redraw places new strings, so the highlight has to be set after it.
  set_string_transparency(value, option_selected);
  // The value must get its own buffer back, because Enter copies the edited text into it.
  value->text = own;
}

void advance_cursor() {
  // At the limit the cursor stays, and show_edit writes the mark over the character just typed.
  // With a capacity of 4, three characters are kept and a fourth is dropped.
  if (u.edit_cursor < u.edit_capacity - 1) ++u.edit_cursor;
}

// Activation copies the value into the edit buffer and switches to text keys. Characters and
// backspace change only that buffer, and Enter writes it back to the value.
std::int32_t edit_line(line* l, command* cmd) {
  line* value = value_of(l);
  switch (message_of(cmd)) {
    case msg_menu_activate: {
      option::set_text_keys(0);
      u.editing = 1;
      copy_text(u.edit_buffer, value->text);
      u.edit_capacity = option_menu_text_size - 1;
      const std::size_t length = std::strlen(u.edit_buffer);
      // Keeps the cursor, its mark and the end of text within the buffer when the value is at full
      // length.
      u.edit_cursor = static_cast<std::int32_t>(length > 258 ? 258 : length);
      show_edit(value);
      return 0;
    }
    case msg_menu_character:
    case msg_menu_space:
      u.edit_buffer[u.edit_cursor] = message_of(cmd) == msg_menu_space ? ' ' : command_ptr<const char>(cmd, 1)[0];
      advance_cursor();
      show_edit(value);
      return 0;
    case msg_menu_backspace:
      // Stepping back is enough to delete, as show_edit cuts the text at the cursor.
      if (u.edit_cursor > 0) --u.edit_cursor;
      show_edit(value);
      return 0;
    case msg_menu_enter:
      u.editing = 0;
      // Replaces the cursor mark, which would otherwise become part of the text.
      u.edit_buffer[u.edit_cursor] = '\0';
      copy_text(buffer_of(value), u.edit_buffer);
      option::set_menu_keys();
      option::redraw_panel();
      return 0;
    case msg_menu_clear:
      return 0;
    default:
      return option_menu::default_menu_line(l, cmd);
  }
}

// One more than the longest name, because the cursor stops at capacity - 1 and that is also the
// greatest length.
constexpr std::int32_t name_capacity = user_name_maximum + 1;
char name_buffer[option_menu_text_size];

std::int32_t name_line(line* l, command* cmd) {
  switch (message_of(cmd)) {
    case msg_menu_draw:
      // Fetches the name on each draw of the label, before the value line that points to this
      // buffer is drawn.
      copy_text(name_buffer, player_user_name());
      return edit_line(l, cmd);
    case msg_menu_activate:
      edit_line(l, cmd);
      // Has to follow edit_line, which sets the general limit on activation. A name already longer
      // is cut at the next change.
      u.edit_capacity = name_capacity;
      if (u.edit_cursor > name_capacity - 1) u.edit_cursor = name_capacity - 1;
      return 0;
    case msg_menu_enter: {
      edit_line(l, cmd);
      // The redraw gave the value its current name again: the edited one is
      // still in the edit buffer.
      char edited[option_menu_text_size];
      copy_text(edited, u.edit_buffer);
      player_set_user(edited);
      // A second redraw, since the one inside edit_line still showed the name from before the
      // change.
      option::redraw_panel();
      return 0;
    }
    default:
      return edit_line(l, cmd);
  }
}

// ---- the tables ----------------------------------------------------------------

constexpr std::uint32_t L = option_line_kind::left, R = option_line_kind::right, C = option_line_kind::centre;
// The null before the handler is the placed string, filled in by the first draw. TEXT leaves the
// word empty, ITEM sets it to a chunk name or a list of values.
#define TEXT(t, kind, x, row, handler) {t, kind, x, row, nullptr, handler, nullptr}
#define ITEM(t, kind, x, row, handler, word) {t, kind, x, row, nullptr, handler, word}
#define END {nullptr, 0, 0.0f, 0.0f, nullptr, nullptr, nullptr}

using namespace option_menu;

// One buffer for each binding: 0 to 9 for the moving controls, 10 to 15 for the weapon controls.
// Two bindings with the same number would overwrite each other's text.
char binding_buffers[16][option_menu_text_size];

// Declared ahead because the handlers named in the tables refer to the tables themselves.
extern line options[], select_level[], customize_player[], customize_controls[], mouse_settings[],
    moving_controls[], weapon_controls[], graphics[], quit_sure[], help_keys[];

// These functions let a panel be a template argument of go_menu_line and go_up_line.
line* p_options() { return options; }
line* p_player() { return customize_player; }
line* p_controls() { return customize_controls; }
line* p_mouse() { return mouse_settings; }
line* p_moving() { return moving_controls; }
line* p_weapon() { return weapon_controls; }
line* p_graphics() { return graphics; }
line* p_quit() { return quit_sure; }

// The help line is registered like an up line, but in a slot of its own, and activating it opens
// the key list.
std::int32_t help_line(line* l, command* cmd) {
  if (message_of(cmd) == msg_menu_activate) {
    go(help_keys, 0);
    return 0;
  }
  return registered_line(l, cmd, &u.help_line_registered, &u.help_line,
                         "default_help_line: Nem kiertekelheto command !");
}

// The positions 1 to 5 are used as numbers by the up and quit lines, so an entry added or moved
// here means changing those too. The "notdefined" texts belong to lines that are never drawn.
line options[] = {
    TEXT("options", C, 90, 1, default_text_line),
    TEXT("start level", C, 90, 3, start_level_line),
    TEXT("customize player", C, 90, 4, customize_player_line),
    TEXT("customize controls", C, 90, 5, customize_controls_line),
    TEXT("graphics options", C, 90, 6, graphics_options_line),
    TEXT("quit", C, 90, 7, quit_menu_line),
    TEXT("press F1 to help", C, 90, 12, value_text_line),
    TEXT("notdefined", C, 90, 0, help_line),
    TEXT("notdefined", C, 90, 0, options_up_line),
    END,
};

// The pattern for add_level_line, which copies entry 0 as the title, entry 1 as the up line and
// entry 2 for each new level. Their order matters.
line select_level[] = {
    TEXT("select level", C, 90, 1, default_text_line),
    TEXT("notdefined", C, 90, 0, levels_up_line),
    TEXT("1", C, 90, 3, level_line),
    END,
};

line customize_player[] = {
    TEXT("customize player", C, 90, 1, default_text_line),
    TEXT("name", L, 8, 3, name_line),
    TEXT(name_buffer, R, 172, 3, value_text_line),
    TEXT("notdefined", C, 90, 0, player_up_line),
    END,
};

// The up lines of the three panels below return to positions 1, 2 and 3 of this table.
line customize_controls[] = {
    TEXT("customize controls", C, 90, 1, default_text_line),
    TEXT("mouse control settings", C, 90, 3, mouse_settings_line),
    TEXT("moving controls", C, 90, 4, moving_controls_line),
    TEXT("weapon controls", C, 90, 5, weapon_controls_line),
    TEXT("notdefined", C, 90, 0, controls_up_line),
    END,
};

// The "x" and "notdefined" values are placeholders, replaced when the label before them is drawn.
line mouse_settings[] = {
    TEXT("mouse control settings", C, 90, 1, default_text_line),
    ITEM("invert step", L, 8, 3, switch_line, "do_invert_mouse_step"),
    TEXT("x", R, 172, 3, default_text_line),
    ITEM("invert look horizontal", L, 8, 4, switch_line, "do_invert_mouse_look_horisontal"),
    TEXT("x", R, 172, 4, default_text_line),
    ITEM("invert look vertical", L, 8, 5, switch_line, "do_invert_mouse_look_vertical"),
    TEXT("x", R, 172, 5, default_text_line),
    ITEM("always look", L, 8, 6, switch_line, "do_mouse_look"),
    TEXT("x", R, 172, 6, default_text_line),
    ITEM("look speed", L, 8, 7, look_speed_line, "do_mouse_look_speed"),
    TEXT("notdefined", R, 172, 7, default_text_line),
    TEXT("notdefined", C, 90, 0, mouse_up_line),
    END,
};

// Expands to two entries, the label and its value, so the pair cannot be separated.
#define BINDING(t, row, word, buffer) \
  ITEM(t, L, 8, row, key_binding_line, word), TEXT(binding_buffers[buffer], R, 172, row, value_text_line)

line moving_controls[] = {
    TEXT("moving controls", C, 90, 1, default_text_line),
    BINDING("walk forward", 3, "do_bind_forward", 0),
    BINDING("step back", 4, "do_bind_backward", 1),
    BINDING("step left", 5, "do_bind_strafe_left", 2),
    BINDING("step right", 6, "do_bind_strafe_right", 3),
    BINDING("turn left", 7, "do_bind_look_left", 4),
    BINDING("turn right", 8, "do_bind_look_right", 5),
    BINDING("mouse look", 9, "do_bind_look_select", 6),
    BINDING("look up", 10, "do_bind_look_up", 7),
    BINDING("look down", 11, "do_bind_look_down", 8),
    BINDING("jump", 12, "do_bind_jump", 9),
    TEXT("notdefined", C, 90, 0, moving_up_line),
    END,
};

line weapon_controls[] = {
    TEXT("weapon controls", C, 90, 1, default_text_line),
    BINDING("weapon turning", 3, "do_bind_change_weapon", 10),
    BINDING("attack", 4, "do_bind_attack", 11),
    BINDING("select nail", 5, "do_bind_select_nail", 12),
    BINDING("select flame", 6, "do_bind_select_flame", 13),
    BINDING("select rocket", 7, "do_bind_select_rocket", 14),
    BINDING("select dark", 8, "do_bind_select_dark", 15),
    TEXT("notdefined", C, 90, 0, weapon_up_line),
    END,
};

// In this list and those below, the position is the number stored in the user file.
const char* const driver_values[] = {"software", "voodoo glide", "default opengl", nullptr};
const char* const resolution_values[] = {"640 * 480", "800 * 600", "1024 * 768", nullptr};
const char* const shadow_values[] = {"very low", "low", "medium", "high", "very high", nullptr};
// This list runs from high to medium, so 0 is the highest detail here, while in the shadow and
// enemy lists it is the lowest.
const char* const light_values[] = {"high", "medium", nullptr};
const char* const enemy_values[] = {"low", "medium", "high", nullptr};
const char* const person_values[] = {"first person", "third person", nullptr};
const char* const cross_hair_values[] = {"off", "mode 1", "mode 2", nullptr};

line graphics[] = {
    TEXT("graphics options", C, 90, 1, default_text_line),
    ITEM("graphics driver", L, 8, 3, driver_line, "do_engine"),
    ITEM("x", R, 172, 3, value_text_line, driver_values),
    ITEM("video mode", L, 8, 4, choice_line, "do_resolution"),
    ITEM("x", R, 172, 4, value_text_line, resolution_values),
    ITEM("shadow detail", L, 8, 5, choice_line, "do_shadow_detail"),
    ITEM("x", R, 172, 5, value_text_line, shadow_values),
    ITEM("light detail", L, 8, 6, choice_line, "do_light_detail"),
    ITEM("x", R, 172, 6, value_text_line, light_values),
    ITEM("enemies detail", L, 8, 7, choice_line, "do_enemy_detail"),
    ITEM("x", R, 172, 7, value_text_line, enemy_values),
    ITEM("camera view", L, 8, 8, choice_line, "do_person"),
    ITEM("x", R, 172, 8, value_text_line, person_values),
    ITEM("cross hairs", L, 8, 9, choice_line, "do_laser_target"),
    ITEM("x", R, 172, 9, value_text_line, cross_hair_values),
    TEXT("notdefined", C, 90, 0, graphics_up_line),
    END,
};

// The up line counts as a no: leaving this panel upwards goes back to the options.
line quit_sure[] = {
    TEXT("are you sure ?", C, 90, 1, default_text_line),
    TEXT("yes", C, 90, 3, quit_line),
    TEXT("no", C, 90, 4, quit_confirm_line),
    TEXT("notdefined", C, 90, 0, quit_up_line),
    END,
};

line help_keys[] = {
    TEXT("option panel keys", C, 90, 1, default_text_line),
    TEXT("enter", L, 8, 3, default_text_line),
    TEXT("to select", R, 172, 3, value_text_line),
    TEXT("esc", L, 8, 4, default_text_line),
    TEXT("menu level up", R, 172, 4, value_text_line),
    TEXT("cursor up", L, 8, 5, default_text_line),
    TEXT("selection up", R, 172, 5, value_text_line),
    TEXT("cursor down", L, 8, 6, default_text_line),
    TEXT("selection down", R, 172, 6, value_text_line),
    TEXT("cursor left-right", L, 8, 7, default_text_line),
    TEXT("to change", R, 172, 7, value_text_line),
    TEXT("notdefined", C, 90, 0, help_up_line),
    END,
};

#undef BINDING
#undef TEXT
#undef ITEM
#undef END


}  // namespace

// ---- the lines that go to another panel ----------------------------------------

std::int32_t option_menu::customize_player_line(line* l, command* cmd) { return go_menu_line<p_player, 0>(l, cmd); }
std::int32_t option_menu::customize_controls_line(line* l, command* cmd) { return go_menu_line<p_controls, 0>(l, cmd); }
std::int32_t option_menu::graphics_options_line(line* l, command* cmd) { return go_menu_line<p_graphics, 0>(l, cmd); }
std::int32_t option_menu::quit_menu_line(line* l, command* cmd) { return go_menu_line<p_quit, 0>(l, cmd); }
std::int32_t option_menu::mouse_settings_line(line* l, command* cmd) { return go_menu_line<p_mouse, 0>(l, cmd); }
std::int32_t option_menu::moving_controls_line(line* l, command* cmd) { return go_menu_line<p_moving, 0>(l, cmd); }
std::int32_t option_menu::weapon_controls_line(line* l, command* cmd) { return go_menu_line<p_weapon, 0>(l, cmd); }
// The numbers are the positions of the entries that open these panels; the help panel has no such
// entry and returns with 0.
std::int32_t option_menu::levels_up_line(line* l, command* cmd) { return go_up_line<p_options, 1>(l, cmd); }
std::int32_t option_menu::player_up_line(line* l, command* cmd) { return go_up_line<p_options, 2>(l, cmd); }
std::int32_t option_menu::controls_up_line(line* l, command* cmd) { return go_up_line<p_options, 3>(l, cmd); }
std::int32_t option_menu::graphics_up_line(line* l, command* cmd) { return go_up_line<p_options, 4>(l, cmd); }
std::int32_t option_menu::help_up_line(line* l, command* cmd) { return go_up_line<p_options, 0>(l, cmd); }
std::int32_t option_menu::mouse_up_line(line* l, command* cmd) { return go_up_line<p_controls, 1>(l, cmd); }
std::int32_t option_menu::moving_up_line(line* l, command* cmd) { return go_up_line<p_controls, 2>(l, cmd); }
std::int32_t option_menu::weapon_up_line(line* l, command* cmd) { return go_up_line<p_controls, 3>(l, cmd); }

line* option_menu::options_panel() { return options; }
line* option_menu::select_level_panel() { return select_level; }
line* option_menu::customize_player_panel() { return customize_player; }
line* option_menu::customize_controls_panel() { return customize_controls; }
line* option_menu::mouse_settings_panel() { return mouse_settings; }
line* option_menu::moving_controls_panel() { return moving_controls; }
line* option_menu::weapon_controls_panel() { return weapon_controls; }
line* option_menu::graphics_panel() { return graphics; }
line* option_menu::quit_panel() { return quit_sure; }
line* option_menu::help_panel() { return help_keys; }

// Null after clear_levels, until a level is added again.
line* option_menu::level_panel() { return u.level_panel; }

// The index is not checked; it must be from 0 to level_count - 1.
const char* option_menu::level_chunk_name(std::int32_t index) { return u.level_chunks[index]; }

std::int32_t option_menu::send(line* l, command* cmd) { return l->handler(l, cmd); }

// The second word gives the handler room to write an answer, though the caller does not see it. An
// activation sent this way carries the code 0.
std::int32_t option_menu::send(line* l, std::int32_t message) {
  command cmd[2] = {command_word(message), 0};
  return l->handler(l, cmd);
}

// Differs from value_text_line only in the transparency it draws with; neither can be selected.
std::int32_t option_menu::default_text_line(line* l, command* cmd) { return text_line(l, cmd, option_plain); }

std::int32_t option_menu::value_text_line(line* l, command* cmd) { return text_line(l, cmd, option_unselected); }

// The fallback for selectable lines. It knows nothing of activation, yes, no or key messages, so a
// handler that may get them must take them before calling this.
std::int32_t option_menu::default_menu_line(line* l, command* cmd) {
  switch (message_of(cmd)) {
    case msg_menu_draw:
      draw(l, option_unselected);
      return 0;
    case msg_menu_may_select:
      set_string_transparency(l, option_selected);
      return 0;
    case msg_menu_deselect:
      set_string_transparency(l, option_unselected);
      return 0;
    case msg_menu_clear:
      return 0;
    default:
      line_fatal("E5246", "default_menu_line: Nem kiertekelheto command !");
  }
}

std::int32_t option_menu::default_up_line(line* l, command* cmd) {
  return registered_line(l, cmd, &u.up_line_registered, &u.up_line, "default_up_line: Nem kiertekelheto command !");
}

std::int32_t option_menu::default_help_line(line* l, command* cmd) { return help_line(l, cmd); }

// ---- the level panel -----------------------------------------------------------

void option::add_level_line(const char* text, const char* chunk_name) {
  // The old panel goes: when it is shown it is closed first and the new one
  // opened in its place; one remembered for the next start is the new one.
  option_menu_line* const old = u.level_panel;
  // Must be worked out before the panel is closed and replaced, as the answer depends on the old
  // pointer.
  const bool shown = old != nullptr && u.panel_shown && u.current_panel == old;
  const std::int32_t selected = u.selected_line;
  if (shown) close_panel();
  const std::int32_t count = u.level_count + 1;
  // Room for the title, the up line, the levels and the end entry: the first level needs 4
  // entries.
  auto* panel = static_cast<line*>(scene_pool_allocate(count + 3, sizeof(line)));
  auto* texts = static_cast<char(*)[option_text_size]>(scene_pool_allocate(count, option_text_size));
  auto* chunks = static_cast<char(*)[option_text_size]>(scene_pool_allocate(count, option_text_size));
  panel[0] = select_level[0];
  panel[1] = select_level[1];
  for (std::int32_t i = 0; i < u.level_count; ++i) {
    std::memcpy(texts[i], u.level_texts[i], option_text_size);
    std::memcpy(chunks[i], u.level_chunks[i], option_text_size);
    panel[2 + i] = u.level_panel[2 + i];
    // The copied entry still points into the old text block, which is released below, so it is
    // turned to the new one.
    panel[2 + i].text = texts[i];
  }
  // The old blocks go only after their contents have been copied. For the first level there are
  // none.
  if (u.level_count != 0) {
    scene_pool_release(u.level_panel);
    scene_pool_release(u.level_texts);
    scene_pool_release(u.level_chunks);
  }
  const std::int32_t index = count - 1;
  copy_text(texts[index], text);
  copy_text(chunks[index], chunk_name);
  panel[2 + index] = select_level[2];
  // Levels start at row 3, one row each: the fifth, at index 4, stands in row 7.
  panel[2 + index].row = 3.0f + float(index);
  panel[2 + index].text = texts[index];
  panel[2 + count] = line{nullptr, 0, 0.0f, 0.0f, nullptr, nullptr, nullptr};
  u.level_panel = panel;
  u.level_texts = texts;
  u.level_chunks = chunks;
  u.level_count = count;
  if (old != nullptr && u.panel_to_reopen == old) u.panel_to_reopen = panel;
  if (shown) {
    open_panel(panel);
    // The new level goes in after the existing ones, so the old selection number still means the
    // same line.
    select_line(selected);
  }
}

void option::clear_levels() {
  // The blocks exist only while there are levels, so a second call has nothing to release.
  if (u.level_count == 0) return;
  u.level_count = 0;
  scene_pool_release(u.level_panel);
  scene_pool_release(u.level_texts);
  scene_pool_release(u.level_chunks);
  // Nulled so that add_level_line finds no old panel and start_level_line has none to open.
  u.level_panel = nullptr;
  u.level_texts = nullptr;
  u.level_chunks = nullptr;
}
