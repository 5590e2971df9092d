/*
 * Serves as the root of the manager tree: it takes blocks from malloc, keeps them on a doubly
 * linked list and counts their bytes. Managers reach it by command: memory_ask_parent sends a
 * request, a child handler calls allocate, and the block comes back in the same command array.
 * memory_give_parent takes the opposite path to release_piece. The safety id functions stamp,
 * check and void the header in front of a block, here and in other managers.
 */
#include "core/memory.h"

#include <cstdlib>
#include <cstring>

#include "core/messages.h"
#include "core/report.h"

memory_global global_memory;

namespace {
constexpr const char* group_label = "system";
constexpr const char* unit_label = "connect";
}  // namespace

// Word 2 starts as 0, so a request that no handler answers returns null. Word 1 starts as the
// asked size, so granted equals it unless the parent writes another number.
void* memory_ask_parent(connect_point* parent_point, std::int32_t size, std::int32_t* granted) {
  command cmd[3] = {command_word(msg_memory_allocate), command_word(size), 0};
  parent_point->send(cmd);
  if (granted) *granted = command_int(cmd, 1);
  return command_ptr<void>(cmd, 2);
}

void memory_give_parent(connect_point* parent_point, void* block) {
  command cmd[2] = {command_word(msg_memory_free), command_word(block)};
  parent_point->send(cmd);
}

void memory_release_children(connect_point* child_point) {
  command cmd[1] = {command_word(msg_memory_release)};
  child_point->send(cmd);
}

// ---- Safety ids ----------------------------------------------------------

void* create_safety_id_func(const char* tag, void* block) {
  if (!block) fatal_report(group_label, unit_label, "E3385", "create_safety_id_func: Nulla a memoria cim !");
  auto* header = static_cast<safety_header*>(block);
  std::memcpy(header->tag, tag, 4);
  header->unused = 0;
  // Storing the header's own place means that a copy of it at another address fails the check,
  // even with the right tag.
  header->address = header + 1;
  return header + 1;
}

safety_header* check_safety_id_func(const char* tag, void* data) {
  if (!data) fatal_report(group_label, unit_label, "E3386", "check_safety_id_func: Nulla a memoria cim !");
  auto* header = static_cast<safety_header*>(data) - 1;
  if (std::memcmp(header->tag, tag, 4) != 0 || header->address != data)
    fatal_report(group_label, unit_label, "E0045", "check_safety_id_func: A memoria azonositas nem sikerult !");
  return header;
}

safety_header* kill_safety_id_func(const char* tag, void* data) {
  if (!data) fatal_report(group_label, unit_label, "E3388", "kill_safety_id_func: Nulla a memoria cim !");
  // The check must come before the tag is overwritten. Once it holds "****", a second kill with
  // the old tag fails here.
  safety_header* header = check_safety_id_func(tag, data);
  std::memcpy(header->tag, "****", 4);
  header->address = nullptr;
  return header;
}

// ---- Global memory -------------------------------------------------------

void memory_global::init() {
  pieces = nullptr;
  total = 0;
  child_point.init(&memory_global::child);
  chain_child_point.init(&memory_global::child_of_connect_chain);
}

global_piece* memory_global::create_piece(std::int32_t size) {
  if (size == 0)
    fatal_report(group_label, unit_label, "E3380", "memory_global::create_piece: Nulla hosszu memoriat akarunk foglalni !");
  // Added in 64 bits, because a size near INT32_MAX plus the overhead would overflow 32. With
  // 8-byte addresses the overhead is 40, so a size of 100 takes 140 bytes and total grows by 140.
  const std::int64_t whole = std::int64_t(size) + std::int64_t(global_piece_overhead);
  void* block = whole > 0 ? std::malloc(static_cast<std::size_t>(whole)) : nullptr;
  if (!block) {
    report_begin(group_label, unit_label, "*");
    report_message_format("Can't allocate memory ! (need: %lld bytes)", static_cast<long long>(whole));
    report_end();
  }
  auto* piece = static_cast<global_piece*>(block);
  create_safety_id_func("glob", block);
  piece->previous = nullptr;
  piece->next = pieces;
  if (pieces) pieces->previous = piece;
  pieces = piece;
  piece->size = static_cast<std::uintptr_t>(whole);
  total += whole;
  return piece;
}

// The caller gets the address just behind the piece record; release_piece steps back by the same
// amount to find it.
void* memory_global::allocate(std::int32_t size) { return create_piece(size) + 1; }

void memory_global::release_piece(void* data) {
  auto* piece = static_cast<global_piece*>(data) - 1;
  // A piece freed twice, or one that is not ours, is not on the piece list:
  // look it up there first, so that nothing is read from memory that has
  // already gone back to the system. Then the header must be a live "glob".
  global_piece* p = pieces;
  while (p && p != piece) p = p->next;
  if (!p) fatal_report(group_label, unit_label, "E0045", "check_safety_id_func: A memoria azonositas nem sikerult !");
  // The id was stamped at the start of the block, so the address it expects is that of the first
  // field behind the safety header, not the caller's data.
  kill_safety_id_func("glob", &piece->previous);
  if (piece->previous)
    piece->previous->next = piece->next;
  else
    pieces = piece->next;
  if (piece->next) piece->next->previous = piece->previous;
  total -= static_cast<std::int64_t>(piece->size);
  std::free(piece);
}

void memory_global::release_all() {
  // The children must hear the release while they are still linked; after the disconnect the
  // message would reach none of them.
  memory_release_children(&child_point);
  child_point.disconnect_all();
  chain_child_point.disconnect_all();
}

// Shared by both child points, which differ only in the error they report for an unknown command.
// Allocation leaves word 1 alone, so this root grants exactly what was asked: {14, 1000, 0} comes
// back as {14, 1000, block}.
static std::int32_t global_child_common(command* cmd, const char* code, const char* message) {
  switch (command_int(cmd, 0)) {
    case msg_memory_allocate:
      command_set_ptr(cmd, 2, global_memory.allocate(command_int(cmd, 1)));
      return 0;
    case msg_memory_free:
      global_memory.release_piece(command_ptr<void>(cmd, 1));
      return 0;
    default:
      fatal_report(group_label, unit_label, code, message);
  }
}

std::int32_t memory_global::child(connect_point*, command* cmd) {
  return global_child_common(cmd, "E5232", "memory_global::child: Nem kiertekelheto command !");
}

std::int32_t memory_global::child_of_connect_chain(connect_point*, command* cmd) {
  return global_child_common(cmd, "E5233", "memory_global::child_of_connect_chain: Nem kiertekelheto command !");
}
