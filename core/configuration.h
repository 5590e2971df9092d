// The configuration record: 88 numeric settings (32-bit integers or single
// floats) that size the pools and fix the limits and constants of the game.
// Filled with the built-in defaults once at the start of the game thread and
// read by name afterwards.
#pragma once

#include <bit>
#include <cstdint>

constexpr int configuration_word_count = 88;

struct configuration_record {
  std::uint32_t words[configuration_word_count];

  void set_defaults();
  void release() {}

  std::int32_t int_word(int n) const { return static_cast<std::int32_t>(words[n]); }
  float float_word(int n) const { return std::bit_cast<float>(words[n]); }
  void set_int(int n, std::int32_t v) { words[n] = static_cast<std::uint32_t>(v); }
  void set_float(int n, float v) { words[n] = std::bit_cast<std::uint32_t>(v); }

  std::int32_t connect_chain_block_size() const { return int_word(0); }
  std::int32_t connect_chain_first_blocks() const { return int_word(1); }
  std::int32_t connect_chain_more_blocks() const { return int_word(2); }
  std::int32_t active_block_size() const { return int_word(3); }
  std::int32_t active_first_blocks() const { return int_word(4); }
  std::int32_t active_more_blocks() const { return int_word(5); }
  std::int32_t active_block_fit() const { return int_word(6); }
  std::int32_t reserved_7() const { return int_word(7); }
  std::int32_t reserved_8() const { return int_word(8); }
  std::int32_t reserved_9() const { return int_word(9); }
  float axis_snap_epsilon() const { return float_word(10); }
  float turn_speed_snap_epsilon() const { return float_word(11); }
  float zero_epsilon() const { return float_word(12); }
  std::int32_t project_file_first_count() const { return int_word(13); }
  std::int32_t project_file_more_count() const { return int_word(14); }
  std::int32_t registry_small_piece_size() const { return int_word(15); }
  std::int32_t registry_small_first_count() const { return int_word(16); }
  std::int32_t registry_small_more_count() const { return int_word(17); }
  std::int32_t registry_large_piece_size() const { return int_word(18); }
  std::int32_t registry_large_first_count() const { return int_word(19); }
  std::int32_t registry_large_more_count() const { return int_word(20); }
  std::int32_t chunk_block_memory_first() const { return int_word(21); }
  std::int32_t chunk_block_memory_more() const { return int_word(22); }
  std::int32_t chunk_block_min_records() const { return int_word(23); }
  std::int32_t scene_chain_block_size() const { return int_word(24); }
  std::int32_t scene_chain_first_blocks() const { return int_word(25); }
  std::int32_t scene_chain_more_blocks() const { return int_word(26); }
  std::int32_t scene_memory_first() const { return int_word(27); }
  std::int32_t scene_memory_more() const { return int_word(28); }
  std::int32_t frame_scratch_first() const { return int_word(29); }
  std::int32_t frame_scratch_more() const { return int_word(30); }
  std::int32_t scene_work_first() const { return int_word(31); }
  std::int32_t scene_work_more() const { return int_word(32); }
  std::int32_t scene_pool_first() const { return int_word(33); }
  std::int32_t scene_pool_more() const { return int_word(34); }
  std::int32_t texture_store_first() const { return int_word(35); }
  std::int32_t texture_store_more() const { return int_word(36); }
  std::int32_t reserved_37() const { return int_word(37); }
  std::int32_t game_chain_block_size() const { return int_word(38); }
  std::int32_t game_chain_first_blocks() const { return int_word(39); }
  std::int32_t game_chain_more_blocks() const { return int_word(40); }
  std::int32_t event_pool_first_count() const { return int_word(41); }
  std::int32_t event_pool_more_count() const { return int_word(42); }
  float same_moment_window() const { return float_word(43); }
  std::int32_t same_moment_limit() const { return int_word(44); }
  float retime_limit() const { return float_word(45); }
  float game_time_difference_minimum() const { return float_word(46); }
  float game_time_difference_maximum() const { return float_word(47); }
  std::int32_t command_line_first_count() const { return int_word(48); }
  std::int32_t command_line_more_count() const { return int_word(49); }
  float mover_rest_refresh_time() const { return float_word(50); }
  float mover_move_refresh_time() const { return float_word(51); }
  float mover_path_refresh_time() const { return float_word(52); }
  float mover_short_refresh_time() const { return float_word(53); }
  float simple_mover_refresh_time() const { return float_word(54); }
  float rotator_rest_refresh_time() const { return float_word(55); }
  float rotator_follow_refresh_time() const { return float_word(56); }
  float rotator_turn_refresh_time() const { return float_word(57); }
  float rotator_short_refresh_time() const { return float_word(58); }
  float simple_rotator_refresh_time() const { return float_word(59); }
  float gravity_acceleration() const { return float_word(60); }
  std::int32_t scratch_arena_first() const { return int_word(61); }
  std::int32_t scratch_arena_more() const { return int_word(62); }
  float collision_tolerance() const { return float_word(63); }
  float response_tolerance() const { return float_word(64); }
  float contact_push() const { return float_word(65); }
  float overlap_skin() const { return float_word(66); }
  float step_in_sweep_skin() const { return float_word(67); }
  float step_in_overlap_skin() const { return float_word(68); }
  float step_out_sweep_skin() const { return float_word(69); }
  float step_out_overlap_skin() const { return float_word(70); }
  float sensor_widening() const { return float_word(71); }
  float contact_speed_epsilon() const { return float_word(72); }
  float contact_response_scale() const { return float_word(73); }
  float static_model_offset_factor() const { return float_word(74); }
  float static_model_edge_factor() const { return float_word(75); }
  std::int32_t small_piece_first_count() const { return int_word(76); }
  std::int32_t small_piece_more_count() const { return int_word(77); }
  std::int32_t rest_glue_steps() const { return int_word(78); }
  std::int32_t rest_stop_steps() const { return int_word(79); }
  float glue_delay() const { return float_word(80); }
  std::int32_t user_control_first_count() const { return int_word(81); }
  std::int32_t user_control_more_count() const { return int_word(82); }
  float user_control_refresh_time() const { return float_word(83); }
  float camera_zoom() const { return float_word(84); }
  float milliseconds_per_second() const { return float_word(85); }
  std::int32_t player_control_priority() const { return int_word(86); }
  std::int32_t option_control_priority() const { return int_word(87); }
};

extern configuration_record configuration;
