// How a generated piece turns its generating info into a thing in the world:
// the object and light it takes, its start, its launch speed and aim, the
// flight step and the per-frame steps of its object and light. The order of
// the random draws is part of the behaviour: every later number depends on it.
#include <cstring>

#include "core/command.h"
#include "core/messages.h"
#include "core/random.h"
#include "elements/generators/generated_piece.h"
#include "elements/generators/generating_info.h"
#include "elements/generators/piece_report.h"
#include "render/scene/packed_color.h"
#include "render/scene/scene_control.h"
#include "render/scene/scene_frame.h"

namespace {

// A direction from three draws below 256, each less 128 (x, y, z in this
// order), made unit; (1, 0, 0) when all three are 0.
vector random_direction() {
  // One statement for each draw keeps the order x, y, z. Components run from -128 to 127, so the
  // draws 255, 128, 128 give (127, 0, 0) and then (1, 0, 0).
  vector d;
  d.x = static_cast<float>(global_random.integer(256) - 128);
  d.y = static_cast<float>(global_random.integer(256) - 128);
  d.z = static_cast<float>(global_random.integer(256) - 128);
  vector::normalise(&d, &d);
  return d;
}

// A draw below the integer part of a float (a cast towards zero).
float draw_below(float bound) { return static_cast<float>(global_random.integer(static_cast<std::int32_t>(bound))); }

vector scaled(const vector& v, float k) { return vector{v.x * k, v.y * k, v.z * k}; }
vector plus(const vector& a, const vector& b) { return vector{a.x + b.x, a.y + b.y, a.z + b.z}; }
vector minus(const vector& a, const vector& b) { return vector{a.x - b.x, a.y - b.y, a.z - b.z}; }

// Leaves the position alone, so object_step can orient an object it has already placed.
void copy_axes(placement* out, const placement* from) {
  out->axis_x = from->axis_x;
  out->axis_y = from->axis_y;
  out->axis_z = from->axis_z;
}

// z along the direction, x = hint x z, y = z x x, each made unit; 0 and
// nothing written when the direction is zero or along the hint.
std::int32_t set_axes_zx(placement* out, const vector* direction, const vector* hint) {
  // Worked in locals, so that a failure leaves out untouched. For direction (0, 0, 2) and hint (0,
  // 1, 0), z is (0, 0, 1), x is (1, 0, 0) and y is (0, 1, 0).
  vector z, x, y;
  if (!vector::normalise(&z, direction)) return 0;
  if (!vector::cross(&x, hint, &z)) return 0;
  vector::normalise(&x, &x);
  vector::cross(&y, &z, &x);
  vector::normalise(&y, &y);
  out->axis_x = x;
  out->axis_y = y;
  out->axis_z = z;
  return 1;
}

// The aim towards a chunk's element: w = target + spread x a random
// direction - origin, scaled to the magnitude base + unit x a draw below
// trunc(scale x range), unit = 1 / scale; zero when w has no length (no
// magnitude draw then).
vector aim_at(chunk_connect* target_chunk, std::uint32_t relative, float spread, float base, float range, float scale,
              float unit, const vector& chunk_position, const vector& position) {
  command answer[4] = {};
  target_chunk->get_position(answer);
  const vector t{command_float(answer, 0), command_float(answer, 1), command_float(answer, 2)};
  // With relative set, the aim runs from the generator's place to the target, so where the piece
  // itself stands does not turn it. Otherwise it runs from the piece's own position.
  const vector o = relative == 1 ? chunk_position : position;
  const vector d = random_direction();
  // The draw with bound 0 belongs to the sequence of calls on global_random; taking it out as
  // useless may shift every later number.
  const float s = spread + draw_below(0.0f);
  const vector w = minus(plus(t, scaled(d, s)), o);
  const float length = vector::length(&w);
  if (length == 0.0f) return vector{0.0f, 0.0f, 0.0f};
  // The draw gives whole steps and never reaches the full range: base 0.005, range 0.002 and scale
  // 1000 draw 0 or 1, so the magnitude is 0.005 or 0.006.
  const float magnitude = base + unit * draw_below(scale * range);
  return scaled(w, magnitude / length);
}

// Whether p lies over the face, seen from above (y): each outline edge
// (last, first), (first, second), ... has p on its inner side or on it.
bool lies_over(const piece* s, const face& f, const vector& p) {
  // The test holds for convex outlines wound one way. In x and z, the triangle (0, 0), (0, 1), (1,
  // 0) gives 0.25, 0.5 and 0.25 for the point (0.25, 0.25), which is inside, while (1, 1) gives -1
  // on the second edge and is rejected. The height of p plays no part.
  const std::uint32_t n = f.corner_count();
  for (std::uint32_t k = 0; k < n; ++k) {
    const vector& a = *s->point_at(f.vertices[(k + n - 1) % n]);
    const vector& b = *s->point_at(f.vertices[k]);
    if ((a.z - p.z) * (b.x - p.x) - (b.z - p.z) * (a.x - p.x) < 0.0f) return false;
  }
  return true;
}

// Answers only the question of identity and lets all else from the sound pass, so a sound message
// never disturbs the piece.
std::int32_t quiet_sound_owner(void* owner, command* cmd) {
  if (command_int(cmd, 0) == msg_identify) piece_identify(static_cast<generated_piece*>(owner), cmd);
  return 0;
}

// Asks the mover at each call, so a sounding piece is heard where it is now and not where it
// started.
void sound_position(void* owner, vector* out) { static_cast<generated_piece*>(owner)->mover.get_position(out); }

// Faces and face groups of the copy's own, which its ambient fade may
// recolour.
void give_own_faces(generated_piece* p) {
  // The copied piece shares its face and group arrays with the source, so a fade without this step
  // would recolour the source and its other copies too.
  piece& o = p->object;
  if (o.face_count == 0 || o.group_count == 0) return;
  auto* faces = static_cast<face*>(scene_pool_allocate(o.face_count, sizeof(face)));
  std::memcpy(faces, o.faces, std::size_t(o.face_count) * sizeof(face));
  auto* groups = static_cast<face_group*>(scene_pool_allocate(o.group_count, sizeof(face_group)));
  std::memcpy(groups, o.groups, std::size_t(o.group_count) * sizeof(face_group));
  // Each group keeps its offset into the new array: one that began at o.faces + 6 begins at faces
  // + 6. This must run before o.faces is replaced, as the offset is measured from the old array.
  for (std::uint32_t g = 0; g < o.group_count; ++g) groups[g].faces = faces + (o.groups[g].faces - o.faces);
  o.faces = faces;
  o.groups = groups;
  p->own_faces = 1;
}

// The copy of the object (and, in `variant`, the variant number drawn).
void take_object(generated_piece* p, generating_info* g, std::int32_t* variant) {
  // Without variants the info's own loaded object is copied and nothing is drawn. With variants a
  // number is drawn, the name built from it is loaded through the piece's own connection, and the
  // number goes back to set for the light.
  const piece* source = nullptr;
  if (g->object_variants == 0) {
    source = static_cast<const piece*>(g->object_chunk.get_object());
    if (source == nullptr) piece_fatal_text(p, "E4326", "set: Baj van az object chunkhivatkozással: %s", g->object_name);
  } else {
    *variant = global_random.integer(g->object_variants);
    char name[generating_info::text_size];
    generating_variant_name(name, g->object_name, *variant);
    // Loading works on this copy, and name stays whole for the error messages.
    char cut[generating_info::text_size];
    std::memcpy(cut, name, sizeof cut);
    p->object_connect.set_project_file(&g->object_chunk);
    if (!p->object_connect.load(cut))
      piece_fatal_text(p, "E4327", "set: A random object és a név alapján nem tudjuk betölteni: %s", name);
    if (!p->object_connect.is_object2()) piece_fatal_text(p, "E4328", "set: Ez nem object: %s !", name);
    source = static_cast<const piece*>(p->object_connect.get_object());
    if (source == nullptr) piece_fatal_text(p, "E4329", "set: Baj van az object chunkhivatkozással: %s", name);
  }
  p->object = *source;
  // The copy's frame state is its own (the source may have been drawn).
  p->object.end_frame();
  // Taken before any frame changes the object: object_step builds the axes anew from this
  // placement, so it must hold the unscaled start.
  p->base_placement = p->object.place;
  if (g->keep_orientation == 1) p->object.flags |= piece_flag::position_only;
  if (g->flag_32 == 1) p->object.flags |= piece_flag::no_depth_test;
  if (g->flags & generating_flag::transparency_set) {
    const float start = g->transparency_single == 1 ? p->object.transparency : g->transparency_from;
    // Spans are end minus start, and object_step computes end - r x span with r falling from 1 to
    // 0. From 0.2 to 1 the span is 0.8, and halfway through life the value is 1 - 0.5 x 0.8 = 0.6.
    // Colours, zoom and the light follow the same rule.
    p->transparency_span = g->transparency_to - start;
  }
  if (g->flags & generating_flag::ambient_set) {
    give_own_faces(p);
    vector start = g->ambient_from;
    if (g->ambient_single == 1) {
      start = vector{0.0f, 0.0f, 0.0f};
      // With only an end colour given, the first face's ambient stands in as the start for the
      // whole object; an object without faces starts from black.
      if (p->object.face_count != 0) decode_packed_color(&start, p->object.faces[0].ambient);
    }
    p->colour_span = minus(g->ambient_to, start);
  }
  if (g->flags & generating_flag::zoom_set) p->zoom_span = g->zoom_to - g->zoom_from;
}

void take_light(generated_piece* p, generating_info* g, std::int32_t variant) {
  p->has_light = 1;
  const scene_light* source = nullptr;
  if (g->light_variants == 0 && g->light_same_variant == 0) {
    source = static_cast<const scene_light*>(g->light_chunk.get_object());
    if (source == nullptr) piece_fatal_text(p, "E4331", "set: Baj van az light chunkhivatkozással: %s", g->light_name);
  } else {
    // With the same-variant setting the light takes the number drawn for the object, so the two
    // match and no further draw is made. That is why take_object must run first; an object without
    // variants leaves the number at 0.
    const std::int32_t n = g->light_same_variant == 1 ? variant : global_random.integer(g->light_variants);
    char name[generating_info::text_size];
    generating_variant_name(name, g->light_name, n);
    char cut[generating_info::text_size];
    std::memcpy(cut, name, sizeof cut);
    p->light_connect.set_project_file(&g->light_chunk);
    if (!p->light_connect.load(cut))
      piece_fatal_text(p, "E4332", "set: A random light és a név alapján nem tudjuk betölteni: %s", name);
    if (!p->light_connect.is_light2()) piece_fatal_text(p, "E4333", "set: Ez nem light: %s !", name);
    source = static_cast<const scene_light*>(p->light_connect.get_object());
    if (source == nullptr) piece_fatal_text(p, "E4334", "set: Baj van az light chunkhivatkozással: %s", name);
  }
  p->light = *source;
  // The copy brings over the source's state; this light has not been added to a frame itself, so
  // the mark is cleared.
  p->light.flags &= ~scene_light::entered;
  if (g->flags & generating_flag::light_color_set) {
    const vector start = g->light_color_single == 1 ? p->light.color : g->light_color_from;
    p->light_colour_span = minus(g->light_color_to, start);
  }
}

// Only prepares the sound. It starts in launch, so a piece still being placed is silent.
void take_sound(generated_piece* p, generating_info* g) {
  p->sound.owner = owner_callback{p, &quiet_sound_owner};
  p->sound.init();
  p->sound.place_source = sound_place_source{p, &sound_position};
  p->has_sound = 1;
  if (g->sound_variants != 0) {
    char name[generating_info::text_size];
    generating_variant_name(name, g->sound_name, global_random.integer(g->sound_variants));
    p->sound.set_sound(name);
  } else {
    p->sound.set_sound(g->sound_name);
  }
  p->sound.store_effect_word(static_cast<std::uint32_t>(g->sound_word));
  // The repeat word: played placed where the piece is, and kept up to date.
  p->sound.set_positional(g->sound_repeat != 0 ? 1 : 0);
}

}  // namespace

// Prepares the piece for one life: contents first, then the start position, then the change into
// placing or flight, and last the sensors and the life time. The contents draw random numbers
// before the movement does, so these steps must not change places.
void generated_piece::set(generating_info* generating) {
  // Raised for the whole of set and lowered on each way out; a new early return must lower it too.
  ++busy;
  reset();
  info = generating;
  generating_info* g = generating;
  std::int32_t variant = 0;
  life_time = 0.0f;
  next_time = -1.0f;
  if (g->flags & generating_flag::object_set) take_object(this, g, &variant);
  // The chance is drawn only when a light is set, so a generator without one uses up no number
  // here.
  if ((g->flags & generating_flag::light_set) && global_random.integer(g->light_chance) == 0)
    take_light(this, g, variant);
  if (g->flags & generating_flag::sound_set) take_sound(this, g);

  if (!(g->flags & (generating_flag::start_place_set | generating_flag::follow_set)))
    piece_fatal(this, "E4335", "set: Nincs megadva a pozicio !");
  // Overwrites the start place in the shared info, so each new piece starts where the followed
  // target is at that moment.
  if (g->flags & generating_flag::follow_set) g->follow_mover.get_place(&g->start_place);
  mover.set_position(&g->start_place);

  // A start that is a point goes straight to flight. Any radius, offset or surface first needs a
  // placing step, which moves the piece to its real start.
  const bool spread = g->start_radius != 0.0f || g->start_radius_range != 0.0f || g->start_offset.x != 0.0f ||
                      g->start_offset.y != 0.0f || g->start_offset.z != 0.0f || g->start_surface_set != 0;
  // The state change can already end the piece, for instance when start_placing finds no face. The
  // rest must then be skipped, since it would equip a piece that is gone.
  if (finish_piece(spread ? piece_state::placing : piece_state::flight) == 0 || info == nullptr) {
    --busy;
    return;
  }

  if (g->flags & generating_flag::collision_set) {
    mover.set_mass(g->mass.mass);
    mover.set_friction(g->mass.friction);
    mover.set_impulse_loss(g->mass.impulse_loss);
    mover.set_material(g->mass.material_id);
    collision.set_sphere(g->collision_radius);
    collision.hold.set_may_grasp(0);
    collision.hold.set_may_be_grasped(1);
    if (g->shooter_set == 1) collision.set_group(3, g->shooter);
    if (g->life_flags & generating_life::end_on_contact) {
      // Unlike the two sensors below, contact is switched on at once, even while the piece is
      // being placed.
      collision.owner_takes_part = 1;
      collision.set_active(1);
    }
  }
  if (g->flags & generating_flag::hurt_set) {
    hurt_sensor.set_sphere(g->hurt_radius);
    hurt_sensor.set_category(g->hurt_category);
    hurt_sensor.set_am(g->hurt_am);
    // A piece on its way to its start must not hurt anything it passes; launch switches the sensor
    // on. The force sensor is held back in the same way.
    if (state == piece_state::placing) hurt_sensor.set_active(0);
  }
  if (g->flags & generating_flag::force_sensor_set) {
    force_sensor.set_sphere(1.0f);
    force_sensor.set_category(g->force_category);
    force_sensor.set_senses(g->force_senses);
    if (state == piece_state::placing) force_sensor.set_active(0);
  }
  if (g->life_flags & generating_life::working_time_set) {
    // A life of 2000 with a range of 500 gives 2000 to 2499. When the sum is exactly 0 the piece
    // ends at once.
    life_time = g->life + draw_below(g->life_range);
    if (life_time == 0.0f) {
      finish_piece(piece_state::ending);
      --busy;
      return;
    }
  }
  if (g->flags & generating_flag::next_hurt_set) next_time = g->next_hurt_factor * life_time;
  check_life();
  --busy;
}

// Moves the piece to its start as a single tick of motion and not by setting its position. It
// returns 0 when the piece had to end because no place was found.
std::uint32_t generated_piece::start_placing() {
  generating_info* g = info;
  vector v;
  if (g->start_surface_set == 0) {
    const vector d = random_direction();
    // The random part is in whole units: a range of 3 adds 0, 1 or 2 to the radius.
    v = scaled(d, g->start_radius + draw_below(g->start_radius_range));
  } else {
    vector p;
    // The point is drawn in the surface's own coordinates and in whole steps from the minimum:
    // bounds 10 and 14 give 10, 11, 12 or 13.
    p.x = g->start_surface_min.x + draw_below(g->start_surface_max.x - g->start_surface_min.x);
    p.y = g->start_surface_min.y + draw_below(g->start_surface_max.y - g->start_surface_min.y);
    p.z = g->start_surface_min.z + draw_below(g->start_surface_max.z - g->start_surface_min.z);
    const auto* s = static_cast<const piece*>(g->start_surface_chunk.get_object());
    bool found = false;
    vector q{};
    for (std::uint32_t i = 0; s != nullptr && i < s->face_count; ++i) {
      const face& f = s->faces[i];
      const vector* normal = s->normal_of(i);
      // Only faces that look upwards count, and the first one that fits wins, so with stacked
      // floors the order of the faces decides.
      if (!(normal->y > 0.0f)) continue;
      if (!lies_over(s, f, p)) continue;
      vector::project_to_line(&q, s->point_at(f.vertices[0]), normal, &p);
      found = true;
      break;
    }
    // Also reached when the surface has no object, since the loop then does not run.
    if (!found) {
      finish_piece(piece_state::ending);
      return 0;
    }
    if (g->flags & generating_flag::follow_set) {
      // For a followed target the surface only lends its orientation, and the point is carried
      // along with the target. Otherwise the surface's full placement is used.
      placement::rotate(&q, &s->place);
      vector base;
      g->follow_mover.get_position(&base);
      q = plus(q, base);
    } else {
      placement::to_world(&q, &s->place);
    }
    vector at;
    mover.get_position(&at);
    v = minus(q, at);
  }
  placement::rotate(&v, &g->start_transform);
  // Added after the rotation, so the offset is not turned by the start transform.
  v = plus(v, g->start_offset);
  // One tick of 10 at a tenth of the distance covers all of it: for v = (5, 0, 0) the speed is
  // 0.5, and 0.5 x 10 = 5. The factor and the refresh time below must change together.
  const vector speed = scaled(v, 0.1f);
  mover.set_speed(&speed);
  mover.set_refresh_time(10.0f);
  mover.restart_tick();
  // Keeps object_step and light_step from showing the piece until launch sets this to 1.
  moving = 0;
  return 1;
}

std::uint32_t generated_piece::launch() {
  generating_info* g = info;
  vector p;
  // Read once before the speed changes; both aims below use it as their origin when they are not
  // relative.
  mover.get_position(&p);
  vector v;
  if (g->flags & generating_flag::start_direction_set) {
    v = aim_at(&g->start_direction_chunk, g->start_direction_relative, g->start_direction_spread, g->start_speed,
               g->start_speed_range, 1000.0f, 0.001f, g->chunk_position, p);
  } else {
    const vector d = random_direction();
    // Speeds are small numbers and draws are whole, so the range is multiplied by 1000 for the
    // draw and divided again: a range of 0.003 adds 0, 0.001 or 0.002.
    v = scaled(d, g->start_speed + 0.001f * draw_below(1000.0f * g->start_speed_range));
  }
  placement::rotate(&v, &g->start_transform);
  // These parts come after the rotation and so are not turned. The follow speed lets a piece keep
  // the motion of what it was launched from.
  if (g->add_direction == 1) {
    if (g->flags & generating_flag::direction_set) v = plus(v, g->direction);
    if (g->flags & generating_flag::follow_set) {
      vector follow_speed;
      g->follow_mover.get_speed(&follow_speed);
      v = plus(v, follow_speed);
    }
  }
  mover.set_speed(&v);
  // A fixed acceleration is aimed once here and then reused by flight_step; with aim_acceleration
  // set, flight_step aims anew at each step instead.
  if ((g->flags & generating_flag::accelerate_direction_set) && g->aim_acceleration == 0) {
    acceleration = aim_at(&g->accelerate_direction_chunk, g->accelerate_direction_relative,
                          g->accelerate_direction_spread, g->accelerate, g->accelerate_range, 1000000.0f, 0.000001f,
                          g->chunk_position, p);
    placement::rotate(&acceleration, &g->start_transform);
  }
  if (g->flags & generating_flag::collision_set) collision.set_active(1);
  if (g->flags & generating_flag::hurt_set) hurt_sensor.set_active(1);
  if (g->flags & generating_flag::force_sensor_set) force_sensor.set_active(1);
  if (has_sound == 1) sound.play();
  // Puts the flight's own refresh time back in place of the 10 used for placing.
  mover.set_refresh_time(g->refresh);
  moving = 1;
  return 1;
}

void generated_piece::flight_step(force_record* record) {
  generating_info* g = info;
  const float age = event_control.event_time - birth_time;
  if (g->life_flags & generating_life::minimum_speed_set) {
    const vector& s = record->start_speed;
    // Compares squares and so needs no root: a minimum of 0.002 becomes 0.000004. The age
    // condition gives a piece time to gather speed before slowness can end it.
    if (age > g->slow_time && s.x * s.x + s.y * s.y + s.z * s.z < g->minimum_speed * g->minimum_speed) {
      finish_piece(piece_state::ending);
      // Leaves before any acceleration is added, as the piece has just been ended.
      return;
    }
  }
  if (g->flags & generating_flag::accelerate_direction_set) {
    // Aimed from the current position, so the piece homes in on its target. Each step then draws
    // from global_random again.
    if (g->aim_acceleration == 1)
      acceleration = aim_at(&g->accelerate_direction_chunk, g->accelerate_direction_relative,
                            g->accelerate_direction_spread, g->accelerate, g->accelerate_range, 1000000.0f, 0.000001f,
                            g->chunk_position, *record->position);
    force_record_add(record, &acceleration);
  }
}

float generated_piece::remaining_fraction(float age) const {
  // For a life of 2000, age 500 gives 0.75. An age at or past the life gives 0, which also keeps a
  // life of 0 out of the division. The limit below catches a negative age: -100 would give 1.05.
  float r = life_time > age ? (life_time - age) / life_time : 0.0f;
  if (r >= 1.0f) r = 1.0f;
  return r;
}

// Rebuilds the object's placement from the mover and base_placement, then applies spin, fades and
// zoom, and hands the object to the scene last. Nothing is added up from frame to frame, so the
// look depends on age and not on the number of frames.
void generated_piece::object_step() {
  generating_info* g = info;
  if (moving != 1 || g == nullptr || !(g->flags & generating_flag::object_set)) return;
  place at{};
  mover.get_place(&at);
  object.in_room = at.in_room;
  object.place.position = at.position;
  if (g->face_speed == 1) {
    vector speed;
    mover.get_speed(&speed);
    static const vector up{0.0f, 1.0f, 0.0f};
    placement axes;
    // A speed that is zero or straight up or down gives no axes; base_placement then keeps those
    // of the last usable speed.
    if (set_axes_zx(&axes, &speed, &up)) copy_axes(&base_placement, &axes);
  }
  const float age = event_control.event_time - birth_time;
  // Tells whether the axes in object.place have been built anew in this frame; until then they are
  // still those of the last one.
  bool oriented = false;
  if (g->flags & generating_flag::rotation_set) {
    placement spin;
    // The angle comes from the whole age: a speed of 0.001 gives 0.5 at age 500.
    const vector angles = scaled(g->rotation_speed, age);
    placement::set_angles(&spin, &angles);
    placement::rotate_axes(&object.place, &spin, &base_placement);
    oriented = true;
  }
  if ((g->life_flags & generating_life::working_time_set) &&
      (g->flags & (generating_flag::transparency_set | generating_flag::ambient_set | generating_flag::zoom_set))) {
    const float r = remaining_fraction(age);
    if (g->flags & generating_flag::transparency_set) object.transparency = g->transparency_to - r * transparency_span;
    if (g->flags & generating_flag::ambient_set) {
      const vector c = minus(g->ambient_to, scaled(colour_span, r));
      object.set_ambient(&c);
    }
    if (g->flags & generating_flag::zoom_set) {
      const float z = g->zoom_to - r * zoom_span;
      // Without fresh axes the scaling would apply to those already scaled in the last frame, and
      // the size would run away. From 1 to 3 with r = 0.25, z is 3 - 0.25 x 2 = 2.5.
      if (!oriented) copy_axes(&object.place, &base_placement);
      object.place.axis_x = scaled(object.place.axis_x, z);
      object.place.axis_y = scaled(object.place.axis_y, z);
      object.place.axis_z = scaled(object.place.axis_z, z);
      oriented = true;
    }
  }
  if (g->face_speed == 1) {
    // Axes that follow the speed already point in the world's directions, so the start transform
    // is not applied to them.
    if (!oriented) copy_axes(&object.place, &base_placement);
  } else if (g->keep_orientation == 0) {
    if (oriented)
      placement::rotate_axes(&object.place, &object.place, &g->start_transform);
    else
      placement::rotate_axes(&object.place, &base_placement, &g->start_transform);
  }
  scene_control.project_dynamic_object(&object);
}

// Enters the light for the current frame only when the piece is flying and won its chance draw in
// set. Without a working time the light keeps the colour it was copied with.
void generated_piece::light_step() {
  generating_info* g = info;
  if (moving != 1 || g == nullptr || !(g->flags & generating_flag::light_set) || has_light != 1) return;
  place at{};
  mover.get_place(&at);
  light.position = at.position;
  light.in_room = at.in_room;
  if ((g->life_flags & generating_life::working_time_set) && (g->flags & generating_flag::light_color_set)) {
    const float r = remaining_fraction(event_control.event_time - birth_time);
    light.color = minus(g->light_color_to, scaled(light_colour_span, r));
  }
  scene_control.add_frame_light(&light);
}
