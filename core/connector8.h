// The eight-point connector of a room: a command sent into one of its points
// reaches every unit linked to that point.
#pragma once

#include <cstdint>

#include "core/connect.h"

struct connector8 {
  static constexpr std::int32_t point_count = 8;

  // Points 0 to 4 relay what arrives to their peers; 5 to 7 have
  // empty_connect_handler.
  connect_point points[point_count];

  void construct();
  // Links point index and the given point both ways (the given point adds
  // the connector's point first).
  void connect(std::int32_t index, connect_point* point);
  // Sends to every peer of point index: the direct peer's result, else 0.
  std::int32_t send_to_point(std::int32_t index, command* cmd);
  std::int32_t send_code(std::int32_t index, std::int32_t code);
  void disconnect_all();
};

// The handler of point n (0 to 4): msg_relay_to_point {65, index, inner
// command} sends the inner command to the peers of point index; anything
// else goes on to the peers of point n, the sender included.
template <int n>
std::int32_t connector8_relay(connect_point* point, command* cmd);
