// Shared fixture of the scene tests: the memory system with the managers
// that the scene control would own (frame and scratch memory, the general
// scene pool, the renderer's chain pool) filled into scene_frame, a check that
// every byte went back, and builders of pieces as the object loader makes them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/chain_pool.h"
#include "core/configuration.h"
#include "core/memory.h"
#include "core/memory_free.h"
#include "core/memory_simple.h"
#include "render/scene/piece.h"
#include "render/scene/scene_frame.h"

inline std::string scene_report(const std::string& message) { return "system:: connect:: " + message + " "; }
inline std::string scene_code(const std::string& code) { return "system:: connect:: Error code: " + code; }

class scene_test : public ::testing::Test {
 protected:
  void SetUp() override {
    configuration.set_defaults();
    memory_system_init();
    scene_frame.init();
    memory_spec frame_spec{&global_memory.child_point, configuration.scene_memory_first(),
                           configuration.scene_memory_more(), 32, 4};
    frame.build(&frame_spec);
    memory_spec scratch_spec{&global_memory.child_point, configuration.frame_scratch_first(),
                             configuration.frame_scratch_more(), 32, 4};
    scratch.build(&scratch_spec);
    memory_spec pool_spec{&global_memory.child_point, configuration.scene_pool_first(),
                          configuration.scene_pool_more(), 32, 4};
    pool.build(&pool_spec);
    const std::int32_t block = configuration.scene_chain_block_size();
    memory_spec chain_spec{&global_memory.chain_child_point, block * configuration.scene_chain_first_blocks(),
                           block * configuration.scene_chain_more_blocks(), block, block};
    chains.build(&chain_spec);
    scene_frame.frame_memory = &frame;
    scene_frame.scratch_memory = &scratch;
    scene_frame.scene_pool = &pool;
    scene_frame.chains = &chains;
    frame.get_mark(&frame_start);
    scratch.get_mark(&scratch_start);
    pool_free_at_start = pool.get_free_size();
  }
  void TearDown() override {
    char* mark;
    scratch.get_mark(&mark);
    EXPECT_EQ(mark, scratch_start) << "the scratch memory is back at its start after every walk";
    chains.destroy();
    pool.destroy();
    scratch.destroy();
    frame.destroy();
    memory_system_exit();
    EXPECT_EQ(global_memory.get_allocated(), 0);
  }

  memory_simple frame;
  memory_simple scratch;
  memory_free pool;
  chain_pool chains;
  char* frame_start = nullptr;
  char* scratch_start = nullptr;
  std::int64_t pool_free_at_start = 0;
};

// A face as listed in an object: corner indexes (a triangle has 3) and a
// texture index.
struct face_spec {
  std::vector<std::uint32_t> corners;
  std::int32_t texture = 0;
};
struct group_spec {
  std::uint32_t first;
  std::uint32_t count;
};

// Builds a piece in the scene pool as the object loader does (points for
// vertex count + 2 x face count, corner indexes not yet offsets).
inline piece* make_piece(const std::vector<vector>& vertices, const std::vector<face_spec>& faces,
                         const std::vector<group_spec>& groups) {
  auto* p = static_cast<piece*>(scene_pool_allocate(1, sizeof(piece)));
  *p = piece{};
  p->init();
  p->vertex_count = std::uint32_t(vertices.size());
  p->points = static_cast<vector*>(
      scene_pool_allocate(piece_point_capacity(std::int64_t(vertices.size()), std::int64_t(faces.size())), sizeof(vector)));
  for (std::size_t i = 0; i < vertices.size(); ++i) p->points[i] = vertices[i];
  p->face_count = p->normal_count = std::uint32_t(faces.size());
  p->faces = static_cast<face*>(scene_pool_allocate(std::int64_t(faces.size()), sizeof(face)));
  for (std::size_t i = 0; i < faces.size(); ++i) {
    face f{};
    f.texture_index = faces[i].texture;
    for (std::size_t k = 0; k < 4; ++k)
      f.vertices[k] = faces[i].corners[k < faces[i].corners.size() ? k : faces[i].corners.size() - 1];
    p->faces[i] = f;
  }
  p->group_count = std::uint32_t(groups.size());
  p->groups = static_cast<face_group*>(scene_pool_allocate(std::int64_t(groups.size()), sizeof(face_group)));
  for (std::size_t g = 0; g < groups.size(); ++g) p->groups[g] = face_group{0, 0.0f, groups[g].count, groups[g].first, nullptr};
  placement::identity(&p->place);
  return p;
}

// The unit cube [0, 1]^3 scaled and moved: eight corners, six outward quads.
inline std::vector<vector> cube_vertices(float size = 1.0f, vector at = {0.0f, 0.0f, 0.0f}) {
  std::vector<vector> v;
  for (int i = 0; i < 8; ++i)
    v.push_back(vector{at.x + ((i & 1) ? size : 0.0f), at.y + ((i & 2) ? size : 0.0f), at.z + ((i & 4) ? size : 0.0f)});
  return v;
}
inline std::vector<face_spec> cube_faces(std::uint32_t base = 0) {
  const std::uint32_t q[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  std::vector<face_spec> f;
  for (const auto& c : q) f.push_back(face_spec{{c[0] + base, c[1] + base, c[2] + base, c[3] + base}, 0});
  return f;
}
