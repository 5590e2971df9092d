// The two numberings of collision shape kinds, side by side so that no caller
// mixes them: the excluder's shape word and the collision dispatchers' kind.
// Constants only.
#pragma once

#include <cstdint>

// What an excluder holds as its shape (0 when it takes part in nothing).
namespace excluder_shape {
constexpr std::uint32_t none = 0;
constexpr std::uint32_t sphere = 1;
constexpr std::uint32_t model = 2;
}  // namespace excluder_shape

// The kind that the collision dispatchers switch on. Its datum is the model
// itself (a static_model_list) or the address of the sphere's radius (float).
namespace collision_kind {
constexpr std::uint32_t model = 0;
constexpr std::uint32_t sphere = 1;
}  // namespace collision_kind
