// Poisoning of the managers' free space under AddressSanitizer: a manager
// marks what it holds but has not handed out, so that a use after free inside
// a pool is reported like one from malloc. Without the sanitizer all of this
// compiles to nothing.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define VESK_MEMORY_POISONING 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VESK_MEMORY_POISONING 1
#endif
#endif

#if defined(VESK_MEMORY_POISONING)
#include <sanitizer/asan_interface.h>

// A manager's own reads and writes of the words it keeps in poisoned space
// (free-list links, free records) are not checked.
#define MEMORY_OWN_ACCESS __attribute__((no_sanitize_address))

inline constexpr bool memory_poisoning = true;
// Marks [address, address + size) as not to be touched by the program.
inline void memory_poison(const void* address, std::size_t size) { __asan_poison_memory_region(address, size); }
// Marks [address, address + size) as usable again.
inline void memory_unpoison(const void* address, std::size_t size) { __asan_unpoison_memory_region(address, size); }
inline bool memory_is_poisoned(const void* address) { return __asan_address_is_poisoned(address) != 0; }
#else
#define MEMORY_OWN_ACCESS

inline constexpr bool memory_poisoning = false;
inline void memory_poison(const void*, std::size_t) {}
inline void memory_unpoison(const void*, std::size_t) {}
inline bool memory_is_poisoned(const void*) { return false; }
#endif

// Reads a word that a manager keeps in space it has poisoned.
template <typename T>
MEMORY_OWN_ACCESS inline T memory_own_load(const T* address) {
  return *address;
}
