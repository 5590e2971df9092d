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
  // chain: 0. Survives handlers that unlink themselves or others.
  std::int32_t send(command* cmd);
  // Calls this point's own handler.
  std::int32_t call(command* cmd) { return handler(this, cmd); }
  // Sends {msg_identify, text} to every peer.
  void identify_peers(char* text);
};

extern connect_point null_point;
std::int32_t null_handler(connect_point* point, command* cmd);

// The value of a point linked to nothing.
inline std::uintptr_t unconnected_link() {
  return reinterpret_cast<std::uintptr_t>(&null_point) + 2;
}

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

// The unit that owns a point at byte offset `offset` inside it.
template <typename Unit>
inline Unit* unit_of(connect_point* point, std::uintptr_t offset) {
  return reinterpret_cast<Unit*>(reinterpret_cast<char*>(point) - offset);
}
