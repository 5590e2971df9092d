/*
 * Hands out pieces of one size from a free list threaded through the pieces themselves. build
 * links the manager to its parent and calls create_free_space, which asks for blocks until enough
 * pieces exist; add cuts each block up and puts its pieces at the front of the list. create comes
 * back to create_free_space when the list runs dry. give_blocks_back needs the parent link, so it
 * has to run before destroy.
 */
#include "core/memory_fix.h"

#include "core/messages.h"
#include "core/report.h"

namespace {
constexpr const char* group_label = "system";
constexpr const char* unit_label = "connect";
}  // namespace

// With 8-byte addresses, fit 8 and piece size 16, a 100-byte block at address 1000 has a 24-byte
// header, so pieces start at 1024. The 76 bytes left round down to 72, which makes 4 pieces; 72 is
// returned.
std::int64_t memory_fix_handle::add(void* block, std::int64_t size) {
  auto* header = static_cast<memory_fix_block*>(block);
  header->previous = nullptr;
  header->next = blocks;
  header->size = static_cast<std::uintptr_t>(size);
  if (blocks) blocks->previous = header;
  blocks = header;

  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = memory_round_up(start + memory_fix_block_header_size, std::uintptr_t(fit));
  const std::int64_t usable_raw = size - std::int64_t(first - start);
  // A negative rest is kept unrounded, so that the size check below still sees it as too small.
  const std::int64_t usable = usable_raw < 0 ? usable_raw : std::int64_t(memory_round_down(std::uintptr_t(usable_raw), std::uintptr_t(fit)));
  if (usable < piece_size)
    fatal_report(group_label, unit_label, "E3417", "memory_fix_handle::add: Az adatterulet merete tul kicsi !");

  const std::int64_t count = usable / piece_size;
  char* piece = reinterpret_cast<char*>(first);
  // Stops one piece early: the last piece links to the old free list, which joins the new pieces
  // to those already there.
  for (std::int64_t i = 0; i + 1 < count; ++i, piece += piece_size)
    *reinterpret_cast<void**>(piece) = piece + piece_size;
  *reinterpret_cast<void**>(piece) = free_list;
  free_list = reinterpret_cast<void*>(first);
  // Comes after the links are written, since they lie inside the poisoned bytes.
  memory_poison(reinterpret_cast<void*>(first), std::size_t(count * piece_size));
  return usable;
}

void memory_fix::build(const memory_spec* spec) {
  parent_point.init(&memory_parent_handler<memory_fix>);
  child_point.init(&memory_child_handler<memory_fix>);
  parent_point.connect(spec->parent);
  if (!memory_fit_is_valid(spec->fit)) {
    report_begin(group_label, unit_label, "E3415");
    report_message_format("memory_fix_handle::build: A fit ertek rossz: %ld", static_cast<long>(spec->fit));
    report_end();
  }
  handle.fit = memory_served_fit(spec->fit);
  std::int32_t size = spec->piece_size < 1 ? 1 : spec->piece_size;
  // The fit is at least the alignment of an address, so even a piece size of 0 ends with room for
  // the free-list link. With fit 8, 10 becomes 16.
  handle.piece_size = static_cast<std::int32_t>(memory_round_up(std::uintptr_t(size), std::uintptr_t(handle.fit)));
  handle.free_list = nullptr;
  handle.blocks = nullptr;
  if (spec->second_allocation < 1)
    fatal_report(group_label, unit_label, "E3374", "memory_fix::build: Negativ vagy nulla a masodik foglalas merete !");
  second_allocation = spec->second_allocation;
  create_free_space(spec->first_allocation);
}

void memory_fix::create_free_space(std::int32_t bytes) {
  std::int64_t count = bytes / handle.piece_size;
  do {
    // The extra fit covers bytes lost when the first piece is aligned. For 100 pieces of 16 with
    // fit 8 and a 24-byte header, this asks for 1632. If an aligned block of 512 is granted, it
    // yields 30 pieces, and the next round asks for the other 70.
    const std::int64_t ask = std::int64_t(handle.piece_size) * count + handle.fit + std::int64_t(memory_fix_block_header_size);
    const std::int32_t request = ask > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(ask);
    std::int32_t granted = 0;
    void* block = memory_ask_parent(&parent_point, request, &granted);
    if (!block)
      fatal_report(group_label, unit_label, "E3375",
                   "memory_fix::create_free_space: Nem tudott eleg memoriat kerni a parent memoria kezelotol !");
    const std::int64_t usable = handle.add(block, granted);
    count -= usable / handle.piece_size;
  } while (count > 0);
}

void memory_fix::destroy() {
  memory_release_children(&child_point);
  // The blocks stay with the parent, which may hand them out again, so no poison may remain on
  // them.
  for (memory_fix_block* block = handle.blocks; block; block = block->next) memory_unpoison(block, block->size);
  parent_point.disconnect_all();
  child_point.disconnect_all();
}

void memory_fix::give_blocks_back() {
  memory_fix_block* block = handle.blocks;
  while (block != nullptr) {
    // Read before the block goes back, because the parent may free or reuse it at once.
    memory_fix_block* next = block->next;
    memory_unpoison(block, block->size);
    memory_give_parent(&parent_point, block);
    block = next;
  }
  handle.blocks = nullptr;
  handle.free_list = nullptr;
}
