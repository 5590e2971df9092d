/*
 * Gathers records of the face groups one light reaches, sorts them into lists by shadow role,
 * traces the silhouettes of casting groups and pairs casters with what they may shadow. The light
 * in work and the lists are in shadow_control, while marks are in the pieces' own face and group
 * bytes, so lights are handled one at a time. A moving light goes through begin, clear_lists, the
 * adding of pieces, close_lists, create_outlines, clear_marks and end. Its records lie in scratch
 * memory; static records lie in static_light_memory and are brought to the current camera instead
 * of being rebuilt.
 */
#include "render/light/shadow_control.h"

#include <cstring>

#include "core/chain_pool.h"
#include "core/memory_simple.h"
#include "core/placement.h"
#include "core/report.h"
#include "render/light/light_pass.h"
#include "render/light/received_light.h"
#include "render/light/shadow_projection.h"
#include "render/scene/camera.h"
#include "render/scene/piece.h"
#include "render/scene/room.h"
#include "render/scene/scene_control.h"
#include "render/scene/scene_frame.h"
#include "render/scene/scene_light.h"

shadow_control_class shadow_control;

// Replaces the whole object before setting the three offsets, so the lists, light and scratch mark
// are lost too; it must not run between begin and end.
void shadow_control_set_defaults(float facing, float plane, float light_plane) {
  shadow_control = shadow_control_class{};
  shadow_control.facing_threshold = facing;
  shadow_control.plane_offset = plane;
  shadow_control.light_plane_offset = light_plane;
}

// ---- The lists -------------------------------------------------------------

namespace {

// The role is read from the flags here and not again, so a record needs its final role flags
// before it is appended. Flags changed later do not move it to another list.
void list_append(shadow_list* lists, piece_shadow_info* r) {
  shadow_list& l = lists[shadow_role(r->flags)];
  if (l.last)
    l.last->next = r;
  else
    l.first = r;
  l.last = r;
}

// The last record's link is cut here and an empty list gets a null head, so that walks by next end
// properly.
void list_close(shadow_list* lists) {
  for (int i = 0; i < 4; ++i) {
    if (lists[i].last)
      lists[i].last->next = nullptr;
    else
      lists[i].first = nullptr;
  }
}

// Follows next, so the lists must be closed first. Clearing the mark lets the next light record
// the same group; a mark left behind would make group_add_shadow_info skip it.
void list_clear_marks(shadow_list* lists) {
  for (int i = 0; i < 4; ++i)
    for (piece_shadow_info* r = lists[i].first; r; r = r->next) *r->group_byte &= std::uint8_t(~group_has_shadow_info);
}

}  // namespace

// The position is kept as a pointer into the light, not a copy. The scratch mark taken here bounds
// the dynamic records and outlines allocated until end.
void shadow_control_class::begin(scene_light* l) {
  light = l;
  light_position = &l->view_position;
  scene_frame.scratch_memory->get_mark(&mark);
}

// Frees what scratch memory has handed out since begin, dynamic records included, so clear_marks
// has to walk the lists before this call.
void shadow_control_class::end() { scene_frame.scratch_memory->free_to_mark(mark); }
void shadow_control_class::clear_lists() { std::memset(lists, 0, sizeof lists); }
void shadow_control_class::clear_static_lists() { std::memset(static_lists, 0, sizeof static_lists); }
void shadow_control_class::append(piece_shadow_info* r) { list_append(lists, r); }
void shadow_control_class::append_static(piece_shadow_info* r) { list_append(static_lists, r); }
void shadow_control_class::close_lists() { list_close(lists); }
void shadow_control_class::close_static_lists() { list_close(static_lists); }
void shadow_control_class::clear_marks() { list_clear_marks(lists); }
void shadow_control_class::clear_static_marks() { list_clear_marks(static_lists); }

// Finds the record by the address of its group. It is meant for groups already marked as recorded,
// so finding none means that marks and lists disagree, which is reported as fatal.
piece_shadow_info* shadow_control_class::add_static_shadowing_piece_by_searching(const face_group* group) {
  // The lists are still open while the precalculation fills them: each ends at its last.
  for (int i = 0; i < 4; ++i) {
    for (piece_shadow_info* r = static_lists[i].first; r; r = r == static_lists[i].last ? nullptr : r->next)
      if (r->group == group) return r;
  }
  fatal_report("system", "connect", "E3093",
               "shadow_control::add_static_shadowing_piece_by_searching: Vegere ertunk a listanak, de nem talaltuk meg "
               "a piece-t !");
}

// ---- Records ---------------------------------------------------------------

namespace {

void chain_append(std::uintptr_t* chain, const void* p) {
  *scene_control.chains.append(chain) = reinterpret_cast<std::uintptr_t>(p);
}

// Scratch memory: the record lives until shadow_control.end.
piece_shadow_info* new_shadow_info() {
  return static_cast<piece_shadow_info*>(scene_frame_allocate(scene_frame.scratch_memory, 1, dynamic_shadow_info_size));
}

// Static memory is not touched by shadow_control.end, so these records outlast the pass that makes
// them.
piece_shadow_info* new_static_shadow_info() {
  return static_cast<piece_shadow_info*>(scene_frame_allocate(scene_control.static_light_memory, 1, sizeof(piece_shadow_info)));
}

// Sets only the fields that both kinds of record use; the static maker fills in its own
// afterwards. Must come before sphere_fields, which only adds to flags.
void init_record(piece_shadow_info* r, face_group* group, piece* owner) {
  r->group = group;
  r->group_byte = nullptr;
  r->flags = 0;
  r->owner = owner;
  r->casters = empty_chain;
  r->outline_count = 0;
  r->outline = nullptr;
  r->next = nullptr;
}

// The piece's frame placement, points and face bytes, made once a frame.
void frame_buffers(piece* p) {
  p->make_view_points();
  if (!p->face_flags) p->make_face_flags();
}

// Classifies the group's faces for the light at lv; the OR of its face bytes.
std::uint8_t classify_faces(piece* p, const face_group& grp, const vector* lv, float radius, std::int32_t with_polygons) {
  const scene_light* light = shadow_control.light;
  // Either the light or the piece can make the test two-sided. With radius 100 and a facing
  // threshold of 1, a face whose plane distance is -5 is unlit one-sided but lit two-sided; at
  // exactly 100 it is unlit both ways.
  const bool two_sided = (light->flags & scene_light::two_sided) || (p->flags & piece_flag::lit_both_sides);
  std::uint8_t all = 0;
  for (std::uint32_t i = grp.first_face; i < grp.first_face + grp.face_count; ++i) {
    const face& f = p->faces[i];
    // Face and group offsets count piece_point_stride per point, so the division turns them into
    // indexes of view_points.
    const vector* normal = p->view_points + f.normal_offset / piece_point_stride;
    const vector* p0 = p->view_points + f.vertices[0] / piece_point_stride;
    const float s = vector::plane_distance(lv, p0, normal);
    const bool lit = two_sided ? (-radius <= s && s < radius) : (shadow_control.facing_threshold <= s && s < radius);
    std::uint8_t& b = p->face_flags[i];
    if (with_polygons) {
      // Both bits are cleared first because they may still hold the answer for an earlier light.
      // The polygon bit is set only on a lit face that was also submitted.
      b &= std::uint8_t(~(face_lit | face_lit_with_polygon));
      if (lit) b |= (b & face_submitted) ? std::uint8_t(face_lit | face_lit_with_polygon) : face_lit;
    } else {
      // The polygon bit is left as it was, so after a call without polygons only face_lit in the
      // result speaks of this light.
      b &= std::uint8_t(~face_lit);
      if (lit) b |= face_lit;
    }
    all |= b;
  }
  return all;
}

// The sphere part of a record: to group, view cone, radius, distance; flag 4
// when the light is inside the group's sphere.
void sphere_fields(piece_shadow_info* r, const vector* d, float radius) {
  float d2;
  float group_radius = radius;
  const std::int32_t inside = sphere_to_distance_100(&r->cone_centre, &r->cone_radius, &d2, d, &group_radius);
  r->to_group = *d;
  r->group_radius = radius;
  r->distance_squared = d2;
  // A record with this flag is matched without its view cone, and static_record_to_camera does not
  // turn that cone.
  if (inside) r->flags |= shadow_flag::light_inside;
}

// Whether a sphere (centre d relative to the light) in room r is lit through
// the windows of the light's walk; the view cone from the light into *cone.
bool lit_in_room(room* r, const vector* d, float radius, vector* cone, float* cone_radius) {
  // The cone is written before the room test, so it is filled in whether or not the sphere turns
  // out to be lit.
  float rr = radius;
  sphere_to_distance_100(cone, cone_radius, d, &rr);
  return r == scene_frame.current_light_room || light_sphere_lit_through_windows(r, d, radius, cone, *cone_radius);
}

// A piece with one of these flags gets no outline and is never marked as a receiver, whatever its
// other flags say.
constexpr std::uint32_t no_shadow_pieces = piece_flag::blended | piece_flag::additive | piece_flag::lit_both_sides |
                                           piece_flag::casts_no_shadow;

bool light_casts_none(const scene_light* light) {
  return (light->flags & (scene_light::no_shadows | scene_light::two_sided)) != 0;
}

}  // namespace

// Tests the whole piece first, by range and then by windows, and makes its points and face bytes
// only if both pass, so pieces out of reach cost little. The groups then repeat both tests with
// their own smaller spheres.
void piece_add_shadow_infos(piece* p, room* r) {
  if (p->flags & (piece_flag::blended | piece_flag::additive)) return;
  p->make_view_placement();
  const vector* lv = shadow_control.light_position;
  const vector d{p->view_placement.position.x - lv->x, p->view_placement.position.y - lv->y,
                 p->view_placement.position.z - lv->z};
  float light_radius = shadow_control.light->radius;
  float piece_radius = p->radius;
  if (!sphere_overlap(&light_radius, &d, &piece_radius)) return;
  vector cone;
  float cone_radius;
  if (!lit_in_room(r, &d, p->radius, &cone, &cone_radius)) return;
  frame_buffers(p);
  scene_frame.current_piece = p;
  for (std::uint32_t g = 0; g < p->group_count; ++g) group_add_shadow_info(p, g, r);
}

void group_add_shadow_info(piece* p, std::uint32_t g, room* in_room) {
  std::uint8_t* byte = &p->group_flags[g];
  // A piece can be offered more than once for the same light, and this keeps its group to one
  // record. A group refused below stays unmarked, so it can still be accepted when offered from
  // another room.
  if (*byte & group_has_shadow_info) return;
  face_group& grp = p->groups[g];
  scene_light* light = shadow_control.light;
  const vector* lv = shadow_control.light_position;
  const vector* centre = p->view_points + grp.centre / piece_point_stride;
  const vector d{centre->x - lv->x, centre->y - lv->y, centre->z - lv->z};
  float light_radius = light->radius;
  float group_radius = grp.radius;
  if (!sphere_overlap(&light_radius, &d, &group_radius)) return;
  vector cone;
  float cone_radius;
  if (!lit_in_room(in_room, &d, grp.radius, &cone, &cone_radius)) return;
  const std::uint8_t all = classify_faces(p, grp, lv, light->radius, 1);
  if (!(all & face_lit)) return;
  *byte |= group_has_shadow_info;
  // project_dynamic_light makes outlines and projects shadows only when some group has set this
  // flag.
  if (all & face_lit_with_polygon) light->flags |= scene_light::shadows_due;
  piece_shadow_info* r = new_shadow_info();
  init_record(r, &grp, p);
  r->group_byte = byte;
  sphere_fields(r, &d, grp.radius);
  // Casting and receiving are decided apart. A lit group without a submitted polygon gets neither
  // receiver flag but may still cast; a piece that only receives gets no_outline together with
  // receiver.
  if (light_casts_none(light) || (p->flags & no_shadow_pieces)) {
    r->flags |= shadow_flag::no_outline;
    if (all & face_lit_with_polygon) r->flags |= shadow_flag::lit_not_receiver;
  } else {
    if (!(p->flags & piece_flag::casts_shadows)) r->flags |= shadow_flag::no_outline;
    if (all & face_lit_with_polygon)
      r->flags |= (p->flags & piece_flag::receives_shadows) ? shadow_flag::receiver : shadow_flag::lit_not_receiver;
  }
  shadow_control.append(r);
}

// Makes no view points or face bytes itself, so the caller must have them ready. Each accepted
// group is put on the caller's chain and counted; its record is made once and shared by later
// chains.
void piece_add_static_shadow_infos(piece* p, room* in_room, std::uintptr_t* chain, std::uint32_t* count) {
  if (p->flags & (piece_flag::blended | piece_flag::additive)) return;
  scene_light* light = shadow_control.light;
  const vector* lv = shadow_control.light_position;
  for (std::uint32_t g = 0; g < p->group_count; ++g) {
    std::uint8_t* byte = &p->group_flags[g];
    face_group& grp = p->groups[g];
    // The group was recorded on an earlier call, so its existing record is linked to this chain
    // too, without a second one being made.
    if (*byte & group_has_shadow_info) {
      chain_append(chain, shadow_control.add_static_shadowing_piece_by_searching(&grp));
      ++*count;
      continue;
    }
    const vector* centre = p->view_points + grp.centre / piece_point_stride;
    const vector d{centre->x - lv->x, centre->y - lv->y, centre->z - lv->z};
    float light_radius = light->radius;
    float group_radius = grp.radius;
    if (!sphere_overlap(&light_radius, &d, &group_radius)) continue;
    vector cone;
    float cone_radius;
    if (!lit_in_room(in_room, &d, grp.radius, &cone, &cone_radius)) continue;
    // Classified without polygons, since those belong to a single frame and this record serves
    // many.
    if (!(classify_faces(p, grp, lv, light->radius, 0) & face_lit)) continue;
    *byte |= group_has_shadow_info;
    piece_shadow_info* r = new_static_shadow_info();
    init_record(r, &grp, p);
    r->group_byte = byte;
    r->face_infos = nullptr;
    r->outline_vertices = nullptr;
    r->taken = 0;
    r->group_index = g;
    sphere_fields(r, &d, grp.radius);
    // Keeps the cone direction as precalculated, because cone_centre is overwritten for each
    // camera. Turning the stored copy afresh avoids adding up rounding errors.
    r->stored_cone_centre = r->cone_centre;
    // The static_ flags remember the role for good, while receiver and lit_not_receiver are
    // cleared and set again by refresh_static.
    if (light_casts_none(light) || (p->flags & no_shadow_pieces)) {
      r->flags |= shadow_flag::no_outline | shadow_flag::lit_not_receiver | shadow_flag::static_lit;
    } else {
      if (!(p->flags & piece_flag::casts_shadows)) r->flags |= shadow_flag::no_outline;
      r->flags |= (p->flags & piece_flag::receives_shadows) ? shadow_flag::receiver | shadow_flag::static_receiver
                                                             : shadow_flag::lit_not_receiver | shadow_flag::static_lit;
    }
    shadow_control.append_static(r);
    chain_append(chain, r);
    ++*count;
  }
}

// Restores the per-frame role from the static flags, but only for a group whose byte has
// face_handled and which has face_infos; otherwise it counts as neither receiver nor lit this
// time. The caster chain starts empty again.
void refresh_static(piece_shadow_info* r) {
  r->flags &= ~(shadow_flag::receiver | shadow_flag::lit_not_receiver);
  if ((*r->group_byte & face_handled) && r->face_infos) {
    if (r->flags & shadow_flag::static_receiver) r->flags |= shadow_flag::receiver;
    if (r->flags & shadow_flag::static_lit) r->flags |= shadow_flag::lit_not_receiver;
  }
  r->casters = empty_chain;
}

// Only directions are renewed. The radii and distance_squared stay valid because moving the camera
// changes no length between the light and the group.
void static_record_to_camera(piece_shadow_info* r) {
  const vector* lv = shadow_control.light_position;
  const piece* p = r->owner;
  const vector* centre = p->view_points + r->group->centre / piece_point_stride;
  r->to_group = vector{centre->x - lv->x, centre->y - lv->y, centre->z - lv->z};
  if (!(r->flags & shadow_flag::light_inside))
    placement::rotate(&r->cone_centre, &r->stored_cone_centre, &scene_frame.active_camera->view);
}

// ---- Outlines --------------------------------------------------------------

namespace {

inline std::uint32_t edge_count(const face& f) { return f.corner_count(); }

// An edge belongs to the outline when it is open, which is stored as a face being its own
// neighbour, or when the face across it is unlit. Neighbour numbers are local to the group, hence
// first_face for the face bytes.
inline bool outline_edge(const piece* p, const face_group& grp, std::uint32_t local, std::uint32_t k) {
  const std::uint32_t nb = grp.faces[local].neighbours[k];
  return nb == local || !(p->face_flags[grp.first_face + nb] & face_lit);
}

}  // namespace

// Follows one closed border of the lit faces and writes its vertex offsets in order, returning
// their number. The face bytes must still hold the classification for the current light. The
// result is 0 when no lit face has an outline edge, as on a closed mesh lit all round, or when the
// loop is too long or does not close.
std::uint32_t walk_outline(const piece* p, std::uint32_t group_index, std::uint32_t* offsets) {
  const face_group& grp = p->groups[group_index];
  // face_count serves as "not found yet"; once a face is chosen, the outer loop's condition ends
  // the search.
  std::uint32_t current = grp.face_count;
  std::uint32_t k = 0;
  for (std::uint32_t i = 0; i < grp.face_count && current == grp.face_count; ++i) {
    if (!(p->face_flags[grp.first_face + i] & face_lit)) continue;
    for (std::uint32_t e = 0; e < edge_count(grp.faces[i]); ++e)
      if (outline_edge(p, grp, i, e)) {
        current = i;
        k = e;
        break;
      }
  }
  if (current == grp.face_count) return 0;
  const std::uint32_t start = grp.faces[current].vertices[k];
  std::uint32_t count = 0;
  offsets[count++] = start;
  // Every step visits one (face, edge) of the group; a walk that has taken
  // more steps than there are such pairs, twice over, goes round in a loop
  // that misses its start and makes no outline.
  const std::uint64_t step_limit = 8ull * grp.face_count + 8;
  for (std::uint64_t steps = 0;; ++steps) {
    if (steps > step_limit) return 0;
    // Steps to the next edge of the same face. A lone quad starts at vertex 0, adds 1, 2 and 3,
    // meets 0 again and returns 4.
    k = k + 1 == edge_count(grp.faces[current]) ? 0 : k + 1;
    if (outline_edge(p, grp, current, k)) {
      const std::uint32_t v = grp.faces[current].vertices[k];
      if (v == start) return count;
      // Tested after the closing test, so a loop of exactly outline_capacity points is still
      // accepted.
      if (count == outline_capacity) return 0;
      offsets[count++] = v;
      continue;
    }
    // An inner edge is crossed, not recorded. Take quads 0-1-2-3 and 1-4-5-2 sharing edge 1-2:
    // from 0 the walk crosses at 1, adds 1, 4 and 5, crosses back at 2 and adds 2 and 3, giving
    // six points.
    const std::uint32_t next = grp.faces[current].neighbours[k];
    const face& nf = grp.faces[next];
    std::uint32_t back = 4;
    for (std::uint32_t e = 0; e < 4; ++e)
      if (nf.neighbours[e] == current) {
        back = e;
        break;
      }
    if (back == 4)
      fatal_report("system", "connect", "E0027",
                   "piece_shadow_info::create_outline(local): A szomszedos face-ben nincs hivatkozas az elozo face-re !");
    current = next;
    // Standing on the shared edge as the new face numbers it, the next step goes on to the edge
    // after it, which keeps the direction of travel.
    k = back;
  }
}

namespace {

// The outline of a caster record: points relative to the light in scratch
// memory; 0 points and flag 2 when it has none.
void make_outline(piece_shadow_info* r, std::uint32_t* offsets) {
  memory_simple* scratch = scene_frame.scratch_memory;
  r->outline_count = 0;
  // The length is unknown before the walk, so room for the longest outline is taken and the rest
  // given back. That works only while this is the latest scratch allocation; nothing else may be
  // allocated in between.
  r->outline = static_cast<vector*>(scene_frame_allocate(scratch, outline_capacity, sizeof(vector)));
  const std::uint32_t n = walk_outline(r->owner, std::uint32_t(r->group - r->owner->groups), offsets);
  if (n == 0) {
    scratch->free_to_mark(reinterpret_cast<char*>(r->outline));
    r->outline = nullptr;
    // The record stays in its caster list, so users of the list have to check outline_count or
    // this flag.
    r->flags |= shadow_flag::no_outline;
    return;
  }
  const vector* lv = shadow_control.light_position;
  for (std::uint32_t i = 0; i < n; ++i) {
    const vector* v = r->owner->view_points + offsets[i] / piece_point_stride;
    r->outline[i] = vector{v->x - lv->x, v->y - lv->y, v->z - lv->z};
  }
  r->outline_count = n;
  // The unused room goes back (allocations stay aligned).
  scratch->free_to_mark(reinterpret_cast<char*>(r->outline + n) +
                        ((memory_simple_alignment - (n * sizeof(vector)) % memory_simple_alignment) % memory_simple_alignment));
}

}  // namespace

// Lists 1 and 3 hold the groups that may cast. The caller sets received_size to its starting value
// first, and each outline found adds its own reservation.
void create_outlines() {
  std::uint32_t offsets[outline_capacity];
  for (int list : {1, 3})
    for (piece_shadow_info* r = shadow_control.lists[list].first; r; r = r->next) {
      make_outline(r, offsets);
      if (r->outline_count) shadow_control.received_size += caster_reservation(r->outline_count);
    }
}

void create_static_outlines() {
  shadow_control.received_size = static_received_start();
  std::uint32_t offsets[outline_capacity];
  for (int list : {1, 3})
    for (piece_shadow_info* r = shadow_control.static_lists[list].first; r; r = r->next) {
      make_outline(r, offsets);
      if (!r->outline_count) continue;
      // The points just made are camera-space and lie in scratch memory. The vertex offsets depend
      // on neither, so they are stored for outlines_to_camera to rebuild the points from.
      r->outline_vertices =
          static_cast<std::uint32_t*>(scene_frame_allocate(scene_control.static_light_memory, r->outline_count, 4));
      std::memcpy(r->outline_vertices, offsets, sizeof(std::uint32_t) * r->outline_count);
      shadow_control.received_size += static_caster_reservation(r->outline_count);
    }
}

void outlines_to_camera() {
  // Only a moving receiver is matched with the static casters (their shadows
  // on static receivers are stored), so without one no outline is read.
  const bool read = !light_casts_none(shadow_control.light) &&
                    (shadow_control.lists[2].first || shadow_control.lists[3].first);
  const vector* lv = shadow_control.light_position;
  for (int list : {1, 3})
    for (piece_shadow_info* r = shadow_control.static_lists[list].first; r; r = r->next) {
      if (!r->outline_count) continue;
      if (!read) {
        // The old pointer leads into scratch memory that may have been reused. outline_count is
        // kept for later frames, so a count above zero does not by itself mean that there are
        // points.
        r->outline = nullptr;
        continue;
      }
      r->outline = static_cast<vector*>(scene_frame_allocate(scene_frame.scratch_memory, r->outline_count, sizeof(vector)));
      for (std::uint32_t i = 0; i < r->outline_count; ++i) {
        const vector* v = r->owner->view_points + r->outline_vertices[i] / piece_point_stride;
        r->outline[i] = vector{v->x - lv->x, v->y - lv->y, v->z - lv->z};
      }
    }
}

// ---- Matching --------------------------------------------------------------

void match_shadow_casters(piece_shadow_info* r, piece_shadow_info* first, std::int32_t mode) {
  const bool r_shadows_c = mode == 0 || mode == 2;
  const bool c_shadows_r = mode == 1 || mode == 2;
  for (piece_shadow_info* c = first; c; c = c->next) {
    auto r_on_c = [&] {
      if (r_shadows_c) chain_append(&c->casters, r);
    };
    auto c_on_r = [&] {
      if (c_shadows_r) chain_append(&r->casters, c);
    };
    const bool spheres = sphere_overlap(&r->to_group, &r->group_radius, &c->to_group, &c->group_radius) != 0;
    // Squares order the same way as distances, so no root is needed. In mode 2, apart but with
    // overlapping cones, 25 for r against 100 for c makes only r a caster; 25 against 25 makes
    // each a caster of the other.
    const bool r_nearer = r->distance_squared < c->distance_squared;
    const bool c_nearer = c->distance_squared < r->distance_squared;
    if (r->flags & shadow_flag::light_inside) {
      r_on_c();
      // With the light inside r's sphere, r may lie on any side of it and always counts as a
      // caster. c is left out only when it is apart from r, does not hold the light and is farther
      // away.
      if (!(!spheres && !(c->flags & shadow_flag::light_inside) && r_nearer)) c_on_r();
    } else if (spheres) {
      // Overlapping spheres have no certain order from the light, so both directions are kept, as
      // far as the mode allows.
      r_on_c();
      c_on_r();
    } else if (c->flags & shadow_flag::light_inside) {
      // The light is inside c alone and the spheres are apart, so r lies beyond c's sphere and
      // cannot shadow it.
      c_on_r();
    } else if (!sphere_overlap(&r->cone_centre, &r->cone_radius, &c->cone_centre, &c->cone_radius)) {
      // Apart as seen from the light.
    } else {
      // Apart, one seen behind the other: the farther is shadowed; at equal
      // distances either may shadow the other.
      if (c_shadows_r && !r_nearer) c_on_r();
      if (r_shadows_c && !c_nearer && !(c_shadows_r && c_nearer)) r_on_c();
    }
  }
}
