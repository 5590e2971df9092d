/*
 * Loads and saves animation models as tagged, fixed-size little-endian records, on top of a file
 * class that handles paths, temporary files and backups. A model record is followed by its bones
 * and then its motions; each motion is followed by its keyframes, and each keyframe by its bone
 * positions. A word in the record tells whether a sibling follows. Reader and writer share one
 * open handle, so open, open_memory or create has to succeed before records can move. A save goes
 * to a temporary file, which close puts in place only when the writes succeeded.
 */
#include "creatures/animation/animation_file.h"

#include <cstring>

#include "core/report.h"

namespace {

// Assembles the word low byte first, whatever the byte order of the host: bytes 12 34 00 00 (hex)
// give 0x3412. The casts come before the shifts because a plain byte promotes to int, where a
// shift by 24 can reach the sign bit.
std::uint32_t get_u32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
void put_u32(unsigned char* p, std::uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}
// Copies the bit pattern instead of converting the number, and uses memcpy because reading the
// word through a float pointer would break the aliasing rules. The file bytes 00 00 80 3F (hex)
// give 1.0f.
float get_f32(const unsigned char* p) {
  const std::uint32_t bits = get_u32(p);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}
void put_f32(unsigned char* p, float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, 4);
  put_u32(p, bits);
}

// The 12 floats of a placement: position, then the x, y and z axes.
void get_placement(placement* out, const unsigned char* p) {
  // Each vector takes 12 bytes, so i = 2 fills the y axis from bytes 24 to 35 and the whole
  // placement takes 48. The order of this table has to match the one in put_placement.
  vector* axes[4] = {&out->position, &out->axis_x, &out->axis_y, &out->axis_z};
  for (int i = 0; i < 4; ++i) {
    vector* v = axes[i];
    v->x = get_f32(p + 12 * i);
    v->y = get_f32(p + 12 * i + 4);
    v->z = get_f32(p + 12 * i + 8);
  }
}
void put_placement(unsigned char* p, const placement* in) {
  const vector* axes[4] = {&in->position, &in->axis_x, &in->axis_y, &in->axis_z};
  for (int i = 0; i < 4; ++i) {
    put_f32(p + 12 * i, axes[i]->x);
    put_f32(p + 12 * i + 4, axes[i]->y);
    put_f32(p + 12 * i + 8, axes[i]->z);
  }
}

// A name field of the file: taken only when it is ended within its 64
// bytes; the copy is always terminated.
int get_name(char* out, const unsigned char* p) {
  if (std::memchr(p, 0, animation_name_size) == nullptr) return 0;
  std::memcpy(out, p, animation_name_size);
  out[animation_name_size - 1] = '\0';
  return 1;
}

// Returns 1 for a null argument, so callers can join several checks with || and stop at the first
// missing one, which is then the only one reported.
int missing(const void* argument, const char* caller, const char* text) {
  if (argument != nullptr) return 0;
  library_report(caller, text);
  return 1;
}

}  // namespace

// ---- file_io_class ------------------------------------------------------------------

file_io_class::~file_io_class() {
  // A handle still open here means that neither close nor abandon was called. An unfinished save
  // is thrown away, because nothing has confirmed that its data is complete; a file opened for
  // reading is simply closed.
  if (handle != nullptr) {
    library_report("~file_io_class( void )", "file pointer nincsen törölve");
    if (replacing)
      abandon();
    else
      close();
  }
}

// The path is later put in front of file names as it is, with no separator added, so it has to end
// with one: "data/" and "wolf" with ".anim" give "data/wolf.anim". A text that is too long leaves
// the old path in place.
int file_io_class::set_path(const char* text) {
  if (missing(text, "file_io_class::set_path", "path paraméter null")) return 0;
  if (std::strlen(text) >= animation_name_size) return 0;
  std::strcpy(path, text);
  return 1;
}

int file_io_class::get_path_and_file(char* full_name, std::size_t size, const char* file_name, const char* extension) {
  const char* caller = "file_io_class::get_path_and_file";
  if (missing(full_name, caller, "full_name paraméter null") || missing(file_name, caller, "file_name paraméter null") ||
      missing(extension, caller, "extension paraméter null"))
    return 0;
  const std::size_t name_length = std::strlen(file_name) + std::strlen(extension);
  if (name_length > animation_name_size - 1) return 0;
  // The full name needs its terminator and one spare byte, so a buffer of 10 takes at most 8
  // characters. For a size of 0 the subtraction wraps around to a huge value and the first test
  // lets it through, hence the second test.
  if (std::strlen(path) + name_length + 1 > size - 1 || size == 0) return 0;
  std::snprintf(full_name, size, "%s%s%s", path, file_name, extension);
  return 1;
}

int file_io_class::get_path_and_file(char* full_name, std::size_t size, const char* file_name) {
  return get_path_and_file(full_name, size, file_name, "");
}

int file_io_class::open(const char* file_name, const char* extension) {
  char full[animation_full_name_size];
  if (!get_path_and_file(full, sizeof full, file_name, extension)) return 0;
  // If the old handle belongs to a save in progress, this close also puts that save in place.
  if (handle != nullptr) close();
  handle = std::fopen(full, "rb");
  return handle != nullptr;
}

int file_io_class::open_memory(const void* data, std::size_t size) {
  if (missing(data, "file_io_class::open_memory", "data_pointer paraméter null")) return 0;
  if (handle != nullptr) close();
  // An empty block holds no model (and fmemopen refuses a size of 0).
  if (size == 0) return 0;
  // The stream reads the caller's block directly, so the block has to stay alive until close. The
  // const_cast only satisfies the signature of fmemopen; the read mode does not write to the
  // block.
  handle = fmemopen(const_cast<void*>(data), size, "rb");
  return handle != nullptr;
}

// The return value tells whether the check could be made, and *exist holds the answer. A file
// counts as existing when it can be opened for reading.
int file_io_class::file_check(std::int32_t* exist, const char* file_name, const char* extension) {
  if (missing(exist, "file_io_class::file_check", "exist paraméter null")) return 0;
  char full[animation_full_name_size];
  if (!get_path_and_file(full, sizeof full, file_name, extension)) return 0;
  std::FILE* f = std::fopen(full, "rb");
  *exist = f != nullptr;
  if (f != nullptr) std::fclose(f);
  return 1;
}

int file_io_class::file_check(std::int32_t* exist, const char* file_name) { return file_check(exist, file_name, ""); }

// Opens a temporary file beside the target and leaves the target untouched until close. The name
// without the path is kept in replaced_name, because close builds the full name again from the
// path; do not change the path in between.
int file_io_class::create(const char* file_name, const char* extension, std::int32_t must_open) {
  char full[animation_full_name_size];
  if (!get_path_and_file(full, sizeof full, file_name, extension)) return 0;
  // The 5 covers the four characters of ".tmp" and the terminator.
  if (std::strlen(full) + 5 > sizeof temp_full_name) return 0;
  if (handle != nullptr) close();
  std::snprintf(replaced_name, sizeof replaced_name, "%s%s", file_name, extension);
  // The length was checked above; the result is checked again so that the
  // compiler sees the name cannot be cut.
  const int written = std::snprintf(temp_full_name, sizeof temp_full_name, "%s.tmp", full);
  if (written < 0 || static_cast<std::size_t>(written) >= sizeof temp_full_name) return 0;
  handle = std::fopen(temp_full_name, "w+b");
  // With must_open at 0 a failed open still returns 1, so such a caller has to look at the handle
  // before writing.
  if (handle == nullptr) return must_open == 0;
  replacing = 1;
  write_failed = 0;
  return 1;
}

// Moves an existing file aside under a backup name. Having no file to back up is a success with
// *made at 0, which is the normal case for a first save.
int file_io_class::create_backup(std::int32_t* made, const char* file_name) {
  if (missing(made, "file_io_class::create_backup", "made paraméter null") ||
      missing(file_name, "file_io_class::create_backup", "file_name paraméter null"))
    return 0;
  *made = 0;
  std::int32_t exist = 0;
  if (!file_check(&exist, file_name)) return 0;
  if (!exist) return 1;
  char backup[animation_full_name_size];
  std::snprintf(backup, sizeof backup, "%s.autobackup", file_name);
  // The suffix takes 11 characters, so with 64-byte names a file name of up to 52 characters,
  // extension included, can be backed up.
  if (std::strlen(backup) > animation_name_size - 1) return 0;
  std::int32_t backup_exists = 0;
  if (!file_check(&backup_exists, backup)) return 0;
  // The earlier backup goes first, so just the most recently replaced file is kept.
  if (backup_exists && !file_delete(backup)) return 0;
  if (!file_rename(backup, file_name)) return 0;
  *made = 1;
  return 1;
}

// Ends reading or completes a save. For a save, the result of fclose counts as well, since
// buffered data may reach the disk only then. After that the old file is moved to its backup and
// the temporary file takes its name; a failure at any step removes the temporary file and returns
// 0.
int file_io_class::close() {
  if (handle == nullptr) return 0;
  int ok = std::fclose(handle) == 0;
  handle = nullptr;
  if (!replacing) return ok;
  replacing = 0;
  ok = ok && !write_failed;
  if (ok) {
    std::int32_t made = 0;
    char full[animation_full_name_size];
    ok = create_backup(&made, replaced_name) && get_path_and_file(full, sizeof full, replaced_name) &&
         std::rename(temp_full_name, full) == 0;
  }
  if (!ok) std::remove(temp_full_name);
  return ok;
}

// Drops a save without touching the target file. For a handle opened for reading it just closes.
void file_io_class::abandon() {
  if (handle == nullptr) return;
  std::fclose(handle);
  handle = nullptr;
  if (replacing) std::remove(temp_full_name);
  replacing = 0;
}

int file_io_class::read(void* data, std::size_t size) {
  if (missing(handle, "file_io_class::read", "file pointer null") ||
      missing(data, "file_io_class::read", "data_pointer paraméter null"))
    return 0;
  // A short read counts as a failure, though part of the buffer may already be overwritten.
  return std::fread(data, 1, size, handle) == size;
}

int file_io_class::read(std::uint32_t* word) {
  unsigned char bytes[4];
  if (!read(bytes, 4)) return 0;
  *word = get_u32(bytes);
  return 1;
}

int file_io_class::write(const void* data, std::size_t size) {
  if (missing(handle, "file_io_class::write", "file pointer null") ||
      missing(data, "file_io_class::write", "data_pointer paraméter null"))
    return 0;
  if (std::fwrite(data, 1, size, handle) == size) return 1;
  // The flag stays set until the next create, so one failed write keeps close from replacing the
  // target even if the caller ignored the 0 returned here.
  write_failed = 1;
  return 0;
}

int file_io_class::write(std::uint32_t word) {
  unsigned char bytes[4];
  put_u32(bytes, word);
  return write(bytes, 4);
}

int file_io_class::file_delete(const char* file_name, const char* extension) {
  char full[animation_full_name_size];
  if (!get_path_and_file(full, sizeof full, file_name, extension)) return 0;
  return std::remove(full) == 0;
}

int file_io_class::file_delete(const char* file_name) { return file_delete(file_name, ""); }

// The new name comes first, the reverse of std::rename. Both names are taken relative to the
// stored path.
int file_io_class::file_rename(const char* new_file_name, const char* old_file_name) {
  if (missing(new_file_name, "file_io_class::file_rename", "new_file_name paraméter null") ||
      missing(old_file_name, "file_io_class::file_rename", "old_file_name paraméter null"))
    return 0;
  char from[animation_full_name_size], to[animation_full_name_size];
  if (!get_path_and_file(from, sizeof from, old_file_name) || !get_path_and_file(to, sizeof to, new_file_name)) return 0;
  return std::rename(from, to) == 0;
}

int file_io_class::set_switch(std::int32_t value) {
  switch_word = value != 0;
  return 1;
}

int file_io_class::get_switch(std::int32_t* value) {
  if (missing(value, "file_io_class::get_switch", "value paraméter null")) return 0;
  *value = switch_word;
  return 1;
}

// ---- the reader -------------------------------------------------------------------------

int animation_units_store_class::get_binary(std::uint32_t tag, unsigned char* bytes, std::size_t size) {
  std::uint32_t word = 0;
  // A wrong tag has already been consumed at this point, so a caller cannot try another record
  // type at the same position; the loaders give up instead.
  if (!read(&word) || word != tag) return 0;
  return read(bytes, size);
}

int animation_units_store_class::model_file_check(std::int32_t* exist, const char* model_name) {
  if (missing(model_name, "animation_units_store_class::model_file_check", "model_name paraméter null")) return 0;
  return file_check(exist, model_name, ".anim");
}

int animation_units_store_class::model_load(animation_model_class** first_model, const char* model_name) {
  const char* caller = "animation_units_store_class::model_load";
  if (missing(first_model, caller, "first_model paraméter null") || missing(model_name, caller, "model_name paraméter null"))
    return 0;
  if (!open(model_name, ".anim")) return 0;
  const int result = load_model(first_model);
  // The file is closed after success and failure alike, and the result comes from the load alone.
  close();
  return result;
}

// Reads one model from the current position of the open handle, so it works equally after open and
// open_memory. The new model becomes the head of the caller's list.
int animation_units_store_class::load_model(animation_model_class** first_model) {
  const char* caller = "animation_units_store_class::load_model";
  if (missing(first_model, caller, "first_model paraméter null")) return 0;
  unsigned char bytes[animation_model_record_size];
  if (!get_binary(animation_model_tag, bytes, sizeof bytes)) return 0;
  char name[animation_name_size];
  if (!get_name(name, bytes)) return 0;
  // The record is linked before its bones and motions are read. After a failure the partial model
  // is therefore still in *first_model, and the caller has to release it.
  animation_model_class* model = chain.add(first_model, caller);
  if (model == nullptr) return 0;
  std::memcpy(model->name, name, animation_name_size);
  std::int32_t bone_count = 0;
  if (!load_bones(&model->first_bone, &bone_count)) return 0;
  return load_motions(&model->first_motion, bone_count);
}

// Reads at least one bone, as the follow-on word is looked at only after a record. Since add
// pushes at the head, file order A, B, C becomes C, B, A in memory. The count is handed on to
// check the keyframes.
int animation_units_store_class::load_bones(animation_bone_class** first_bone, std::int32_t* count) {
  const char* caller = "animation_units_store_class::load_chain";
  *count = 0;
  for (;;) {
    unsigned char bytes[animation_bone_record_size];
    if (!get_binary(animation_bone_tag, bytes, sizeof bytes)) return 0;
    char bone_id[animation_name_size], parent_id[animation_name_size];
    if (!get_name(bone_id, bytes + 4) || !get_name(parent_id, bytes + 68)) return 0;
    animation_bone_class* bone = chain.add(first_bone, caller);
    if (bone == nullptr) return 0;
    bone->number = get_f32(bytes);
    std::memcpy(bone->bone_id, bone_id, animation_name_size);
    std::memcpy(bone->parent_id, parent_id, animation_name_size);
    ++*count;
    // The end mark is tested before the limit, so a list of exactly animation_list_limit bones is
    // accepted if its last record ends it.
    if (get_u32(bytes + 132) == 0) return 1;
    if (*count >= animation_list_limit) return 0;
  }
}

int animation_units_store_class::load_motions(animation_motion_class** first_motion, std::int32_t bone_count) {
  const char* caller = "animation_units_store_class::load_chain";
  for (std::int32_t count = 1;; ++count) {
    unsigned char bytes[animation_motion_record_size];
    if (!get_binary(animation_motion_tag, bytes, sizeof bytes)) return 0;
    char name[animation_name_size];
    if (!get_name(name, bytes)) return 0;
    animation_motion_class* motion = chain.add(first_motion, caller);
    if (motion == nullptr) return 0;
    std::memcpy(motion->name, name, animation_name_size);
    // The words at 64 and 68 are kept as they are, so that saving writes them back unchanged. The
    // word at 72 is not read.
    motion->header_word = get_u32(bytes + 64);
    motion->spare_word = get_u32(bytes + 68);
    // The keyframes lie between this motion record and the next one, so they have to be read
    // before the follow-on word is acted on.
    if (!load_keyframes(&motion->first_keyframe, bone_count)) return 0;
    if (get_u32(bytes + 76) == 0) return 1;
    if (count >= animation_list_limit) return 0;
  }
}

int animation_units_store_class::load_keyframes(animation_keyframe_class** first_keyframe, std::int32_t bone_count) {
  const char* caller = "animation_units_store_class::load_chain";
  for (std::int32_t count = 1;; ++count) {
    unsigned char bytes[animation_keyframe_record_size];
    if (!get_binary(animation_keyframe_tag, bytes, sizeof bytes)) return 0;
    animation_keyframe_class* keyframe = chain.add(first_keyframe, caller);
    if (keyframe == nullptr) return 0;
    get_placement(&keyframe->projection_point, bytes);
    if (!load_bone_positions(&keyframe->first_bone_position, bone_count)) return 0;
    if (get_u32(bytes + 52) == 0) return 1;
    // Keyframes have a limit of their own, separate from the one for the other lists.
    if (count >= animation_keyframe_limit) return 0;
  }
}

int animation_units_store_class::load_bone_positions(animation_bone_position_class** first_bone_position,
                                                     std::int32_t bone_count) {
  const char* caller = "animation_units_store_class::load_chain";
  for (std::int32_t count = 1;; ++count) {
    unsigned char bytes[animation_bone_position_record_size];
    if (!get_binary(animation_bone_position_tag, bytes, sizeof bytes)) return 0;
    animation_bone_position_class* position = chain.add(first_bone_position, caller);
    if (position == nullptr) return 0;
    get_placement(&position->position, bytes);
    // Each keyframe needs exactly one position per bone: with 3 bones, the third record has to be
    // the last. Bones and positions are both reversed by add, so entries at the same place in the
    // file stay at the same place in the lists.
    if (get_u32(bytes + 48) == 0) return count == bone_count;
    if (count >= animation_list_limit) return 0;
  }
}

// ---- the writer -------------------------------------------------------------------------

int animation_units_store_class::put_binary(std::uint32_t tag, const unsigned char* bytes, std::size_t size) {
  return write(tag) && write(bytes, size);
}

// The file is named after the model, so saving replaces the file of that name. If any record
// fails, abandon leaves the existing file as it was; otherwise close decides the result.
int animation_units_store_class::model_save(animation_model_class* model) {
  if (missing(model, "animation_units_store_class::model_save", "model paraméter null")) return 0;
  if (!create(model->name, ".anim", 1) || handle == nullptr) return 0;
  if (!save_chain(model)) {
    abandon();
    return 0;
  }
  return close();
}

// Writes in the nesting order that the loaders expect, parent before children. Models linked after
// the first are written too, so pass a model whose next is null to save it alone.
int animation_units_store_class::save_chain(animation_model_class* first_model) {
  const char* caller = "animation_units_store_class::save_chain";
  if (missing(first_model, caller, "first_model paraméter null")) return 0;
  std::int32_t count = 0;
  for (animation_model_class* model = first_model; model != nullptr; model = model->next) {
    // Zeroing the buffer gives the bytes that are not set below a fixed value instead of leftover
    // stack contents.
    unsigned char bytes[animation_model_record_size] = {};
    std::memcpy(bytes, model->name, animation_name_size);
    put_u32(bytes + 72, model->next != nullptr);
    if (!put_binary(animation_model_tag, bytes, sizeof bytes)) return 0;
    if (missing(model->first_bone, caller, "first_bone paraméter null") || !save_bones(model->first_bone)) return 0;
    if (missing(model->first_motion, caller, "first_motion paraméter null") || !save_motions(model->first_motion))
      return 0;
    // The test comes after the record is written, so reaching the limit fails the whole save and
    // model_save discards the temporary file.
    if (++count >= animation_list_limit) return 0;
  }
  return 1;
}

int animation_units_store_class::save_bones(animation_bone_class* first_bone) {
  if (missing(first_bone, "animation_units_store_class::save_chain", "first_bone paraméter null")) return 0;
  std::int32_t count = 0;
  for (animation_bone_class* bone = first_bone; bone != nullptr; bone = bone->next) {
    unsigned char bytes[animation_bone_record_size] = {};
    put_f32(bytes, bone->number);
    // Both names are copied at full width and need a terminator within it, because get_name
    // refuses the file on loading otherwise.
    std::memcpy(bytes + 4, bone->bone_id, animation_name_size);
    std::memcpy(bytes + 68, bone->parent_id, animation_name_size);
    put_u32(bytes + 132, bone->next != nullptr);
    if (!put_binary(animation_bone_tag, bytes, sizeof bytes)) return 0;
    if (++count >= animation_list_limit) return 0;
  }
  return 1;
}

int animation_units_store_class::save_motions(animation_motion_class* first_motion) {
  const char* caller = "animation_units_store_class::save_chain";
  if (missing(first_motion, caller, "first_motion paraméter null")) return 0;
  std::int32_t count = 0;
  for (animation_motion_class* motion = first_motion; motion != nullptr; motion = motion->next) {
    unsigned char bytes[animation_motion_record_size] = {};
    std::memcpy(bytes, motion->name, animation_name_size);
    put_u32(bytes + 64, motion->header_word);
    put_u32(bytes + 68, motion->spare_word);
    put_u32(bytes + 76, motion->next != nullptr);
    if (!put_binary(animation_motion_tag, bytes, sizeof bytes)) return 0;
    if (!save_keyframes(motion->first_keyframe)) return 0;
    if (++count >= animation_list_limit) return 0;
  }
  return 1;
}

int animation_units_store_class::save_keyframes(animation_keyframe_class* first_keyframe) {
  // A motion without keyframes cannot be saved, which matches the loader: it expects a keyframe
  // record after every motion record.
  if (missing(first_keyframe, "animation_units_store_class::save_chain", "first_keyframe paraméter null")) return 0;
  std::int32_t count = 0;
  for (animation_keyframe_class* keyframe = first_keyframe; keyframe != nullptr; keyframe = keyframe->next) {
    unsigned char bytes[animation_keyframe_record_size] = {};
    put_placement(bytes, &keyframe->projection_point);
    put_u32(bytes + 52, keyframe->next != nullptr);
    if (!put_binary(animation_keyframe_tag, bytes, sizeof bytes)) return 0;
    if (!save_bone_positions(keyframe->first_bone_position)) return 0;
    if (++count >= animation_keyframe_limit) return 0;
  }
  return 1;
}

// The list has to hold as many entries as the model has bones. That count is not compared here,
// but load_bone_positions refuses a keyframe with any other number.
int animation_units_store_class::save_bone_positions(animation_bone_position_class* first_bone_position) {
  if (missing(first_bone_position, "animation_units_store_class::save_chain", "first_bone_position paraméter null"))
    return 0;
  std::int32_t count = 0;
  for (animation_bone_position_class* position = first_bone_position; position != nullptr; position = position->next) {
    unsigned char bytes[animation_bone_position_record_size] = {};
    put_placement(bytes, &position->position);
    put_u32(bytes + 48, position->next != nullptr);
    if (!put_binary(animation_bone_position_tag, bytes, sizeof bytes)) return 0;
    if (++count >= animation_list_limit) return 0;
  }
  return 1;
}
