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

namespace texture_testing {

// The clock and the one timer user of the tests.
struct test_clock {
  float now = 0.0f;
  connect_handler handler = nullptr;
  int constructed = 0;
  int destroyed = 0;
  struct event {
    float time;
    std::int32_t message;
  };
  std::vector<event> scheduled;
  // A heap object per timer user, so that ending one twice is a double free
  // under AddressSanitizer as well as a count.
  int* user = nullptr;
};
inline test_clock game_clock;

inline void* construct_user(connect_handler handler) {
  game_clock.handler = handler;
  ++game_clock.constructed;
  game_clock.user = new int(7);
  return game_clock.user;
}
inline void destroy_user(void* user) {
  ++game_clock.destroyed;
  delete static_cast<int*>(user);
  if (user == game_clock.user) game_clock.user = nullptr;
}
inline void schedule(void*, float time, std::int32_t message) { game_clock.scheduled.push_back({time, message}); }
inline float now() { return game_clock.now; }

// Sends a message to the timer user's handler as the event control would.
inline std::int32_t deliver(std::int32_t message, float word1 = 0.0f) {
  command cmd[2] = {command_word(message), command_word(word1)};
  return game_clock.handler(nullptr, cmd);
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
    game_clock = test_clock{};
    render_clock = {construct_user, destroy_user, schedule, now};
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
    render_clock_reset();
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
