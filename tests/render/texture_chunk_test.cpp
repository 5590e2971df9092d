// The texture chunk: loading both forms (a text file made by the PNG
// converter and the same pixels in the binary form), the refusals of bad
// chunks, and the loader's other messages.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/report_capture.h"
#include "render/texture_support.h"

namespace {

using namespace texture_testing;
using project_file_testing::binary_record;
using project_file_testing::damaged;
using project_file_testing::le32;
using project_file_testing::section;
using project_file_testing::text_file;

// Writes small project files, builds their chunks and compares the resulting textures with the
// texels that went in. Most tests go through TextureChunk::load, which builds a chunk and fetches
// its object, and expect_texels then checks both copies that a texture holds, the 24-bit source
// and the 16-bit pixels. Bad files and unsupported messages are checked by the exact report they
// raise. The converter script is run from the source folder, so that its real output is what the
// loader reads.
const std::string converter =
    (std::filesystem::path(VESK_SOURCE_FOLDER) / "tools" / "png_to_texture.py").string();

class TextureChunk : public texture_test {
 protected:
  // The build has to come first: before it get_chunk_object answers null, as LoaderMessages
  // checks.
  texture* load(project_file* file, std::int32_t id = 0) {
    file->build_chunk(id);
    return static_cast<texture*>(file->get_chunk_object(id));
  }
  // Puts the given lines into a file with a single texture chunk of id 0, the id that load builds
  // by default.
  texture* load_text(const std::string& name, const std::string& data) {
    return load(open_bytes(name, text_file({{"0", "texture", "wall", data}})));
  }
};

// Writes the texels as data lines of eight, the group size that the loader expects. The last line
// is shorter when the count is not a multiple of eight.
std::string hex_lines(const std::vector<std::uint32_t>& texels, std::size_t per_line = 8) {
  std::string s;
  for (std::size_t i = 0; i < texels.size(); i += per_line) {
    s += "data=";
    for (std::size_t j = i; j < texels.size() && j < i + per_line; ++j) {
      char word[16];
      // The comma goes before each number but the first, so no line ends in one; a trailing comma
      // is an error that BadChunksEndInTheirReports tests.
      std::snprintf(word, sizeof word, j == i ? "%x" : ",%x", texels[j]);
      s += word;
    }
    s += "\r\n";
  }
  return s;
}

// The binary chunk data: sizes, then blue, green, red per texel.
std::string binary_texels(std::int32_t x, std::int32_t y, const std::vector<std::uint32_t>& texels) {
  // The sizes are 32-bit little-endian. A texel 0x123456 follows as the bytes 56 34 12, the
  // reverse of the order in the texture's source data.
  std::string s = le32(static_cast<std::uint32_t>(x)) + le32(static_cast<std::uint32_t>(y));
  for (std::uint32_t c : texels) {
    s += static_cast<char>(c & 0xFF);
    s += static_cast<char>((c >> 8) & 0xFF);
    s += static_cast<char>((c >> 16) & 0xFF);
  }
  return s;
}

// Keeps the top five bits of each channel: red in bits 10 to 14, green in 5 to 9, blue in 0 to 4.
// The low three bits are cut off, not rounded.
std::uint16_t packed(std::uint32_t c) {
  return static_cast<std::uint16_t>((((c >> 16) & 0xF8) << 7) | (((c >> 8) & 0xF8) << 2) | ((c & 0xFF) >> 3));
}

// Compares the size, then both copies of each texel. The list must hold x * y texels. A failed
// ASSERT leaves just this helper, and the calling test goes on.
void expect_texels(texture* t, std::int32_t x, std::int32_t y, const std::vector<std::uint32_t>& texels) {
  ASSERT_NE(t, nullptr);
  std::int32_t tx = 0, ty = 0;
  t->get_size(&tx, &ty);
  // Checked before the loop, which would otherwise read past the end of a texture smaller than
  // expected.
  ASSERT_EQ(tx, x);
  ASSERT_EQ(ty, y);
  const std::uint8_t* s = t->get_source_data();
  const std::uint16_t* p = t->get_pixels();
  for (std::size_t i = 0; i < texels.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s[3 * i], (texels[i] >> 16) & 0xFF);
    EXPECT_EQ(s[3 * i + 1], (texels[i] >> 8) & 0xFF);
    EXPECT_EQ(s[3 * i + 2], texels[i] & 0xFF);
    EXPECT_EQ(p[i], packed(texels[i]));
  }
}

TEST_F(TextureChunk, ConverterTextAndBinaryFormsGiveTheSamePixels) {
  // 8 x 2 texels, red, green and blue all different, every texel its own.
  std::vector<std::uint32_t> texels;
  std::string raw;
  for (std::uint32_t i = 0; i < 16; ++i) {
    // The factors keep each channel inside its byte, so nothing carries into the next one: at i =
    // 15 red is 241, green 233 and blue 45.
    std::uint32_t c = (0x10 + 15 * i) << 16 | (0x80 + 7 * i) << 8 | (0xF0 - 13 * i);
    texels.push_back(c);
    raw += static_cast<char>(c >> 16);
    raw += static_cast<char>(c >> 8);
    raw += static_cast<char>(c);
  }
  put_file("in.rgb", raw);
  // Raw RGB data has no header, so the size and depth must be given on the command line. This test
  // needs ImageMagick at this path and python3 on the search path.
  ASSERT_EQ(std::system(("/usr/bin/convert -size 8x2 -depth 8 rgb:" + path("in.rgb") + " " + path("in.png")).c_str()),
            0);
  ASSERT_EQ(std::system(("python3 " + converter + " --project --name wall --id 0 -o " + path("text.vesk") + " " +
                         path("in.png"))
                            .c_str()),
            0);
  const std::string text = get_file("text.vesk");
  const std::string head = "text\r\n\r\n[chunk]\r\nid=0\r\ntype=texture\r\nname=wall\r\nsizex=8\r\nsizey=2\r\ndata=";
  // Pins the layout of the head: key order, CR LF line ends and the blank line after the form
  // word. The texel values are left to expect_texels.
  EXPECT_EQ(text.substr(0, head.size()), head);
  texture* from_text = load(open("text.vesk"));
  expect_texels(from_text, 8, 2, texels);

  // The binary form of the same texture, as the writer lays out a record.
  put_file("bin.vesk", "bin " + binary_record(0, 0, "wall", binary_texels(8, 2, texels)));
  texture* from_binary = load(open("bin.vesk"));
  expect_texels(from_binary, 8, 2, texels);
  // Both chunks have id 0 and the name wall, yet each file must give its own texture; otherwise
  // the second check would look at the first one's pixels again.
  EXPECT_NE(from_text, from_binary);
}

TEST_F(TextureChunk, ChannelOrderOfBothForms) {
  // Red 0x12, green 0x34, blue 0x56: text 0xRRGGBB, binary bytes B, G, R.
  texture* text = load_text("t.vesk", "sizex=1\r\nsizey=1\r\ndata=123456\r\n");
  // Same colour as the text chunk above, with the bytes in reverse order.
  put_file("b.vesk", "bin " + binary_record(0, 0, "wall", le32(1) + le32(1) + std::string("\x56\x34\x12", 3)));
  texture* binary = load(open("b.vesk"));
  for (texture* t : {text, binary}) {
    EXPECT_EQ(t->get_source_data()[0], 0x12);
    EXPECT_EQ(t->get_source_data()[1], 0x34);
    EXPECT_EQ(t->get_source_data()[2], 0x56);
    // Red 0x12 keeps 0x10 and gives 0x0800, green 0x34 keeps 0x30 and gives 0x00C0, blue 0x56 >> 3
    // is 0x0A; together 0x08CA.
    EXPECT_EQ(t->get_pixels()[0], 0x08CA);
  }
}

TEST_F(TextureChunk, TextFormReadsGroupsOfEightAndIgnoresWhatFollows) {
  std::vector<std::uint32_t> texels;
  // All 32 texels differ, so a swapped or repeated group of eight would show. The largest, at i =
  // 31, is still below 256 in each channel (218, 156, 94).
  for (std::uint32_t i = 0; i < 32; ++i) texels.push_back(i * 0x070503 + 0x010101);
  // Blanks around the numbers, a comment behind the last group, a second
  // chunk behind this one.
  std::string data = "sizex=4\r\nsizey=8\r\n" + hex_lines(texels);
  // A blank before the first number and a tab after the first comma; the size lines hold no comma,
  // so both land in the first data line.
  data.replace(data.find("data=") + 5, 0, " ");
  data.replace(data.find(",") + 1, 0, "\t");
  data += "; end of the wall\r\n";
  project_file* file = open_bytes(
      "t.vesk", text_file({{"0", "texture", "wall", data},
                           {"1", "texture", "floor", "sizex=2\r\nsizey=1\r\ndata=ffffff,80808\r\n"}}));
  // The first chunk needs four full groups, the second a single line of two. Its "80808" stands
  // for 0x080808, as leading zeros may be left out.
  expect_texels(load(file, 0), 4, 8, texels);
  expect_texels(load(file, 1), 2, 1, {0xFFFFFF, 0x080808});
}

// A second build must hand back the texture of the first without reading the data or taking pixel
// memory again.
TEST_F(TextureChunk, BuildingAgainChangesNothing) {
  project_file* file = open_bytes("t.vesk", text_file({{"0", "texture", "wall", "sizex=2\r\nsizey=2\r\ndata=1,2,3,4\r\n"}}));
  texture* t = load(file);
  const std::int64_t used = used_bytes(memories.pixel_store);
  // A mark that a reload would wipe out: the first texel is 000001, so its red byte was loaded as
  // 0.
  t->get_source_data()[0] = 0x77;
  EXPECT_EQ(load(file), t);
  EXPECT_EQ(t->get_source_data()[0], 0x77);
  EXPECT_EQ(used_bytes(memories.pixel_store), used);
  command state[2] = {command_word(static_cast<std::int32_t>(msg_chunk_state)), 0};
  // The chunk writes its answer into slot 1 of the same command.
  get_chunk(file, 0)->parent_point.call(state);
  EXPECT_EQ(command_int(state, 1), static_cast<std::int32_t>(chunk_state_built));
}

// Each row is a whole file with the report it must raise: text and code_line are the expected
// message and its code line. Which report comes depends on where the data stops. Missing data
// lines are damage to the key, while a line that holds fewer numbers than are due is E3051, even
// if another data line follows.
TEST_F(TextureChunk, BadChunksEndInTheirReports) {
  struct row {
    const char* what;
    std::string bytes;
    std::string text;
    std::string code_line;
  };
  const std::string star = project_file_testing::code_star;
  auto text = [](const std::string& data) { return text_file({{"0", "texture", "wall", data}}); };
  auto create = [](const char* message) { return texture_text(message); };
  const std::string e3051 =
      system_text("project_file::read_hex_ascii: Vege a sornak, de meg van beolvasni valo adat !");
  // Some rows sit right at a limit: 4294967296 is one more than 32 bits hold, 123456789 has nine
  // hex digits, and the cut binary block has 15 * 3 + 2 = 47 of its 48 bytes.
  const row rows[] = {
      {"size 0", text("sizex=0\r\nsizey=4\r\n"), create("texture_create: Negativ vagy nulla az x vagy az y meret !"),
       texture_code("E3279")},
      {"x not a power of two", text("sizex=3\r\nsizey=4\r\n"), create("texture_create: Az x meret nem ketto hatvanya !"),
       texture_code("E3280")},
      {"y not a power of two", text("sizex=4\r\nsizey=12\r\n"),
       create("texture_create: Az y meret nem ketto hatvanya !"), texture_code("E3281")},
      {"8192 is too large", text("sizex=8192\r\nsizey=1\r\n"),
       texture_line_text("texture_create: Tul nagy a meret: 8192 x 1, legfeljebb 4096 x 4096 lehet !"),
       texture_code("E3282")},
      {"a size beyond 32 bits", text("sizex=4294967296\r\nsizey=1\r\n"), damaged("t.vesk", "key: sizex"), star},
      {"fewer data lines than texels", text("sizex=4\r\nsizey=4\r\n" + hex_lines(std::vector<std::uint32_t>(8, 1))),
       damaged("t.vesk", "key: data"), star},
      {"no data at all", text("sizex=1\r\nsizey=1\r\n"), damaged("t.vesk", "key: data"), star},
      {"short data is not filled from the next chunk",
       text_file({{"0", "texture", "wall", "sizex=4\r\nsizey=4\r\n" + hex_lines(std::vector<std::uint32_t>(8, 1))},
                  {"1", "texture", "floor", "sizex=2\r\nsizey=4\r\n" + hex_lines(std::vector<std::uint32_t>(8, 2))}}),
       damaged("t.vesk", "key: data"), star},
      {"a texel that is not hex", text("sizex=2\r\nsizey=2\r\ndata=1,2,zz,4\r\n"), damaged("t.vesk", "key: data"), star},
      {"a negative texel", text("sizex=1\r\nsizey=1\r\ndata=-1\r\n"), damaged("t.vesk", "key: data"), star},
      {"a texel over 32 bits", text("sizex=1\r\nsizey=1\r\ndata=123456789\r\n"), damaged("t.vesk", "key: data"), star},
      {"a line of 5 where 8 are due", text("sizex=4\r\nsizey=2\r\ndata=1,2,3,4,5\r\n"), e3051, memory_code("E3051")},
      {"a line that ends behind a comma", text("sizex=2\r\nsizey=1\r\ndata=1,\r\ndata=2\r\n"), e3051,
       memory_code("E3051")},
      {"a line that ends the file", text("sizex=2\r\nsizey=1\r\ndata=1"), e3051, memory_code("E3051")},
      {"a binary texel block cut by the end of the file",
       "bin " + binary_record(0, 0, "wall", binary_texels(4, 4, std::vector<std::uint32_t>(15, 1)) + "\x01\x02"),
       damaged("t.vesk", "key: data"), star},
      {"a binary size cut by the end of the file", "bin " + binary_record(0, 0, "wall", le32(4) + "\x01"),
       damaged("t.vesk", "key: sizey"), star},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Opening and building both run inside the check, so the report may come from either step.
    EXPECT_REPORT(r.text.c_str(), r.code_line.c_str(), load(open_bytes("t.vesk", r.bytes)));
  }
}

// Sends chunk messages by hand, first before the build and then after it, and checks which ones
// reach the texture. The unsupported ones go to loader_point directly and must end in a report.
TEST_F(TextureChunk, LoaderMessages) {
  project_file* file = open_bytes("t.vesk", text_file({{"0", "texture", "wall", "sizex=1\r\nsizey=1\r\ndata=ff\r\n"}}));
  chunk* record = get_chunk(file, 0);
  // Unlinked at the end, before the fixture's device release walks the
  // texture's links.
  struct unlinked_at_end {
    connect_point point;
    // A destructor also runs when the ASSERT below leaves the test early, so the point is unlinked
    // on that path too.
    ~unlinked_at_end() { point.disconnect_all(); }
  } held;
  connect_point& holder = held.point;
  holder.init(&null_handler);
  command_line line;
  line.construct();
  line.add("offset 0.5 0");
  // The command for the texture is nested: deliver_cmd carries a pointer to inner, which the chunk
  // passes on once its texture exists. Both arrays and the line must live until the last call that
  // uses them.
  command inner[2] = {command_word(static_cast<std::int32_t>(msg_command_line)), command_word(&line)};
  command link[2] = {command_word(static_cast<std::int32_t>(msg_chunk_link)), command_word(&holder)};
  command deliver_cmd[2] = {command_word(static_cast<std::int32_t>(msg_chunk_deliver)), command_word(inner)};

  // Before the build there is no texture: nothing is linked or delivered.
  EXPECT_EQ(file->get_chunk_object(0), nullptr);
  record->parent_point.call(link);
  // The same link command is sent again after the build, so this shows that the difference lies in
  // the texture and not in the command.
  EXPECT_FALSE(holder.is_connected());
  record->parent_point.call(deliver_cmd);

  texture* t = load(file);
  ASSERT_NE(t, nullptr);
  record->parent_point.call(link);
  EXPECT_TRUE(holder.is_connected());
  record->parent_point.call(deliver_cmd);
  EXPECT_EQ(t->animation.offset_u, 0.5f);
  EXPECT_EQ(t->animation.animated, 1);

  // The chunk's object is found by the texture.
  command find[3] = {command_word(static_cast<std::int32_t>(msg_chunk_find_object)), 0, command_word(t)};
  record->parent_point.call(find);
  EXPECT_EQ(command_ptr<chunk>(find, 1), record);

  // Messages without a meaning for a texture are answered quietly.
  for (std::int32_t m : {msg_chunk_teardown, msg_chunk_position, msg_chunk_1536}) {
    command cmd[5] = {command_word(m), 0, 0, 0, 0};
    EXPECT_EQ(record->parent_point.call(cmd), 0);
  }
  // The teardown message was among those just sent, and the texture must still be the chunk's
  // object.
  EXPECT_EQ(file->get_chunk_object(0), t);

  const std::string bind = memory_text("texture_chunk::build_at: Nem kezelt uzenet !");
  const std::string save = memory_text("texture_chunk::save: Nem kezelt uzenet !");
  EXPECT_REPORT(bind.c_str(), memory_code("E0021").c_str(), call_point_handler(&record->loader_point, msg_chunk_bind));
  EXPECT_REPORT(save.c_str(), memory_code("E0022").c_str(), call_point_handler(&record->loader_point, msg_chunk_save));
  // Asking for the size ends in the same report as saving.
  EXPECT_REPORT(save.c_str(), memory_code("E0022").c_str(), call_point_handler(&record->loader_point, msg_chunk_size));
  // Saving a project file that holds a texture chunk: textures are never written back.
  file->write_path = "";
  EXPECT_REPORT(save.c_str(), memory_code("E0022").c_str(), file->save(project_file_binary));
  // The binary and the text form are refused alike, with the report of the chunk's own save
  // message.
  EXPECT_REPORT(save.c_str(), memory_code("E0022").c_str(), file->save(project_file_text));
}

// Removing the project file must leave the texture and its pixels alone, so t may be used after
// this while file may not.
TEST_F(TextureChunk, TexturesOutliveTheirProjectFile) {
  project_file* file = open_bytes("t.vesk", text_file({{"0", "texture", "wall", "sizex=2\r\nsizey=1\r\ndata=1,2\r\n"}}));
  texture* t = load(file);
  project_file_control.remove_project_file(file);
  // Still whole; the fixture's device release frees it.
  expect_texels(t, 2, 1, {1, 2});
}

// Replaces the loader of row 0 in the chunk type table before the file is opened. Opening lies
// outside the check and raises nothing that the test expects; the report belongs to the build.
TEST_F(TextureChunk, WithoutRegistrationTheRowHasNoLoader) {
  chunk_type_set_loader(0, unlinked_chunk_loader);
  project_file* file = open_bytes("t.vesk", text_file({{"0", "texture", "wall", "sizex=1\r\nsizey=1\r\ndata=1\r\n"}}));
  EXPECT_REPORT("project file:: empty_chunk: Ennek a chunk tipusnak nincs kezelo fuggvenye ! ",
                "project file:: Error code: E0007", file->build_chunk(0));
}

}  // namespace
