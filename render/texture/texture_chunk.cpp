// The loader of "texture" chunks: the size, then the texels in groups of 8,
// as hexadecimal 0xRRGGBB numbers (text form) or as blue, green, red bytes
// (binary form). Textures are never written back.
#include <cstring>

#include "core/chunk.h"
#include "core/messages.h"
#include "core/project_file.h"
#include "core/report.h"
#include "render/texture/texture.h"

namespace {

constexpr std::uint32_t texels_per_group = 8;
constexpr std::int32_t texture_type_id = 0;
constexpr const char data_key[] = "data";

// Text form: where the chunk's section ends (the next "[chunk]" or the end
// of the file), so that a chunk with too few "data" lines is not filled from
// the next chunk's.
std::int32_t section_end(::file& f) {
  const std::int32_t here = f.position;
  std::int32_t end = f.length;
  if (f.search("[chunk]")) end = f.position - static_cast<std::int32_t>(std::strlen("[chunk]"));
  f.seek(here);
  return end;
}

void need_data_line(project_file* pf, std::int32_t end) {
  ::file& f = pf->file;
  const std::int32_t here = f.position;
  const bool found = f.search(data_key) && f.position - static_cast<std::int32_t>(std::strlen(data_key)) < end;
  f.seek(here);
  if (!found) project_file_damaged(pf, "key: data");
}

void load(chunk* record) {
  if (record->state == chunk_state_built) return;
  open_chunk(record);
  project_file* pf = record->owning_file;
  std::int32_t x = 0;
  std::int32_t y = 0;
  pf->read_long("sizex", &x);
  pf->read_long("sizey", &y);
  texture* t = texture_create(x, y);
  record->loader_point.link = reinterpret_cast<std::uintptr_t>(t);
  const bool text = pf->form == project_file_text;
  const std::int32_t end = text ? section_end(pf->file) : 0;
  const std::uint32_t texels = static_cast<std::uint32_t>(x) * static_cast<std::uint32_t>(y);
  std::uint8_t group[texels_per_group * 3];
  for (std::uint32_t first = 0; first < texels; first += texels_per_group) {
    const std::uint32_t n = texels - first < texels_per_group ? texels - first : texels_per_group;
    if (text) need_data_line(pf, end);
    pf->read_hex_ascii(data_key, group, static_cast<std::int32_t>(n), 3);
    // The store's address is taken through the handle: no piece is made
    // while loading, but the rule costs nothing.
    std::uint8_t* out = t->get_source_data() + 3 * first;
    for (std::uint32_t k = 0; k < n; ++k) {
      const std::uint8_t* in = group + 3 * k;
      if (text) {
        out[3 * k] = in[0];
        out[3 * k + 1] = in[1];
        out[3 * k + 2] = in[2];
      } else {
        out[3 * k] = in[2];
        out[3 * k + 1] = in[1];
        out[3 * k + 2] = in[0];
      }
    }
  }
  t->convert_to_16bit();
  record->state = chunk_state_built;
}

texture* built_texture(chunk* record) {
  return record->state == chunk_state_built ? reinterpret_cast<texture*>(record->loader_point.link) : nullptr;
}

}  // namespace

std::int32_t texture_chunk::build_at(connect_point* point, command* cmd) {
  chunk* record = chunk::of_loader_point(point);
  switch (command_int(cmd, 0)) {
    case msg_chunk_build:
      load(record);
      return 0;
    case msg_chunk_bind:
      fatal_report("system", "connect", "E0021", "texture_chunk::build_at: Nem kezelt uzenet !");
    case msg_chunk_save:
    case msg_chunk_size:
      fatal_report("system", "connect", "E0022", "texture_chunk::save: Nem kezelt uzenet !");
    case msg_chunk_teardown:
      // A texture lives until the texture device releases every texture.
      return 0;
    case msg_chunk_link:
      if (texture* t = built_texture(record)) command_ptr<connect_point>(cmd, 1)->connect(&t->point);
      return 0;
    case msg_chunk_deliver:
      if (texture* t = built_texture(record)) return t->point.call(command_ptr<command>(cmd, 1));
      return 0;
    case msg_chunk_position:
    case msg_chunk_1536:
      // The record would hand these back to the loader; a texture has no
      // place and no element to pass them to.
      return 0;
    default:
      return chunk::handle(record, cmd);
  }
}

void texture_chunk_register() { chunk_type_set_loader(texture_type_id, &texture_chunk::build_at); }
