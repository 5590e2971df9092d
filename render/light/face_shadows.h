// Dynamic shadows of one light on one lit face: each face of the casters that
// turns towards the light is clipped to the space between the light and the
// receiver's plane, projected from the light onto that plane, clipped to the
// near plane and projected to the screen; the screen polygons become the
// shadow polygons of the face's received_light (the span lighting takes their
// union). No static precalculation, no caster matching lists.
#pragma once

#include <cstdint>

struct piece;
struct engine_light_entry;
struct scene_light;
struct polygon_record;

// The casters of the current light (projected pieces that cast shadows).
void face_shadows_begin();
void face_shadows_add_caster(piece* p);
// The received_light of face i of piece p (its polygon gets it at the head of
// its light list), with the casters' shadows when the face receives them.
engine_light_entry* face_shadows_receive(scene_light* light, piece* p, std::uint32_t face_index, polygon_record* polygon);
