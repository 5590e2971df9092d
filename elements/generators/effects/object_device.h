// The object device: one scene object, a piece of its own, carried through
// the world on a mover, as a member of a larger unit (a particle, a lens
// flare). Its carrier, a contain mover of group 0 that follows its
// operator's transforms, stands in the rooms that the piece reaches;
// whenever one of them is drawn the piece takes the carrier's place, the
// owner is told msg_effect_object and the piece is entered into the frame's
// dynamic objects. Game thread only.
#pragma once

#include <cstdint>

#include "core/connect.h"
#include "core/placement.h"
#include "physics/contain_mover.h"

struct piece;

struct object_device {
  owner_callback owner;   // set by the holder before construct
  std::uint32_t visible;  // non-zero: entered into the frame on drawing
  std::uint32_t has_piece;
  piece* shown;           // the own copy (piece::clone), valid while has_piece is 1
  contain_mover carrier;  // the piece's sphere in the rooms' lists

  void construct();
  void destruct();
  // Frees the held copy first, then copies the source (which stays its owner's).
  void set_piece(const piece* source);
  void drop_piece();
  // The piece of the object2 chunk of that name (E4010, E4011).
  void set_object(const char* name);
  // The placement's three axes (not its base point) into the piece's.
  void set_axes(const placement* p);
  void transform(const placement* p);
  // 1 when the piece took the carrier's place.
  std::uint32_t update_place();
  void sync_place();
  void set_visible(std::uint32_t value) { visible = value; }
  void frame_step();

  static std::int32_t contain_mover_owner(void* owner, command* cmd);
};
