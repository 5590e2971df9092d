// Sensor selectors: the integers 0-15 and the words that stand for a sensor
// category (its collision group in the room lists) and one bit of its
// masks, and the reading of a line of such words. No state.
#pragma once

#include <cstdint>

#include "core/keyword_table.h"

struct command_line;

// {word, selector} in selector order, long word first, then its short form.
extern const keyword_entry sensor_selector_words[];

// Category -1 (every room list) and mask -1 (every bit): "direct".
constexpr std::int32_t sensor_direct_selector = 0;
constexpr std::int32_t sensor_gravity_selector = 1;

// Selectors of 16 or more are fatal (E0000).
void sensor_select_category_and_mask(std::int32_t* category, std::int32_t* mask, std::int32_t selector);
std::int32_t sensor_get_category(std::int32_t selector);
std::int32_t sensor_get_mask(std::int32_t selector);
// The selector of one mask bit of category 2, 3 or 4 (else E5218); a mask
// that is not one bit of that category is fatal (E3005).
std::int32_t sensor_get_selector_by_category_and_mask(std::int32_t category, std::int32_t mask);
// Category -1 and mask 0, then each word's mask ORed in and its category
// taken; 0 at an unknown word or one of another category than the one set
// (the values left as far as they got), else 1.
std::uint32_t sensor_read_selectors(std::int32_t* category, std::int32_t* mask, command_line* line);
