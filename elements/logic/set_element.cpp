/*
 * Holds one message and lets send_mode decide when and how it leaves through target_point. Text
 * lines reach process, which chooses between forwarding, matching the first word and the plain
 * command table. Sending after loading takes another way: the mode line wakes the unit through
 * timed_control, and msg_run_deferred later sends the message. The message has further uses: match
 * mode compares words with it, and forward mode takes the inserted value from it. The commands
 * "on" and "off" also drive the pass_on switcher, whether or not the message is sent.
 */
#include "elements/logic/set_element.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "core/chunk_connect.h"
#include "core/messages.h"
#include "core/project_file.h"
#include "core/report.h"
#include "elements/logic/element_class.h"
#include "elements/logic/element_lines.h"
#include "schedule/timed_control.h"

namespace {

// Valid as long as head stays the first member of set_element.
set_element* set_of(game_element* element) { return reinterpret_cast<set_element*>(element); }

void send_message(set_element* self) { element_send_text(&self->target_point, self->message); }

// ---- text commands ---------------------------------------------------------------

std::int32_t process_on(void* unit, command_line*) {
  set_element* self = static_cast<set_element*>(unit);
  // The mode limits the message but not the switcher: in after_load mode "on" sends no message,
  // yet pass_on still gets it. The message goes out before the switching.
  if (self->send_mode == set_send::on) send_message(self);
  self->pass_on.on();
  return 0;
}

std::int32_t process_off(void* unit, command_line*) {
  set_element* self = static_cast<set_element*>(unit);
  if (self->send_mode == set_send::off) send_message(self);
  self->pass_on.off();
  return 0;
}

std::int32_t process_clear(void* unit, command_line*) {
  // In forward mode an empty message makes a "#" in the text vanish, since a piece of length zero
  // is inserted.
  static_cast<set_element*>(unit)->message[0] = '\0';
  return 0;
}

std::int32_t process_set(void* unit, command_line* line) {
  element_take_rest(line, static_cast<set_element*>(unit)->message);
  return 0;
}

std::int32_t process_add_target(void* unit, command_line* line) {
  set_element* self = static_cast<set_element*>(unit);
  element_add_targets(&self->head, &set_type, &self->target_point, line, "E4196");
  return 0;
}

std::int32_t process_set_target(void* unit, command_line* line) {
  // Old links are dropped before the new names are looked at, so set_target replaces where
  // add_target extends.
  element_unlink_point(&static_cast<set_element*>(unit)->target_point);
  return process_add_target(unit, line);
}

std::int32_t process_get(void* unit, command_line* line) {
  // The asker reads the message from its own line after the call.
  line->clear();
  line->add(static_cast<set_element*>(unit)->message);
  return 0;
}

const command_entry set_commands[] = {
    {"on", &process_on},
    {"off", &process_off},
    {"clear", &process_clear},
    {"set", &process_set},
    {"set_target", &process_set_target},
    {"add_target", &process_add_target},
    {"get", &process_get},
    {"terminate", &element_process_terminate<&set_type>},
    {nullptr, nullptr},
};

// ---- forward mode ------------------------------------------------------------------

// The forwarded text under construction: at most 259 characters.
struct forward_text {
  set_element* self;
  command_line* line;  // the received line, for the reports
  char text[element_text_size];
  // The first length characters of text are filled and carry no closing zero while the text grows.
  // put and insert both stop one short of the array, which leaves room for the zero written by
  // process_forward.
  std::size_t length;

  // Must not return: put, insert and process_forward go straight on after their checks as if these
  // had passed. The report shows the received line, not the half-built text.
  [[noreturn]] void refuse(const char* code, const char* format) {
    element_fatal_format(&self->head, &set_type, code, format, line->get_text());
  }
  void put(char c, const char* code) {
    // With 259 characters as the limit, a put at length 258 still fits and the next one is
    // refused.
    if (length >= element_text_size - 1) refuse(code, "process_forward: Túl hosszu a forward parancs: %s !");
    text[length++] = c;
  }
  void insert(const char* piece, const char* code, const char* format) {
    const std::size_t n = std::strlen(piece);
    // The whole piece is checked before copying, so it goes in complete or not at all.
    if (length + n > element_text_size - 1) refuse(code, format);
    std::memcpy(text + length, piece, n);
    length += n;
  }
};

// The value of the calculator named by the message from its third character.
std::int32_t calculator_value(set_element* self) {
  const char* message = self->message;
  // Two characters are skipped before the name, so a shorter message has no name left. The message
  // "#:score" asks the calculator "score"; the second character is not looked at.
  if (std::strlen(message) < 3)
    element_fatal_format(&self->head, &set_type, "E4200", "process_forward: Calculator chunk betöltése nem sikerült: %s",
                         message);
  char name[element_text_size];
  element_copy_text(name, message + 2);
  chunk_connect connection;
  connection.init();
  // The project file is asked for through the element's own chunk point before the name is loaded.
  connection.request_project_file(&self->head.chunk_point);
  if (!connection.load(name))
    element_fatal_format(&self->head, &set_type, "E4200", "process_forward: Calculator chunk betöltése nem sikerült: %s",
                         message + 2);
  // The second slot takes the answer; it starts at zero, so a chunk that writes nothing there
  // counts as 0.
  command ask[2] = {command_word(std::int32_t{msg_chunk_value}), 0};
  connection.send_command(ask);
  connection.destroy();
  // The answer lies in the local array, so it can still be read after the connection is gone.
  return command_int(ask, 1);
}

// The first character of the message chooses what replaces a "#": "#" the value of a calculator,
// "@" the name of the project file, anything else the message itself. With the message "door", the
// text "open #" becomes "open door".
void insert_value(set_element* self, forward_text* out) {
  static const char* const value_too_long =
      "process_forward: Túl hosszú lesz az értékkel együtt az forward üzenet: %s !";
  static const char* const text_too_long =
      "process_forward: Túl hosszú lesz az berakott szöveggel együtt az forward üzenet: %s !";
  if (self->message[0] == '#') {
    // The longest value, -2147483648, takes 11 characters and the zero, so 16 bytes are enough.
    char value[16];
    std::snprintf(value, sizeof value, "%d", static_cast<int>(calculator_value(self)));
    out->insert(value, "E4201", value_too_long);
  } else if (self->message[0] == '@') {
    command ask[2] = {command_word(std::int32_t{msg_chunk_project_file}), 0};
    self->head.chunk_point.send(ask);
    const project_file* file = command_ptr<project_file>(ask, 1);
    // Without a project file an empty piece goes in and the forwarding carries on.
    out->insert(file != nullptr ? file->name : "", "E4202", text_too_long);
  } else {
    out->insert(self->message, "E4203", text_too_long);
  }
}

// The digit after "#" counts the forwarders still to pass. With the value 5, "#2 say #2 #" sends
// the word "#1" and the text "say # 5"; a second forwarder drops the "#1" and puts its own value
// in place of the "#".
void process_forward(set_element* self, command_line* line) {
  const char* first = line->next_word();
  if (first == nullptr) {
    line->read_position = 0;
    return;
  }
  if (first[0] != '#') {
    line->read_position = 0;
    // A line that is neither a "#" line nor a known command becomes the new message as a whole:
    // "hello" stores the same text as "set hello".
    if (!line->dispatch(self, set_commands)) element_copy_text(self->message, line->get_text());
    line->read_position = 0;
    return;
  }
  command_line out;
  out.construct();
  // "#2" to "#9" go on one lower; "#", "#1" and other words stay behind.
  if (first[1] >= '2' && first[1] <= '9') {
    char word[element_text_size];
    // The digit is lowered in a copy, so the received line keeps its text for the reports.
    element_copy_text(word, first);
    --word[1];
    out.add(word);
  }
  forward_text text{self, line, {}, 0};
  char* rest = nullptr;
  // A "#" word with nothing after it ends in a fatal report, so rest is valid in the loop below.
  if (!line->get_rest(&rest)) text.refuse("E4198", "process_forward: Rossz a forward parancs: %s !");
  for (const char* p = rest; *p != '\0';) {
    if (*p != '#') {
      text.put(*p++, "E4204");
      continue;
    }
    // Reading one ahead stays inside the text: after a final "#" it finds the closing zero.
    const char next = p[1];
    // "#5" goes on as "#4". "#2" loses its digit and goes on as "#", which the next forwarder
    // treats like "#1".
    if (next >= '3' && next <= '9') {
      text.put('#', "E4204");
      text.put(static_cast<char>(next - 1), "E4199");
      p += 2;
    } else if (next == '2') {
      text.put('#', "E4204");
      p += 2;
    } else {
      // A lone "#" or "#1": the value goes in; any other character after
      // the "#" stays and is copied next.
      p += next == '1' ? 2 : 1;
      // The inserted piece is not scanned again, so a "#" inside it goes out as it stands. With
      // the value 7, "#x" becomes "7x".
      insert_value(self, &text);
    }
  }
  text.text[text.length] = '\0';
  out.add(text.text);
  element_send_line(&self->target_point, &out);
  line->read_position = 0;
}

void process(game_element* element, command_line* line) {
  set_element* self = set_of(element);
  switch (self->send_mode) {
    case set_send::forward:
      process_forward(self, line);
      return;
    case set_send::on_match: {
      const std::uint32_t start = line->read_position;
      const char* first = line->next_word();
      // The match comes before the commands, so a message equal to a command word, say "set",
      // hides that command. The targets get "on" instead of the message, and words after the first
      // play no part.
      if (first != nullptr && std::strcmp(first, self->message) == 0) {
        element_send_text(&self->target_point, "on");
        return;
      }
      // Goes back to where the line stood on entry, which need not be its start, so that dispatch
      // sees the word just read.
      line->read_position = start;
      line->dispatch(self, set_commands);
      return;
    }
    // The modes on, off and after_load share the plain command table; process_on and process_off
    // check the mode themselves.
    default:
      element_process(element, &set_type, set_commands, line);
  }
}

// ---- handlers -------------------------------------------------------------------

std::int32_t default_connect(connect_point* point, command* cmd) {
  set_element* self = set_of(element_of_default_point(point));
  switch (command_int(cmd, 0)) {
    case msg_run_deferred: {
      // Unlinked first: the element may end while its message is sent.
      connect_point* deferred = command_ptr<connect_point>(cmd, 1);
      // Each side holds the other as a peer, so the link is taken off both.
      deferred->remove_peer(&self->head.default_point);
      self->head.default_point.remove_peer(deferred);
      // Nothing after this call may use self.
      send_message(self);
      return 0;
    }
    case msg_connect_default:
      return 0;
    case msg_chunk_path:
      return self->head.chunk_point.send(cmd);
    default:
      return element_default_common(point, cmd, &set_type, &process);
  }
}

void describe(const game_element* element, char* text, std::size_t size) {
  element_describe_position(reinterpret_cast<const set_element*>(element)->position, text, size);
}

// ---- parameter lines -------------------------------------------------------------

void apply_targets(set_element* self, const element_line_value* v) {
  element_load_target_line(&self->head, &set_type, &self->target_point, v->text, "cel", "E4193");
}
void take_targets(set_element* self, project_file* file, element_line_value* v) {
  element_gather_path(&self->head, &set_type, &self->target_point, file, v->text);
}
void apply_message(set_element* self, const element_line_value* v) { element_copy_text(self->message, v->text); }
void take_message(set_element* self, project_file*, element_line_value* v) {
  element_copy_text(v->text, self->message);
}
void apply_send_mode(set_element* self, const element_line_value* v) {
  self->send_mode = v->whole;
  // Waking the unit instead of sending here leaves time for the remaining lines to be applied; the
  // message that goes out is the one held when the deferred call arrives.
  if (self->send_mode == set_send::after_load) timed_control.wake_child(&self->head.default_point);
}
void take_send_mode(set_element* self, project_file*, element_line_value* v) { v->whole = self->send_mode; }
void apply_pass_on(set_element* self, const element_line_value* v) {
  element_load_switch_line(&self->head, &set_type, &self->pass_on, v->text, "E4194");
}
void take_pass_on(set_element* self, project_file* file, element_line_value* v) {
  // The switcher keeps no names, so the saved text is gathered from the links of its output.
  element_gather_path(&self->head, &set_type, &self->pass_on.output, file, v->text);
}

// Each entry pairs the function that applies a loaded value with the one that fetches it for
// saving; a new parameter needs both.
const element_line<set_element> set_lines[] = {
    {"cel", element_line_kind::text, &apply_targets, &take_targets},
    {"uzenet", element_line_kind::text, &apply_message, &take_message},
    {"mikor_kuldje", element_line_kind::whole, &apply_send_mode, &take_send_mode},
    {"tovabbkapcsolas", element_line_kind::text, &apply_pass_on, &take_pass_on},
};

void load(set_element* self, const active_chunk_context* context) {
  // The position and the room are filled in here, apart from the table, before the lines are
  // applied.
  project_file* file = element_begin_placed_load(&self->head, &set_type, context, self->position, &self->room);
  element_load_table(self, &set_type, context, file, set_lines);
}

// Writes the lines (file given) or adds their binary sizes to *size.
void save_lines(game_element* element, const active_chunk_context* context, project_file* file, std::int32_t* size,
                const char* what) {
  element_save_table(set_of(element), &set_type, context, file, size, what, set_lines);
}

}  // namespace

const element_type set_type = {
    "game element", "set", &element_class_handler<set_element>, &set_chunk, &describe,
    {"E4192", "E5035", "E5126", "E5127", "E4197", "E4431", "E5239", "E4195"},
};

void set_element::construct() {
  element_construct(&head, &set_type, &default_connect);
  for (float& v : position) v = 0.0f;
  room = nullptr;
  target_point.init(&empty_connect_handler);
  // Stands unless a loaded line gives another mode; the empty message likewise.
  send_mode = set_send::on;
  message[0] = '\0';
  pass_on.init();
}

void set_element::destruct() {
  // Both outputs lose their links before the head is taken down.
  pass_on.release();
  element_unlink_point(&target_point);
  element_destruct(&head);
}

std::int32_t set_chunk(connect_point* point, command* cmd) {
  set_element* self = set_of(element_of_chunk_point(point));
  // Loading is handled here; the other messages go to the shared saving code, which gets
  // save_lines to write or measure the table.
  if (command_int(cmd, 0) == msg_chunk_load) {
    load(self, command_ptr<active_chunk_context>(cmd, 1));
    return 0;
  }
  return element_chunk_saving(point, cmd, &set_type, self->position, self->room,
                              static_cast<std::uint32_t>(std::size(set_lines)), &save_lines);
}
