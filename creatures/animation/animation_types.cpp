/*
 * Shows one skeletal model in the world by turning the store's keyframes into placements of scene
 * pieces, one table entry per bone. load comes first: it learns the model's name from the
 * animation element and has the bound bone elements fill the bone table that the other methods
 * walk. For each picture the owner sets the motion and frame, then bends bones, then calls
 * place_pieces; set_frame drops earlier bends, so that order matters. The bends live in the global
 * animation_units, so instances share them and are best handled one after another.
 */
#include "creatures/animation/animation_types.h"

#include <cstdio>
#include <cstring>

#include "core/active_control.h"
#include "core/messages.h"
#include "core/report.h"
#include "creatures/animation/animation_units.h"
#include "platform/output_dialog.h"
#include "render/scene/piece.h"
#include "render/scene/scene_control.h"

namespace {

vector times(const vector& v, float k) { return vector{v.x * k, v.y * k, v.z * k}; }

}  // namespace

animation_types::animation_types() { element_chunk.init(); }

animation_types::~animation_types() {
  release();
  element_chunk.destroy();
}

// Does not return, and load relies on that: after a failed check it would otherwise go on with a
// missing element or a count of 0. model_name is tested because the first check in load can fail
// before any name is known.
void animation_types::fatal(const char* code, const char* message) {
  report_begin("game element", "animation types", code);
  report_message(message);
  char trail[600];
  std::snprintf(trail, sizeof trail, "anim:%s motion:%s frame:%ld", model_name ? model_name : "", motion_name,
                static_cast<long>(frame));
  report_name_piece(trail);
  report_end();
}

// May be called on an instance that holds nothing: bone_count is nonzero only while bone_table is
// allocated, so it guards the pieces and the table together. The pieces go first because they are
// reached through the table.
void animation_types::release() {
  if (bone_count != 0) {
    // The pieces are the copies that the bone elements made for this table.
    for (std::int32_t i = 0; i < bone_count; ++i)
      if (bone_table[i].shape != nullptr) bone_table[i].shape->destroy();
    global_active_control.destroy_element(bone_table);
    bone_table = nullptr;
    bone_count = 0;
  }
  // The operations belong to the global store, not to this instance, so bends set for another
  // instance are dropped as well.
  animation_units.matrix_operations_clear_all();
  element_chunk.unload();
}

// Starts with release, so the same instance can be loaded again with another element.
void animation_types::load(const char* name) {
  release();
  output_dialog.write_line("load animation (");
  output_dialog.write(name);
  output_dialog.write(")");
  char names[animation_motion_name_size * 4];
  std::snprintf(names, sizeof names, "%s", name);
  char text[700];
  if (!element_chunk.load(names)) {
    std::snprintf(text, sizeof text, "load: Nincs ilyen animációs aktiv elem: %s !", name);
    fatal("E4491", text);
  }
  output_dialog.write_line("build bones (");
  output_dialog.write(name);
  output_dialog.write(") ...");
  command ask[2] = {command_word(std::int32_t{msg_get_animation}), command_word(static_cast<const void*>(nullptr))};
  // The answer comes back in the same record: slot 1 goes out null and is read as the model's
  // name. Only the pointer is kept, so the text must stay in place as long as model_name is used.
  element_chunk.send_command(ask);
  model_name = command_ptr<const char>(ask, 1);
  std::int32_t count = 0;
  // An unknown model, a model with no bones and one with more than 100 bones all end here.
  if (!animation_units.bone_get_quantity(&count, model_name) || count == 0) {
    std::snprintf(text, sizeof text, "load: Nincs az animációba bone: %s !", model_name ? model_name : "");
    fatal("E4494", text);
  }
  bone_table = static_cast<animation_bone_entry*>(
      global_active_control.allocate(static_cast<std::int32_t>(sizeof(animation_bone_entry)) * count));
  // Zeroed entries have a null shape, which the loops over the table skip.
  std::memset(bone_table, 0, sizeof(animation_bone_entry) * static_cast<std::size_t>(count));
  bone_count = count;
  command list[bone_list_word::size] = {command_word(std::int32_t{msg_get_bone}), command_word(model_name),
                                        command_word(std::int32_t{0}), command_word(bone_count),
                                        command_word(bone_table)};
  // The bone elements write through the table pointer in this record and raise its filled word,
  // which starts at 0. With 20 bones and 18 filled, the check below reports 2 missing.
  element_chunk.send_command(list);
  const std::int32_t filled = command_int(list, bone_list_word::filled);
  if (filled == 0) {
    std::snprintf(text, sizeof text, "load: Nincs az animációra egy bone-sem kötve, ennyi kell: %ld !",
                  static_cast<long>(bone_count));
    fatal("E4525", text);
  }
  if (filled < bone_count) {
    std::snprintf(text, sizeof text, "load: Nincs az animációra minden bone-sem kötve, ennyi hiányzik: %ld !",
                  static_cast<long>(bone_count - filled));
    fatal("E4526", text);
  }
  output_dialog.write("ready.");
}

// Names over 259 characters are cut to fit, and null becomes the empty text. The frame restarts at
// 0, but bends already set are kept until set_frame or a clear.
void animation_types::set_motion(const char* name) {
  std::snprintf(motion_name, sizeof motion_name, "%s", name ? name : "");
  frame = 0;
}

// The store leaves the count alone when it fails, so an unknown model or motion gives 0.
std::int32_t animation_types::get_frame_count() {
  std::int32_t count = 0;
  animation_units.keyframe_get_quantity(&count, model_name, motion_name);
  return count;
}

// Values past the end stop at the last keyframe: with 30 keyframes, 45 becomes 29. With no
// keyframes the frame becomes -1, an index for which the store finds no keyframe. A negative value
// is stored as given.
void animation_types::set_frame(std::int32_t value) {
  const std::int32_t count = get_frame_count();
  frame = value >= count ? count - 1 : value;
  animation_units.matrix_operations_clear_all();
}

void animation_types::matrix_operations_clear() { animation_units.matrix_operations_clear_all(); }

void animation_types::place_pieces(const placement* orientation, const place* position) {
  // A copy takes the axes from one argument and the position from the other, so the caller's
  // orientation keeps its own position.
  placement frame_of_instance = *orientation;
  frame_of_instance.position = position->position;
  for (std::int32_t i = 0; i < bone_count; ++i) {
    piece* p = bone_table[i].shape;
    if (p == nullptr) continue;
    // A bone that the store cannot place is not shown this frame; its piece
    // is not moved again from where it was.
    placement local;
    if (!animation_units.keyframe_get_bone_position_reverse(&local, model_name, motion_name, frame,
                                                            bone_table[i].bone_id))
      continue;
    // The bone's offset is scaled before composing, so that the instance's world position is not
    // scaled with it. At scale 2 a bone 3 model units from the origin lands 6 world units from the
    // instance.
    local.position = times(local.position, scale);
    placement::compose(&p->place, &local, &frame_of_instance);
    p->in_room = position->in_room;
    // The axes are scaled only after composing, which makes the piece itself larger. Scaling them
    // earlier would feed the factor into the composition.
    p->place.axis_x = times(p->place.axis_x, scale);
    p->place.axis_y = times(p->place.axis_y, scale);
    p->place.axis_z = times(p->place.axis_z, scale);
    scene_control.project_dynamic_object(p);
  }
}

// Returns 1 for a known bone even when its piece is null, so callers must test *out too. On 0,
// *out is untouched.
int animation_types::get_bone_piece(piece** out, const char* bone_id) {
  for (std::int32_t i = 0; i < bone_count; ++i)
    if (std::strcmp(bone_table[i].bone_id, bone_id) == 0) {
      *out = bone_table[i].shape;
      return 1;
    }
  return 0;
}

int animation_types::get_bone_matrix(placement* out, const char* bone_id) {
  return get_bone_matrix_at(out, motion_name, frame, bone_id);
}

// Uses the same lookup as place_pieces, so the bends count here too, but the result is relative to
// the instance and its axes stay unscaled. Another motion or frame can be asked for without
// changing the current one.
int animation_types::get_bone_matrix_at(placement* out, const char* motion, std::int32_t at_frame,
                                        const char* bone_id) {
  if (!animation_units.keyframe_get_bone_position_reverse(out, model_name, motion, at_frame, bone_id)) return 0;
  out->position = times(out->position, scale);
  return 1;
}

int animation_types::get_bone_position(placement* out, const char* bone_id) {
  return get_bone_position_at(out, motion_name, frame, bone_id);
}

int animation_types::get_bone_position_at(placement* out, const char* motion, std::int32_t at_frame,
                                          const char* bone_id) {
  if (!animation_units.bone_position_get(out, model_name, motion, at_frame, bone_id)) return 0;
  out->position = times(out->position, scale);
  return 1;
}

// This and the setters below take world units and hand the store a converted local copy, so the
// caller's placement is not changed. At scale 2 a position of 6 reaches the store as 3; the axes
// pass unchanged.
int animation_types::bone_position_set(const placement* p, const char* bone_id) {
  placement q;
  unscale_placement(&q, p);
  return animation_units.bone_position_set(&q, bone_id);
}
int animation_types::bone_position_set_axis(const placement* p, const char* bone_id) {
  placement q;
  unscale_placement(&q, p);
  return animation_units.bone_position_set_axis(&q, bone_id);
}
int animation_types::bone_position_add(const placement* p, const char* bone_id) {
  placement q;
  unscale_placement(&q, p);
  return animation_units.bone_position_add(&q, bone_id);
}
int animation_types::bone_position_add_axis(const placement* p, const char* bone_id) {
  placement q;
  unscale_placement(&q, p);
  return animation_units.bone_position_add_axis(&q, bone_id);
}
int animation_types::bone_position_set_world_matrix(const placement* p, const char* bone_id) {
  placement q;
  unscale_placement(&q, p);
  return animation_units.bone_position_set_world_matrix(&q, bone_id);
}
int animation_types::bone_position_set_world_matrix_axis(const placement* p, const char* bone_id) {
  placement q;
  unscale_placement(&q, p);
  return animation_units.bone_position_set_world_matrix_axis(&q, bone_id);
}
int animation_types::bone_position_set_offset(const vector* v, const char* bone_id) {
  vector u;
  unscale_vector(&u, v);
  return animation_units.bone_position_set_offset(&u, bone_id);
}
int animation_types::bone_position_set_world_matrix_offset(const vector* v, const char* bone_id) {
  vector u;
  unscale_vector(&u, v);
  return animation_units.bone_position_set_world_matrix_offset(&u, bone_id);
}
int animation_types::bone_position_add_offset(const vector* v, const char* bone_id) {
  return animation_units.bone_position_add_offset(v, bone_id);
}

// The value must not be 0, since the unscale functions multiply by its reciprocal. Both fields
// must change together, or bends and placements would use different units.
void animation_types::set_scale(float value) {
  scale = value;
  inverse_scale = 1.0f / value;
}

// out and p may be the same object: the copy is then skipped and only the position is rewritten.
void animation_types::scale_placement(placement* out, const placement* p) const {
  if (out != p) *out = *p;
  out->position = times(p->position, scale);
}
void animation_types::unscale_placement(placement* out, const placement* p) const {
  if (out != p) *out = *p;
  out->position = times(p->position, inverse_scale);
}
void animation_types::scale_vector(vector* out, const vector* v) const { *out = times(*v, scale); }
void animation_types::unscale_vector(vector* out, const vector* v) const { *out = times(*v, inverse_scale); }

namespace {

// Only 1 sets the bit; any other value, 2 included, clears it.
void set_flag(animation_types* self, std::uint32_t bit, std::int32_t on) {
  for (std::int32_t i = 0; i < self->bone_count; ++i) {
    piece* p = self->bone_table[i].shape;
    if (p == nullptr) continue;
    if (on == 1)
      p->flags |= bit;
    else
      p->flags &= ~bit;
  }
}

}  // namespace

void animation_types::set_ambient(const vector* colour) {
  for (std::int32_t i = 0; i < bone_count; ++i)
    if (bone_table[i].shape) bone_table[i].shape->set_ambient(colour);
}
void animation_types::set_brightness_resistance(float value) {
  for (std::int32_t i = 0; i < bone_count; ++i)
    if (bone_table[i].shape) bone_table[i].shape->set_brightness_resistance(value);
}
void animation_types::set_faces_value(float value) {
  for (std::int32_t i = 0; i < bone_count; ++i)
    if (bone_table[i].shape) bone_table[i].shape->set_transparency(value);
}
void animation_types::set_pieces_flag_14(std::int32_t on) { set_flag(this, 0x4000u, on); }
void animation_types::set_pieces_flag_7(std::int32_t on) { set_flag(this, 0x80u, on); }
void animation_types::set_pieces_flag_6(std::int32_t on) { set_flag(this, 0x40u, on); }
