// Textures: creation and its refusals, the 16-bit conversion, the texture
// point's messages, the drawing accessors, the device's end and the texture
// event's timer user.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/report_capture.h"
#include "render/texture_support.h"

namespace {

using namespace texture_testing;

// Checks textures through three ways in: direct calls on a texture, messages sent to its point,
// and messages handed to the texture event's handler. The fixture starts the scheduler and the
// device before a test and releases them after it, but does not connect the texture event, so a
// test that needs queued steps connects it first. Time stands still unless a test sets it, which
// makes the animation sums exact. A test that releases the device itself and starts it again must
// also set device_running, or the fixture's end would skip the release and its check of the pixel
// store.
class Texture : public texture_test {};

// Calls the texture's own point directly, with word 1 zero, so nothing passes through the
// scheduler. Messages that carry a command line need a pointer in word 1 and build their own
// command instead.
std::int32_t send(texture* t, std::int32_t message) {
  command cmd[2] = {command_word(message), 0};
  return t->point.call(cmd);
}

// Each channel is multiplied by the global and the own multiplier, rounded, held within 0 to 255,
// and then cut to its top five bits. Red lands at bit 10, green at bit 5 and blue at bit 0.
TEST_F(Texture, ConversionPacksChannelsAndScalesWithMultipliers) {
  struct row {
    const char* what;
    std::uint32_t source;
    float global[3];
    float own[3];
    std::uint16_t expected;
  };
  // For "global times own" each source channel is 100. Red is 100 * 2 * 0.5 = 100, cut to 0x60;
  // green is 100 * 0.5 = 50, cut to 0x30; blue is 100 * 0.25 = 25, which leaves 3 after the shift.
  const row rows[] = {
      {"white truncates to 0x7FFF", 0xFFFFFF, {1, 1, 1}, {1, 1, 1}, 0x7FFF},
      {"8 of each gives one step", 0x080808, {1, 1, 1}, {1, 1, 1}, 0x0421},
      {"7 of each is lost", 0x070707, {1, 1, 1}, {1, 1, 1}, 0x0000},
      {"channel order", 0x123456, {1, 1, 1}, {1, 1, 1}, 0x08CA},
      {"global red 2.0 clamps 200 to 255", 0xC80000, {2, 1, 1}, {1, 1, 1}, 0x7C00},
      {"own green 2.0 clamps", 0x00C800, {1, 1, 1}, {1, 2, 1}, 0x03E0},
      {"7.5 rounds up to 8", 0x050000, {1.5f, 1, 1}, {1, 1, 1}, 0x0400},
      {"blue 127.5 rounds to 128", 0x0000FF, {1, 1, 1}, {1, 1, 0.5f}, 0x0010},
      {"15.6 rounds to 16", 0x000D00, {1, 1.2f, 1}, {1, 1, 1}, 0x0040},
      {"global times own", 0x646464, {2, 0.5f, 1}, {0.5f, 1, 0.25f}, (0x60 << 7) | (0x30 << 2) | (25 >> 3)},
      {"a negative multiplier gives 0", 0xFFFFFF, {-1, 1, 1}, {1, 1, 1}, 0x03FF},
  };
  // One texture serves all the rows, so each row has to set both multipliers and the source again;
  // anything left out would carry over from the row before.
  texture* t = make(1, 1, {0});
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    std::memcpy(t->own_multiplier, r.own, sizeof r.own);
    texture::set_global_color(r.global[0], r.global[1], r.global[2]);
    std::uint8_t* s = t->get_source_data();
    s[0] = static_cast<std::uint8_t>(r.source >> 16);
    s[1] = static_cast<std::uint8_t>(r.source >> 8);
    s[2] = static_cast<std::uint8_t>(r.source);
    // The global colour was set while the source still held the previous row's texel, so the pixel
    // is out of date here. The rebuild message converts the new source bytes.
    send(t, msg_texture_rebuild);
    EXPECT_EQ(t->get_pixels()[0], r.expected);
    float m[3];
    t->get_color_multipliers(m);
    // The multipliers come back as the plain product, without the clamp that the pixels get: the
    // last row expects -1 for red.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(m[k], r.global[k] * r.own[k]);
  }
}

// No rebuild message is sent: setting the global colour must itself reach the three textures. Blue
// 0x80 doubled is 256, which clamps to 255 and gives 31, while red 0x80 halved is 0x40.
TEST_F(Texture, SetGlobalColorRebuildsEveryTexture) {
  std::vector<texture*> all;
  for (int i = 0; i < 3; ++i) all.push_back(make(2, 2, {0x800000, 0x008000, 0x000080, 0x808080}));
  texture::set_global_color(0.5f, 1.0f, 2.0f);
  for (texture* t : all) {
    const std::uint16_t* p = t->get_pixels();
    EXPECT_EQ(p[0], 0x40 << 7);
    EXPECT_EQ(p[1], 0x80 << 2);
    EXPECT_EQ(p[2], 0xFF >> 3);
    EXPECT_EQ(p[3], (0x40 << 7) | (0x80 << 2) | (0xFF >> 3));
  }
}

// The sides differ so that a mix-up of row and column shows. With a width of 4, texel (1, 1) is 1
// * 4 + 1 = 5, and its three source bytes start at 15.
TEST_F(Texture, CreationSetsTheRecordAndRowMajorStores) {
  texture* t = make(4, 2, {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F, 0x101112, 0x131415, 0x161718});
  std::int32_t x = 0, y = 0;
  t->get_size(&x, &y);
  EXPECT_EQ(x, 4);
  EXPECT_EQ(y, 2);
  EXPECT_EQ(t->enabled, 1);
  EXPECT_EQ(t->is_enabled(), 1);
  EXPECT_EQ(t->get_material(), 0u);
  EXPECT_EQ(t->countdown, 0);
  EXPECT_EQ(t->animation.animated, 0);
  EXPECT_EQ(t->animation.amplitude, 1.0f);
  // Texel (u 1, v 1) is index 5.
  EXPECT_EQ(t->get_source_data()[15], 0x10);
  EXPECT_EQ(t->get_source_data()[17], 0x12);
  // The texel 0x101112 packs to 0x0800 | 0x0040 | 0x0002 = 0x0842.
  EXPECT_EQ(t->get_pixels()[5], ((0x10 & 0xF8) << 7) | ((0x11 & 0xF8) << 2) | (0x12 >> 3));
  // The largest side is accepted.
  texture* wide = texture_create(texture_side_maximum, 1);
  wide->get_size(&x, &y);
  EXPECT_EQ(x, texture_side_maximum);
}

TEST_F(Texture, RefusedSizes) {
  struct row {
    std::int32_t x, y;
    const char* code;
    std::string text;
  };
  const std::string too_large = "texture_create: Tul nagy a meret: %d x %d, legfeljebb 4096 x 4096 lehet !";
  // This message carries arguments, so it ends with one blank and takes texture_line_text, unlike
  // the fixed messages in the rows below.
  auto large = [&](int x, int y) {
    char text[200];
    std::snprintf(text, sizeof text, too_large.c_str(), x, y);
    return texture_line_text(text);
  };
  // 8192 and 1 << 30 are powers of two, so only the size limit can refuse them. In the last row
  // the product of the sides is 2 to the 60th, which would be 0 in 32 bits; a limit tested on such
  // a product would let it through.
  const row rows[] = {
      {0, 4, "E3279", texture_text("texture_create: Negativ vagy nulla az x vagy az y meret !")},
      {4, 0, "E3279", texture_text("texture_create: Negativ vagy nulla az x vagy az y meret !")},
      {-4, 4, "E3279", texture_text("texture_create: Negativ vagy nulla az x vagy az y meret !")},
      {3, 4, "E3280", texture_text("texture_create: Az x meret nem ketto hatvanya !")},
      {4, 6, "E3281", texture_text("texture_create: Az y meret nem ketto hatvanya !")},
      {8192, 1, "E3282", large(8192, 1)},
      {1, 8192, "E3282", large(1, 8192)},
      {1 << 30, 1 << 30, "E3282", large(1 << 30, 1 << 30)},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_REPORT(r.text.c_str(), texture_code(r.code).c_str(), texture_create(r.x, r.y));
  }
}

// The countdown goes 2, 1, 0 and then stays at 0 on the third message instead of turning negative.
TEST_F(Texture, PointMessages) {
  texture* t = make(1, 1, {0x808080});
  t->countdown = 2;
  send(t, msg_texture_1420);
  EXPECT_EQ(t->countdown, 1);
  send(t, msg_texture_1420);
  send(t, msg_texture_1420);
  EXPECT_EQ(t->countdown, 0);
  // The texture's point refuses even msg_identify, which the texture event's handler does answer,
  // so the two handlers accept different sets of messages.
  EXPECT_REPORT(texture_text("texture::control: Nem kiertekelheto command !").c_str(), texture_code("E5225").c_str(),
                send(t, msg_identify));
  EXPECT_REPORT(texture_text("texture::control: Nem kiertekelheto command !").c_str(), texture_code("E5225").c_str(),
                send(t, msg_chunk_build));
}

// Hardware engine stand-ins that count what the textures ask of them.
struct hardware_counts {
  int glide_init = 0, opengl_init = 0, glide_drop = 0, opengl_drop = 0;
  std::int32_t draws = 0;
};
// Kept outside the test because the hooks are lambdas without captures and can reach only objects
// of static or global lifetime. The test clears it before use.
hardware_counts hardware;

// The hooks must be in place before the textures are made, since creation is what asks for the
// hardware slots: two textures give two calls of each init hook.
TEST_F(Texture, HardwareCopiesAndDrawAccessors) {
  hardware = {};
  texture_hardware.init_glide_slot = [](texture* t) {
    ++hardware.glide_init;
    t->glide_slot[0] = 11;
  };
  texture_hardware.init_opengl_slot = [](texture* t) {
    ++hardware.opengl_init;
    t->opengl_slot[6] = 22;
  };
  texture_hardware.drop_glide_copy = [](texture*) { ++hardware.glide_drop; };
  texture_hardware.drop_opengl_copy = [](texture*) { ++hardware.opengl_drop; };
  texture_hardware.hardware_draws = [] { return hardware.draws; };

  texture* a = make(2, 4, std::vector<std::uint32_t>(8, 0xFFFFFF));
  texture* b = make(8, 1, std::vector<std::uint32_t>(8, 0x080808));
  EXPECT_EQ(hardware.glide_init, 2);
  EXPECT_EQ(hardware.opengl_init, 2);
  EXPECT_EQ(a->glide_slot[0], 11u);
  EXPECT_EQ(b->opengl_slot[6], 22u);

  // The software engine samples the texture itself unless a hardware engine draws.
  struct row {
    std::int32_t draws;
    texture* t;
    std::int32_t x, y;
    std::uint16_t first;
  };
  for (const row& r : {row{0, a, 2, 4, 0x7FFF}, row{0, b, 8, 1, 0x0421}, row{1, a, 1, 1, texture_hardware_texel},
                       row{1, b, 1, 1, texture_hardware_texel}, row{2, a, 2, 4, 0x7FFF}}) {
    hardware.draws = r.draws;
    std::int32_t x = 0, y = 0;
    r.t->get_draw_size(&x, &y);
    EXPECT_EQ(x, r.x);
    EXPECT_EQ(y, r.y);
    EXPECT_EQ(r.t->get_draw_pixels()[0], r.first);
  }
  EXPECT_EQ(texture_hardware_texel, (12 << 10) | (12 << 5) | 12);
  hardware.draws = 0;

  // Each sweep over the two textures adds two drops: 2 here, 4 after the global colour makes the
  // copies stale, 6 after the release. The conversions inside make add none, or the first count
  // would be higher.
  texture::drop_all_copies();
  EXPECT_EQ(hardware.glide_drop, 2);
  EXPECT_EQ(hardware.opengl_drop, 2);
  texture::set_global_color(1, 1, 1);
  EXPECT_EQ(hardware.glide_drop, 4);
  release_device();
  EXPECT_EQ(hardware.glide_drop, 6);
  EXPECT_EQ(hardware.opengl_drop, 6);
}

// Handles of the first round are collected, and later rounds may only get handles from that set. A
// piece that was not given back would push a later round to a new handle or lower the free size.
TEST_F(Texture, ManyCreatesAndReleasesLeaveTheStoreEmptyAndReuseHandles) {
  std::set<memory_handle> first_round;
  const std::int64_t free_at_start = memories.pixel_store.get_free_size();
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    for (int i = 0; i < 40; ++i) {
      // Widths run from 1 to 64 and heights alternate between 1 and 8, so pieces of mixed sizes
      // are taken while each side stays a power of two.
      texture* t = texture_create(1 << (i % 7), 1 << ((i * 3) % 6));
      if (round == 0) {
        first_round.insert(t->pixels);
        first_round.insert(t->source);
      } else {
        EXPECT_TRUE(first_round.count(t->pixels));
        EXPECT_TRUE(first_round.count(t->source));
      }
    }
    EXPECT_GT(used_bytes(memories.pixel_store), 0);
    release_device();
    // Compared before the device starts again, so the count shows what the release alone gave
    // back.
    EXPECT_EQ(memories.pixel_store.get_free_size(), free_at_start);
    texture_device::init(&memories.general_pool, &memories.pixel_store);
    device_running = true;
  }
}

// The release is called in the test body because holder is a local object: it must still exist
// when its links are taken away and checked.
TEST_F(Texture, ReleaseWhileTexturesAreLinkedElsewhere) {
  // Holders and the animation point: release unlinks the texture from all.
  connect_point holder;
  holder.init(&null_handler);
  texture* t = make(1, 1, {0});
  texture* u = make(1, 1, {0});
  holder.connect(&t->point);
  holder.connect(&u->point);
  texture_event::connect();
  command line_cmd[2] = {command_word(static_cast<std::int32_t>(msg_command_line)), 0};
  command_line line;
  line.construct();
  // An offset command starts the animation, and this is what links the texture with the animation
  // point checked below.
  line.add("offset 1 1");
  command_set_ptr(line_cmd, 1, &line);
  t->point.call(line_cmd);
  EXPECT_TRUE(texture_event::state.animation_point.is_connected());
  release_device();
  EXPECT_FALSE(holder.is_connected());
  EXPECT_FALSE(texture_event::state.animation_point.is_connected());
}

// ---- the texture event ----

TEST_F(Texture, EventHandlerMessages) {
  texture_event::connect();
  EXPECT_EQ(texture_timer_users(), 1);
  // The answer 0 to a query means the event stays queued.
  EXPECT_EQ(deliver(msg_event_returned), 0);
  EXPECT_EQ(deliver(msg_event_query), 0);
  char text[report_buffer_size] = "";
  // Word 1 carries the buffer for the name. It starts as an empty string, so the comparison sees
  // only what the handler wrote.
  command identify[2] = {command_word(static_cast<std::int32_t>(msg_identify)), command_word(text)};
  event_connect(nullptr, identify);
  EXPECT_STREQ(text, "scene:: texture ");
  EXPECT_REPORT(texture_text("event_connect: Tul sok egyideju esemeny erkezett !").c_str(),
                texture_code("E1077").c_str(), deliver(msg_event_refused));
  // Command lines belong to a texture's own point; the event's handler treats one as an unknown
  // message.
  EXPECT_REPORT(texture_text("event_connect: Nem kiertekelheto command !").c_str(), texture_code("E5257").c_str(),
                deliver(msg_command_line));
}

// One queued step serves all animated textures, so the second start must not add another event.
TEST_F(Texture, StepEventIsScheduledOnceAfterTheConfiguredDelay) {
  texture_event::connect();
  texture* a = make(1, 1, {0});
  texture* b = make(1, 1, {0});
  set_now(250.0f);
  command_line line;
  // The command holds the address of line, so it can be sent again after line is constructed anew
  // with other text.
  command cmd[2] = {command_word(static_cast<std::int32_t>(msg_command_line)), command_word(&line)};
  line.construct();
  line.add("offset_speed 1 2");
  a->point.call(cmd);
  line.construct();
  line.add("rotate_speed 90");
  b->point.call(cmd);
  // An assertion that stops the test, because the next checks read element 0.
  ASSERT_EQ(scheduled().size(), 1u);
  EXPECT_EQ(scheduled()[0].time, 250.0f + configuration.mover_rest_refresh_time());
  EXPECT_EQ(scheduled()[0].message, msg_texture_step);
  // The step reaches both animated textures.
  set_now(1250.0f);
  deliver(msg_texture_step);
  // From 250 to 1250 is 1000 ms, so speeds given per second show up as their own numbers: 1, 2 and
  // 90.
  EXPECT_FLOAT_EQ(a->animation.offset_u, 1.0f);
  EXPECT_FLOAT_EQ(a->animation.offset_v, 2.0f);
  EXPECT_FLOAT_EQ(b->animation.angle, 90.0f);
  // A shift of the clock moves their last time, so the shifted span adds nothing.
  set_now(1750.0f);
  // The last step was at 1250; the shift moves it to 1750, equal to the clock, so the step that
  // follows sees a span of 0.
  deliver(msg_clock_shifted, 500.0f);
  deliver(msg_texture_step);
  EXPECT_FLOAT_EQ(a->animation.offset_u, 1.0f);
  EXPECT_FLOAT_EQ(b->animation.angle, 90.0f);
}

// Without a timer user the command still marks the texture as animated, but no event is queued,
// and connecting the event does not make up for it by itself.
TEST_F(Texture, NothingIsScheduledWithoutATimerUser) {
  texture* t = make(1, 1, {0});
  command_line line;
  line.construct();
  line.add("rotate 10");
  command cmd[2] = {command_word(static_cast<std::int32_t>(msg_command_line)), command_word(&line)};
  t->point.call(cmd);
  EXPECT_EQ(t->animation.animated, 1);
  EXPECT_TRUE(scheduled().empty());
  // Once the event is connected, the next start schedules the step.
  texture_event::connect();
  texture* u = make(1, 1, {0});
  line.construct();
  line.add("offset 1 0");
  u->point.call(cmd);
  EXPECT_EQ(scheduled().size(), 1u);
  // Both are linked with the animation point and both step; a command does
  // not step, so the speeds apply from the start at time 0.
  set_now(100);
  line.construct();
  line.add("rotate_speed 1000");
  t->point.call(cmd);
  line.construct();
  line.add("offset_speed 1 0");
  u->point.call(cmd);
  set_now(200);
  deliver(msg_texture_step);
  // The speed command came at 100, yet the whole 200 ms count: 1000 per second is 1 per ms, so 10
  // + 200 = 210. The offset gains 0.001 per ms, so 1 + 0.2 = 1.2.
  EXPECT_FLOAT_EQ(t->animation.angle, 10.0f + 200 * 1.0f);
  EXPECT_FLOAT_EQ(u->animation.offset_u, 1.0f + 200 * 0.001f);
}

TEST_F(Texture, TimerUserEndsOnceAtShutdown) {
  // The game system's end disconnects the event, the scene control's end
  // releases the device later; the second ending must not reach the clock.
  texture_event::connect();
  texture* t = make(2, 2, {1, 2, 3, 4});
  command_line line;
  line.construct();
  line.add("rotate_speed 45");
  command cmd[2] = {command_word(static_cast<std::int32_t>(msg_command_line)), command_word(&line)};
  t->point.call(cmd);
  EXPECT_EQ(t->animation.animated, 1);
  // Disconnecting ends the timer user and unlinks the animation point while the animated texture
  // still exists; the texture itself goes with the device.
  texture_event::disconnect();
  EXPECT_EQ(texture_timer_users(), 0);
  EXPECT_EQ(texture_event::state.timer_user_alive, 0);
  EXPECT_FALSE(texture_event::state.animation_point.is_connected());
  release_device();
  EXPECT_EQ(texture_timer_users(), 0);
  EXPECT_EQ(texture_event::state.timer_user_alive, 0);
}

// Here the device's release is the first to end the timer user, the reverse of the usual order,
// and it has to do so without a disconnect before it.
TEST_F(Texture, DeviceReleaseEndsTheTimerUserWhenTheEventWasNotDisconnected) {
  texture_event::connect();
  make(1, 1, {0});
  release_device();
  EXPECT_EQ(texture_timer_users(), 0);
  EXPECT_EQ(texture_event::state.timer_user_alive, 0);
  // A second run of the game system makes and ends its own.
  texture_device::init(&memories.general_pool, &memories.pixel_store);
  device_running = true;
  texture_event::connect();
  EXPECT_EQ(texture_timer_users(), 1);
  texture_event::disconnect();
  // The repeated disconnect finds the timer user already ended and must leave the list of users as
  // it is.
  texture_event::disconnect();
  EXPECT_EQ(texture_timer_users(), 0);
}

}  // namespace
