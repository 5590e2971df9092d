// Small vector helpers of the collision tests, by value. Internal to
// physics/collision/.
#pragma once

#include <cmath>
#include <cstdint>

#include "core/memory_simple.h"
#include "core/vector.h"
#include "render/scene/static_model_list.h"

namespace collision_math {

inline vector add(const vector& a, const vector& b) { return vector{a.x + b.x, a.y + b.y, a.z + b.z}; }
inline vector sub(const vector& a, const vector& b) { return vector{a.x - b.x, a.y - b.y, a.z - b.z}; }
inline vector mul(const vector& a, float k) { return vector{a.x * k, a.y * k, a.z * k}; }
inline vector neg(const vector& a) { return vector{-a.x, -a.y, -a.z}; }
inline float dot(const vector& a, const vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float len2(const vector& a) { return dot(a, a); }
inline vector cross(const vector& a, const vector& b) {
  return vector{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline bool is_zero(const vector& a) { return a.x == 0.0f && a.y == 0.0f && a.z == 0.0f; }
// (p - q) . n
inline float plane_distance(const vector& p, const vector& q, const vector& n) { return dot(sub(p, q), n); }
inline float plane_distance(const vector& p, const static_model_face& f) {
  return plane_distance(p, f.plane_point, f.normal);
}
// The foot of the perpendicular from p on the line through q along d.
inline vector foot(const vector& p, const vector& d, const vector& q) {
  const float dd = len2(d);
  if (dd == 0.0f) return q;
  return add(q, mul(d, dot(sub(p, q), d) / dd));
}

// The edge k of a face runs from corner k to corner k + 1 (the last back to
// the first); a triangle's repeated corner gives an edge of no length, and
// the side planes of a single face have corners of -1: neither is an edge.
inline bool edge_of(const static_model_face& f, int k, std::int32_t* from, std::int32_t* to) {
  *from = f.corners[k];
  *to = f.corners[(k + 1) & 3];
  return *from >= 0 && *to >= 0 && *from != *to;
}
// 3 neighbours for a triangle (its fourth corner repeats the third), else 4.
inline int neighbour_count(const static_model_face& f) { return f.corners[3] == f.corners[2] ? 3 : 4; }

// Temporary arrays of one test: small ones on the stack, larger ones from
// the scratch memory after a mark that is given back when the scope ends.
class scratch_scope {
 public:
  explicit scratch_scope(memory_simple* m) : memory_(m) {}
  ~scratch_scope() {
    if (marked_) memory_->free_to_mark(mark_);
  }
  scratch_scope(const scratch_scope&) = delete;
  scratch_scope& operator=(const scratch_scope&) = delete;
  template <typename T>
  T* take(std::int32_t count) {
    const std::size_t size = (sizeof(T) * std::size_t(count > 0 ? count : 1) + 15) & ~std::size_t(15);
    if (used_ + size <= sizeof(local_)) {
      T* p = reinterpret_cast<T*>(local_ + used_);
      used_ += size;
      return p;
    }
    if (!marked_) {
      memory_->get_mark(&mark_);
      marked_ = true;
    }
    return static_cast<T*>(memory_->create(std::int32_t(size)));
  }

 private:
  memory_simple* memory_;
  char* mark_ = nullptr;
  bool marked_ = false;
  std::size_t used_ = 0;
  alignas(16) unsigned char local_[2048];
};

}  // namespace collision_math
