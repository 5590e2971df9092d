// Hand-made levels of rooms for the physics and actor tests and benchmarks:
// a room excluder over a room's pieces, rooms with their windows and
// excluders released together, and a grid of square cells joined by
// whole-wall windows, with a floor under each cell if asked. No GoogleTest:
// the benchmarks use it too.
#pragma once

#include <cstddef>
#include <vector>

#include "core/active_control.h"
#include "physics/room_excluder.h"
#include "render/scene/room.h"
#include "tests/physics/box_piece.h"
#include "tests/physics/quad_window.h"

namespace physics_test {

// The room's pieces made an array, and a room excluder over them.
inline room_excluder* attach_room_excluder(room* r) {
  r->pieces_to_array();
  room_excluder* x = room_excluder::create();
  x->set_room(r);
  x->do_room_modell_list();
  return x;
}

// Rooms, the windows between them and their room excluders.
struct room_set {
  std::vector<room> rooms;
  std::vector<room_window_record*> windows;
  std::vector<room_excluder*> excluders;

  // One room excluder to a room, over the pieces added so far.
  void attach_excluders() {
    for (room& r : rooms) excluders.push_back(attach_room_excluder(&r));
  }
  void destroy() {
    for (room_excluder* x : excluders) global_active_control.destroy_element(x);
    for (room_window_record* w : windows) release_quad_window(w);
    for (room& r : rooms) r.release();
  }
};

// columns x rows cells, cell (i, j) spanning [i cell, (i + 1) cell] in x and
// [j cell, (j + 1) cell] in z; walls from -100 to 160 in y.
struct room_grid : room_set {
  int columns = 0;

  room* at(int i, int j) { return &rooms[std::size_t(j * columns + i)]; }

  // With floors: a 4-unit floor box under every cell, and the excluders.
  void build(int column_count, int rows, float cell, bool floors) {
    columns = column_count;
    rooms.resize(std::size_t(columns * rows));
    for (room& r : rooms) r.init();
    const float y0 = -100.0f, y1 = 160.0f;
    for (int j = 0; j < rows; ++j)
      for (int i = 0; i < columns; ++i) {
        const float x0 = float(i) * cell, z0 = float(j) * cell;
        if (i + 1 < columns) {  // normal -x, into the cell on the low side
          const float x = x0 + cell;
          windows.push_back(quad_window(at(i, j), at(i + 1, j), {x, y0, z0}, {x, y0, z0 + cell}, {x, y1, z0 + cell},
                                        {x, y1, z0}));
        }
        if (j + 1 < rows) {  // normal -z
          const float z = z0 + cell;
          windows.push_back(quad_window(at(i, j), at(i, j + 1), {x0, y0, z}, {x0, y1, z}, {x0 + cell, y1, z},
                                        {x0 + cell, y0, z}));
        }
        if (floors) at(i, j)->add_piece(box_piece({x0, -4.0f, z0}, {x0 + cell, 0.0f, z0 + cell}));
      }
    for (room& r : rooms) r.windows_to_array();
    if (floors) attach_excluders();
  }
};

}  // namespace physics_test
