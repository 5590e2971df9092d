// The two element lists that hold the logic elements alive: the first for
// elements of a loaded scene (a room in their load context), the second for
// those that live until the game stops. They stand in for the scene
// device's lists until the scene device exists; it will send the same two
// messages when it drops a scene and when it stops.
#pragma once

#include "core/connect.h"

// Links the default point both ways with the first list when the element has
// a room, else with the second.
void element_lists_join(connect_point* default_point, void* room);
// {msg_disconnect} to every element of the first list (a scene dropped).
void element_lists_drop_scene();
// The scene dropped, then {msg_disconnect_release} to every element of the
// second list (the game stopping). The lists are empty afterwards.
void element_lists_stop();
// Forgets both lists without telling their elements and sets the send depth
// back to 0: after a report was caught and the memory system ended (the
// fuzz target), nothing of the lists is valid any more.
void element_lists_forget();
// The number of elements on each list (for the tests).
int element_lists_count(int list);
