// Connect points: the one means by which units exchange commands.
#pragma once

#include <cstdint>

#include "core/command.h"

// Two words: handler and link. The link is either a direct link to one peer
// (the peer's address + 2, bit 1 set) or the handle of a chain of peers in the
// connect chain pool (bit 1 clear). A point linked to nothing holds
// unconnected_link, the direct link to null_point.
struct connect_point {
  connect_handler handler;
  std::uintptr_t link;

  // Stores the handler and unconnected_link (what every owner's constructor does).
  void init(connect_handler h);
  void set_handler(connect_handler h) { handler = h; }
  void add_peer(connect_point* peer);
  void connect(connect_point* other);
  void remove_peer(connect_point* peer);
  void disconnect_all();
  void reset();
  std::int32_t is_connected() const;
  // Calls every peer's handler in link order; direct link: the peer's result,
  // chain: 0. Survives handlers that unlink or destroy themselves or others,
  // and link new peers; a point reset during its own send ends the walk.
  std::int32_t send(command* cmd);
  // Calls this point's own handler.
  std::int32_t call(command* cmd) { return handler(this, cmd); }
  // Sends {msg_identify, text} to every peer.
  void identify_peers(char* text);
};

extern connect_point null_point;
// Does nothing and answers 0 (the handler of null_point).
std::int32_t null_handler(connect_point* point, command* cmd);
// For points that only exist to be linked to: msg_identify gets the labels
// "system:: connect "; anything else is fatal (E5203).
std::int32_t empty_connect_handler(connect_point* point, command* cmd);
// The same for an owner_callback that must never be used (E5204).
std::int32_t empty_owner_handler(void* owner, command* cmd);

// The value of a point linked to nothing.
inline std::uintptr_t unconnected_link() {
  return reinterpret_cast<std::uintptr_t>(&null_point) + 2;
}

// Forgets the sends that were running: after a report was caught (a fuzz
// target's jump out of the frames that were sending), nothing of them is
// valid any more.
void connect_forget_walks();

// Calls the point's own handler with the one-word command {code}.
std::int32_t call_point_handler(connect_point* point, std::int32_t code);

// {owner, handler}: how service objects embedded in a unit call their owner.
using owner_handler = std::int32_t (*)(void* owner, command* cmd);
struct owner_callback {
  void* owner;
  owner_handler handler;

  std::int32_t send(command* cmd) { return handler(owner, cmd); }
  void identify(char* text);
};

// The peer lists of points, in the connect chain pool. A slot holds a peer's
// address; the chain's last slot (the sentinel) holds the head of the list
// of free slots (0: none); a free slot holds (next free slot | 1), the last
// free slot 1. Peers are visited in slot order.
namespace connect_chain {
// A slot for a new peer (content 0): a freed one first, last freed first.
std::uintptr_t* take_slot(std::uintptr_t* link);
void release_slot(std::uintptr_t* link, std::uintptr_t* slot);
// The first peer slot of chain h, or null.
std::uintptr_t* first_peer(std::uintptr_t h);
// From slot on, the first peer slot, or null at the sentinel.
std::uintptr_t* find_peer(std::uintptr_t h, std::uintptr_t* slot);
// The peer slot after slot, or null.
std::uintptr_t* next_peer(std::uintptr_t h, std::uintptr_t* slot);
}  // namespace connect_chain

// The unit that owns a point at byte offset `offset` inside it.
template <typename Unit>
inline Unit* unit_of(connect_point* point, std::uintptr_t offset) {
  return reinterpret_cast<Unit*>(reinterpret_cast<char*>(point) - offset);
}
