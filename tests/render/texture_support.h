// Shared set-up of the texture tests: the memory system, the general pool
// and the texture pixel store as the scene control builds them, the texture
// device owned by the test, a game clock and timer user that the test drives
// by hand, and the texture chunk loader in the chunk-type table.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/configuration.h"
#include "core/memory_free.h"
#include "core/memory_movable.h"
#include "core/messages.h"
#include "core/project_file_test_support.h"
#include "render/texture/texture.h"
#include "schedule/event_control.h"
#include "schedule/game_mode.h"
#include "schedule/timed_control.h"

namespace texture_testing {

// The game clock of the tests: the scheduler itself, with its game time set
// by hand and the texture event's messages delivered by the test.
inline void set_now(float time) { timed_control.game_time = time; }

// Sends a message to the texture event's handler as the event control would.
inline std::int32_t deliver(std::int32_t message, float word1 = 0.0f) {
  command cmd[2] = {command_word(message), command_word(word1)};
  return event_connect(nullptr, cmd);
}

// The events queued for the texture event's timer user, in time order.
struct scheduled_event {
  float time;
  std::int32_t message;
};
inline std::vector<scheduled_event> scheduled() {
  std::vector<scheduled_event> out;
  if (!texture_event::state.timer_user_alive) return out;
  for (timed_event* e = texture_event::state.timer_user.first_event; e; e = e->next)
    out.push_back({e->time, command_int(e->message, 0)});
  return out;
}

// How many times the texture event's timer user is listed among the play
// mode's timer users: 1 while it lives, 0 once it has ended.
inline int texture_timer_users() {
  int n = 0;
  chain_pool& pool = event_control.user_lists;
  for (std::uintptr_t* slot = pool.first_slot(event_control.users); slot; slot = pool.next_slot(event_control.users, slot))
    if (*slot == reinterpret_cast<std::uintptr_t>(&texture_event::state.timer_user)) ++n;
  return n;
}

// Bytes of the pieces of a movable memory that are in use.
inline std::int64_t used_bytes(const memory_movable& store) {
  std::int64_t used = 0;
  for (memory_piece* p = store.store.pieces; p; p = p->next)
    if (!(p->flags & memory_piece_free)) used += static_cast<std::int64_t>(p->size);
  return used;
}

// The pools of the scene control that textures come from.
struct texture_memories {
  memory_free general_pool;
  memory_movable pixel_store;

  void build() {
    memory_spec pool = {&global_memory.child_point, configuration.scene_pool_first(), configuration.scene_pool_more(),
                        32, 4};
    general_pool.build(&pool);
    memory_spec store = {&global_memory.child_point, configuration.texture_store_first(),
                         configuration.texture_store_more(), 32, 4};
    pixel_store.build(&store);
  }
  void destroy() {
    pixel_store.release_all();
    general_pool.destroy();
  }
};

// A project file fixture with the texture device running. TearDown releases
// the device and checks that the pixel store holds nothing.
class texture_test : public project_file_testing::project_file_test {
 protected:
  texture_memories memories;
  bool device_running = false;

  void SetUp() override {
    project_file_testing::project_file_test::SetUp();
    schedule_start();
    texture_hardware = {};
    texture_material_hook = nullptr;
    texture_chunk_register();
    memories.build();
    texture_device::init(&memories.general_pool, &memories.pixel_store);
    device_running = true;
  }
  void TearDown() override {
    release_device();
    memories.destroy();
    chunk_type_set_loader(0, unlinked_chunk_loader);
    texture_event::end_timer_user();
    schedule_stop();
    project_file_testing::project_file_test::TearDown();
  }
  // The scene control's end: every texture released, the store empty.
  void release_device() {
    if (!device_running) return;
    device_running = false;
    texture_device::release();
    EXPECT_EQ(used_bytes(memories.pixel_store), 0);
    EXPECT_FALSE(texture_device::state.point.is_connected());
  }

  // A texture filled with source texels 0xRRGGBB in texel-index order.
  static texture* make(std::int32_t x, std::int32_t y, const std::vector<std::uint32_t>& texels) {
    texture* t = texture_create(x, y);
    std::uint8_t* s = t->get_source_data();
    for (std::size_t i = 0; i < texels.size(); ++i) {
      s[3 * i] = static_cast<std::uint8_t>(texels[i] >> 16);
      s[3 * i + 1] = static_cast<std::uint8_t>(texels[i] >> 8);
      s[3 * i + 2] = static_cast<std::uint8_t>(texels[i]);
    }
    t->convert_to_16bit();
    return t;
  }
};

// The reports of the texture code: labels "scene" and "texture"; a message
// without arguments is followed by its blank and the name piece's blank.
inline std::string texture_text(const std::string& message) { return "scene:: texture:: " + message + "  "; }
inline std::string texture_line_text(const std::string& message) { return "scene:: texture:: " + message + " "; }
inline std::string texture_code(const std::string& code) { return "scene:: texture:: Error code: " + code; }

}  // namespace texture_testing
