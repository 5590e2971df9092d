// The Glide link table (no-ops until the library is loaded, a library
// lacking a name given up whole), the shared hardware settings, and the
// window thread's "glidestart" and "glideclose" handlers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/report.h"
#include "platform/glide_link.h"
#include "platform/hardware_link.h"

namespace {

// Copied during static initialisation, before a test loads a library, as the reference for what an
// unloaded table looks like.
const glide_functions no_ops = gr;

// Compares the whole table at once, so a single entry left over from a library makes it false.
bool table_is_no_ops() { return std::memcmp(&gr, &no_ops, sizeof gr) == 0; }

TEST(GlideLink, WithoutTheLibraryEveryEntryDoesNothing) {
  glide_link link{};
  EXPECT_EQ(link.load_from("libvesk_no_such_glide.so"), 0);
  EXPECT_EQ(link.module, nullptr);
  EXPECT_TRUE(table_is_no_ops());
  // Callers need not check whether Glide is present: entries can be called without it, and the
  // queries answer 0, which reads as no hardware.
  gr.grGlideShutdown();
  GrHwConfiguration hardware{};
  EXPECT_EQ(gr.grSstQueryHardware(&hardware), 0);
  EXPECT_EQ(gr.grTexMaxAddress(GR_TMU0), 0u);
  // The close request still runs, does nothing and answers 1.
  EXPECT_EQ(hardware_link_services.window_request(row_glideclose, 0, 0), 1);
  // Unloading a link that never loaded is allowed and leaves the table as it was.
  link.unload();
  EXPECT_TRUE(table_is_no_ops());
}

TEST(GlideLink, ALibraryLackingOneNameIsTreatedAsMissing) {
  glide_link link{};
  EXPECT_EQ(link.load_from(VESK_FAKE_GLIDE_SHORT), 0);
  EXPECT_EQ(link.module, nullptr);
  EXPECT_TRUE(table_is_no_ops());

  // Loading works after the failed attempt, which must leave nothing behind. Two entries are then
  // sampled to show that they were replaced.
  ASSERT_EQ(link.load_from(VESK_FAKE_GLIDE), 1);
  EXPECT_NE(link.module, nullptr);
  EXPECT_NE(reinterpret_cast<void*>(gr.grSstWinOpen), reinterpret_cast<void*>(no_ops.grSstWinOpen));
  EXPECT_NE(reinterpret_cast<void*>(gr.gu3dfLoad), reinterpret_cast<void*>(no_ops.gu3dfLoad));
  // The no-ops must come back here, or the entries would still point into the library that was let
  // go.
  link.unload();
  EXPECT_EQ(link.module, nullptr);
  EXPECT_TRUE(table_is_no_ops());
}

TEST(GlideLink, SettingsKeepTheirIndexInsideTheTables) {
  glide_link settings{};
  struct row {
    std::int32_t index;
    std::int32_t resolution_kept;  // index stored afterwards
    std::int32_t light_map_kept;
  };
  // Starting from 0; each row sets both and says what is stored.
  const row rows[] = {{2, 2, 2}, {3, 2, 3}, {4, 2, 4}, {5, 2, 4}, {-1, 2, 4}, {0, 0, 0}, {1 << 30, 0, 0}};
  // The rows build on each other, since a refused index leaves the previous one stored. Index 3 is
  // past the three resolutions, so 2 stays, but it is valid among the five light maps. 1 << 30 is
  // refused too, although multiplied by 4 it would wrap to 0 in 32 bits.
  for (const row& r : rows) {
    SCOPED_TRACE(r.index);
    settings.set_resolution_index(r.index);
    settings.set_light_map_index(r.index);
    EXPECT_EQ(settings.get_resolution_index(), r.resolution_kept);
    EXPECT_EQ(settings.get_light_map_index(), r.light_map_kept);
  }
  // Settings are stored as positions in these tables, so the order matters as much as the sizes.
  const std::int32_t resolutions[3][2] = {{640, 480}, {800, 600}, {1024, 768}};
  const std::int32_t light_maps[5][2] = {{160, 100}, {200, 120}, {256, 160}, {320, 200}, {512, 384}};
  // The counts are asserted first so that the loops below stay inside the tables.
  ASSERT_EQ(glide_link::get_resolution_count(), 3);
  ASSERT_EQ(glide_link::get_light_map_count(), 5);
  for (int i = 0; i < 3; ++i) {
    std::int32_t w = 0, h = 0;
    glide_link::get_resolution(i, &w, &h);
    EXPECT_EQ(w, resolutions[i][0]);
    EXPECT_EQ(h, resolutions[i][1]);
  }
  for (int i = 0; i < 5; ++i) {
    std::int32_t w = 0, h = 0;
    hardengine__get_light_map_size(i, &w, &h);
    EXPECT_EQ(w, light_maps[i][0]);
    EXPECT_EQ(h, light_maps[i][1]);
  }
}

// A card that records the calls of the start request.
std::vector<std::string> calls;
// The answers live at namespace scope because the card's entries are plain function pointers, and
// a lambda that captures cannot become one.
FxBool query_answer = 1;
FxBool open_answer = 1;
std::vector<FxI32> open_arguments;
std::vector<std::string> boxes;

void record_box(const char* title, const char* text, std::uint32_t) { boxes.push_back(std::string(title) + ": " + text); }

// Writes recorders straight into the shared table without loading a library, and empties the
// records, so it must run before each request that is checked. The answers are left to the caller.
void install_card() {
  calls.clear();
  open_arguments.clear();
  boxes.clear();
  gr.grGlideGetVersion = [](char* version) {
    calls.push_back("grGlideGetVersion");
    std::strcpy(version, "Glide Version 2.43");
  };
  gr.grGlideInit = [] { calls.push_back("grGlideInit"); };
  gr.grSstQueryHardware = [](GrHwConfiguration* hardware) {
    calls.push_back("grSstQueryHardware");
    // The board count follows the answer, so a failed query also reports no boards.
    hardware->num_sst = query_answer;
    return query_answer;
  };
  gr.grSstSelect = [](int board) { calls.push_back("grSstSelect " + std::to_string(board)); };
  gr.grSstWinOpen = [](FxU32 window, GrScreenResolution_t resolution, GrScreenRefresh_t refresh,
                       GrColorFormat_t format, GrOriginLocation_t origin, int buffers, int aux) {
    calls.push_back("grSstWinOpen");
    // The window handle is cast to signed so that all seven arguments fit in one vector, in call
    // order.
    open_arguments = {static_cast<FxI32>(window), resolution, refresh, format, origin, buffers, aux};
    return open_answer;
  };
  gr.grGlideShutdown = [] { calls.push_back("grGlideShutdown"); };
}

TEST(GlideLink, TheStartRequestOpensTheCardOrWarns) {
  auto saved_box = message_box_hook;
  message_box_hook = record_box;
  struct row {
    const char* name;
    bool null_request;
    FxBool query, open;
    std::intptr_t answer;
    std::vector<std::string> calls;
    std::vector<std::string> boxes;
  };
  // The full sequence is expected both when the card opens and when opening fails, because the
  // failure shows only in the answer of the last call.
  const std::vector<std::string> all = {"grGlideGetVersion", "grGlideInit", "grSstQueryHardware", "grSstSelect 0",
                                        "grSstWinOpen"};
  const row rows[] = {
      {"no request", true, 1, 1, 0, {}, {}},
      {"no board", false, 0, 1, 0, {"grGlideGetVersion", "grGlideInit", "grSstQueryHardware"},
       {"Warning: grSstQueryHardware() failed"}},
      {"no display", false, 1, 0, 0, all, {"Warning: grSstWinOpen() failed"}},
      {"opened", false, 1, 1, 1, all, {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    install_card();
    query_answer = r.query;
    open_answer = r.open;
    // The request carries the address of the resolution code, not the code itself, so this
    // variable must live until window_request returns; an address of 0 means no request and
    // touches nothing.
    std::int32_t code = GR_RESOLUTION_800x600;
    const std::intptr_t answer = hardware_link_services.window_request(
        row_glidestart, r.null_request ? 0 : reinterpret_cast<std::uintptr_t>(&code), 0);
    EXPECT_EQ(answer, r.answer);
    EXPECT_EQ(calls, r.calls);
    EXPECT_EQ(boxes, r.boxes);
    if (r.answer == 1) {
      // The expected order is window 0, resolution, refresh, colour format, origin, then two
      // buffers and one auxiliary buffer.
      const std::vector<FxI32> expected = {0, GR_RESOLUTION_800x600, GR_REFRESH_60Hz, GR_COLORFORMAT_ABGR,
                                           GR_ORIGIN_UPPER_LEFT, 2, 1};
      EXPECT_EQ(open_arguments, expected);
    }
  }
  // Installed again to clear the calls of the last row, so that only the shutdown is recorded.
  install_card();
  EXPECT_EQ(hardware_link_services.window_request(row_glideclose, 0, 0), 1);
  EXPECT_EQ(calls, std::vector<std::string>{"grGlideShutdown"});
  // The table and the message box hook are shared by the whole process, so the recorders must not
  // outlive this test.
  glide.unload();
  message_box_hook = saved_box;
}

}  // namespace
