// The lens flare in the software engine's frame: a flare that follows a
// point keeps one size on the screen at every depth from the near clip to
// the far end of the room, and is hidden nearer than the near clip or
// behind the camera. Frames are written as PNG into the build folder.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "effects_support.h"
#include "render/scene/camera.h"
#include "render/scene/test_engine_png.h"

using namespace effects_test;

namespace {

struct box {
  int count = 0;
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
  int width() const { return count ? x1 - x0 + 1 : 0; }
  int height() const { return count ? y1 - y0 + 1 : 0; }
};

class lens_flare_frame : public effects_fixture {
 protected:
  camera cam;
  const vector eye{100.0f, 40.0f, 5.0f};
  effect_element* self = nullptr;
  test_mover* followed = nullptr;
  std::vector<std::uint32_t> baseline;

  void SetUp() override {
    effects_fixture::SetUp();
    // A square 40 wide: 40 pixels at the focus of 100.
    load({square_object(67, "sun", "0.0,0.0,0.0", 20.0f)});
    self = effect("flare");
    tell(self, "create mover");
    ASSERT_EQ(movers.size(), 1u);
    followed = movers[0];
    place_camera(&cam, eye, vector{0.0f, 0.0f, 1.0f}, room_a(), width, height, 100.0f);
  }

  std::vector<std::uint32_t> frame() {
    place_camera(&cam, eye, vector{0.0f, 0.0f, 1.0f}, room_a(), width, height, 100.0f);
    cam.render();
    std::vector<std::uint32_t> out;
    for (std::int32_t y = 0; y < height; ++y)
      for (std::int32_t x = 0; x < width; ++x) out.push_back(eng.pixel(x, y));
    return out;
  }

  // The followed point at depth d in front of the camera, 0.3 d to the right.
  void follow_at(float d) {
    followed->at = place{vector{eye.x + 0.3f * d, eye.y, eye.z + d}, room_a()};
    mover_tell_place(followed);
  }

  box changed(const std::vector<std::uint32_t>& f) const {
    box b;
    for (std::int32_t y = 0; y < height; ++y)
      for (std::int32_t x = 0; x < width; ++x)
        if (f[y * width + x] != baseline[y * width + x]) {
          ++b.count;
          b.x0 = std::min(b.x0, int(x));
          b.y0 = std::min(b.y0, int(y));
          b.x1 = std::max(b.x1, int(x));
          b.y1 = std::max(b.y1, int(y));
        }
    return b;
  }

  lens_flare* flare() {
    std::vector<connect_point*> p = peers(&self->effect_main.effect_point);
    return p.size() == 1 ? unit_of<lens_flare>(p[0], offsetof(lens_flare, effect_point)) : nullptr;
  }
};

TEST_F(lens_flare_frame, keeps_one_size_on_the_screen_at_every_depth_and_hides_before_the_near_clip) {
  // Created before the object: nothing is drawn.
  follow_at(50.0f);
  baseline = frame();
  ASSERT_NE(flare(), nullptr);
  EXPECT_EQ(flare()->object.has_piece, 0u);
  tell(self, "set_object sun");
  ASSERT_EQ(flare()->object.has_piece, 1u);
  EXPECT_TRUE(flare()->object.shown->flags & piece_flag::point_visibility) << "given after the create";
  const float near = cam.near_distance;
  ASSERT_GT(near, 0.0f);
  // The software engine clips polygons a little beyond the camera's near
  // distance (its near value): the flare is placed from the near distance
  // on, and seen from the near value on.
  clip_description clip{};
  cam.get_clip_description(&clip);
  const float seen_from = static_cast<float>(clip.near_value);
  std::vector<box> boxes;
  for (float d : {near + 0.5f, seen_from, seen_from + 1.0f, 10.0f, 20.0f, 50.0f, 100.0f, 150.0f, 190.0f}) {
    SCOPED_TRACE(d);
    follow_at(d);
    const std::vector<std::uint32_t> f = frame();
    const box b = changed(f);
    EXPECT_EQ(flare()->object.visible, 1u);
    EXPECT_FLOAT_EQ(flare()->object.shown->place.axis_x.x, d * 0.01f);
    EXPECT_FLOAT_EQ(flare()->object.shown->place.position.z, d);
    if (d >= seen_from) boxes.push_back(b);
    if (d == 20.0f || d == 190.0f) write_png(eng, width, height, "lens_flare_depth_" + std::to_string(int(d)));
  }
  ASSERT_EQ(boxes.size(), 8u);
  for (const box& b : boxes) {
    EXPECT_NEAR(b.width(), 40, 2);
    EXPECT_NEAR(b.height(), 40, 2);
    // Centred 30 pixels right of the screen's middle at every depth.
    EXPECT_NEAR((b.x0 + b.x1) / 2.0, width / 2 + 30, 2.0);
    EXPECT_NEAR((b.y0 + b.y1) / 2.0, height / 2, 2.0);
  }
  for (float d : {near * 0.5f, -30.0f}) {
    SCOPED_TRACE(d);
    follow_at(d);
    const box b = changed(frame());
    EXPECT_EQ(flare()->object.visible, 0u);
    EXPECT_EQ(b.count, 0) << "hidden";
  }
  write_png(eng, width, height, "lens_flare_hidden");
  // In front again: shown again.
  follow_at(100.0f);
  EXPECT_GT(changed(frame()).count, 1000);
}

TEST_F(lens_flare_frame, set_object_replaces_and_takes_away_the_object_of_every_flare) {
  tell(self, "create mover");
  ASSERT_EQ(peers(&self->effect_main.effect_point).size(), 2u);
  tell(self, "set_object sun on");
  for (connect_point* p : peers(&self->effect_main.effect_point)) {
    auto* f = unit_of<lens_flare>(p, offsetof(lens_flare, effect_point));
    EXPECT_EQ(f->object.has_piece, 1u);
    EXPECT_EQ(f->on, 1u);
    EXPECT_TRUE(f->object.shown->flags & piece_flag::camera_space);
  }
  tell(self, "create light");
  auto* last = unit_of<lens_flare>(peers(&self->effect_main.effect_point).back(), offsetof(lens_flare, effect_point));
  EXPECT_EQ(last->object.has_piece, 1u) << "a flare created after the object takes it at once";
  EXPECT_FALSE(last->object.shown->flags & piece_flag::point_visibility);
  EXPECT_EQ(last->object.carrier.is_static, 1u) << "a light does not carry: the flare stays at its place";
  tell(self, "set_object");
  for (connect_point* p : peers(&self->effect_main.effect_point))
    EXPECT_EQ(unit_of<lens_flare>(p, offsetof(lens_flare, effect_point))->object.has_piece, 0u);
  self->effect_main.select("lens flare");
  EXPECT_FALSE(self->effect_main.effect_point.is_connected()) << "a new select ends every flare";
}

TEST_F(lens_flare_frame, refused_commands) {
  const std::string labels = "game effect:: lens flare:: ";
  EXPECT_EFFECT_REPORT(labels, "E4044", "process_create(lens flare): Nincs megadva a follow (vagy a pozició) chunk: create ! ",
                       tell(self, "create"));
  EXPECT_EFFECT_REPORT(labels, "E4045", "process_create(lens flare): Nem jo follow chunk van megadva: nothing ! ",
                       tell(self, "create nothing"));
  EXPECT_EFFECT_REPORT(labels, "E4046", "process_set_object: Nem tudtuk betolteni az object-et: nothing ! ",
                       tell(self, "set_object nothing"));
  EXPECT_EFFECT_REPORT(labels, "E4047", "set_object: Ez nem object: lamp ! ", tell(self, "set_object lamp"));
  EXPECT_EFFECT_REPORT(labels, "E4048", "process_lens_flare_effect: Ismeretlen szoveges parancs: on ",
                       tell(self, "on"));
  EXPECT_EFFECT_REPORT(labels, "E5085", "effect_connect: Nem kiertekelheto command ! ", {
    command odd[1] = {command_word(std::int32_t{msg_sync})};
    flare()->effect_point.call(odd);
  });
  EXPECT_EFFECT_REPORT(labels, "E5086", "object: Nem kiertekelheto command ! ", {
    command odd[1] = {command_word(std::int32_t{msg_sync})};
    flare()->object.owner.send(odd);
  });
}

}  // namespace
