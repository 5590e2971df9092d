// The demo's levels as the game loads them, with every element type but the
// simple light played by stand-ins: each of their simple lights loads from
// the generator's chunk lines, holds its level's dynamic light at that
// light's place, and takes the commands that the level's own elements send
// it.
#include "world_test_support.h"

using namespace world_test;

namespace {

const std::filesystem::path demo = here / ".." / ".." / ".." / "demo";

class demo_lights : public world_fixture {
 protected:
  // The level file as the scene in force, the other types stand-ins.
  void load_demo_level(const std::string& file) {
    for (int i = 0; i < active_type_count; ++i)
      if (active_type_table[i].name != std::string("simple_light") && active_type_table[i].name != std::string("scene"))
        active_type_chunk_handler[i] = &mover_chunk;
    put_file(file, read_text(demo / file));
    scene_device.set_scene(file.c_str());
  }
  static simple_light_element* element(const std::string& file, const std::string& name) {
    project_file* pf = project_file_control.get_project_file(file.c_str());
    std::int32_t index = 0;
    if (pf == nullptr || !pf->find_chunk(&index, name.c_str())) return nullptr;
    auto* point = static_cast<connect_point*>(pf->get_chunk_object(index));
    return point ? reinterpret_cast<simple_light_element*>(element_of_chunk_point(point)) : nullptr;
  }
  static scene_light* light_of_chunk(const std::string& file, const std::string& name) {
    project_file* pf = project_file_control.get_project_file(file.c_str());
    std::int32_t index = 0;
    if (pf == nullptr || !pf->find_chunk(&index, name.c_str())) return nullptr;
    return static_cast<scene_light*>(pf->get_chunk_object(index));
  }
};

TEST_F(demo_lights, every_simple_light_of_the_demo_loads_with_its_light) {
  struct row {
    const char* file;
    const char* element;
    const char* light;
    const char* commands;  // what the level's elements send it
  };
  const row rows[] = {
      {"level1.vesk", "lamp_red", "dl_red", "off"},
      {"level1.vesk", "lamp_blue", "dl_blue", "on"},
      {"level1.vesk", "lamp_flash", "dl_flash", "process_flash 0.5 0.1"},
      {"level2.vesk", "candle", "dl_candle", "process_flash 0.3 0.05"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.element);
    load_demo_level(r.file);
    simple_light_element* self = element(r.file, r.element);
    ASSERT_NE(self, nullptr) << "listed in the level's scene";
    scene_light* light = light_of_chunk(r.file, r.light);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(self->light, light);
    EXPECT_EQ(light->flags & scene_light::static_light, 0u) << "a dynamic light";
    EXPECT_EQ(self->where.position.x, light->position.x);
    EXPECT_EQ(self->where.in_room, light->in_room);
    EXPECT_NE(light->in_room, nullptr);
    EXPECT_EQ(self->carrier.get_radius(), light->radius);
    tell(self, r.commands);
    run_for(100);
  }
}

}  // namespace
