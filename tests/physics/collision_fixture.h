// The fixture of the collision tests: the memory system and the scratch
// arena, the default tolerance and skins, and every byte back at the end.
#pragma once

#include <gtest/gtest.h>

#include "core/configuration.h"
#include "core/memory.h"
#include "core/memory_simple.h"
#include "physics/collision/collision_detect.h"
#include "tests/physics/collision_support.h"

class collision_fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    configuration.set_defaults();
    memory_system_init();
    arena.build();
    arena.memory.get_mark(&mark);
    setup = collision_setup::from_configuration(0.0f, &arena.memory);
  }
  void TearDown() override {
    char* now;
    arena.memory.get_mark(&now);
    EXPECT_EQ(now, mark) << "every test gives its scratch memory back";
    arena.release();
    memory_system_exit();
    EXPECT_EQ(global_memory.get_allocated(), 0);
  }
  scratch_arena arena{};
  char* mark = nullptr;
  collision_setup setup{};
};
