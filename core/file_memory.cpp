#include "core/file_memory.h"

#include "core/file.h"
#include "core/memory.h"
#include "core/messages.h"

file_memory global_file_memory;

void file_memory::create() {
  point.init(empty_connect_handler);
  memory_spec spec = {&global_memory.child_point, file_memory_first_allocation, file_memory_second_allocation, 4, 4};
  memory.build(&spec);
}

void file_memory::add_file(file* f) {
  f->point.add_peer(&point);
  point.add_peer(&f->point);
}

void* file_memory::alloc(std::int32_t size) { return memory.create(size); }

void file_memory::free(void* buffer) { memory.release(buffer); }

void file_memory::close_all() {
  command cmd[1] = {command_word(msg_file_close)};
  point.send(cmd);
}

void file_memory::destroy() {
  close_all();
  // Each file's handler resets it; a reset never unlinks, so one send reaches
  // every file in link order.
  command cmd[1] = {command_word(msg_remove)};
  point.send(cmd);
  memory.destroy();
  point.disconnect_all();
}
