/*
 * Serves pieces of varying size from blocks taken from a parent. create rounds the request, takes
 * the first free piece that is large enough and carves the result from its end, adding one block
 * when none fits; release merges the piece with free neighbours. Two lists run through the same
 * memory: the piece list holds used and free pieces, in address order within a block, while the
 * free list links only free ones through records in their data. The first and last flags mark a
 * block's ends, so merging never crosses into another block.
 */
#include "core/memory_free.h"

#include "core/memory_poison.h"
#include "core/messages.h"
#include "core/report.h"

namespace {
constexpr const char* group_label = "system";
constexpr const char* unit_label = "connect";
constexpr std::uintptr_t header = memory_piece_header_size;

// A free piece's data is poisoned, a used piece's is not; the headers of both
// stay readable for the walks of the piece list.
void poison_data(memory_piece* p) { memory_poison(p->data(), p->size); }
void unpoison_data(memory_piece* p) { memory_unpoison(p->data(), p->size); }
}  // namespace

// ---- The piece store -------------------------------------------------------

void memory_piece_handle::build_piece(const memory_spec* spec) {
  if (!memory_fit_is_valid(spec->fit)) {
    report_begin(group_label, unit_label, "E3402");
    report_message_format("memory_piece_handle::build_piece: A fit ertek rossz: %ld", static_cast<long>(spec->fit));
    report_end();
  }
  fit = memory_served_fit(spec->fit);
  std::int32_t m = spec->piece_size < memory_piece_minimum ? memory_piece_minimum : spec->piece_size;
  // The minimum is never below memory_piece_minimum, so a piece of this size can hold a free
  // record once it is released.
  minimum = static_cast<std::int32_t>(memory_round_up(std::uintptr_t(m), std::uintptr_t(fit)));
  pieces = nullptr;
  free_list = nullptr;
}

// Rounds to the address alignment only; carve applies the full fit by moving the data address
// down. With a minimum of 32 and an alignment of 8, a size of 5 needs 32 and 33 needs 40.
std::uintptr_t memory_piece_handle::need(std::int64_t size) const {
  std::int64_t n = size < minimum ? minimum : size;
  return memory_round_up(static_cast<std::uintptr_t>(n), std::uintptr_t(memory_fit_floor));
}

// Turns the area into one free piece that is both first and last. The data is aligned and the
// header sits right before it, so a few bytes at the start may be skipped. Taking a 32-byte header
// and fit 16, 500 bytes at address 1000 put the data at 1040, and the 460 bytes left round down to
// 448.
void memory_piece_handle::add_area(char* area, std::int64_t size) {
  if (size <= std::int64_t(header))
    fatal_report(group_label, unit_label, "E3404", "memory_piece_handle::build_piece: Az adat terulet merete tul kicsi !");
  const auto start = reinterpret_cast<std::uintptr_t>(area);
  const std::uintptr_t data = memory_round_up(start + header, std::uintptr_t(fit));
  const std::int64_t left = std::int64_t(start + std::uintptr_t(size)) - std::int64_t(data);
  // A free piece must hold its free record.
  if (left < memory_piece_minimum ||
      memory_round_down(std::uintptr_t(left), std::uintptr_t(fit)) < std::uintptr_t(memory_piece_minimum))
    fatal_report(group_label, unit_label, "E3405", "memory_piece_handle::build_piece: Az adat terulet merete tul kicsi !");
  auto* p = reinterpret_cast<memory_piece*>(data - header);
  p->size = memory_round_down(std::uintptr_t(left), std::uintptr_t(fit));
  p->flags = memory_piece_first | memory_piece_last | memory_piece_free;
  p->previous = nullptr;
  p->next = pieces;
  if (pieces) pieces->previous = p;
  pieces = p;
  poison_data(p);
  push_free(p);
}

// The free records lie in poisoned data: the functions that walk and link
// them are the only readers, and are not checked.
MEMORY_OWN_ACCESS void memory_piece_handle::push_free(memory_piece* p) {
  auto* record = reinterpret_cast<memory_free_record*>(p->data());
  record->previous = nullptr;
  record->next = free_list;
  if (free_list) free_list->previous = record;
  free_list = record;
}

MEMORY_OWN_ACCESS void memory_piece_handle::unlink_free(memory_piece* p) {
  auto* record = reinterpret_cast<memory_free_record*>(p->data());
  if (record->previous)
    record->previous->next = record->next;
  else
    free_list = record->next;
  if (record->next) record->next->previous = record->previous;
}

void memory_piece_handle::unlink_piece(memory_piece* p) {
  if (p->previous)
    p->previous->next = p->next;
  else
    pieces = p->next;
  if (p->next) p->next->previous = p->previous;
}

MEMORY_OWN_ACCESS memory_free_record* memory_piece_handle::next_free(const memory_free_record* r) {
  return r->next;
}

// First fit, not best fit. push_free adds at the front, so the piece most recently put on the list
// is tried first.
MEMORY_OWN_ACCESS memory_piece* memory_piece_handle::find(std::uintptr_t n) {
  for (memory_free_record* r = free_list; r; r = r->next) {
    memory_piece* p = memory_piece::of(r);
    if (p->size >= n) return p;
  }
  return nullptr;
}

// Cuts from the end, so the free piece keeps its header, its record and its place in the free
// list, and only its size changes. Taking a 32-byte header, fit 8 and minimum 32: from 400 bytes
// at 1000, a need of 104 puts the data at 1296 and the header at 1264, leaving 264 free. A need of
// 360 would leave 8, so the whole piece is given.
memory_piece* memory_piece_handle::carve(memory_piece* p, std::uintptr_t n) {
  char* end = p->data() + p->size;
  const std::uintptr_t data = memory_round_down(reinterpret_cast<std::uintptr_t>(end) - n, std::uintptr_t(fit));
  char* cut = reinterpret_cast<char*>(data - header);
  // Signed on purpose: on an exact fit the header would start before the data, and the negative
  // remainder must fail the test below.
  const std::intptr_t remainder = cut - p->data();
  if (remainder > minimum) {
    // The new header lies inside the free piece's poisoned data, so it has to be opened before it
    // is written.
    memory_unpoison(cut, std::size_t(end - cut));
    auto* q = reinterpret_cast<memory_piece*>(cut);
    q->size = static_cast<std::uintptr_t>(end - q->data());
    // The new piece is now the one at the end, so it takes over the last flag if the old piece had
    // it. It starts as used and not first.
    q->flags = p->flags & memory_piece_last;
    p->flags &= ~memory_piece_last;
    q->previous = p;
    q->next = p->next;
    if (p->next) p->next->previous = q;
    p->next = q;
    p->size = static_cast<std::uintptr_t>(remainder);
    return q;
  }
  unlink_free(p);
  p->flags &= ~memory_piece_free;
  unpoison_data(p);
  return p;
}

void memory_piece_handle::free_piece(memory_piece* p) {
  memory_piece* before = p->previous;
  // The free piece before absorbs this one and is already on the free list, so it is not pushed
  // again. Taking a 32-byte header, 64 bytes before and 40 here give 136; a free 104 behind makes
  // it 272.
  if (!(p->flags & memory_piece_first) && before && (before->flags & memory_piece_free)) {
    before->size += p->size + header;
    before->flags |= p->flags & memory_piece_last;
    unlink_piece(p);
    if (!(p->flags & memory_piece_last)) {
      memory_piece* after = before->next;
      if (after->flags & memory_piece_free) {
        before->size += after->size + header;
        before->flags |= after->flags & memory_piece_last;
        // The absorbed piece must leave the free list, or find could hand out memory from the
        // middle of the merged piece.
        unlink_free(after);
        unlink_piece(after);
      }
    }
    // Done last, because it also covers the absorbed headers, which are read up to this point.
    poison_data(before);
    return;
  }
  if (!(p->flags & memory_piece_last)) {
    // A piece without the last flag has its block neighbour next in the list, so this is not null.
    memory_piece* after = p->next;
    if (after->flags & memory_piece_free) {
      p->size += after->size + header;
      p->flags |= after->flags & memory_piece_last;
      unlink_free(after);
      unlink_piece(after);
    }
  }
  p->flags |= memory_piece_free;
  poison_data(p);
  push_free(p);
}

MEMORY_OWN_ACCESS std::int64_t memory_piece_handle::get_free_size() const {
  std::int64_t sum = 0;
  for (memory_free_record* r = free_list; r; r = r->next) sum += std::int64_t(memory_piece::of(r)->size + header);
  // Counts the free pieces as if merged into one, which needs a single header: sizes 100 and 60
  // with a 32-byte header give 192. An empty free list gives minus one header.
  return sum - std::int64_t(header);
}

// ---- The free-list memory -----------------------------------------------------

void memory_free::build(const memory_spec* spec) {
  parent_point.init(&memory_parent_handler<memory_free>);
  child_point.init(&memory_child_handler<memory_free>);
  parent_point.connect(spec->parent);
  // Fit, minimum and the empty lists must be set before create_piece adds the first area.
  store.build_piece(spec);
  if (spec->second_allocation < 1)
    fatal_report(group_label, unit_label, "E3377", "memory_free::build: Negativ vagy nulla a masodik foglalas merete !");
  second_allocation = spec->second_allocation;
  blocks = nullptr;
  create_piece(spec->first_allocation);
}

void memory_free::create_piece(std::int32_t size) {
  if (size <= 0)
    fatal_report(group_label, unit_label, "E3378", "memory_free::create_piece: Nulla hosszu memoriat akarunk foglalni !");
  const std::int64_t whole = std::int64_t(size) + std::int64_t(memory_free_block_overhead);
  void* block = nullptr;
  std::int32_t granted = 0;
  // A size whose total does not fit in the 32-bit command word is never sent; block stays null and
  // the fatal report follows.
  if (whole <= INT32_MAX) block = memory_ask_parent(&parent_point, static_cast<std::int32_t>(whole), &granted);
  // A parent that grants less than asked (a fixed-size parent) cannot serve.
  if (!block || granted < whole)
    fatal_report(group_label, unit_label, "E3379", "memory_free::build: Nem tudott eleg memoriat kerni a parent memoria kezelotol !");
  create_safety_id_func("free", block);
  auto* record = static_cast<memory_free_block*>(block);
  record->previous = nullptr;
  record->next = blocks;
  if (blocks) blocks->previous = record;
  blocks = record;
  record->size = static_cast<std::uintptr_t>(whole);
  store.add_area(reinterpret_cast<char*>(record + 1), size);
}

void* memory_free::create(std::int32_t size) {
  const std::uintptr_t n = store.need(size);
  memory_piece* p = store.find(n);
  if (!p) {
    // Only one block is added, whatever the request. With a second allocation of 100000, a request
    // for 100000 bytes still fails, since the piece header comes out of the same area.
    create_piece(second_allocation);
    p = store.find(n);
    if (!p)
      fatal_report(group_label, unit_label, "E3393",
                   "memory_free::create: Nem tudtunk foglalni memoriat (vagy nem foglalhato ilyen nagy darab) !");
  }
  return store.carve(p, n)->data();
}

// The header is found from the address alone, so data must be exactly what create returned.
void memory_free::release(void* data) { store.free_piece(memory_piece::of(data)); }

void memory_piece_handle::release_blocks(memory_free_block** blocks, const char* tag, connect_point* parent_point,
                                         connect_point* child_point) {
  // Children are released first and the points are disconnected last: giving the blocks back needs
  // the parent link.
  memory_release_children(child_point);
  while (*blocks) {
    memory_free_block* block = *blocks;
    *blocks = block->next;
    if (*blocks) (*blocks)->previous = nullptr;
    // The tag must be the one stamped when the block was taken, and the check covers the address
    // behind the safety header.
    kill_safety_id_func(tag, &block->previous);
    // The size is read and the poison lifted while the block is still held; after the next call it
    // belongs to the parent.
    memory_unpoison(block, block->size);
    memory_give_parent(parent_point, block);
  }
  pieces = nullptr;
  free_list = nullptr;
  parent_point->disconnect_all();
  child_point->disconnect_all();
}

void memory_free::destroy() { store.release_blocks(&blocks, "free", &parent_point, &child_point); }

