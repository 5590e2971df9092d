// The requester's record of a transform negotiation between a mover and the
// bodies that follow it: only the record, shared by the movers and by the
// operator link that sends it. No negotiation code here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/connect.h"
#include "core/placement.h"

// The payload of msg_transform 364. Every word is pointer-sized; the
// requester's point is two words. A rotator's carry record has the same
// layout (carry flag as the go flag, the carried turn, its temporary point,
// the pivot, the nesting count).
struct transform_request {
  std::uintptr_t go;           // non-zero while the transform may go ahead
  const placement* transform;  // the 12 floats to apply
  connect_point point;         // the requester's point (linked for the negotiation)
  const placement* pivot;      // the requester's pivot
  std::uintptr_t source;       // tells requests apart (a rotator's nesting count)
};
constexpr std::size_t transform_request_size = 48;
static_assert(sizeof(transform_request) == transform_request_size);
