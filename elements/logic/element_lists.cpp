/*
 * Keeps elements on two connect points so that they can be ended together. Joining picks the list
 * by whether a room is given; a scene drop ends the first list, a stop ends both.
 */
#include "elements/logic/element_lists.h"

#include "core/messages.h"
#include "elements/logic/element_frame.h"

namespace {

// Index 0 holds elements with a room, index 1 those without; reach them through list(), which sets
// the handler first.
connect_point lists[2];

connect_point* list(int index) {
  connect_point* point = &lists[index];
  // Zero-initialised until first used: a link word of 0 is no valid link.
  if (point->handler == nullptr) point->init(&empty_connect_handler);
  return point;
}

void end_all(int index, std::int32_t number) {
  connect_point* point = list(index);
  // Each element unlinks itself from the list while it is called.
  command cmd[1] = {command_word(number)};
  if (point->is_connected()) point->send(cmd);
  point->disconnect_all();
  point->reset();
}

}  // namespace

void element_lists_join(connect_point* default_point, void* room) {
  default_point->connect(list(room != nullptr ? 0 : 1));
}

void element_lists_drop_scene() { end_all(0, msg_disconnect); }

void element_lists_stop() {
  // Room elements go first, with msg_disconnect; the roomless ones then get
  // msg_disconnect_release.
  element_lists_drop_scene();
  end_all(1, msg_disconnect_release);
}

// Sends no command to joined elements, unlike end_all.
void element_lists_forget() {
  for (connect_point& point : lists) point.init(&empty_connect_handler);
  element_send_depth = 0;
}

int element_lists_count(int index) {
  connect_point* point = list(index);
  if (!point->is_connected()) return 0;
  // With this bit set the link stands for one peer, so there is no chain to walk.
  if (point->link & 2) return 1;
  int n = 0;
  for (std::uintptr_t* slot = connect_chain::first_peer(point->link); slot != nullptr;
       slot = connect_chain::next_peer(point->link, slot))
    ++n;
  return n;
}
