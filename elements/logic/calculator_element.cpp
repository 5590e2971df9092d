/*
 * Evaluates integer expressions word by word, without operator precedence, and picks by a
 * condition which of two target sets is told. Text lines come in through the default point and
 * reach process(), either as a command or as a bare expression. calculate() and
 * evaluate_condition() both step through the shared line with an `evaluation`, which carries the
 * codes of its reports. A result is stored after its whole expression has been read, so "#" inside
 * it still means the old value. Chunk messages load the parameters and answer the position; the
 * value is asked for on the default point.
 */
#include "elements/logic/calculator_element.h"

#include <climits>
#include <cstring>

#include "core/chunk_connect.h"
#include "core/messages.h"
#include "core/project_file.h"
#include "core/random.h"
#include "elements/logic/element_class.h"
#include "elements/logic/element_lines.h"

namespace {

// The cast holds as long as `head` stays the first member of calculator_element.
calculator_element* calculator_of(game_element* element) { return reinterpret_cast<calculator_element*>(element); }

// One evaluation: "[calculate]" or "[on]" with their codes.
struct evaluation {
  calculator_element* self;
  command_line* line;
  const char* name;
  // The codes differ by command, as does bad_operand_text, the message that goes with bad_operand.
  // The brace lists that fill this struct go by position, so the order of the fields must match
  // them.
  const char* missing_operand;
  const char* bad_operand;
  const char* unknown_operator;
  const char* bad_reference;
  const char* bad_division;
  const char* bad_operand_text;

  // The report with the whole line, words back in place.
  [[noreturn]] void refuse(const char* code, const char* what) {
    element_fatal_format(&self->head, &calculator_type, code, "%s: %s: %s", name, what, line->get_text());
  }

  // A leading signed decimal integer of 32 bits; the rest of the text is
  // ignored. 0 when there is no digit or the number does not fit.
  static int scan_integer(const char* text, std::int32_t* out) {
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (*p < '0' || *p > '9') return 0;
    std::int64_t magnitude = 0;
    // The negative side reaches one further: -2147483648 fits, 2147483648 is refused. As the check
    // follows each digit, the magnitude never passes 21474836489 and cannot overflow its 64 bits.
    const std::int64_t limit = negative ? -std::int64_t{INT32_MIN} : std::int64_t{INT32_MAX};
    for (; *p >= '0' && *p <= '9'; ++p) {
      magnitude = magnitude * 10 + (*p - '0');
      if (magnitude > limit) return 0;
    }
    *out = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    return 1;
  }

  // Connects to the named unit, asks it for its value and drops the connection again, so each use
  // reads the current value. The answer cell starts at 0, which is the result if the unit leaves
  // it alone.
  std::int32_t reference(const char* word) {
    // load() cuts its text in place, so it gets a copy and the word stays whole for the report.
    char name_text[element_text_size];
    element_copy_text(name_text, word);
    chunk_connect connection;
    connection.init();
    connection.request_project_file(&self->head.chunk_point);
    if (!connection.load(name_text)) {
      element_fatal_format(&self->head, &calculator_type, bad_reference,
                           "%s: referencia chunk betöltése nem sikerült: %s", name, word);
    }
    command ask[2] = {command_word(std::int32_t{msg_chunk_value}), 0};
    connection.send_command(ask);
    connection.destroy();
    return command_int(ask, 1);
  }

  // The first character decides the kind of operand. "#" and what follows it in the word is the
  // stored value, "?" passes the number after it to the random generator, a digit or sign starts a
  // literal, a letter or "$" a reference. Bytes above 127, such as accented letters, are refused.
  std::int32_t operand(const char* word) {
    const unsigned char c = static_cast<unsigned char>(word[0]);
    std::int32_t number = 0;
    if (c == '#') return self->value;
    if (c == '?') {
      if (!scan_integer(word + 1, &number)) refuse(missing_operand, "hiba, müveleti jel után hiányzik a számérték");
      return global_random.integer(number);
    }
    if ((c >= '0' && c <= '9') || c == '-' || c == '+') {
      if (!scan_integer(word, &number)) refuse(missing_operand, "hiba, müveleti jel után hiányzik a számérték");
      return number;
    }
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '$') return reference(word);
    refuse(bad_operand, bad_operand_text);
  }

  // Two's complement steps; a division by 0 and the one quotient that does
  // not fit are refused.
  std::int32_t apply(char op, std::int32_t a, std::int32_t b) {
    // Sums, differences and products go through unsigned words, because signed overflow is
    // undefined: 2147483647 + 1 wraps to -2147483648.
    const std::uint32_t ua = static_cast<std::uint32_t>(a);
    const std::uint32_t ub = static_cast<std::uint32_t>(b);
    switch (op) {
      case '+':
        return static_cast<std::int32_t>(ua + ub);
      case '-':
        return static_cast<std::int32_t>(ua - ub);
      case '*':
        return static_cast<std::int32_t>(ua * ub);
      case '/':
        if (b == 0 || (a == INT32_MIN && b == -1)) refuse(bad_division, "nullával osztás vagy túlcsordulás");
        // Division truncates toward zero: -7 / 2 is -3, and -7 % 2 below is -1.
        return a / b;
      case '%':
        if (b == 0) refuse(bad_division, "nullával osztás vagy túlcsordulás");
        // The remainder of INT32_MIN by -1 is 0; the machine's division
        // would trap on it.
        if (b == -1) return 0;
        return a % b;
      case '&':
        return static_cast<std::int32_t>(ua & ub);
      case '^':
        return static_cast<std::int32_t>(ua ^ ub);
      case '|':
        return static_cast<std::int32_t>(ua | ub);
      default:
        refuse(unknown_operator, "ismeretlen müveleti jel");
    }
  }

  // Operand, then operator and operand pairs, from the read position.
  std::int32_t next_operand_step(char op, std::int32_t accumulator) {
    const char* word = line->next_word();
    // An empty expression is refused here, and so is an operator with nothing after it.
    if (word == nullptr) refuse(missing_operand, "hiba, müveleti jel után hiányzik a számérték");
    const std::int32_t b = operand(word);
    return apply(op, accumulator, b);
  }
};

evaluation calculate_evaluation(calculator_element* self, command_line* line) {
  return {self, line, "[calculate]", "E2004", "E2005", "E2006", "E2014", "E2007",
          "számértékre hivatkozás nem sikerült"};
}

// Starting from 0 with "+" lets the first operand take the same step as the others. "2 + 3 * 4"
// runs 0 + 2, 2 + 3, 5 * 4 and stores 20.
void calculate(calculator_element* self, command_line* line) {
  evaluation e = calculate_evaluation(self, line);
  std::int32_t accumulator = 0;
  char op = '+';
  for (;;) {
    accumulator = e.next_operand_step(op, accumulator);
    const char* word = line->next_word();
    if (word == nullptr) break;
    // The first character alone counts as the operator. It is checked in apply(), after its
    // operand has been read, so an unknown operator at the end of a line is reported as a missing
    // operand.
    op = word[0];
  }
  self->value = accumulator;
}

// `none` means both a word that is no comparison and, in evaluate_condition(), that no comparison
// has been read yet.
enum comparison { none, not_equal, equal, at_most, at_least, less, greater };

// The whole word must match, so a comparison needs spaces around it: "<5" counts as an operator
// word and is refused.
comparison comparison_of(const char* word) {
  static const struct {
    const char* word;
    comparison kind;
  } words[] = {{"!=", not_equal}, {"==", equal}, {"<=", at_most}, {">=", at_least}, {"<", less}, {">", greater}};
  for (const auto& w : words)
    if (std::strcmp(word, w.word) == 0) return w.kind;
  return none;
}

bool decide(comparison kind, std::int32_t left, std::int32_t right) {
  switch (kind) {
    case not_equal:
      return left != right;
    case equal:
      return left == right;
    case at_most:
      return left <= right;
    case at_least:
      return left >= right;
    case less:
      return left < right;
    case greater:
      return left > right;
    default:
      return right != 0;
  }
}

// Arithmetic words extend `accumulator`, a comparison word closes that side and starts the next.
// Without a comparison the condition is true when its value is not 0. A failed link of a chain
// ends the evaluation at once, and the words after it are not checked.
bool evaluate_condition(calculator_element* self, command_line* line) {
  evaluation e = {self, line, "[on]", "E2001", "E2002", "E2003", "E2009", "E2008",
                  "számértékre hivatkozás nem értelmezhetö karaktert tartalmaz"};
  std::int32_t accumulator = 0;
  std::int32_t left = 0;
  comparison pending = none;
  char op = '+';
  for (;;) {
    accumulator = e.next_operand_step(op, accumulator);
    const char* word = line->next_word();
    if (word == nullptr) return pending != none ? decide(pending, left, accumulator) : accumulator != 0;
    const comparison kind = comparison_of(word);
    if (kind == none) {
      op = word[0];
      continue;
    }
    // Every comparison of a chain takes the first one's left side, so that
    // "# > 0 < 10" holds for a value between 0 and 10.
    if (pending != none && !decide(pending, left, accumulator)) return false;
    // With the value 5, "# > 0 < 10" keeps 5 as `left`: 5 > 0 is tested when "<" is read, and 5 <
    // 10 at the end of the line.
    if (pending == none) left = accumulator;
    pending = kind;
    accumulator = 0;
    op = '+';
  }
}

// ---- text commands ---------------------------------------------------------------

std::int32_t process_on(void* unit, command_line* line) {
  calculator_element* self = static_cast<calculator_element*>(unit);
  // The caller's line serves as the work line: it takes the stored condition for the evaluation
  // and then "on" for the targets, so its own text is lost.
  line->clear();
  line->add(self->condition);
  const bool result = evaluate_condition(self, line);
  line->clear();
  line->add("on");
  connect_point* targets = result ? &self->true_point : &self->false_point;
  if (targets->is_connected()) element_send_line(targets, line);
  // The pass-on switcher follows whichever way the condition went.
  self->pass_on.on();
  return 0;
}

// The targets get nothing and the condition is not evaluated; the switcher alone is told.
std::int32_t process_off(void* unit, command_line*) {
  static_cast<calculator_element*>(unit)->pass_on.off();
  return 0;
}

std::int32_t process_calculate(void* unit, command_line* line) {
  calculate(static_cast<calculator_element*>(unit), line);
  return 0;
}

// The text is stored unchecked, so a mistake in it shows when "on" next evaluates it. No text
// leaves an empty condition.
std::int32_t process_condition(void* unit, command_line* line) {
  element_take_rest(line, static_cast<calculator_element*>(unit)->condition);
  return 0;
}

const command_entry calculator_commands[] = {
    {"on", &process_on},
    {"off", &process_off},
    {"calculate", &process_calculate},
    {"condition", &process_condition},
    {"terminate", &element_process_terminate<&calculator_type>},
    {nullptr, nullptr},
};

// A line whose first word is no command is an expression for the value.
void process(game_element* element, command_line* line) {
  calculator_element* self = calculator_of(element);
  if (line->dispatch(self, calculator_commands)) return;
  // The first word belongs to the expression here: "# + 1" has to be read from "#" again, not from
  // "+".
  line->read_position = 0;
  calculate(self, line);
  // Rewound so that the sender's line can be read again from its start.
  line->read_position = 0;
}

// ---- handlers -------------------------------------------------------------------

std::int32_t default_connect(connect_point* point, command* cmd) {
  // Taken before the common handler, which would end in a report for this message. It is what
  // reference() reads when the named unit is a calculator.
  if (command_int(cmd, 0) == msg_chunk_value) {
    command_set_int(cmd, 1, calculator_of(element_of_default_point(point))->value);
    return 0;
  }
  return element_default_common(point, cmd, &calculator_type, &process);
}

// ---- parameter lines -------------------------------------------------------------

// The target lines are not reported: targets that do not load are missing.
void apply_true(calculator_element* self, const element_line_value* v) {
  element_link_targets(&self->true_point, v->text, nullptr);
}
void apply_false(calculator_element* self, const element_line_value* v) {
  element_link_targets(&self->false_point, v->text, nullptr);
}
void apply_condition(calculator_element* self, const element_line_value* v) {
  element_copy_text(self->condition, v->text);
}
void apply_pass_on(calculator_element* self, const element_line_value* v) { self->pass_on.load(v->text); }

const element_line<calculator_element> calculator_lines[] = {
    {"cel_igaz", element_line_kind::text, &apply_true, nullptr},
    {"cel_hamis", element_line_kind::text, &apply_false, nullptr},
    {"feltetel", element_line_kind::text, &apply_condition, nullptr},
    {"tovabbkapcsolas", element_line_kind::text, &apply_pass_on, nullptr},
};

// Position and room are stored and the element joins its scene list before the parameter lines are
// read from the returned file.
void load(calculator_element* self, const active_chunk_context* context) {
  project_file* file =
      element_begin_placed_load(&self->head, &calculator_type, context, self->position, &self->room);
  element_load_table(self, &calculator_type, context, file, calculator_lines);
}

}  // namespace

const element_type calculator_type = {
    "jar game element", "calculator", &element_class_handler<calculator_element>, &calculator_chunk, nullptr,
    {"E4290", "E5046", "E5160", "E5161", nullptr, nullptr, nullptr, nullptr},
};

// The class handler calls this on raw storage, so each field needs a start value here, and the
// points must be initialised before they can be linked or unlinked.
void calculator_element::construct() {
  element_construct(&head, &calculator_type, &default_connect);
  for (float& v : position) v = 0.0f;
  room = nullptr;
  true_point.init(&empty_connect_handler);
  false_point.init(&empty_connect_handler);
  value = 0;
  condition[0] = '\0';
  pass_on.init();
}

// The outgoing links go before the element's own two points.
void calculator_element::destruct() {
  pass_on.release();
  element_unlink_point(&true_point);
  element_unlink_point(&false_point);
  element_destruct(&head);
}

std::int32_t calculator_chunk(connect_point* point, command* cmd) {
  calculator_element* self = calculator_of(element_of_chunk_point(point));
  // Loading needs this type's parameter table; the other messages go to the shared handlers.
  if (command_int(cmd, 0) == msg_chunk_load) {
    load(self, command_ptr<active_chunk_context>(cmd, 1));
    return 0;
  }
  return element_chunk_placed(point, cmd, &calculator_type, self->position, self->room);
}
