/*
 * Serves requests from the piece store by first fit and, when enough space is free but lies in
 * fragments, slides used pieces towards the start of their block to join it. Users survive such
 * moves by going through a slot: create ties each piece to one, compact rewrites it when the piece
 * moves, and release puts it back for reuse. The parent is asked for another block only after both
 * the search and the sliding have failed. build must run before the rest, which relies on the
 * store and the handle chain it sets up.
 */
#include "core/memory_movable.h"

#include <cstring>

#include "core/memory_poison.h"
#include "core/messages.h"
#include "core/report.h"

namespace {
constexpr const char* group_label = "system";
constexpr const char* unit_label = "connect";
constexpr std::uintptr_t header = memory_piece_header_size;

// Links p behind `after` in the all-pieces list (at the head when null).
void link_after(memory_piece_handle& store, memory_piece* after, memory_piece* p) {
  p->previous = after;
  p->next = after ? after->next : store.pieces;
  if (p->next) p->next->previous = p;
  if (after)
    after->next = p;
  else
    store.pieces = p;
}
}  // namespace

void memory_movable::build(const memory_spec* spec) {
  parent_point.init(&memory_parent_handler<memory_movable>);
  child_point.init(&memory_child_handler<memory_movable>);
  parent_point.connect(spec->parent);
  store.build_piece(spec);
  handles = empty_chain;
  if (spec->second_allocation < 1)
    fatal_report(group_label, unit_label, "E3382", "memory_move::build: Negativ vagy nulla a masodik foglalas merete !");
  second_allocation = spec->second_allocation;
  blocks = nullptr;
  create_piece(spec->first_allocation);
}

void memory_movable::create_piece(std::int32_t size) {
  if (size <= 0)
    fatal_report(group_label, unit_label, "E3383",
                 "memory_movable::create_piece: Nulla hosszu memoriat akarunk foglalni !");
  // Summed in 64 bits so that a size near INT32_MAX cannot wrap; a total above that limit leaves
  // block null and ends in the same report as a refusal by the parent.
  const std::int64_t whole = std::int64_t(size) + std::int64_t(memory_free_block_overhead);
  void* block = nullptr;
  std::int32_t granted = 0;
  if (whole <= INT32_MAX) block = memory_ask_parent(&parent_point, static_cast<std::int32_t>(whole), &granted);
  if (!block || granted < whole)
    fatal_report(group_label, unit_label, "E3384",
                 "memory_movable::build: Nem tudott eleg memoriat kerni a parent memoria kezelotol !");
  create_safety_id_func("move", block);
  auto* record = static_cast<memory_free_block*>(block);
  record->previous = nullptr;
  record->next = blocks;
  if (blocks) blocks->previous = record;
  blocks = record;
  record->size = static_cast<std::uintptr_t>(whole);
  store.add_area(reinterpret_cast<char*>(record + 1), size);
}

memory_piece* memory_movable::find_or_compact(std::uintptr_t need) {
  memory_piece* p = store.find(need);
  // The total covers all blocks, but pieces never leave their own block, so compact can still
  // return null here.
  if (!p && get_free_size() >= std::int64_t(need)) p = compact(need);
  return p;
}

void* memory_movable::create(std::int32_t size) {
  const std::uintptr_t need = store.need(std::int64_t(size) + std::int64_t(memory_movable_back_word_size));
  memory_piece* p = find_or_compact(need);
  if (!p) {
    // The new block has the fixed second size whatever was asked, so a request it cannot hold
    // still ends in E3395.
    create_piece(second_allocation);
    p = find_or_compact(need);
    if (!p)
      fatal_report(group_label, unit_label, "E3395",
                   "memory_movable::create: Nem tudtunk foglalni memoriat (vagy nem foglalhato ilyen nagy darab) !");
  }
  memory_piece* used = store.carve(p, need);
  take_handle(used->data());
  return used->data() + memory_movable_back_word_size;
}

void memory_movable::release(void* data) {
  auto* back = reinterpret_cast<std::uintptr_t*>(static_cast<char*>(data) - memory_movable_back_word_size);
  // The slot must go first: free_piece puts a free record where the back word lies.
  release_handle(back);
  store.free_piece(memory_piece::of(back));
}

void memory_movable::take_handle(char* piece_data) {
  std::uintptr_t* slot;
  if (handles == empty_chain) {
    slot = movable_handle_pool.append(&handles);
    *movable_handle_pool.append(&handles) = 0;
  } else {
    auto* sentinel = reinterpret_cast<std::uintptr_t*>(handles);
    if (*sentinel) {
      // Takes the head of the free slots; clearing bit 0 also turns the end value 1 into the
      // sentinel's 0 for none.
      slot = reinterpret_cast<std::uintptr_t*>(*sentinel);
      *sentinel = *slot & ~std::uintptr_t(1);
    } else {
      // With no free slot the sentinel itself becomes the piece's slot, and the append makes a new
      // last slot to take over its role.
      slot = sentinel;
      *movable_handle_pool.append(&handles) = 0;
    }
  }
  *slot = reinterpret_cast<std::uintptr_t>(piece_data);
  *reinterpret_cast<std::uintptr_t**>(piece_data) = slot;
}

// Puts the piece's slot on the free slots, to be reused by the next piece.
void memory_movable::release_handle(std::uintptr_t* back_word) {
  // Releasing slot A and then B, with no free slots before, leaves the sentinel holding B, B
  // holding A | 1 and A holding 1.
  auto* slot = reinterpret_cast<std::uintptr_t*>(*back_word);
  auto* sentinel = reinterpret_cast<std::uintptr_t*>(handles);
  *slot = *sentinel | 1;
  *sentinel = reinterpret_cast<std::uintptr_t>(slot);
}

// Returns a free piece of at least need bytes, or null once the gaps of every block are joined and
// none is large enough. It stops at the first sufficient gap and leaves later blocks as they are.
memory_piece* memory_movable::compact(std::uintptr_t need) {
  char* gap_start = nullptr;
  std::uintptr_t gap_size = 0;
  std::uintptr_t gap_flags = 0;
  memory_piece* kept = nullptr;          // last piece kept in this block
  memory_piece* before_block = nullptr;  // the list element in front of this block

  // The gap is free space: poisoned data and the headers of free pieces, and
  // what moved pieces left behind; it becomes one free piece.
  auto emit_gap = [&]() {
    memory_unpoison(gap_start, header);
    auto* q = reinterpret_cast<memory_piece*>(gap_start);
    memory_poison(q->data(), gap_size - header);
    q->size = gap_size - header;
    q->flags = gap_flags | memory_piece_free;
    link_after(store, kept ? kept : before_block, q);
    store.push_free(q);
    return q;
  };

  for (memory_piece* p = store.pieces; p;) {
    memory_piece* next = p->next;
    if (p->flags & memory_piece_first) {
      // The previous block's gap has to be linked in before p->previous is read, because the new
      // free piece then becomes the element in front of this block.
      if (gap_size) kept = emit_gap();
      before_block = p->previous;
      kept = nullptr;
      gap_start = reinterpret_cast<char*>(p);
      gap_size = 0;
      gap_flags = 0;
    }
    if (p->flags & memory_piece_free) {
      store.unlink_free(p);
      store.unlink_piece(p);
      gap_size += p->size + header;
      gap_flags |= p->flags & (memory_piece_first | memory_piece_last);
      // With a 32-byte header and need 96, a free piece of 64 gives a gap of 96, below 128;
      // another of 48 raises it to 176, which becomes a piece of 144 data bytes.
      if (gap_size >= need + header) return emit_gap();
      p = next;
      continue;
    }
    if (gap_size) {
      store.unlink_piece(p);
      // Flags and size are read before the move, as source and target may overlap: sliding a
      // 96-byte piece down by 64 overwrites its own first 32 bytes, the header.
      const std::uintptr_t flags = p->flags;
      const std::uintptr_t whole = p->size + header;
      memory_unpoison(gap_start, whole);
      std::memmove(gap_start, p, whole);
      auto* q = reinterpret_cast<memory_piece*>(gap_start);
      // The first mark passes from the gap to the piece now at the block's start, and the last
      // mark from the piece to the gap now behind it, so the block's borders stay marked.
      q->flags = (flags & ~(memory_piece_first | memory_piece_last)) | (gap_flags & memory_piece_first);
      gap_flags = (gap_flags & ~memory_piece_first) | (flags & memory_piece_last);
      // The copied links are stale, so q is linked in anew; its back word moved along and still
      // names the slot, which then receives the new address.
      link_after(store, kept ? kept : before_block, q);
      **reinterpret_cast<std::uintptr_t**>(q->data()) = reinterpret_cast<std::uintptr_t>(q->data());
      p = q;
    }
    kept = p;
    gap_start = p->data() + p->size;
    p = next;
  }
  // No further first piece follows the last block, so its gap is closed here.
  if (gap_size) emit_gap();
  return nullptr;
}

void memory_movable::release_all() { store.release_blocks(&blocks, "move", &parent_point, &child_point); }

