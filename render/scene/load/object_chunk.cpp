// The loader of "object2" chunks: a piece with its placement, face groups,
// faces, vertices and textures. An object whose data do not make a usable
// piece (bad indexes, no face left after the build) is skipped and logged,
// and the scene goes on without it.
#include <cmath>
#include <cstring>

#include "core/configuration.h"
#include "core/console.h"
#include "core/memory_simple.h"
#include "core/messages.h"
#include "core/project_file.h"
#include "core/project_file_control.h"
#include "core/report.h"
#include "platform/output_dialog.h"
#include "render/scene/load/chunk_checks.h"
#include "render/scene/load/scene_chunks.h"
#include "render/scene/packed_color.h"
#include "render/scene/piece.h"
#include "render/scene/scene_frame.h"
#include "render/texture/texture.h"

namespace {

// Also serves a piece whose loading stopped part way, since an array not yet made is null and is
// passed over. Clearing the pointers makes a second call harmless.
void free_parts(piece* p) {
  if (p->groups) scene_pool_release(p->groups);
  if (p->faces) scene_pool_release(p->faces);
  if (p->points) scene_pool_release(p->points);
  p->groups = nullptr;
  p->faces = nullptr;
  p->points = nullptr;
  p->group_count = p->face_count = p->normal_count = p->vertex_count = 0;
}

// Converting a float outside the range of the integer is undefined in C++, so such values are
// clamped first; the bounds are the floats next to -2^31 and 2^31 on the side of zero. The negated
// first test also catches NaN, which gives 0, while -7.9 gives -7.
std::int32_t truncated(float v) {
  if (!(v > -2147483520.0f)) return v != v ? 0 : INT32_MIN;
  if (!(v < 2147483520.0f)) return INT32_MAX;
  return static_cast<std::int32_t>(v);
}

// Writes nothing unless the project file control asks for it. A null room_record leaves the room
// name empty.
void log_object(const char* head, const chunk* record, const chunk* room_record, const vector* at) {
  if (!project_file_control.log_skipped_objects) return;
  char number[32];
  console_write_line(head);
  console_write(record->name);
  console_write(" (room: ");
  console_write(room_record ? room_record->name : "");
  console_write("  - pos: ");
  format_number_in_groups(number, truncated(at->x));
  console_write(number);
  console_write(", ");
  format_number_in_groups(number, truncated(at->y));
  console_write(number);
  console_write(", ");
  format_number_in_groups(number, truncated(at->z));
  console_write(number);
  console_write(" )");
}

// Piece flags from the object's "flags" and "transparency".
void apply_flags(piece* p, std::int32_t bits, float transparency) {
  std::uint32_t& f = p->flags;
  if (bits & 1) f |= piece_flag::static_room_piece;
  if (bits & 2) f |= piece_flag::casts_no_shadow;
  // With bit 4 the value goes to the faces and the piece's own is 0; without it the piece holds
  // the value, the faces get 0, and a non-zero value marks the piece blended. set_transparency
  // walks the faces, so they must exist by now.
  if (bits & 4) {
    p->transparency = 0.0f;
    p->set_transparency(transparency);
  } else {
    p->transparency = transparency;
    p->set_transparency(0.0f);
    if (transparency != 0.0f) f |= piece_flag::blended;
  }
  if (bits & 8) f |= piece_flag::lit_both_sides;
  if (bits & 16) f |= piece_flag::flat_light_pass;
  // Additive takes the place of blended, so this follows the test that may have set it: bits 32
  // with transparency 0.5 sets blended above and clears it here.
  if (bits & 32) {
    f &= ~piece_flag::blended;
    f |= piece_flag::additive;
  }
  if (bits & 64) f |= piece_flag::no_static_collision;
  if (bits & 128) f |= piece_flag::position_only;
  if (bits & 0x100) f |= piece_flag::hardware_only;
  if (bits & 0x200) f |= piece_flag::hidden;
  if (bits & 0x400) f &= ~piece_flag::casts_shadows;
  if (bits & 0x800) f &= ~piece_flag::receives_shadows;
  // Runs after the single bits because it needs the final blend mode, and the next line needs its
  // result. Bits 0x420, for example, clear casts_shadows, turn on additive, lose receives_shadows
  // here and so end with casts_no_shadow.
  if (f & (piece_flag::blended | piece_flag::additive | piece_flag::flat_light_pass)) f &= ~piece_flag::receives_shadows;
  if (!(f & (piece_flag::casts_shadows | piece_flag::receives_shadows))) f |= piece_flag::casts_no_shadow;
}

// Reads the object into p; 0 when it is to be skipped.
std::int32_t read_object(chunk* record, piece* p, chunk** room_record) {
  project_file* pf = record->owning_file;
  // Values without a use here (hide, color, type, the flags of a face) are still read: keys such
  // as facenumber and flags occur more than once, and a value is told apart by its place in the
  // sequence of reads.
  read_flag(pf, "hide");
  std::int32_t room_id = 0;
  pf->read_long("roomchunkid", &room_id);
  // -1: an object of no room, loaded on its own (a character of the text
  // font, placed when it is drawn); a room chunk not built gives no room too.
  if (room_id == -1) {
    p->in_room = nullptr;
    *room_record = nullptr;
  } else {
    p->in_room = static_cast<room*>(checked_object_or_null(pf, room_id, chunk_type::room, "roomchunkid"));
    *room_record = get_chunk(pf, room_id);
  }
  const float limit = configuration.zero_epsilon();
  vector* axes[4] = {&p->place.position, &p->place.axis_x, &p->place.axis_y, &p->place.axis_z};
  const char* keys[4] = {"basepoint", "axisx", "axisy", "axisz"};
  for (int i = 0; i < 4; ++i) {
    pf->read_vector(keys[i], &axes[i]->x);
    vector::snap_small(axes[i], limit);
  }

  const std::uint32_t group_count = read_count(pf, "piecenumber", object_item_maximum);
  p->groups = static_cast<face_group*>(scene_pool_allocate(group_count, sizeof(face_group)));
  p->group_count = group_count;
  for (std::uint32_t g = 0; g < group_count; ++g) {
    std::int32_t first = 0, count = 0;
    pf->read_long("faceindex", &first);
    pf->read_long("facenumber", &count);
    p->groups[g] = face_group{0, 0.0f, static_cast<std::uint32_t>(count), static_cast<std::uint32_t>(first), nullptr};
    // A negative number would turn into a huge unsigned one. First 2 with count -1 becomes an
    // empty group, which passes the range check below and is then turned down by build_geometry.
    if (first < 0 || count < 0) p->groups[g].face_count = 0;  // refused below
  }

  const std::uint32_t face_count = read_count(pf, "facenumber", object_item_maximum);
  p->faces = static_cast<face*>(scene_pool_allocate(face_count, sizeof(face)));
  p->face_count = p->normal_count = face_count;
  std::int32_t bad_corner = 0;
  for (std::uint32_t i = 0; i < face_count; ++i) {
    face& f = p->faces[i];
    f = face{};
    pf->read_long("textureindexinobject", &f.texture_index);
    pf->read_float("brightnessresistance", &f.brightness_resistance);
    vector ambient;
    pf->read_vector("ambient", &ambient.x);
    f.ambient = encode_packed_color(&ambient);
    std::int32_t unused = 0;
    pf->read_long("color", &unused);
    for (int k = 0; k < 4; ++k) {
      std::int32_t v = 0;
      pf->read_long("vertexindex", &v);
      if (v < 0) bad_corner = 1;
      f.vertices[k] = static_cast<std::uint32_t>(v);
    }
    for (int k = 0; k < 4; ++k) {
      pf->read_float("x", &f.texel[k][0]);
      pf->read_float("y", &f.texel[k][1]);
    }
    pf->read_long("flags", &unused);
    f.transparency = 0.0f;
  }

  const std::uint32_t vertex_count = read_count(pf, "vertexnumber", object_item_maximum);
  // Holds more than the vertices: build_geometry writes a centre per group and a normal per face
  // behind them, and splitting open groups can bring the groups up to one per face. With 8
  // vertices and 6 faces that is up to 8 + 6 + 6 = 20 points.
  p->points = static_cast<vector*>(scene_pool_allocate(piece_point_capacity(vertex_count, face_count), sizeof(vector)));
  p->vertex_count = vertex_count;
  for (std::uint32_t v = 0; v < vertex_count; ++v) pf->read_vector("position", &p->points[v].x);

  // Every index against its count: corners name vertices, groups lie in
  // the face array.
  if (bad_corner) return 0;
  for (std::uint32_t i = 0; i < face_count; ++i)
    for (int k = 0; k < 4; ++k)
      if (p->faces[i].vertices[k] >= vertex_count) return 0;
  for (std::uint32_t g = 0; g < group_count; ++g) {
    const face_group& grp = p->groups[g];
    if (std::uint64_t(grp.first_face) + grp.face_count > face_count) return 0;
  }

  // The build may drop groups with faces that are not flat and convex. If some faces remain, the
  // object is kept and the loss is logged; the local face_count no longer holds after this.
  const std::uint32_t faces_before = p->face_count;
  if (!p->build_geometry()) return 0;
  if (p->face_count != faces_before) log_object(" - error in object: ", record, *room_record, &p->place.position);

  const std::uint32_t texture_count = read_count(pf, "texturechunkidnumber", chunk_id_max + 1);
  // A texture index names one of the object's textures (or -1: none).
  for (std::uint32_t i = 0; i < p->face_count; ++i) {
    const std::int32_t t = p->faces[i].texture_index;
    if (t >= 0 && std::uint32_t(t) >= texture_count) return 0;
  }
  if (texture_count != 0 && p->face_count != 0) {
    // The list lives in scratch memory up to free_to_mark; the faces keep the texture pointers
    // themselves.
    memory_simple* scratch = scene_frame.scratch_memory;
    char* mark;
    scratch->get_mark(&mark);
    auto** list = static_cast<texture**>(scene_frame_allocate(scratch, texture_count, sizeof(texture*)));
    for (std::uint32_t k = 0; k < texture_count; ++k) {
      std::int32_t id = 0;
      pf->read_long("texturechunkidlist", &id);
      checked_chunk(pf, id, chunk_type::texture, "texturechunkidlist");
      pf->build_chunk(id);
      list[k] = static_cast<texture*>(checked_object(pf, id, chunk_type::texture, "texturechunkidlist"));
    }
    for (std::uint32_t i = 0; i < p->face_count; ++i) {
      face& f = p->faces[i];
      if (f.texture_index < 0) continue;
      texture* t = list[f.texture_index];
      f.face_texture = t;
      std::int32_t x = 0, y = 0;
      t->get_size(&x, &y);
      for (int k = 0; k < 4; ++k) {
        // The file gives texture positions as fractions of the size, so 0.5 on a texture 256 wide
        // becomes 128. Faces without a texture keep the fractions.
        f.texel[k][0] *= float(x);
        f.texel[k][1] *= float(y);
      }
    }
    scratch->free_to_mark(mark);
  }

  std::int32_t unused = 0, bits = 0;
  float transparency = 0.0f;
  pf->read_long("type", &unused);
  pf->read_float("transparency", &transparency);
  pf->read_long("flags", &bits);
  // Comes after the build because init(), called within build_geometry, overwrites the flags.
  apply_flags(p, bits, transparency);
  return 1;
}

// Loads into the slot given by an earlier bind, or into a pool block of its own. The piece is tied
// to the record and the state set before reading, so a teardown after a failed read finds it. A
// refused object gives back its arrays and its own block, while a slot stays with the scene.
void load_object(chunk* record) {
  const bool bound = record->state == chunk_state_bound;
  piece* p = bound ? static_cast<piece*>(loader_object_of(record))
                   : static_cast<piece*>(scene_pool_allocate(1, sizeof(piece)));
  *p = piece{};
  p->init();
  set_loader_object(record, p);
  record->state = bound ? chunk_state_built : chunk_state_loaded;
  open_chunk(record);
  chunk* room_record = nullptr;
  if (read_object(record, p, &room_record)) return;
  log_object(" - skip object: ", record, room_record, &p->place.position);
  free_parts(p);
  if (!bound) scene_pool_release(p);
  // The record must let go of the piece: its block is gone, or its slot is handed to the next
  // object by load_scene.
  record->loader_point.link = 0;
  record->state = chunk_state_skipped;
}

}  // namespace

std::int32_t object_chunk::save(connect_point* point, command* cmd) {
  chunk* record = chunk::of_loader_point(point);
  switch (command_int(cmd, 0)) {
    case msg_chunk_bind:
      if (auto* p = static_cast<piece*>(bind_loader_object(record, cmd))) {
        *p = piece{};
        p->init();
      }
      return 0;
    case msg_chunk_build:
      if (awaits_load(record)) load_object(record);
      return 0;
    case msg_chunk_save:
    case msg_chunk_size:
      // The case has no return and relies on fatal_report not coming back, or it would run on into
      // the teardown.
      fatal_report("system", "connect", "E0016", "object_chunk::save: Nem kezelt uzenet !");
    case msg_chunk_teardown:
      tear_down_loaded_object(record, [](void* object) { free_parts(static_cast<piece*>(object)); });
      return 0;
    case msg_chunk_position: {
      auto* p = static_cast<piece*>(loader_object_of(record));
      // A bound piece has not been read, so it has no position yet; the command's words are then
      // left as they were.
      if (!p || record->state == chunk_state_bound) return 0;
      command_set_float(cmd, 1, p->place.position.x);
      command_set_float(cmd, 2, p->place.position.y);
      command_set_float(cmd, 3, p->place.position.z);
      command_set_ptr(cmd, 4, p->in_room);
      return 0;
    }
    default:
      // Link, 1536 and deliver are answered here too.
      return answer_in_loader(record, cmd);
  }
}
