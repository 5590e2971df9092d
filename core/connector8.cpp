/*
 * Fans commands out through eight points. A command reaching one of points 0 to 4 goes on to that
 * point's peers, unless it carries an index and an inner command, which go to the indexed point
 * instead. The points must be constructed before anything is linked or sent.
 */
#include "core/connector8.h"

#include "core/messages.h"

namespace {

// Indices outside 0 to 7 (-1 among them) name no point.
bool names_point(std::int32_t index) { return index >= 0 && index < connector8::point_count; }

}  // namespace

template <int n>
std::int32_t connector8_relay(connect_point* point, command* cmd) {
  if (command_int(cmd, 0) == msg_relay_to_point) {
    // The points are the first member, so stepping back n points gives the connector: for n = 3,
    // three times the size of a point.
    connector8* connector = unit_of<connector8>(point, n * sizeof(connect_point));
    return connector->send_to_point(command_int(cmd, 1), command_ptr<command>(cmd, 2));
  }
  return point->send(cmd);
}

// The template's body is visible only here, so these instantiations provide the handlers that
// other units can link to.
template std::int32_t connector8_relay<0>(connect_point*, command*);
template std::int32_t connector8_relay<1>(connect_point*, command*);
template std::int32_t connector8_relay<2>(connect_point*, command*);
template std::int32_t connector8_relay<3>(connect_point*, command*);
template std::int32_t connector8_relay<4>(connect_point*, command*);

void connector8::construct() {
  // init comes first because set_handler leaves the link untouched.
  for (connect_point& p : points) p.init(empty_connect_handler);
  points[0].set_handler(connector8_relay<0>);
  points[1].set_handler(connector8_relay<1>);
  points[2].set_handler(connector8_relay<2>);
  points[3].set_handler(connector8_relay<3>);
  points[4].set_handler(connector8_relay<4>);
}

void connector8::connect(std::int32_t index, connect_point* point) {
  if (!names_point(index)) return;
  points[index].connect(point);
}

std::int32_t connector8::send_to_point(std::int32_t index, command* cmd) {
  if (!names_point(index)) return 0;
  return points[index].send(cmd);
}

std::int32_t connector8::send_code(std::int32_t index, std::int32_t code) {
  command cmd = command_word(code);
  return send_to_point(index, &cmd);
}

void connector8::disconnect_all() {
  // Also the points whose peers have all left: their empty chains go back.
  for (connect_point& p : points) p.disconnect_all();
}
