/*
 * Integrates forces into a body's speed for one tick and offers two small vector helpers. Additive
 * forces pile up in the speed and the sum until one force sets itself; from then on both entry
 * points return at once, so the set force discards what came before it and blocks what follows.
 */
#include "physics/force_record.h"

#include "core/configuration.h"

void physics_record_init(mass_record* record) { *record = mass_record{1.0f, 1.0f, 0.0f, 0}; }

void force_record_add(force_record* record, const vector* force) {
  if (record->fixed == 1) return;
  const float t = record->tick_length;
  vector* v = record->speed;
  vector* sum = record->force_sum;
  v->x += t * force->x;
  v->y += t * force->y;
  v->z += t * force->z;
  sum->x += force->x;
  sum->y += force->y;
  sum->z += force->z;
}

void force_record_set(force_record* record, const vector* force) {
  if (record->fixed == 1) return;
  record->fixed = 1;
  const float t = record->tick_length;
  // Copied first, so the result stays right even if `force` points at the speed or the sum
  // overwritten below.
  const vector f = *force;
  *record->speed = vector{record->start_speed.x + t * f.x, record->start_speed.y + t * f.y,
                          record->start_speed.z + t * f.z};
  *record->force_sum = f;
}

void vector_add_scaled(vector* out, const vector* a, const vector* b, float s) {
  *out = vector{a->x + s * b->x, a->y + s * b->y, a->z + s * b->z};
}

void speed_between(vector* out, const vector* from, const vector* to, float time) {
  if (time == 0.0f) {
    vector::zero(out);
    return;
  }
  const float k = 1.0f / time;
  *out = vector{(to->x - from->x) * k, (to->y - from->y) * k, (to->z - from->z) * k};
  // Rounding residue would otherwise make a standing body look as if it moved.
  vector::snap_small(out, configuration.zero_epsilon());
}
