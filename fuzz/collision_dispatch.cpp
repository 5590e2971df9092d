// Fuzzes the four collision dispatchers: the input is read as two shapes
// (a sphere of any radius from 0, a box, a tetrahedron or a model of two
// parts, turned any way), two paths (moving, resting or static, with any
// times) and the game clock; each question is asked in both orders. No
// answer may hold a NaN, a found touch or step must lie in its window (a
// step of a pair that does not move may answer the clock), and the scratch
// memory must be back at its mark.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/configuration.h"
#include "core/memory.h"
#include "core/memory_simple.h"
#include "physics/collision/collision_detect.h"
#include "tests/physics/collision_support.h"

namespace {

using namespace collision_test;

struct reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  std::uint32_t u8() { return at < size ? data[at++] : 0; }
  // -range to +range in 1/64 steps.
  float signed_value(float range) { return (float(u8()) - 127.5f) / 127.5f * range; }
  float size_value() { return 0.01f + float(u8()) / 255.0f * 4.0f; }
};

struct shape {
  std::uint32_t kind = collision_kind::sphere;
  float radius = 0.0f;
  std::unique_ptr<convex_model> model;
  const void* datum() const { return kind == collision_kind::sphere ? static_cast<const void*>(&radius) : &model->list; }
};

std::array<dvec, 3> axes_from(reader& in) {
  const dvec x = unit({in.signed_value(1) + 1e-3, in.signed_value(1), in.signed_value(1)});
  dvec y = cross(x, unit({in.signed_value(1), in.signed_value(1) + 1e-3, in.signed_value(1) + 2e-3}));
  if (norm(y) < 1e-3) y = cross(x, std::fabs(x.x) < 0.9 ? dvec{1, 0, 0} : dvec{0, 1, 0});
  y = unit(y);
  return {x, y, cross(x, y)};
}

shape read_shape(reader& in) {
  shape s;
  const std::uint32_t k = in.u8() % 4;
  if (k == 0) {
    s.radius = in.u8() % 8 == 0 ? 0.0f : in.size_value();
    return s;
  }
  s.kind = collision_kind::model;
  std::vector<part_spec> parts;
  const dvec h{in.size_value(), in.size_value(), in.size_value()};
  if (k == 1 || k == 3) parts.push_back(box_part(h, axes_from(in), {in.signed_value(2), 0, 0}, 1));
  if (k == 2 || k == 3) {
    const auto a = axes_from(in);
    const dvec c[4] = {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
    std::array<dvec, 4> p;
    for (int i = 0; i < 4; ++i) p[i] = a[0] * (c[i].x * h.x) + a[1] * (c[i].y * h.y) + a[2] * (c[i].z * h.z);
    parts.push_back(tetra_part(p, 2));
  }
  s.model = std::make_unique<convex_model>(std::move(parts));
  return s;
}

movement_record read_path(reader& in) {
  const vector p0{in.signed_value(8), in.signed_value(8), in.signed_value(8)};
  const vector p1{in.signed_value(8), in.signed_value(8), in.signed_value(8)};
  const float t0 = float(in.u8() % 32);
  const float t1 = t0 + float(in.u8() % 32) * 0.5f;
  switch (in.u8() % 3) {
    case 0: return t1 > t0 ? moving_record(p0, p1, t0, t1) : static_record(p0, t0);
    case 1: return t1 > t0 ? resting_record(p0, t0, t1) : static_record(p0, t0);
    default: return static_record(p0, t0);
  }
}

void check(bool ok) {
  if (!ok) std::abort();
}

bool finite(float f) { return std::isfinite(f); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  reader in{data, size};
  // The memory system and the arena once for the run: every question must
  // leave the arena at its mark.
  static scratch_arena arena{};
  static char* mark = [] {
    configuration.set_defaults();
    memory_system_init();
    arena.build();
    char* m;
    arena.memory.get_mark(&m);
    return m;
  }();
  {
    const shape a = read_shape(in), b = read_shape(in);
    const movement_record ra = read_path(in), rb = read_path(in);
    const collision_setup setup = collision_setup::from_configuration(float(in.u8() % 40), &arena.memory);
    for (int order = 0; order < 2; ++order) {
      const shape& first = order ? b : a;
      const shape& second = order ? a : b;
      const movement_record* m1 = order ? &rb : &ra;
      const movement_record* m2 = order ? &ra : &rb;
      sweep_window w;
      const bool window = w.init(m1, m2, setup.clock) != 0;
      const bool moving = m1->kind == movement_record::moving || m2->kind == movement_record::moving;
      collision_result r{m1, m2, -1.0f, {}, 0.0f, 0, 0};
      if (collision_detect(first.kind, first.datum(), second.kind, second.datum(), &r, &setup)) {
        check(window && r.time >= w.start_time && r.time < w.end_time);
        check(finite(r.normal.x) && finite(r.normal.y) && finite(r.normal.z) && finite(r.plane_value));
        check(std::fabs(vector::length(&r.normal) - 1.0f) < 1e-3f);
      }
      for (int question = 0; question < 2; ++question) {
        step_result s{m1, m2, -1.0f};
        const std::uint32_t found =
            question ? step_out_detect(first.kind, first.datum(), second.kind, second.datum(), &s, &setup)
                     : step_in_detect(first.kind, first.datum(), second.kind, second.datum(), &s, &setup);
        if (!found) continue;
        check(finite(s.time));
        check(s.time == setup.clock || (moving && window && s.time >= w.start_time && s.time < w.end_time));
      }
      collision_detect_in_moment(first.kind, first.datum(), &m1->start, second.kind, second.datum(), &m2->start,
                                 &setup);
      char* now;
      arena.memory.get_mark(&now);
      check(now == mark);
    }
  }
  return 0;
}
