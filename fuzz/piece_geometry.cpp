// Fuzzes the geometry build of a loaded object and the collision model list
// made from it: the input is read as an object's counts, points, faces (any
// corner indexes) and groups (any ranges); a build that succeeds is turned
// into a model list, rotated, oriented and restored. Nothing may be read or
// written outside the records, and no report is expected.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/chain_pool.h"
#include "core/configuration.h"
#include "core/memory.h"
#include "core/memory_free.h"
#include "core/memory_simple.h"
#include "render/scene/piece.h"
#include "render/scene/scene_frame.h"
#include "render/scene/static_model_list.h"

namespace {

struct reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  std::uint32_t u8() { return at < size ? data[at++] : 0; }
  std::uint32_t u32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= u8() << (8 * i);
    return v;
  }
  // Small coordinates, often repeated, so that faces close up now and then.
  float coordinate() { return float(std::int32_t(u8() % 9) - 4); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  reader in{data, size};
  const std::uint32_t vertex_count = 1 + in.u8() % 40;
  const std::uint32_t face_count = 1 + in.u8() % 64;
  const std::uint32_t group_count = 1 + in.u8() % 16;

  configuration.set_defaults();
  memory_system_init();
  scene_frame.init();
  memory_free pool;
  memory_spec pool_spec{&global_memory.child_point, 200000, 200000, 32, 4};
  pool.build(&pool_spec);
  scene_frame.scene_pool = &pool;
  memory_simple arena;
  memory_spec arena_spec{&global_memory.child_point, 100000, 100000, 32, 4};
  arena.build(&arena_spec);

  auto* p = static_cast<piece*>(scene_pool_allocate(1, sizeof(piece)));
  *p = piece{};
  p->init();
  placement::identity(&p->place);
  p->vertex_count = vertex_count;
  p->points = static_cast<vector*>(scene_pool_allocate(piece_point_capacity(vertex_count, face_count), sizeof(vector)));
  for (std::uint32_t v = 0; v < vertex_count; ++v) p->points[v] = vector{in.coordinate(), in.coordinate(), in.coordinate()};
  p->face_count = p->normal_count = face_count;
  p->faces = static_cast<face*>(scene_pool_allocate(face_count, sizeof(face)));
  for (std::uint32_t i = 0; i < face_count; ++i) {
    face f{};
    f.texture_index = (in.u8() & 7) == 0 ? -1 : 0;
    const std::uint32_t wide = in.u8();
    for (int k = 0; k < 4; ++k) f.vertices[k] = (wide & 0x80) ? in.u32() : in.u8() % (vertex_count + 1);
    if (wide & 1) f.vertices[3] = f.vertices[2];
    p->faces[i] = f;
  }
  p->group_count = group_count;
  p->groups = static_cast<face_group*>(scene_pool_allocate(group_count, sizeof(face_group)));
  for (std::uint32_t g = 0; g < group_count; ++g) {
    const std::uint32_t wide = in.u8();
    const std::uint32_t first = (wide & 0x80) ? in.u32() : in.u8() % (face_count + 1);
    const std::uint32_t count = (wide & 0x40) ? in.u32() : in.u8() % (face_count + 1);
    p->groups[g] = face_group{0, 0.0f, count, first, nullptr};
  }

  if (p->build_geometry()) {
    if (p->group_count == 0 || p->face_count == 0 || p->group_count > p->face_count) std::abort();
    for (std::uint32_t g = 0; g < p->group_count; ++g) {
      const face_group& grp = p->groups[g];
      if (grp.first_face + grp.face_count > p->face_count || grp.faces != p->faces + grp.first_face) std::abort();
      for (std::uint32_t i = 0; i < grp.face_count; ++i)
        for (std::uint32_t n : grp.faces[i].neighbours)
          if (n >= grp.face_count) std::abort();
    }
    char* mark;
    arena.get_mark(&mark);
    static_model_list* list = static_model_list::build(&arena, p);
    placement turn;
    const vector angles{float(in.u8()), float(in.u8()), float(in.u8())};
    placement::set(&turn, &vector::origin, &angles);
    list->rotate(&turn);
    list->orient(&arena, &turn);
    list->restore();
    arena.free_to_mark(mark);
    piece* copy = p->clone();
    copy->destroy();
  }
  p->destroy();
  arena.destroy();
  pool.destroy();
  memory_system_exit();
  return 0;
}
