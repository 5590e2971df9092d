/*
 * Hands out memory in stack order from a chain of pieces, the newest being current, and takes it
 * back by rewinding position to a mark. The inline create serves what fits in current and
 * otherwise calls create_in_new_piece; free_to_mark walks the chain back and returns the pieces
 * newer than the mark to the parent. create and free_to_mark read current unchecked, so they need
 * a build before them and, after destroy, another one. The scratch arena wraps one such memory and
 * tells its users before it goes.
 */
#include "core/memory_simple.h"

#include "core/configuration.h"
#include "core/messages.h"
#include "core/report.h"

scratch_arena global_scratch_arena;

namespace {
constexpr const char* group_label = "system";
constexpr const char* unit_label = "connect";

// Asks the parent for a piece with `data` bytes behind its header.
memory_simple_piece* take_piece(connect_point* parent_point, std::int64_t data) {
  const std::int64_t whole = data + std::int64_t(memory_simple_piece_header_size);
  if (whole > INT32_MAX) return nullptr;
  std::int32_t granted = 0;
  void* block = memory_ask_parent(parent_point, static_cast<std::int32_t>(whole), &granted);
  if (!block || granted < whole) return nullptr;
  auto* piece = static_cast<memory_simple_piece*>(block);
  piece->data_start = reinterpret_cast<char*>(piece + 1);
  // The end follows the granted size, so anything the parent gives beyond the request is usable
  // too.
  piece->data_end = static_cast<char*>(block) + granted;
  memory_poison(piece->data_start, std::size_t(piece->data_end - piece->data_start));
  return piece;
}

// Gives a piece back to the parent, usable again for whoever it goes to next.
void give_piece(connect_point* parent_point, memory_simple_piece* piece) {
  // Covers header and data up to data_end, and comes first because the piece belongs to the parent
  // after the next call.
  memory_unpoison(piece, std::size_t(piece->data_end - reinterpret_cast<char*>(piece)));
  memory_give_parent(parent_point, piece);
}
}  // namespace

void memory_simple::build(const memory_spec* spec) {
  parent_point.init(&memory_parent_handler<memory_simple>);
  child_point.init(&memory_child_handler<memory_simple>);
  parent_point.connect(spec->parent);
  memory_simple_piece* piece = take_piece(&parent_point, spec->first_allocation);
  if (!piece)
    fatal_report(group_label, unit_label, "E3389",
                 "memory_simple::build: Nem tudott eleg memoriat kerni a parent memoria kezelotol !");
  piece->previous = nullptr;
  current = piece;
  position = base = piece->data_start;
  if (spec->second_allocation < 1)
    fatal_report(group_label, unit_label, "E3390", "memory_simple::build: Negativ vagy nulla a masodik foglalas merete !");
  second_allocation = spec->second_allocation;
}

// A request that would exactly fill the current piece also comes here, since create compares
// strictly: with 64 bytes left, 64 go to a new piece. The rest of the old piece stays unused while
// a newer one is current.
void* memory_simple::create_in_new_piece(std::uintptr_t n) {
  if (n > std::uintptr_t(second_allocation))
    fatal_report(group_label, unit_label, "E3397", "memory_simple::create: A masodik darabnal nagyobbat akart foglalni !");
  memory_simple_piece* piece = take_piece(&parent_point, second_allocation);
  if (!piece)
    fatal_report(group_label, unit_label, "E3398",
                 "memory_simple::create: Nem tudott eleg memoriat kerni a parent memoria kezelotol !");
  piece->previous = current;
  current = piece;
  position = piece->data_start + n;
  memory_unpoison(piece->data_start, n);
  return piece->data_start;
}

// A piece that a request of the whole second allocation filled ends at its
// data end, and a mark taken then lies on that end: it still belongs to the
// piece, which is kept (no other piece's data starts there).
void memory_simple::free_to_mark(char* mark) {
  position = mark;
  // The first piece has no previous and is therefore never given back here; a rewind to base keeps
  // just that piece. Whatever was allocated after the mark is dropped with it, also when a child
  // frees a single piece.
  while (current->previous && !(current->data_start <= mark && mark <= current->data_end)) {
    memory_simple_piece* piece = current;
    // The link lies inside the piece, so it is read before the piece is given away.
    current = piece->previous;
    give_piece(&parent_point, piece);
  }
  if (current->data_start <= mark && mark <= current->data_end)
    memory_poison(mark, std::size_t(current->data_end - mark));
}

void memory_simple::destroy() {
  // Children are released while the pieces they were served from still exist, and the parent point
  // stays connected until the last piece has gone back through it.
  memory_release_children(&child_point);
  while (current) {
    memory_simple_piece* piece = current;
    current = piece->previous;
    give_piece(&parent_point, piece);
  }
  base = position = nullptr;
  parent_point.disconnect_all();
  child_point.disconnect_all();
}

// ---- Scratch arena ---------------------------------------------------------

void scratch_arena::build() {
  user_point.init(&empty_connect_handler);
  memory_spec spec = {&global_memory.child_point, configuration.scratch_arena_first(),
                      configuration.scratch_arena_more(), 32, 4};
  memory.build(&spec);
}

void scratch_arena::add_user(connect_point* point) { point->connect(&user_point); }

void scratch_arena::release() {
  // Users get the message while their data is still in place; only then is the memory rewound and
  // returned, and the users are unlinked last.
  command cmd[1] = {command_word(msg_scratch_released)};
  user_point.send(&cmd[0]);
  memory.free_to_mark(memory.base);
  memory.destroy();
  user_point.disconnect_all();
}
