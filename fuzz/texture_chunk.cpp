// Fuzzes the texture chunk loader: the first byte chooses the form, the rest
// is the chunk's data (sizes and texels); the texture, when one is made, is
// then released with the device, which must leave the pixel store empty.
#include <cstdlib>

#include "core/configuration.h"
#include "core/memory_free.h"
#include "core/memory_movable.h"
#include "project_fuzz_support.h"
#include "render/texture/texture.h"

namespace {

// Each input is wrapped as the single chunk of a project file, built through the normal directory
// and loader path, and asked for its coordinates and draw size. The texture device works on two
// stores local to the target, so they must outlive its release and be torn down before stop() ends
// the memory system they were built from.
constexpr const char* file_name = "vesk_fuzz_texture.vesk";

// Low byte first whatever the host's order: 300 gives the bytes 2C 01 00 00.
std::string le32(std::uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

bool store_empty(const memory_movable& store) {
  // An empty store may still hold pieces, as long as each is flagged free.
  for (memory_piece* p = store.store.pieces; p; p = p->next)
    if (!(p->flags & memory_piece_free)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace fuzz_support;
  if (size < 1) return 0;
  std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
  bool text = (data[0] & 1) != 0;
  start();
  texture_chunk_register();
  memory_free general_pool;
  memory_movable pixel_store;
  memory_spec pool = {&global_memory.child_point, configuration.scene_pool_first(), configuration.scene_pool_more(), 32, 4};
  general_pool.build(&pool);
  memory_spec store = {&global_memory.child_point, configuration.texture_store_first(),
                       configuration.texture_store_more(), 32, 4};
  pixel_store.build(&store);
  texture_device::init(&general_pool, &pixel_store);
  if (text) {
    put_file(file_name, "text\r\n\r\n[chunk]\r\nid=0\r\ntype=texture\r\nname=t\r\n" + body);
  } else {
    std::string name(32, '\0');
    name[0] = 't';
    // The size counts the three 4-byte fields and the 32-byte name as well as the data: 12 + 32 =
    // 44, so 10 bytes of data give 54.
    put_file(file_name, "bin " + le32(static_cast<std::uint32_t>(44 + body.size())) + le32(0) + le32(0) + name + body);
  }
  guarded([&] {
    project_file* file = project_file_control.add_project_file();
    file->set_name(file_name, search_paths);
    file->read_directory();
    file->build_chunk(0);
    auto* t = static_cast<texture*>(file->get_chunk_object(0));
    if (t) {
      float u = 1.0f, v = 2.0f;
      t->transform_coordinates(&u, &v);
      std::int32_t x = 0, y = 0;
      t->get_draw_size(&x, &y);
      if (x < 1 || y < 1 || x > texture_side_maximum || y > texture_side_maximum) std::abort();
    }
  });
  // Run after the guarded load rather than in it, so a load that ended in a report is released
  // too.
  guarded([] { texture_device::release(); });
  if (!store_empty(pixel_store)) std::abort();
  pixel_store.release_all();
  general_pool.destroy();
  stop();
  std::remove((work_folder + file_name).c_str());
  return 0;
}
