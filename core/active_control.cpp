/*
 * Hands out blocks for units made at run time from fixed-size pools, one for each size class, with
 * one general memory as their parent. A request takes the smallest class that fits and links the
 * block with that class's point. The link is also the way back: a release message sent over it
 * reaches the pool the block came from, so giving a block back needs no size. build must run
 * before the first request.
 */
#include "core/active_control.h"

#include "core/configuration.h"
#include "core/messages.h"
#include "core/report.h"

active_control global_active_control;

const active_size_row active_size_table[] = {
    {128, 500, 200}, {256, 400, 200}, {512, 200, 100}, {1024, 50, 50},
    {2048, 20, 20},  {4096, 20, 20},  {8192, 20, 20},  {0, 0, 0},
};

namespace {
constexpr const char* group_label = "system";
constexpr const char* unit_label = "connect";
}  // namespace

void active_control::build() {
  memory_spec general = {&global_memory.child_point,
                         configuration.active_block_size() * configuration.active_first_blocks(),
                         configuration.active_block_size() * configuration.active_more_blocks(),
                         configuration.active_block_size(), configuration.active_block_fit()};
  general_memory.build(&general);

  std::uint32_t count = 0;
  while (active_size_table[count].piece_size) ++count;
  if (count == 0)
    fatal_report(group_label, unit_label, "E3283",
                 "active_control::build: Nincs altalanos aktiv elem memory kezelo definialva !");
  classes = static_cast<active_size_class*>(
      global_memory.allocate(static_cast<std::int32_t>(count * sizeof(active_size_class))));
  class_count = count;
  for (std::uint32_t i = 0; i < count; ++i) {
    const active_size_row& row = active_size_table[i];
    active_size_class& entry = classes[i];
    entry.piece_size = row.piece_size;
    entry.class_point.init(&active_memory::actives);
    // Amounts are in bytes: the 128 row asks for 128 * 500 = 64000 first and 128 * 200 = 25600 as
    // the second amount.
    memory_spec spec = {&general_memory.child_point, static_cast<std::int32_t>(row.piece_size * row.first_count),
                        static_cast<std::int32_t>(row.piece_size * row.second_count),
                        static_cast<std::int32_t>(row.piece_size), 4};
    entry.memory.build(&spec);
  }
}

connect_point* active_control::create(std::int32_t size) {
  const std::int64_t need = std::int64_t(size) + std::int64_t(active_class_point_size);
  active_size_class* entry = nullptr;
  // The table ascends, so the first class that fits is the smallest: a need of 300 passes 128 and
  // 256 and takes 512. A need above 8192 ends in E0030.
  for (std::uint32_t i = 0; i < class_count; ++i)
    if (std::int64_t(classes[i].piece_size) >= need) {
      entry = &classes[i];
      break;
    }
  if (!entry)
    fatal_report(group_label, unit_label, "E0030",
                 "active_control::create: Tul nagy aktiv elem meret, nincs kezelo hozzarendelve !");
  auto* point = static_cast<connect_point*>(entry->memory.create());
  // empty_control accepts construct and destruct without doing anything, which lets
  // destroy_element take a plain allocation as well as a unit.
  point->init(&active_memory::empty_control);
  point->connect(&entry->class_point);
  return point;
}

void* active_control::allocate(std::int32_t size) { return create(size) + 1; }

void* active_control::create_element(connect_handler class_handler) {
  command ask[2] = {command_word(msg_type_size), 0};
  // No unit exists yet, so the class handler must answer msg_type_size without using its point.
  class_handler(nullptr, ask);
  const std::int32_t size = command_int(ask, 1);
  connect_point* point = create(size + static_cast<std::int32_t>(active_class_point_size));
  // The type's handler has to be in place first, or empty_control would swallow the construct
  // message.
  point->set_handler(class_handler);
  call_point_handler(point, msg_type_construct);
  return point + 1;
}

// The class point lies just before the unit. Destruct runs while the block is still linked; the
// release then travels over the link to actives, which returns the block.
void active_control::destroy_element(void* unit) {
  connect_point* point = static_cast<connect_point*>(unit) - 1;
  command destruct[1] = {command_word(msg_type_destruct)};
  point->handler(point, destruct);
  command released[2] = {command_word(msg_element_released), command_word(point)};
  point->send(released);
}

void active_control::destroy() {
  for (std::uint32_t i = 0; i < class_count; ++i) {
    active_size_class& entry = classes[i];
    // Blocks still linked get this message through their own handlers; a plain allocation among
    // them ends in E5281.
    command released[2] = {command_word(msg_element_released), command_word(&entry.class_point)};
    entry.class_point.send(released);
    entry.class_point.disconnect_all();
    entry.memory.destroy();
  }
  global_memory.release_piece(classes);
  classes = nullptr;
  class_count = 0;
  general_memory.destroy();
}

std::int32_t active_memory::actives(connect_point* point, command* cmd) {
  auto* entry = unit_of<active_size_class>(point, offsetof(active_size_class, class_point));
  switch (command_int(cmd, 0)) {
    case msg_type_size:
      command_set_int(cmd, 1, static_cast<std::int32_t>(entry->piece_size));
      return 0;
    case msg_element_released: {
      auto* block_point = command_ptr<connect_point>(cmd, 1);
      // Unlinking comes first, or class_point would keep a peer in memory already given back.
      block_point->disconnect_all();
      entry->memory.release(block_point);
      return 0;
    }
    default:
      fatal_report(group_label, unit_label, "E5226", "active_memory::actives: Nem kiertekelheto command !");
  }
}

std::int32_t active_memory::empty_control(connect_point*, command* cmd) {
  switch (command_int(cmd, 0)) {
    case msg_type_construct:
    case msg_type_destruct:
      return 0;
    default:
      fatal_report(group_label, unit_label, "E5281", "active_memory::empty_control: Nem kiertekelheto command !");
  }
}
