/*
 * Builds fatal reports in a fixed order: begin with labels and code, then the message, an empty
 * name piece, the trail and the end. The public functions do the first step and one of two local
 * tails does the rest, differing only in whether the trail follows an owner or a point. The
 * identify functions add their labels to the trail text and pass the same command on.
 */
#include "elements/generators/effects/effect_report.h"

#include <cstdio>

#include "core/report.h"

namespace {

[[noreturn]] __attribute__((format(printf, 1, 0))) void end_with_owner(const char* format, const char* text,
                                                                     owner_callback* owner) {
  // A message longer than the buffer is cut by snprintf, not written past its end.
  char message[report_buffer_size];
  std::snprintf(message, sizeof message, format, text);
  report_message(message);
  report_name_piece("");
  report_trail_owner(owner);
  report_end();
}

[[noreturn]] __attribute__((format(printf, 1, 0))) void end_with_point(const char* format, const char* text,
                                                                     connect_point* point) {
  char message[report_buffer_size];
  std::snprintf(message, sizeof message, format, text);
  report_message(message);
  report_name_piece("");
  report_trail(point);
  report_end();
}

}  // namespace

void effect_fatal_owner(const char* group, const char* unit, const char* code, const char* message,
                        owner_callback* owner) {
  report_begin(group, unit, code);
  // The message goes in as an argument, so a percent sign in it is printed as it stands.
  end_with_owner("%s", message, owner);
}

void effect_fatal_owner_text(const char* group, const char* unit, const char* code, const char* format,
                             const char* text, owner_callback* owner) {
  report_begin(group, unit, code);
  // Here the format is the caller's and must take exactly one string.
  end_with_owner(format, text, owner);
}

void effect_fatal_point(const char* group, const char* unit, const char* code, const char* message,
                        connect_point* point) {
  report_begin(group, unit, code);
  end_with_point("%s", message, point);
}

void effect_fatal_point_text(const char* group, const char* unit, const char* code, const char* format,
                             const char* text, connect_point* point) {
  report_begin(group, unit, code);
  end_with_point(format, text, point);
}

std::int32_t effect_identify_owner(command* cmd, const char* group, const char* unit, owner_callback* owner) {
  char* text = command_ptr<char>(cmd, 1);
  report_identify(text, group, unit, "");
  report_identify_arrow(text);
  return owner->send(cmd);
}

std::int32_t effect_identify_point(command* cmd, const char* group, const char* unit, connect_point* point) {
  char* text = command_ptr<char>(cmd, 1);
  report_identify(text, group, unit, "");
  report_identify_arrow(text);
  point->send(cmd);
  // The answers of the peers are dropped, while the owner variant hands back the owner's.
  return 0;
}
