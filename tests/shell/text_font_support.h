// Shared set-up of the text font and statistics tests: the memory system,
// the scene control with the scene chunk loaders and the project file
// registry searching the block font of program/menu.vesk; at the end
// everything taken from the system heap has gone back.
#pragma once

#include <gtest/gtest.h>

#include "core/configuration.h"
#include "core/memory.h"
#include "core/project_file_control.h"
#include "render/scene/load/scene_chunks.h"
#include "render/scene/scene_control.h"

namespace font_test {

// Character i of program/menu.vesk is 40 + 2 (i mod 7) wide, the
// background 100 (make_menu_font.py).
inline float design_width(int index) { return index == 37 ? 100.0f : 40.0f + 2.0f * float(index % 7); }

inline const char* const fixture_folders[] = {"program/", nullptr};

class font_fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    configuration.set_defaults();
    memory_system_init();
    scene_control.init();
    scene_chunks_register();
    project_file_control.init();
    project_file_control.set_search_paths(fixture_folders);
  }
  void TearDown() override {
    project_file_control.destroy();
    scene_control.release();
    scene_chunks_unregister();
    memory_system_exit();
    EXPECT_EQ(global_memory.get_allocated(), 0);
  }
};

}  // namespace font_test
