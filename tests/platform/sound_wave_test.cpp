// The RIFF WAVE reader on files made by sox (and libsndfile's metadata tool
// for a LIST chunk), on truncated copies and on hand-made damaged files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/sound_list.h"
#include "platform/wave_file.h"
#include "sound_test_support.h"

namespace {

using sound_test::temp_folder;

// These tests compare the WAVE reader with sox, whose raw output gives the expected sample bytes,
// and feed it files built in memory where a single size or tag can be wrong. put16 and put32 write
// fields, chunk wraps a body, and riff joins chunks into a file. loaded_wave takes a path or such
// bytes, keeps the result in ok for the test to judge, and frees what was loaded. Tests that need
// real files, among them the sound list test with its named pipes, work in a temporary folder.
struct loaded_wave {
  std::uint8_t* data = nullptr;
  std::uint32_t size = 0;
  wave_format_record* format = nullptr;
  int ok = 0;
  explicit loaded_wave(const std::string& name) { ok = wave_load_file(name.c_str(), &data, &size, &format); }
  explicit loaded_wave(const std::vector<std::uint8_t>& bytes) {
    ok = wave_load_memory(bytes.data(), bytes.size(), &data, &size, &format);
  }
  ~loaded_wave() { wave_free(data, format); }
  std::vector<std::uint8_t> bytes() const { return std::vector<std::uint8_t>(data, data + size); }
};

// The sample bytes as sox reads them from the same file.
std::vector<std::uint8_t> sox_raw(const temp_folder& dir, const std::string& wav) {
  // Each call overwrites the same raw file, so the result is read back at once. Raw output has no
  // header and keeps the encoding of the input, so it matches the data chunk byte for byte.
  std::string raw = dir.file("samples.raw");
  EXPECT_EQ(sound_test::run("sox '" + wav + "' -t raw '" + raw + "'"), 0);
  return sound_test::read_all(raw);
}

struct wave_kind {
  int rate;
  int bits;
  int channels;
};

TEST(WaveFile, SoxFilesOfEveryKindLoadWithTheirSamples) {
  SOUND_TEST_NEED_SOX();
  temp_folder dir;
  const wave_kind kinds[] = {{11025, 8, 1}, {11025, 16, 2}, {22050, 8, 2}, {22050, 16, 1},
                             {44100, 8, 1}, {44100, 16, 2}, {11025, 16, 1}, {44100, 8, 2}};
  for (const wave_kind& k : kinds) {
    SCOPED_TRACE(testing::Message() << k.rate << " Hz, " << k.bits << " bits, " << k.channels << " channels");
    std::string name = dir.file("tone.wav");
    // An odd length gives 8-bit mono an odd data size and thus a pad byte.
    ASSERT_TRUE(sound_test::make_sine(name, k.rate, k.bits, k.channels, 0.1003));
    loaded_wave w(name);
    ASSERT_EQ(w.ok, 1);
    EXPECT_EQ(w.format->format_tag, 1);
    EXPECT_EQ(w.format->channels, k.channels);
    EXPECT_EQ(w.format->samples_per_sec, static_cast<std::uint32_t>(k.rate));
    EXPECT_EQ(w.format->bits_per_sample, k.bits);
    // For example, two channels of 16 bits give 2 * 16 / 8 = 4 bytes a frame.
    EXPECT_EQ(w.format->block_align, k.channels * k.bits / 8);
    // A plain "fmt " of 16 bytes ends before the extra count, so the reader has to supply the 0
    // itself.
    EXPECT_EQ(w.format->extra_size, 0);
    std::vector<std::uint8_t> expected = sox_raw(dir, name);
    // Without this, a failed sox run and an empty load would compare as equal.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(w.bytes(), expected);
    EXPECT_EQ(wave_is_pcm(name.c_str()), 1);
  }
}

TEST(WaveFile, CommentInAListChunkIsSkipped) {
  SOUND_TEST_NEED_SOX();
  if (!sound_test::have_tool("sndfile-metadata-set")) GTEST_SKIP() << "sndfile-metadata-set missing";
  temp_folder dir;
  std::string plain = dir.file("plain.wav"), commented = dir.file("commented.wav");
  ASSERT_TRUE(sound_test::make_sine(plain, 22050, 16, 2, 0.05));
  ASSERT_EQ(sound_test::run("sndfile-metadata-set --str-comment 'vesk list chunk' '" + plain + "' '" +
                            commented + "'"),
            0);
  std::vector<std::uint8_t> file = sound_test::read_all(commented);
  // The string is built from a range, so zero bytes in the file do not end the search. Finding
  // LIST proves that the tool wrote the chunk; otherwise the test would pass without any skip
  // taking place.
  std::string text(file.begin(), file.end());
  ASSERT_NE(text.find("LIST"), std::string::npos);
  loaded_wave w(commented);
  ASSERT_EQ(w.ok, 1);
  EXPECT_EQ(w.bytes(), sox_raw(dir, commented));
  EXPECT_EQ(wave_is_pcm(commented.c_str()), 1);
}

TEST(WaveFile, ALawOpensButIsNoPcm) {
  SOUND_TEST_NEED_SOX();
  temp_folder dir;
  std::string name = dir.file("alaw.wav");
  ASSERT_TRUE(sound_test::make_sine(name, 8000, 8, 1, 0.05, 441.0, -1.0, "-e a-law"));
  // The loader takes formats other than PCM and returns their bytes undecoded; wave_is_pcm is the
  // stricter of the two.
  EXPECT_EQ(wave_is_pcm(name.c_str()), 0);
  loaded_wave w(name);
  ASSERT_EQ(w.ok, 1);
  EXPECT_EQ(w.format->format_tag, 6);
  EXPECT_EQ(w.bytes(), sox_raw(dir, name));
}

TEST(WaveFile, TruncatedCopiesFail) {
  SOUND_TEST_NEED_SOX();
  temp_folder dir;
  std::string name = dir.file("whole.wav");
  ASSERT_TRUE(sound_test::make_sine(name, 11025, 16, 1, 0.05));
  std::size_t size = sound_test::read_all(name).size();
  // Keeps the fixed cuts below, up to 44, well inside the file, so that each one really removes
  // something.
  ASSERT_GT(size, 100u);
  // The cuts lie on and just before the ends of the parts: 12 ends the RIFF header with its form
  // type, 20 the header of "fmt ", 36 its 16-byte body and 44 the header of "data". The last one
  // lacks a single sample byte.
  for (std::size_t cut : {std::size_t{0}, std::size_t{4}, std::size_t{11}, std::size_t{12}, std::size_t{20},
                          std::size_t{35}, std::size_t{36}, std::size_t{43}, std::size_t{44}, size / 2, size - 1}) {
    SCOPED_TRACE(cut);
    std::string part = dir.file("part.wav");
    ASSERT_EQ(sound_test::run("head -c " + std::to_string(cut) + " '" + name + "' > '" + part + "'"), 0);
    loaded_wave w(part);
    EXPECT_EQ(w.ok, 0);
    // A failed load leaves both pointers null, so the caller has nothing to free.
    EXPECT_EQ(w.data, nullptr);
    EXPECT_EQ(w.format, nullptr);
    EXPECT_EQ(wave_is_pcm(part.c_str()), 0);
  }
}

TEST(WaveFile, MissingFileFails) {
  loaded_wave w(std::string("no/such/file.wav"));
  EXPECT_EQ(w.ok, 0);
  EXPECT_EQ(wave_is_pcm("no/such/file.wav"), 0);
  EXPECT_EQ(wave_is_pcm(nullptr), 0);
}

// Hand-made files: a RIFF WAVE from chunks.
void put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  // Lowest byte first, as RIFF stores numbers: 22050 is 0x5622 and becomes 22 56 00 00.
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
}
void put16(std::vector<std::uint8_t>& v, std::uint16_t x) {
  v.push_back(static_cast<std::uint8_t>(x));
  v.push_back(static_cast<std::uint8_t>(x >> 8));
}
// A size of 0 or more replaces the announced size but not the body, so a header can lie about what
// follows: size 1000 with the 8 sample bytes makes a chunk that runs past the end.
std::vector<std::uint8_t> chunk(const char* id, const std::vector<std::uint8_t>& body, long size = -1) {
  std::vector<std::uint8_t> v(id, id + 4);
  put32(v, size < 0 ? static_cast<std::uint32_t>(body.size()) : static_cast<std::uint32_t>(size));
  v.insert(v.end(), body.begin(), body.end());
  // Chunks start on even offsets. The pad byte is not counted in the size: a body of 3 bytes
  // announces 3 and takes 8 + 3 + 1 = 12 bytes.
  if (body.size() & 1) v.push_back(0);
  return v;
}
// Describes 22050 Hz mono with 16 bits: 2 bytes a frame and 44100 bytes a second. Only the tag and
// the length vary.
std::vector<std::uint8_t> fmt_body(std::uint16_t tag = 1, int length = 16) {
  std::vector<std::uint8_t> v;
  put16(v, tag);
  put16(v, 1);
  put32(v, 22050);
  put32(v, 44100);
  put16(v, 2);
  put16(v, 16);
  while (static_cast<int>(v.size()) < length) v.push_back(0);
  // Cuts a body shorter than 16 bytes; a length of 14 drops the bits per sample.
  v.resize(length);
  return v;
}
// The form type belongs to the body, so it counts in the RIFF size: with a 16-byte "fmt " and 8
// sample bytes that is 4 + 24 + 16 = 44.
std::vector<std::uint8_t> riff(const char* id, const char* form, const std::vector<std::vector<std::uint8_t>>& parts,
                               long size = -1) {
  std::vector<std::uint8_t> body(form, form + 4);
  for (const auto& p : parts) body.insert(body.end(), p.begin(), p.end());
  return chunk(id, body, size);
}
const std::vector<std::uint8_t> samples = {1, 2, 3, 4, 5, 6, 7, 8};
// A LIST body with one comment entry: its size of 3 leaves out the pad byte, so the whole body is
// 16 bytes.
const std::vector<std::uint8_t> info = {'I', 'N', 'F', 'O', 'I', 'C', 'M', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};

TEST(WaveFile, ChunksAroundFmtAndDataAreSkipped) {
  std::vector<std::uint8_t> odd = {9, 9, 9};  // odd size: a pad byte follows
  loaded_wave w(riff("RIFF", "WAVE",
                     {chunk("LIST", info), chunk("fmt ", fmt_body()), chunk("fact", odd), chunk("LIST", info),
                      chunk("data", samples)}));
  ASSERT_EQ(w.ok, 1);
  EXPECT_EQ(w.bytes(), samples);
  EXPECT_EQ(w.format->samples_per_sec, 22050u);

  // A PCM "fmt " of 18 bytes (with its zero extra count) is accepted too.
  loaded_wave w18(riff("RIFF", "WAVE", {chunk("fmt ", fmt_body(1, 18)), chunk("data", samples)}));
  ASSERT_EQ(w18.ok, 1);
  EXPECT_EQ(w18.bytes(), samples);

  // Chunks larger than the reader's buffer: the skips and the way back to
  // the start of the RIFF data leave the buffered part of the file.
  std::vector<std::uint8_t> junk(10001, 0xEE), big(20000);
  // Varying bytes show a read that resumes at a wrong offset. The junk before them has an odd
  // size, so its pad byte has to be skipped as well.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 13 + 5);
  loaded_wave wide(riff("RIFF", "WAVE", {chunk("junk", junk), chunk("fmt ", fmt_body()), chunk("data", big)}));
  ASSERT_EQ(wide.ok, 1);
  EXPECT_EQ(wide.bytes(), big);
}

TEST(WaveFile, DamagedStructureFails) {
  struct damaged {
    const char* what;
    std::vector<std::uint8_t> file;
  };
  std::vector<std::uint8_t> extra_body = fmt_body(2, 18);
  extra_body[16] = 200;  // 200 extra bytes announced in an 18-byte "fmt "
  // Each file is refused for the reason in its label, while the chunks around the damage stay well
  // formed, so a failure points to a single check.
  const damaged cases[] = {
      {"fmt shorter than 16", riff("RIFF", "WAVE", {chunk("fmt ", fmt_body(1, 14)), chunk("data", samples)})},
      {"first chunk not RIFF", riff("LIST", "WAVE", {chunk("fmt ", fmt_body()), chunk("data", samples)})},
      {"form type not WAVE", riff("RIFF", "AVI ", {chunk("fmt ", fmt_body()), chunk("data", samples)})},
      {"no fmt", riff("RIFF", "WAVE", {chunk("data", samples)})},
      {"no data", riff("RIFF", "WAVE", {chunk("fmt ", fmt_body())})},
      {"data past the end", riff("RIFF", "WAVE", {chunk("fmt ", fmt_body()), chunk("data", samples, 1000)})},
      {"data size 0xFFFFFFFF",
       riff("RIFF", "WAVE", {chunk("fmt ", fmt_body()), chunk("data", samples, 0xFFFFFFFFL)})},
      {"RIFF past the end", riff("RIFF", "WAVE", {chunk("fmt ", fmt_body()), chunk("data", samples)}, 5000)},
      {"skipped chunk past the end",
       riff("RIFF", "WAVE", {chunk("fmt ", fmt_body()), chunk("LIST", info, 0x7FFFFFF0L), chunk("data", samples)})},
      {"extra bytes past fmt", riff("RIFF", "WAVE", {chunk("fmt ", extra_body), chunk("data", samples)})},
      {"RIFF too short for its form type", chunk("RIFF", {'W', 'A'})},
      // A streamed RIFF size stands for the file's length; the chunks are
      // still checked against it.
      {"streamed RIFF with data past the end",
       riff("RIFF", "WAVE", {chunk("fmt ", fmt_body()), chunk("data", samples, 1000)}, 0xFFFFFFFFL)},
      {"streamed RIFF of size 0 without data", riff("RIFF", "WAVE", {chunk("fmt ", fmt_body())}, 0)},
      {"streamed RIFF too short for its form type", chunk("RIFF", {'W', 'A'}, 0)},
  };
  for (const damaged& c : cases) {
    SCOPED_TRACE(c.what);
    loaded_wave w(c.file);
    EXPECT_EQ(w.ok, 0);
    EXPECT_EQ(w.data, nullptr);
    EXPECT_EQ(w.format, nullptr);
  }
}

// Streaming writers leave the RIFF size at 0 or 0xFFFFFFFF.
TEST(WaveFile, StreamedRiffSizesStandForTheFileLength) {
  // The sizes are long so that 0xFFFFFFFF stays a positive value and is not taken for the default
  // of -1, which would write the true size.
  for (long size : {0L, 0xFFFFFFFFL}) {
    SCOPED_TRACE(size);
    std::vector<std::uint8_t> bytes =
        riff("RIFF", "WAVE", {chunk("LIST", info), chunk("fmt ", fmt_body()), chunk("data", samples)}, size);
    loaded_wave w(bytes);
    ASSERT_EQ(w.ok, 1);
    EXPECT_EQ(w.bytes(), samples);
    temp_folder dir;
    // wave_is_pcm takes a path, so the same bytes go to a file for the second check.
    ASSERT_TRUE(sound_test::write_all(dir.file("streamed.wav"), bytes));
    EXPECT_EQ(wave_is_pcm(dir.file("streamed.wav").c_str()), 1);
  }
}

// A WAVE file whose data are `size` bytes, made sparse: its length is
// there without the bytes being written.
void write_sparse_wave(const std::string& name, std::uint32_t size) {
  // The RIFF size counts the form type (4), the whole "fmt " chunk (24), the data header (8) and
  // the samples. The data header is added by hand, since chunk would need a body of the full size
  // in memory.
  std::vector<std::uint8_t> head = riff("RIFF", "WAVE", {chunk("fmt ", fmt_body())}, 4 + 24 + 8 + size);
  put32(head, host_fourcc('d', 'a', 't', 'a'));
  put32(head, size);
  ASSERT_TRUE(sound_test::write_all(name, head));
  // Extends the file from its 44 header bytes to the announced length. The added part reads as
  // zeros.
  ASSERT_EQ(truncate(name.c_str(), static_cast<off_t>(head.size() + size)), 0);
}

TEST(WaveFile, SampleDataLargerThanTheLimitAreRefused) {
  temp_folder dir;
  write_sparse_wave(dir.file("limit.wav"), wave_data_limit);
  // Two bytes more are one whole 16-bit frame, so only the limit can be the reason for the
  // refusal; the limit itself is still accepted.
  write_sparse_wave(dir.file("over.wav"), wave_data_limit + 2);
  EXPECT_EQ(wave_is_pcm(dir.file("limit.wav").c_str()), 1);
  EXPECT_EQ(wave_is_pcm(dir.file("over.wav").c_str()), 0);
  loaded_wave over(dir.file("over.wav"));
  EXPECT_EQ(over.ok, 0);
  EXPECT_EQ(over.data, nullptr);
  EXPECT_EQ(over.format, nullptr);
}

// The list file and the files it names are opened as data files: a named
// pipe is refused at once instead of waiting for a writer, and a listed
// file that is one, or whose data are too large, is left out like a file
// that is no PCM WAVE file.
TEST(SoundListFile, PipesAndOversizedFilesAreLeftOut) {
  // Opening a pipe for reading can block until a writer comes. The alarm then ends the process, so
  // a hang shows as a failure.
  sound_test::hang_guard guard;
  temp_folder dir;
  // Declared after dir and so destroyed before it: the process leaves the folder before the folder
  // is removed.
  sound_test::working_folder inside(dir.path);
  ASSERT_EQ(mkdir("sound", 0755), 0);
  ASSERT_TRUE(sound_test::write_all("sound/small.wav", riff("RIFF", "WAVE", {chunk("fmt ", fmt_body()),
                                                                              chunk("data", samples)})));
  write_sparse_wave("sound/big.wav", wave_data_limit + 2);
  ASSERT_EQ(mkfifo("sound/pipe.wav", 0600), 0);
  // An entry takes three lines: its id, its path and a line of three numbers. The paths are
  // relative, which is why the test runs inside the temporary folder.
  std::string text = "small\nsound/small.wav\n0 1 1\nbig\nsound/big.wav\n0 1 1\npipe\nsound/pipe.wav\n0 1 1\n";
  ASSERT_TRUE(sound_test::write_all("sound/soundlist", std::vector<std::uint8_t>(text.begin(), text.end())));
  sound_list_class list{};
  ASSERT_EQ(list.read_file("sound/soundlist"), 1);
  ASSERT_NE(list.first, nullptr);
  EXPECT_STREQ(list.first->id, "small");
  // The good entry comes first and the refused ones follow, so a null next shows that neither of
  // them was added.
  EXPECT_EQ(list.first->next, nullptr);
  // Empties the list, so that the null first at the end tells that the refused list file added
  // nothing.
  list.clear();
  loaded_wave pipe("sound/pipe.wav");
  EXPECT_EQ(pipe.ok, 0);
  // A list file that is a named pipe is no list.
  ASSERT_EQ(mkfifo("sound/pipelist", 0600), 0);
  EXPECT_EQ(list.read_file("sound/pipelist"), 0);
  EXPECT_EQ(list.first, nullptr);
}

TEST(WaveFile, ExtraBytesOfOtherFormatsAreKept) {
  // 22 bytes are the 16 common ones, 2 for the extra count and 4 extra bytes. The count is set to
  // 4 below, low byte first.
  std::vector<std::uint8_t> body = fmt_body(2, 22);
  body[16] = 4;
  body[17] = 0;
  body[18] = 0xA;
  body[19] = 0xB;
  body[20] = 0xC;
  body[21] = 0xD;
  loaded_wave w(riff("RIFF", "WAVE", {chunk("fmt ", body), chunk("data", samples)}));
  ASSERT_EQ(w.ok, 1);
  EXPECT_EQ(w.format->format_tag, 2);
  ASSERT_EQ(w.format->extra_size, 4);
  // The extra bytes lie directly behind the record, so code that copies only the record loses
  // them.
  const std::uint8_t* extra = reinterpret_cast<const std::uint8_t*>(w.format) + sizeof(wave_format_record);
  EXPECT_EQ(std::vector<std::uint8_t>(extra, extra + 4), (std::vector<std::uint8_t>{0xA, 0xB, 0xC, 0xD}));
}

}  // namespace
