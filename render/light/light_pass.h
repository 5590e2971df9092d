// The light step of a frame: each light entered for the frame is walked
// through the room windows that it reaches (its own visit stamp, side planes
// from the light), the face groups of the pieces in those rooms get their
// shadow records (render/light/shadow_control.h), and the lit faces with an
// engine polygon their received_light with the casters' shadows
// (render/light/shadow_projection.h).
#pragma once

#include <cstdint>

#include "core/vector.h"

struct piece;
struct room;
struct room_window_record;
struct scene_light;

// The room walk of a moving light from its room (camera-space geometry):
// the rooms reached are appended to *room_chain (not the light's own room)
// and their light window lists filled; `stamp` marks this walk's rooms.
void traverse_rooms_for_light(scene_light* light, std::uintptr_t* room_chain, std::uintptr_t stamp);
// The shadow records of the room's own pieces (not hidden), then of its
// dynamic pieces; a room not drawn this frame first gets msg_room_reached
// through point 0 of its connector, once a frame.
void room_add_lit_pieces(room* r);
void room_add_lit_own_pieces(room* r);
void room_add_lit_dynamic_pieces(room* r);
// msg_room_reached to a room not drawn this frame (then drawn), as above.
void room_send_reached(room* r);

// The window test of the light walks: whether the walk (stamp `walk`)
// standing in room r, entered through `entry`, passes window w; `world` for
// the static precalculation (world geometry). light_walk_begin starts a walk.
void light_walk_begin();
// A window of a static light's precalculated graph, passed from room r this
// frame by the walk `walk`: its side planes and view cone from the light's
// view position (camera-space geometry, made when the frame has none yet).
void light_walk_see_window(room_window_record* w, room* r, const scene_light* light, std::uintptr_t walk);
// Whether a sphere in room r (centre d relative to the light, its view cone
// from the light) is seen from the light through the windows by which the
// walk `light_walk_set_tested` names entered r, back to the light's room
// (scene_frame.current_light_room). Always 1 in the light's room and while
// no walk is named.
void light_walk_set_tested(std::uintptr_t walk);
std::int32_t light_sphere_lit_through_windows(room* r, const vector* d, float radius, const vector* cone,
                                              float cone_radius);
std::int32_t light_pass_window(room_window_record* w, room* r, room_window_record* entry, const scene_light* light,
                               std::uintptr_t walk, std::int32_t world);

// A moving light's pass of the frame: its light walk, shadows and received
// lights per face.
void project_dynamic_light(scene_light* light);
