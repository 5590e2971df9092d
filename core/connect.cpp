#include "core/connect.h"

#include "core/chain_pool.h"
#include "core/messages.h"

connect_point null_point = {null_handler, reinterpret_cast<std::uintptr_t>(&null_point) + 2};

std::int32_t null_handler(connect_point*, command*) { return 0; }

namespace {

constexpr std::uintptr_t direct_tag = 2;
constexpr std::uintptr_t free_tag = 1;

bool is_direct(std::uintptr_t link) { return (link & direct_tag) != 0; }

connect_point* direct_peer(std::uintptr_t link) { return reinterpret_cast<connect_point*>(link - direct_tag); }

std::uintptr_t* sentinel_of(std::uintptr_t handle) { return reinterpret_cast<std::uintptr_t*>(handle); }

connect_point* slot_peer(const std::uintptr_t* slot) { return reinterpret_cast<connect_point*>(*slot); }

// The chain walks of send() now running on this thread, innermost first. A
// point whose chain goes back to the pool during its own send (its owner
// unlinked it, perhaps to link it anew) ends its walks there, instead of
// reading slots that no longer belong to it.
struct chain_walk {
  const connect_point* point;
  chain_walk* outer;
  bool ended;
};
thread_local chain_walk* chain_walks = nullptr;

}  // namespace

void connect_forget_walks() { chain_walks = nullptr; }

namespace connect_chain {

std::uintptr_t* take_slot(std::uintptr_t* link) {
  if (*link == empty_chain) {
    std::uintptr_t* slot = connect_chain_pool.append(link);
    *slot = 0;
    *connect_chain_pool.append(link) = 0;
    return slot;
  }
  std::uintptr_t* sentinel = sentinel_of(*link);
  if (*sentinel != 0) {
    std::uintptr_t* head = reinterpret_cast<std::uintptr_t*>(*sentinel);
    *sentinel = *head & ~free_tag;
    *head = 0;
    return head;
  }
  *connect_chain_pool.append(link) = 0;
  *sentinel = 0;
  return sentinel;
}

void release_slot(std::uintptr_t* link, std::uintptr_t* slot) {
  if (*link == empty_chain) return;
  std::uintptr_t* sentinel = sentinel_of(*link);
  *slot = *sentinel | free_tag;
  *sentinel = reinterpret_cast<std::uintptr_t>(slot);
}

std::uintptr_t* find_peer(std::uintptr_t h, std::uintptr_t* slot) {
  std::uintptr_t* sentinel = sentinel_of(h);
  while (slot != nullptr && slot != sentinel) {
    if ((*slot & free_tag) == 0) return slot;
    slot = connect_chain_pool.next_slot(h, slot);
  }
  return nullptr;
}

std::uintptr_t* first_peer(std::uintptr_t h) {
  std::uintptr_t* slot = connect_chain_pool.first_slot(h);
  return slot == nullptr ? nullptr : find_peer(h, slot);
}

std::uintptr_t* next_peer(std::uintptr_t h, std::uintptr_t* slot) {
  std::uintptr_t* next = connect_chain_pool.next_slot(h, slot);
  return next == nullptr ? nullptr : find_peer(h, next);
}

}  // namespace connect_chain

void connect_point::init(connect_handler h) {
  handler = h;
  link = unconnected_link();
}

void connect_point::add_peer(connect_point* peer) {
  if (link == unconnected_link()) {
    link = reinterpret_cast<std::uintptr_t>(peer) + direct_tag;
    return;
  }
  if (is_direct(link)) {
    std::uintptr_t old_peer = link - direct_tag;
    link = empty_chain;
    *connect_chain::take_slot(&link) = old_peer;
  }
  *connect_chain::take_slot(&link) = reinterpret_cast<std::uintptr_t>(peer);
}

void connect_point::connect(connect_point* other) {
  other->add_peer(this);
  add_peer(other);
}

void connect_point::remove_peer(connect_point* peer) {
  if (is_direct(link)) {
    link = unconnected_link();
    return;
  }
  std::uintptr_t* slot = connect_chain::first_peer(link);
  while (slot != nullptr && slot_peer(slot) != peer) slot = connect_chain::next_peer(link, slot);
  if (slot != nullptr) connect_chain::release_slot(&link, slot);
}

// A chain whose peers have all left is given back here too: remove_peer keeps
// it (a send may still be walking it), and after this the point holds no
// pool block.
void connect_point::disconnect_all() {
  if (link == unconnected_link()) return;
  if (is_direct(link)) {
    direct_peer(link)->remove_peer(this);
  } else {
    for (std::uintptr_t* slot = connect_chain::first_peer(link); slot != nullptr;
         slot = connect_chain::next_peer(link, slot))
      slot_peer(slot)->remove_peer(this);
  }
  reset();
}

void connect_point::reset() {
  if (!is_direct(link)) {
    for (chain_walk* walk = chain_walks; walk != nullptr; walk = walk->outer)
      if (walk->point == this) walk->ended = true;
    connect_chain_pool.clear(&link);
  }
  link = unconnected_link();
}

std::int32_t connect_point::is_connected() const {
  if (link == unconnected_link()) return 0;
  if (is_direct(link)) return 1;
  return connect_chain::first_peer(link) != nullptr ? 1 : 0;
}

std::int32_t connect_point::send(command* cmd) {
  if (is_direct(link)) {
    connect_point* peer = direct_peer(link);
    return peer->handler(peer, cmd);
  }
  // The next peer is looked up from the slot just visited in the link as it
  // is after the call: handlers may unlink themselves or others (a slot
  // given back stays in the chain, marked free) and link new peers. A point
  // reset during its own send ends the walk: its chain went back to the pool.
  chain_walk walk{this, chain_walks, false};
  chain_walks = &walk;
  for (std::uintptr_t* slot = connect_chain::first_peer(link); slot != nullptr;
       slot = walk.ended ? nullptr : connect_chain::next_peer(link, slot)) {
    connect_point* peer = slot_peer(slot);
    peer->handler(peer, cmd);
  }
  chain_walks = walk.outer;
  return 0;
}

void connect_point::identify_peers(char* text) {
  command cmd[2] = {command_word(std::int32_t{msg_identify}), command_word(text)};
  send(cmd);
}

std::int32_t call_point_handler(connect_point* point, std::int32_t code) {
  command cmd = command_word(code);
  return point->handler(point, &cmd);
}

void owner_callback::identify(char* text) {
  command cmd[2] = {command_word(std::int32_t{msg_identify}), command_word(text)};
  handler(owner, cmd);
}
