// The ".anim" file of one skeletal model and the small file class it is
// read and written through. Records are tagged, fixed-size and
// little-endian; words that hold list heads in memory are 32-bit in the
// file, written as 0 and never read. The reader bounds every count, index
// and name by the format's limits and fails on a short or damaged file.
// The writer replaces a file through a temporary, keeping the earlier file
// under the name with ".autobackup" appended. Game thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "creatures/animation/animation_records.h"

// The tags, as 32-bit words (in the file: 71 4E 71 4E and so on).
constexpr std::uint32_t animation_model_tag = 0x4E714E71u;
constexpr std::uint32_t animation_motion_tag = 0x4E714E72u;
constexpr std::uint32_t animation_keyframe_tag = 0x4E714E73u;
constexpr std::uint32_t animation_bone_tag = 0x4E714E74u;
constexpr std::uint32_t animation_bone_position_tag = 0x4E714E75u;

// Record sizes in the file, without the tag.
constexpr std::size_t animation_model_record_size = 76;
constexpr std::size_t animation_motion_record_size = 80;
constexpr std::size_t animation_keyframe_record_size = 56;
constexpr std::size_t animation_bone_record_size = 136;
constexpr std::size_t animation_bone_position_record_size = 52;

// Composed file names are at most this long with the terminator.
constexpr std::size_t animation_full_name_size = 2112;

struct file_io_class {
  std::int32_t switch_word = 1;
  std::FILE* handle = nullptr;
  char path[animation_name_size] = {};
  // A file being written goes to its temporary name; close() gives it the
  // real name once every write succeeded.
  std::int32_t replacing = 0;
  std::int32_t write_failed = 0;
  char replaced_name[animation_name_size] = {};  // file name + extension, without the path
  char temp_full_name[animation_full_name_size] = {};

  file_io_class() = default;
  ~file_io_class();
  file_io_class(const file_io_class&) = delete;
  file_io_class& operator=(const file_io_class&) = delete;

  int set_path(const char* text);
  int get_path_and_file(char* full_name, std::size_t size, const char* file_name, const char* extension);
  int get_path_and_file(char* full_name, std::size_t size, const char* file_name);
  int open(const char* file_name, const char* extension);
  // Reads from a block of memory as from a file (the fuzz target's door).
  int open_memory(const void* data, std::size_t size);
  int file_check(std::int32_t* exist, const char* file_name, const char* extension);
  int file_check(std::int32_t* exist, const char* file_name);
  // Opens the file's temporary for writing ("w+b"); the file itself is
  // replaced by close(). Returns 1 when it opened, or when must_open is 0.
  int create(const char* file_name, const char* extension, std::int32_t must_open);
  // The existing file (path + file name) becomes file name + ".autobackup",
  // an older backup removed first; made tells whether there was a file.
  int create_backup(std::int32_t* made, const char* file_name);
  // Closes; a file being written replaces its name only when every write
  // succeeded (else its temporary is removed and 0 returned).
  int close();
  // Closes a file being written without replacing anything.
  void abandon();
  int read(void* data, std::size_t size);
  int read(std::uint32_t* word);
  int write(const void* data, std::size_t size);
  int write(std::uint32_t word);
  int file_delete(const char* file_name, const char* extension);
  int file_delete(const char* file_name);
  int file_rename(const char* new_file_name, const char* old_file_name);
  int set_switch(std::int32_t value);
  int get_switch(std::int32_t* value);
};

// The reader and writer of ".anim" files. The reader builds its lists in
// the reverse of the file order (every record pushed at the front).
struct animation_units_store_class : file_io_class {
  animation_chain_class chain;

  int model_file_check(std::int32_t* exist, const char* model_name);
  // Reads name + ".anim" into a new model pushed onto *first_model.
  int model_load(animation_model_class** first_model, const char* model_name);
  // Writes the model and the models after it in its list to name + ".anim".
  int model_save(animation_model_class* model);

  int load_model(animation_model_class** first_model);
  int load_bones(animation_bone_class** first_bone, std::int32_t* count);
  int load_motions(animation_motion_class** first_motion, std::int32_t bone_count);
  int load_keyframes(animation_keyframe_class** first_keyframe, std::int32_t bone_count);
  int load_bone_positions(animation_bone_position_class** first_bone_position, std::int32_t bone_count);

  int save_chain(animation_model_class* first_model);
  int save_bones(animation_bone_class* first_bone);
  int save_motions(animation_motion_class* first_motion);
  int save_keyframes(animation_keyframe_class* first_keyframe);
  int save_bone_positions(animation_bone_position_class* first_bone_position);

  // A tag word and one record's bytes.
  int put_binary(std::uint32_t tag, const unsigned char* bytes, std::size_t size);
  // The tag (failing unless it is `tag`) and the record's bytes.
  int get_binary(std::uint32_t tag, unsigned char* bytes, std::size_t size);
};
