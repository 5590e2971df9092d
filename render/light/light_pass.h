// The light step of a frame: each light entered for the frame is walked
// through the room windows that it reaches (its own visit stamp, side planes
// from the light), the pieces of those rooms are searched for lit faces with
// an engine polygon, and each gets a received_light at the head of its
// polygon's light list. Shadow casters are not matched here.
#pragma once

#include <cstdint>

struct room;
struct scene_light;

// The room walk of a moving light from its room (camera-space geometry):
// the rooms reached are appended to *room_chain (not the light's own room)
// and their light window lists filled; `stamp` marks this walk's rooms.
void traverse_rooms_for_light(scene_light* light, std::uintptr_t* room_chain, std::uintptr_t stamp);
void room_add_lit_pieces(room* r);
