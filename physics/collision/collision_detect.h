// The four collision questions between two shapes of kind model or sphere
// (collision_kind): the first touch, overlap at one moment, and when a
// contact begins and ends. Each switches on the first kind, then on the
// second, and calls the one pair test that fits, swapping a sphere-model
// pair into model-sphere order. No state; an unknown kind is fatal.
#pragma once

#include <cstdint>

#include "physics/collision/collision_shapes.h"
#include "physics/collision/collision_tests.h"

// The datum of a model is its static_model_list, of a sphere the address of
// its radius, read at the call.
std::uint32_t collision_detect(std::uint32_t kind_a, const void* datum_a, std::uint32_t kind_b, const void* datum_b,
                               collision_result* r, const collision_setup* s);
std::uint32_t collision_detect_modell(const static_model_list* a, std::uint32_t kind_b, const void* datum_b,
                                      collision_result* r, const collision_setup* s);
std::uint32_t collision_detect_sphere(const float* radius_a, std::uint32_t kind_b, const void* datum_b,
                                      collision_result* r, const collision_setup* s);

std::uint32_t collision_detect_in_moment(std::uint32_t kind_a, const void* datum_a, const vector* place_a,
                                         std::uint32_t kind_b, const void* datum_b, const vector* place_b,
                                         const collision_setup* s);
std::uint32_t collision_detect_in_moment_modell(const static_model_list* a, const vector* place_a,
                                                std::uint32_t kind_b, const void* datum_b, const vector* place_b,
                                                const collision_setup* s);
std::uint32_t collision_detect_in_moment_sphere(const float* radius_a, const vector* place_a, std::uint32_t kind_b,
                                                const void* datum_b, const vector* place_b,
                                                const collision_setup* s);

std::uint32_t step_in_detect(std::uint32_t kind_a, const void* datum_a, std::uint32_t kind_b, const void* datum_b,
                             step_result* r, const collision_setup* s);
std::uint32_t step_in_detect_modell(const static_model_list* a, std::uint32_t kind_b, const void* datum_b,
                                    step_result* r, const collision_setup* s);
std::uint32_t step_in_detect_sphere(const float* radius_a, std::uint32_t kind_b, const void* datum_b, step_result* r,
                                    const collision_setup* s);

std::uint32_t step_out_detect(std::uint32_t kind_a, const void* datum_a, std::uint32_t kind_b, const void* datum_b,
                              step_result* r, const collision_setup* s);
std::uint32_t step_out_detect_modell(const static_model_list* a, std::uint32_t kind_b, const void* datum_b,
                                     step_result* r, const collision_setup* s);
std::uint32_t step_out_detect_sphere(const float* radius_a, std::uint32_t kind_b, const void* datum_b,
                                     step_result* r, const collision_setup* s);
