#include "render/light/static_light.h"

#include <cstring>

#include "core/chain_pool.h"
#include "core/memory_simple.h"
#include "core/report.h"
#include "core/vector.h"
#include "render/light/light_pass.h"
#include "render/light/shadow_control.h"
#include "render/light/shadow_projection.h"
#include "render/scene/piece.h"
#include "render/scene/room.h"
#include "render/scene/scene_control.h"
#include "render/scene/scene_frame.h"
#include "render/scene/scene_light.h"
#include "render/scene/window_walk.h"

namespace {

void append(std::uintptr_t* chain, const void* p) {
  *scene_control.chains.append(chain) = reinterpret_cast<std::uintptr_t>(p);
}

void clear(std::uintptr_t* chain) {
  if (*chain != empty_chain) scene_control.chains.clear(chain);
}

static_light_generation* generation_of(room* r) { return reinterpret_cast<static_light_generation*>(r->lights); }

void* static_allocate(std::int64_t count, std::int64_t size) {
  return scene_frame_allocate(scene_control.static_light_memory, count, size);
}

// A room met by the walk of `light`: a new generation record on its first
// meeting in the precalculation, else the record of an earlier light with its
// windows emptied; the light enters its light chain.
void meet_room(room* r, scene_light* light) {
  static_light_generation* g;
  if (r->visit == 0) {
    append(&scene_control.touched_rooms, r);
    g = static_cast<static_light_generation*>(scene_frame_allocate(&scene_control.frame_memory, 1, sizeof *g));
    *g = static_light_generation{empty_chain, 0, 0, empty_chain, nullptr};
    r->lights = reinterpret_cast<scene_light**>(g);
  } else {
    g = generation_of(r);
    clear(&g->window_chain);
    g->window_count = 0;
  }
  g->effect = nullptr;
  append(&g->light_chain, light);
  ++g->light_count;
  r->light_windows = nullptr;
  r->visit = reinterpret_cast<std::uintptr_t>(light);
}

// The piece in world space for the light: its frame placement is its own
// placement, its frame points and face bytes are made once.
std::int32_t piece_reaches_static_light(piece* p, room* r, const scene_light* light) {
  if (p->flags & (piece_flag::blended | piece_flag::additive)) return 0;
  p->make_world_placement();
  const vector d{p->view_placement.position.x - light->position.x, p->view_placement.position.y - light->position.y,
                 p->view_placement.position.z - light->position.z};
  float light_radius = light->radius;
  float piece_radius = p->radius;
  if (!sphere_overlap(&light_radius, &d, &piece_radius)) return 0;
  if (r != light->in_room) {
    vector cone;
    float cone_radius;
    sphere_to_distance_100(&cone, &cone_radius, &d, &piece_radius);
    if (!light_sphere_lit_through_windows(r, &d, p->radius, &cone, cone_radius)) return 0;
  }
  p->make_view_points();
  if (!p->face_flags) p->make_face_flags();
  return 1;
}


}  // namespace

void traverse_rooms_for_static_light(scene_light* light, std::uintptr_t* room_chain) {
  const auto stamp = reinterpret_cast<std::uintptr_t>(light);
  room* start = light->in_room;
  light_walk_begin();
  meet_room(start, light);
  walk_room_windows(start, scene_frame.scratch_memory,
                    [&](room_window_record* w, room* current, room_window_record* entry, room* next) {
                      if (!light_pass_window(w, current, entry, light, stamp, 1)) return false;
                      static_light_generation* here = generation_of(current);
                      append(&here->window_chain, w);
                      ++here->window_count;
                      if (next->visit != stamp) {
                        meet_room(next, light);
                        append(room_chain, next);
                      }
                      w->light_link = next->light_windows;
                      next->light_windows = w;
                      return true;
                    });
}

void room_build_static_light_structure(room* r, scene_light* light) {
  static_light_generation* g = generation_of(r);
  auto* e = static_cast<room_static_light_effect*>(static_allocate(1, sizeof(room_static_light_effect)));
  *e = room_static_light_effect{r, 0, nullptr, 0, nullptr, 0, nullptr};
  if (g->window_count)
    e->pairs = static_cast<static_window_pair*>(static_allocate(g->window_count, sizeof(static_window_pair)));
  g->effect = e;
  std::uint32_t touched = 0;
  for (std::uint32_t i = 0; i < r->piece_count; ++i)
    if (!(r->pieces[i]->flags & piece_flag::hidden) && piece_reaches_static_light(r->pieces[i], r, light)) ++touched;
  if (touched == 0) return;
  e->pieces = static_cast<piece**>(static_allocate(touched, sizeof(piece*)));
  for (std::uint32_t i = 0; i < r->piece_count; ++i)
    if (!(r->pieces[i]->flags & piece_flag::hidden) && piece_reaches_static_light(r->pieces[i], r, light))
      e->pieces[e->piece_count++] = r->pieces[i];
  std::uintptr_t infos = empty_chain;
  std::uint32_t count = 0;
  for (std::uint32_t i = 0; i < e->piece_count; ++i) piece_add_static_shadow_infos(e->pieces[i], r, &infos, &count);
  if (count == 0) return;
  e->shadow_infos = static_cast<piece_shadow_info**>(static_allocate(count, sizeof(piece_shadow_info*)));
  chain_pool& chains = scene_control.chains;
  for (std::uintptr_t* slot = chains.first_slot(infos); slot; slot = chains.next_slot(infos, slot))
    e->shadow_infos[e->shadow_info_count++] = reinterpret_cast<piece_shadow_info*>(*slot);
  clear(&infos);
}

void room_set_static_light_effect(room* r) {
  static_light_generation* g = generation_of(r);
  room_static_light_effect* e = g->effect;
  e->window_count = 0;
  chain_pool& chains = scene_control.chains;
  for (std::uintptr_t* slot = chains.first_slot(g->window_chain); slot; slot = chains.next_slot(g->window_chain, slot)) {
    auto* w = reinterpret_cast<room_window_record*>(*slot);
    room* beyond = w->other_room(r);
    static_light_generation* other = beyond && beyond->visit != 0 ? generation_of(beyond) : nullptr;
    if (!other || !other->effect)
      fatal_report("system", "connect", "E3150",
                   "room_set_static_light_effect: A tuloldali szoba statikus fenyhatas generalas struktura pointere "
                   "nulla !");
    e->pairs[e->window_count++] = static_window_pair{w, other->effect};
  }
  clear(&g->window_chain);
}

void light_set_static_light_effect(scene_light* light) {
  if (!light->in_room) return;
  light->view_position = light->position;
  std::uintptr_t rooms = empty_chain;
  traverse_rooms_for_static_light(light, &rooms);
  light_walk_set_tested(reinterpret_cast<std::uintptr_t>(light));
  scene_frame.current_light_room = light->in_room;
  scene_control.current_light = light;
  scene_control.light_position = &light->view_position;
  scene_control.light_radius = light->radius;
  shadow_control.begin(light);
  shadow_control.clear_static_lists();
  chain_pool& chains = scene_control.chains;
  room_build_static_light_structure(light->in_room, light);
  for (std::uintptr_t* slot = chains.first_slot(rooms); slot; slot = chains.next_slot(rooms, slot))
    room_build_static_light_structure(reinterpret_cast<room*>(*slot), light);
  shadow_control.close_static_lists();
  room_set_static_light_effect(light->in_room);
  for (std::uintptr_t* slot = chains.first_slot(rooms); slot; slot = chains.next_slot(rooms, slot))
    room_set_static_light_effect(reinterpret_cast<room*>(*slot));
  light->static_effect = generation_of(light->in_room)->effect;
  create_static_outlines();
  project_static_shadows();
  shadow_control.clear_static_marks();
  shadow_control.end();
  light_walk_set_tested(0);
  clear(&rooms);
  scene_control.current_light = nullptr;
}

void room_make_static_light_list(room* r) {
  static_light_generation* g = generation_of(r);
  r->light_count = g->light_count;
  r->lights = nullptr;
  if (g->light_count == 0) {
    clear(&g->light_chain);
    return;
  }
  auto** lights = static_cast<scene_light**>(static_allocate(g->light_count, sizeof(scene_light*)));
  std::uint32_t n = 0;
  chain_pool& chains = scene_control.chains;
  for (std::uintptr_t* slot = chains.first_slot(g->light_chain); slot; slot = chains.next_slot(g->light_chain, slot))
    lights[n++] = reinterpret_cast<scene_light*>(*slot);
  clear(&g->light_chain);
  r->lights = lights;
}

namespace {

// The effect's pieces placed for the frame with their face flags; whether
// one of them is projected this frame (only its groups can be handled).
std::int32_t prepare_static_pieces(room_static_light_effect* e) {
  std::int32_t projected = 0;
  for (std::uint32_t i = 0; i < e->piece_count; ++i) {
    piece* p = e->pieces[i];
    if (!(p->flags & piece_flag::view_placement_made)) p->make_view_placement();
    if (!p->face_flags) p->make_face_flags();
    if (p->flags & piece_flag::projected) projected = 1;
  }
  return projected;
}

// Whether one of the effect's records makes the light's shadows due: a
// visible group (its faces handled) with a face submitted. No marks are
// needed to ask; a group met twice gives the same answer.
bool static_records_due(const room_static_light_effect* e) {
  for (std::uint32_t i = 0; i < e->shadow_info_count; ++i) {
    const piece_shadow_info* r = e->shadow_infos[i];
    const piece* p = r->owner;
    if (!(p->group_flags[r->group_index] & face_handled)) continue;
    const face_group& grp = *r->group;
    for (std::uint32_t f = grp.first_face; f < grp.first_face + grp.face_count; ++f)
      if (p->face_flags[f] & face_submitted) return true;
  }
  return false;
}

// A record refreshed for the frame (its piece's frame points made first)
// and listed in the static lists: refreshed before it is listed, so that its
// list is this frame's role.
void list_record(piece_shadow_info* r) {
  if (!r->owner->view_points) r->owner->make_view_points();
  refresh_static(r);
  shadow_control.append_static(r);
}

// The effect's records marked for this light (group flag 2), so that a
// moving piece that is also one of theirs gets no second record.
void mark_static_records(room_static_light_effect* e) {
  for (std::uint32_t i = 0; i < e->shadow_info_count; ++i) {
    piece_shadow_info* r = e->shadow_infos[i];
    r->group_byte = &r->owner->group_flags[r->group_index];
    *r->group_byte |= group_has_shadow_info;
  }
}

void unmark_static_records(room_static_light_effect* e) {
  for (std::uint32_t i = 0; i < e->shadow_info_count; ++i)
    *e->shadow_infos[i]->group_byte &= std::uint8_t(~group_has_shadow_info);
}

// The pass of the frame that takes the records (a record is taken once a
// pass, whatever the number of rooms its piece stands in).
std::uint64_t last_pass = 0;

// The effect's records not yet taken by pass `pass`, taken in order: each
// caster's reservation added to *reserved, and the record listed when
// `all` or when its group is in view with stored faces (then it receives or
// is lit this frame). Without a moving record to match them with, the
// others would give nothing: a group out of view neither receives nor is
// lit, and a static caster's shadows on static receivers are stored.
void take_static_records(room_static_light_effect* e, std::uint64_t pass, bool all, std::int64_t* reserved) {
  for (std::uint32_t i = 0; i < e->shadow_info_count; ++i) {
    piece_shadow_info* r = e->shadow_infos[i];
    if (r->taken == pass) continue;
    r->taken = pass;
    if (r->outline_count) *reserved += caster_reservation(r->outline_count);
    r->group_byte = &r->owner->group_flags[r->group_index];
    if (all || ((*r->group_byte & face_handled) && r->face_infos)) list_record(r);
  }
}

}  // namespace

void room_static_effect_add_shadow_infos(room_static_light_effect* e) {
  prepare_static_pieces(e);
  if (static_records_due(e)) shadow_control.light->flags |= scene_light::shadows_due;
  for (std::uint32_t i = 0; i < e->shadow_info_count; ++i) {
    piece_shadow_info* r = e->shadow_infos[i];
    std::uint8_t* byte = &r->owner->group_flags[r->group_index];
    if (*byte & group_has_shadow_info) continue;
    *byte |= group_has_shadow_info;
    r->group_byte = byte;
    list_record(r);
  }
}

void project_static_light(scene_light* light) {
  auto* own = static_cast<room_static_light_effect*>(light->static_effect);
  if (!own) {
    project_dynamic_light(light);
    return;
  }
  // The precalculated graph, depth first; a window closed since stops it.
  // Each window passed is seen from the light this frame (its side planes
  // and view cone in camera space), so that moving pieces beyond it are lit
  // only where the light sees them through it; only those tests read them,
  // so the windows are kept in walk order and seen before the first moving
  // piece is offered.
  const auto stamp = reinterpret_cast<std::uintptr_t>(light);
  std::uintptr_t reached = empty_chain;
  std::uintptr_t passed = empty_chain;
  memory_simple* scratch = scene_frame.scratch_memory;
  room* start = own->in_room;
  light_walk_begin();
  if (start->visit == 0) append(&scene_control.touched_rooms, start);
  start->visit = stamp;
  walk_windows(
      own, scratch, [](room_static_light_effect* e) { return e->window_count; },
      [](room_static_light_effect* e, std::uint32_t i, room_static_light_effect** next) {
        *next = e->pairs[i].effect;
        return e->pairs[i].window;
      },
      [&](room_window_record* w, room_static_light_effect* current, room_window_record*,
          room_static_light_effect* next) {
        if (w->flags & room_window_record::closed) return false;
        append(&passed, w);
        append(&passed, current->in_room);
        room* beyond = next->in_room;
        if (beyond->visit == stamp) {
          w->light_link = beyond->light_windows;
          beyond->light_windows = w;
          return false;
        }
        w->light_link = nullptr;
        beyond->light_windows = w;
        append(&reached, next);
        if (beyond->visit == 0) append(&scene_control.touched_rooms, beyond);
        beyond->visit = stamp;
        return true;
      });
  light_walk_set_tested(stamp);
  scene_control.current_light = light;
  scene_control.light_position = &light->view_position;
  scene_control.light_radius = light->radius;
  scene_frame.current_light_room = light->in_room;
  shadow_control.begin(light);
  light->flags &= ~scene_light::shadows_due;
  shadow_control.clear_static_lists();
  chain_pool& chains = scene_control.chains;
  auto each_effect = [&](auto f) {
    f(own);
    for (std::uintptr_t* slot = chains.first_slot(reached); slot; slot = chains.next_slot(reached, slot))
      f(reinterpret_cast<room_static_light_effect*>(*slot));
  };
  // Whether a static record makes the shadows due is asked first, without
  // marks (a light whose lit faces all lie out of sight gives the engine
  // nothing, and most lights that reach the view are such; when none of the
  // effects' pieces is projected, no record can). The records are marked
  // only before the first moving piece is offered, so that a moving piece
  // that is also one of theirs is not listed twice; they are taken and
  // listed only once the shadows are due, by a static record or a moving one.
  std::int32_t projected = 0;
  each_effect([&](room_static_light_effect* e) { projected |= prepare_static_pieces(e); });
  if (projected) {
    bool due = static_records_due(own);
    for (std::uintptr_t* slot = chains.first_slot(reached); slot && !due; slot = chains.next_slot(reached, slot))
      due = static_records_due(reinterpret_cast<room_static_light_effect*>(*slot));
    if (due) light->flags |= scene_light::shadows_due;
  }
  bool windows_seen = false;
  bool marked = false;
  shadow_control.clear_lists();
  each_effect([&](room_static_light_effect* e) {
    room* r = e->in_room;
    room_send_reached(r);
    if (r->dynamic_pieces != empty_chain) {
      if (!windows_seen) {
        windows_seen = true;
        for (std::uintptr_t* slot = chains.first_slot(passed); slot; slot = chains.next_slot(passed, slot)) {
          auto* w = reinterpret_cast<room_window_record*>(*slot);
          slot = chains.next_slot(passed, slot);
          light_walk_see_window(w, reinterpret_cast<room*>(*slot), light, stamp);
        }
      }
      if (!marked) {
        marked = true;
        each_effect(mark_static_records);
      }
    }
    room_add_lit_dynamic_pieces(r);
  });
  shadow_control.close_lists();
  clear(&passed);
  if (light->flags & scene_light::shadows_due) {
    const shadow_list* d = shadow_control.lists;
    const bool all = d[1].first || d[2].first || d[3].first;
    const std::uint64_t pass = ++last_pass;
    std::int64_t reserved = received_start();
    each_effect([&](room_static_light_effect* e) { take_static_records(e, pass, all, &reserved); });
    shadow_control.close_static_lists();
    shadow_control.received_size = reserved;
    outlines_to_camera();
    create_outlines();
    project_static_light_shadows();
  }
  if (marked) each_effect(unmark_static_records);
  shadow_control.clear_marks();
  shadow_control.end();
  light_walk_set_tested(0);
  clear(&reached);
  scene_control.current_light = nullptr;
}
