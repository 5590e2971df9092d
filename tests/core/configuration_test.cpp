/*
 * Pins the default of each configuration word to a hand-written table, so a default changed on one
 * side alone fails here. The first test walks the table's rows in order and reads every word of a
 * freshly filled record by number and by name. The second alters some words of a copy and checks
 * that set_defaults brings back the same bytes. The tests share only the read-only table and work
 * on local records, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

#include "core/configuration.h"

namespace {

// Every word of the record: its number, its reader and its default. Integer
// words compare exactly; float words compare bit for bit with the nearest
// single-precision value of the decimal default.
struct word_default {
  // Has to equal the row's index, because the first test uses both to address the same word.
  int number;
  const char* name;
  // Picks the half of the row that counts. For an integer word float_value is 0 and read_float is
  // null, for a float word int_value is 0 and read_int is null, so look here before calling a
  // reader.
  bool is_float;
  std::int32_t int_value;
  float float_value;
  std::int32_t (*read_int)(const configuration_record&);
  float (*read_float)(const configuration_record&);
};

// The accessor's name is given once and serves as text and as call, so a failure message names the
// word that was read. INT_WORD(3, active_block_size, 16384) gives the text active_block_size and a
// lambda that returns c.active_block_size().
#define INT_WORD(n, name, value) \
  word_default { n, #name, false, value, 0.0f, [](const configuration_record& c) { return c.name(); }, nullptr }
#define FLOAT_WORD(n, name, value) \
  word_default { n, #name, true, 0, value, nullptr, [](const configuration_record& c) { return c.name(); } }

// Words 0, 24 and 38 (the chain block sizes) are 64: chain slots are
// pointer-sized, and a 64-byte block keeps the 7 slots of a block.
const std::vector<word_default>& defaults() {
  // Built once, at the first call, and kept until the program ends, so references to its rows stay
  // valid.
  static const std::vector<word_default> table = {
      INT_WORD(0, connect_chain_block_size, 64),
      INT_WORD(1, connect_chain_first_blocks, 1000),
      INT_WORD(2, connect_chain_more_blocks, 1000),
      INT_WORD(3, active_block_size, 16384),
      INT_WORD(4, active_first_blocks, 50),
      INT_WORD(5, active_more_blocks, 50),
      INT_WORD(6, active_block_fit, 32),
      INT_WORD(7, reserved_7, 256),
      INT_WORD(8, reserved_8, 100),
      INT_WORD(9, reserved_9, 100),
      FLOAT_WORD(10, axis_snap_epsilon, 0.00001f),
      FLOAT_WORD(11, turn_speed_snap_epsilon, 1e-16f),
      FLOAT_WORD(12, zero_epsilon, 1e-16f),
      INT_WORD(13, project_file_first_count, 10),
      INT_WORD(14, project_file_more_count, 10),
      INT_WORD(15, registry_small_piece_size, 64),
      INT_WORD(16, registry_small_first_count, 1024),
      INT_WORD(17, registry_small_more_count, 1024),
      INT_WORD(18, registry_large_piece_size, 256),
      INT_WORD(19, registry_large_first_count, 256),
      INT_WORD(20, registry_large_more_count, 128),
      INT_WORD(21, chunk_block_memory_first, 50000),
      INT_WORD(22, chunk_block_memory_more, 50000),
      INT_WORD(23, chunk_block_min_records, 10),
      INT_WORD(24, scene_chain_block_size, 64),
      INT_WORD(25, scene_chain_first_blocks, 5000),
      INT_WORD(26, scene_chain_more_blocks, 1000),
      INT_WORD(27, scene_memory_first, 1000000),
      INT_WORD(28, scene_memory_more, 200000),
      INT_WORD(29, frame_scratch_first, 100000),
      INT_WORD(30, frame_scratch_more, 100000),
      INT_WORD(31, scene_work_first, 200000),
      INT_WORD(32, scene_work_more, 200000),
      INT_WORD(33, scene_pool_first, 2500000),
      INT_WORD(34, scene_pool_more, 500000),
      INT_WORD(35, texture_store_first, 8000000),
      INT_WORD(36, texture_store_more, 8000000),
      INT_WORD(37, reserved_37, 1024),
      INT_WORD(38, game_chain_block_size, 64),
      INT_WORD(39, game_chain_first_blocks, 100),
      INT_WORD(40, game_chain_more_blocks, 20),
      INT_WORD(41, event_pool_first_count, 1000),
      INT_WORD(42, event_pool_more_count, 200),
      FLOAT_WORD(43, same_moment_window, 0.0001f),
      INT_WORD(44, same_moment_limit, 1000),
      FLOAT_WORD(45, retime_limit, 1024.0f),
      FLOAT_WORD(46, game_time_difference_minimum, 2.0f),
      FLOAT_WORD(47, game_time_difference_maximum, 100.0f),
      INT_WORD(48, command_line_first_count, 50),
      INT_WORD(49, command_line_more_count, 10),
      FLOAT_WORD(50, mover_rest_refresh_time, 2000.0f),
      FLOAT_WORD(51, mover_move_refresh_time, 100.0f),
      FLOAT_WORD(52, mover_path_refresh_time, 100.0f),
      FLOAT_WORD(53, mover_short_refresh_time, 50.0f),
      FLOAT_WORD(54, simple_mover_refresh_time, 100.0f),
      FLOAT_WORD(55, rotator_rest_refresh_time, 2000.0f),
      FLOAT_WORD(56, rotator_follow_refresh_time, 500.0f),
      FLOAT_WORD(57, rotator_turn_refresh_time, 100.0f),
      FLOAT_WORD(58, rotator_short_refresh_time, 50.0f),
      FLOAT_WORD(59, simple_rotator_refresh_time, 100.0f),
      FLOAT_WORD(60, gravity_acceleration, -0.001f),
      INT_WORD(61, scratch_arena_first, 100000),
      INT_WORD(62, scratch_arena_more, 100000),
      FLOAT_WORD(63, collision_tolerance, 0.1f),
      FLOAT_WORD(64, response_tolerance, 0.001f),
      FLOAT_WORD(65, contact_push, 0.0f),
      FLOAT_WORD(66, overlap_skin, 0.0f),
      FLOAT_WORD(67, step_in_sweep_skin, 0.4f),
      FLOAT_WORD(68, step_in_overlap_skin, 0.5f),
      FLOAT_WORD(69, step_out_sweep_skin, 0.8f),
      FLOAT_WORD(70, step_out_overlap_skin, 0.9f),
      FLOAT_WORD(71, sensor_widening, 1.0f),
      FLOAT_WORD(72, contact_speed_epsilon, 1e-10f),
      FLOAT_WORD(73, contact_response_scale, 100.0f),
      FLOAT_WORD(74, static_model_offset_factor, 0.02f),
      FLOAT_WORD(75, static_model_edge_factor, 0.01f),
      INT_WORD(76, small_piece_first_count, 100),
      INT_WORD(77, small_piece_more_count, 100),
      INT_WORD(78, rest_glue_steps, 4),
      INT_WORD(79, rest_stop_steps, 6),
      FLOAT_WORD(80, glue_delay, 2.0f),
      INT_WORD(81, user_control_first_count, 10),
      INT_WORD(82, user_control_more_count, 10),
      FLOAT_WORD(83, user_control_refresh_time, 5.0f),
      FLOAT_WORD(84, camera_zoom, 150.0f),
      FLOAT_WORD(85, milliseconds_per_second, 1000.0f),
      INT_WORD(86, player_control_priority, 2),
      INT_WORD(87, option_control_priority, 1),
  };
  return table;
}

TEST(configuration_record, every_word_holds_its_default_under_its_name) {
  configuration_record c;
  // Fills the record with a pattern that no default has, so a word that set_defaults left out
  // shows up as 0xa5a5a5a5. On a zeroed record a forgotten word whose default is 0, such as 65 or
  // 66, would go unnoticed.
  std::memset(&c, 0xa5, sizeof c);
  c.set_defaults();
  // Stops the test at a wrong size: a longer table would lead the loop past the record's words, a
  // shorter one would leave words unchecked.
  ASSERT_EQ(defaults().size(), std::size_t(configuration_word_count));
  for (std::size_t i = 0; i < defaults().size(); ++i) {
    const word_default& w = defaults()[i];
    ASSERT_EQ(w.number, int(i)) << "table out of order at " << w.name;
    if (w.is_float) {
      // Compares bits, since == would accept -0.0 (0x80000000) where the default is +0.0
      // (0x00000000). The raw word is held against the table here; the next two lines hold the
      // named and the numbered accessor against the raw word.
      EXPECT_EQ(c.words[i], std::bit_cast<std::uint32_t>(w.float_value)) << w.number << " " << w.name;
      EXPECT_EQ(std::bit_cast<std::uint32_t>(w.read_float(c)), c.words[i]) << w.number << " " << w.name;
      EXPECT_EQ(std::bit_cast<std::uint32_t>(c.float_word(w.number)), c.words[i]) << w.number << " " << w.name;
    } else {
      // An accessor that reads a neighbouring word fails here unless both words share a default,
      // as 1 and 2 do with 1000.
      EXPECT_EQ(c.int_word(w.number), w.int_value) << w.number << " " << w.name;
      EXPECT_EQ(w.read_int(c), w.int_value) << w.number << " " << w.name;
    }
  }
}

TEST(configuration_record, set_defaults_restores_altered_words) {
  configuration_record c;
  c.set_defaults();
  configuration_record altered = c;
  // Takes the reserved integer words, which also have defaults to restore, and word 65, a float
  // word that gets an integer written over it.
  for (int n : {7, 8, 9, 37, 65}) altered.set_int(n, -12345);
  altered.set_float(60, 3.0f);
  altered.set_defaults();
  // Covers the whole record at once. altered began as a copy of c, and the test above holds such a
  // freshly filled record to the table.
  EXPECT_EQ(std::memcmp(&altered, &c, sizeof c), 0);
  EXPECT_EQ(c.gravity_acceleration(), -0.001f);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(c.contact_push()), 0u);  // +0.0, not -0.0
  EXPECT_EQ(std::bit_cast<std::uint32_t>(c.overlap_skin()), 0u);
}

}  // namespace
