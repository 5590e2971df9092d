// The "sound/soundlist" parser, and the sound system over a list of
// sox-made files: loads and use counts, instances, reuse, aging on the
// maintenance tick (driven by the test), positional updates, the lock.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/report_capture.h"
#include "platform/sound_list.h"
#include "platform/sound_window.h"
#include "sound_test_support.h"

namespace {

using sound_test::temp_folder;

// --- the parser -------------------------------------------------------------

struct parsed_list {
  sound_list_class list{};
  int result = 0;
  explicit parsed_list(const std::string& text, int (*check)(const char*) = nullptr) {
    // The length is passed along with the text. The destructor clears the list, so entries reached
    // through first or find must not be used after the parsed_list is gone.
    result = list.parse(text.data(), text.size(), check);
  }
  ~parsed_list() { list.clear(); }
  std::vector<std::string> ids() const {
    std::vector<std::string> out;
    for (sound_unit_class* s = list.first; s; s = s->next) out.push_back(s->id);
    return out;
  }
};

TEST(SoundListParse, EntriesInReverseOrderWithTheirFields) {
  // The two entries differ in form on purpose: the second has blanks before its id, CRLF line
  // ends, its numbers spread over three lines and words behind the last number, which are dropped.
  parsed_list p("shot\nsound/shot.wav\n0 120.5 1.25\n\n  door\r\n sound/door.wav\r\n1\n30\n-2 rest of line\n");
  ASSERT_EQ(p.result, 1);
  // A new entry goes to the front, so the last one in the text is the first in the list.
  ASSERT_EQ(p.ids(), (std::vector<std::string>{"door", "shot"}));
  sound_unit_class* door = p.list.first;
  EXPECT_STREQ(door->file_name, " sound/door.wav");  // leading blanks belong to the name
  EXPECT_EQ(door->loop, 1);
  EXPECT_EQ(door->hearing_radius, 30.0f);
  EXPECT_EQ(door->second_number, -2.0f);
  sound_unit_class* shot = door->next;
  EXPECT_STREQ(shot->file_name, "sound/shot.wav");
  EXPECT_EQ(shot->loop, 0);
  EXPECT_EQ(shot->hearing_radius, 120.5f);
  EXPECT_EQ(shot->second_number, 1.25f);
  EXPECT_EQ(shot->properties, nullptr);
  EXPECT_EQ(shot->playing, nullptr);
}

TEST(SoundListParse, NumbersAreReadLikeScanf) {
  // "%d%f%f" of "1.5 2": 1, then .5, then 2.
  parsed_list p("a\nx.wav\n1.5 2\n");
  ASSERT_EQ(p.result, 1);
  ASSERT_NE(p.list.first, nullptr);
  EXPECT_EQ(p.list.first->loop, 1);
  EXPECT_EQ(p.list.first->hearing_radius, 0.5f);
  EXPECT_EQ(p.list.first->second_number, 2.0f);
}

TEST(SoundListParse, LaterEntryOfAnIdWins) {
  parsed_list p("a\nfirst.wav\n0 1 1\na\nsecond.wav\n0 1 1\n");
  ASSERT_EQ(p.result, 1);
  ASSERT_NE(p.list.find("a"), nullptr);
  EXPECT_STREQ(p.list.find("a")->file_name, "second.wav");
  EXPECT_EQ(p.list.find("b"), nullptr);
  EXPECT_EQ(p.list.find(nullptr), nullptr);
}

TEST(SoundListParse, EmptyTextIsAnEmptyList) {
  // Text of nothing but white space is a success with no entries, unlike an entry that breaks off,
  // which fails the list.
  for (const char* text : {"", " \r\n\t \n"}) {
    parsed_list p(text);
    EXPECT_EQ(p.result, 1);
    EXPECT_EQ(p.list.first, nullptr);
  }
}

TEST(SoundListParse, UnreadableNumbersFailTheList) {
  // The cases are a word for the integer, a missing third number, no numbers at all, an id alone,
  // an integer beyond 2147483647, and a word for the last number. One such entry makes the whole
  // parse return 0.
  for (const char* text : {"a\nx.wav\nabc 1 2\n", "a\nx.wav\n1 2\n", "a\nx.wav\n", "a\n",
                           "a\nx.wav\n99999999999 1 2\n", "a\nx.wav\n1 2 z\n"}) {
    SCOPED_TRACE(text);
    parsed_list p(text);
    EXPECT_EQ(p.result, 0);
  }
}

TEST(SoundListParse, OverlongLinesRefuseOnlyTheirEntry) {
  struct overlong {
    const char* what;
    std::string entry;
    bool kept;
  };
  // This well-formed entry follows each case and shows that the parser picks up at the right line
  // after a refusal.
  const std::string after = "next\nnext.wav\n0 1 1\n";
  // The id, name, rest and loop limits are tried from both sides. A stem of 1019 letters with
  // ".wav" makes 1023 characters and is kept, while 1020 letters make 1024 and the entry is
  // refused.
  const overlong cases[] = {
      {"id of 1023", std::string(1023, 'i') + "\nx.wav\n0 1 1\n", true},
      {"id of 1024", std::string(1024, 'i') + "\nx.wav\n0 1 1\n", false},
      {"name of 1023", "a\n" + std::string(1019, 'n') + ".wav\n0 1 1\n", true},
      {"name of 1024", "a\n" + std::string(1020, 'n') + ".wav\n0 1 1\n", false},
      {"rest of 255", "a\nx.wav\n0 1 1" + std::string(255, 'r') + "\n", true},
      {"rest of 256", "a\nx.wav\n0 1 1" + std::string(256, 'r') + "\n", false},
      // Numbers of more than 63 characters are not cut into two numbers.
      {"loop of 63", "a\nx.wav\n" + std::string(62, '0') + "1 1 1\n", true},
      {"loop of 64", "a\nx.wav\n" + std::string(63, '0') + "1 1 1\n", false},
      {"radius of 64", "a\nx.wav\n0 1." + std::string(62, '0') + " 1\n", false},
      {"second number of 64", "a\nx.wav\n0 1 2." + std::string(62, '5') + "\n", false},
      {"second number of 63 with the rest in its word", "a\nx.wav\n0 1 2." + std::string(61, '5') + "rest\n", true},
  };
  for (const overlong& c : cases) {
    SCOPED_TRACE(c.what);
    parsed_list p(c.entry + after);
    // A refused entry is no parse error: the result stays 1 and only the count of entries tells
    // the difference.
    ASSERT_EQ(p.result, 1);
    std::vector<std::string> ids = p.ids();
    ASSERT_EQ(ids.size(), c.kept ? 2u : 1u);
    // The entry behind is read whole and unchanged.
    EXPECT_EQ(ids.front(), "next");
    EXPECT_STREQ(p.list.first->file_name, "next.wav");
    EXPECT_EQ(p.list.first->loop, 0);
  }
}

TEST(SoundListParse, ANumberOf63CharactersIsReadWhole) {
  // 62 zeros and a 7 make 63 characters, as do "1." and 61 zeros. Were the first number cut before
  // its last digit, loop would be 0 and the radius 7.
  parsed_list p("a\nx.wav\n" + std::string(62, '0') + "7 1." + std::string(61, '0') + " 0.5\n");
  ASSERT_EQ(p.result, 1);
  ASSERT_NE(p.list.first, nullptr);
  EXPECT_EQ(p.list.first->loop, 7);
  EXPECT_EQ(p.list.first->hearing_radius, 1.0f);
  EXPECT_EQ(p.list.first->second_number, 0.5f);
}

TEST(SoundListParse, NamesOutsideTheWorkingFolderAreRefused) {
  struct name_case {
    const char* name;
    int allowed;
  };
  // Only a whole path part of ".." is refused, so "a/..b/c.wav" and "..a.wav" pass while
  // "sound/.." does not. Absolute and empty names are refused as well.
  const name_case cases[] = {
      {"sound/a.wav", 1},  {"a.wav", 1},        {"./a.wav", 1},      {"a/..b/c.wav", 1}, {"..a.wav", 1},
      {"/etc/a.wav", 0},   {"../a.wav", 0},     {"sound/../../a", 0}, {"sound/..", 0},   {"..", 0},
      {"", 0},
  };
  for (const name_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sound_list_name_allowed(c.name), c.allowed);
    // The parser must agree with the name check: a refused name drops its entry, but the parse
    // still succeeds. For the empty name the second line of the text is blank.
    parsed_list p(std::string("a\n") + c.name + "\n0 1 1\n");
    EXPECT_EQ(p.result, 1);
    EXPECT_EQ(p.list.first != nullptr, c.allowed == 1);
  }
}

int only_wav(const char* name) {
  std::size_t n = std::strlen(name);
  // The length test comes first, because name + n - 4 would point before the start of a shorter
  // name.
  return n > 4 && std::strcmp(name + n - 4, ".wav") == 0;
}

TEST(SoundListParse, EntriesThatFailTheFileCheckAreSkipped) {
  // The refused entry stands in the middle, so the list also shows that parsing goes on behind it.
  parsed_list p("a\na.wav\n0 1 1\nb\nb.mp3\n0 1 1\nc\nc.wav\n0 1 1\n", only_wav);
  ASSERT_EQ(p.result, 1);
  EXPECT_EQ(p.ids(), (std::vector<std::string>{"c", "a"}));
}

// --- the sound system ---------------------------------------------------------

std::mutex lines_lock;
// Holds what the sound system writes to the console, in order. Pushes are locked because in the
// thread test both the game thread's plays and the ticks can write lines.
std::vector<std::string> lines;

void capture_line(const char* text) {
  std::lock_guard<std::mutex> guard(lines_lock);
  lines.push_back(text);
}

struct sent_value {
  std::int32_t request;
  std::int32_t value;
};
std::vector<sent_value> sent;
// Notes the request and its second argument, then passes the call on, so the sound system still
// gets the real answer. The cast through a signed type keeps negative values such as -1250. The
// push takes no lock, so install this only in tests with one thread.
std::intptr_t recording_send(std::int32_t request, std::uintptr_t first, std::uintptr_t second) {
  sent.push_back({request, static_cast<std::int32_t>(static_cast<std::intptr_t>(second))});
  return sound_window_request(request, first, second);
}

// The first three entries can be loaded, and tiny shares the file of shot but has a radius below
// 1. The others must be left out: alaw is not plain PCM, ghost has no file, and outside has an
// absolute name.
const char* list_text =
    "shot\nsound/shot.wav\n0 100.0 1.0\n"
    "hum\nsound/hum.wav\n1 50 0\n"
    "tiny\nsound/shot.wav\n0 0.5 0\n"
    "alaw\nsound/alaw.wav\n0 10 0\n"
    "ghost\nsound/none.wav\n0 10 0\n"
    "outside\n/etc/passwd\n0 1 1\n";

class SoundSystem : public testing::Test {
 protected:
  temp_folder dir;
  std::string saved_cwd;
  // A copy of the whole service table, taken before a test puts its own functions in, so that
  // TearDown can restore all of them at once.
  sound_window_services saved = sound_window;
  sound_unit_class* shot = nullptr;
  sound_unit_class* hum = nullptr;

  void SetUp() override {
    // If the setup ends here, TearDown still runs. saved_cwd is then empty, which tells it that
    // there is no folder to go back to.
    SOUND_TEST_NEED_SOX();
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    saved_cwd = cwd;
    ASSERT_EQ(mkdir(dir.file("sound").c_str(), 0755), 0);
    // Long enough that nothing ends by itself during a test.
    ASSERT_TRUE(sound_test::make_sine(dir.file("sound/shot.wav"), 22050, 16, 1, 5.0));
    ASSERT_TRUE(sound_test::make_sine(dir.file("sound/hum.wav"), 11025, 8, 2, 0.2));
    ASSERT_TRUE(sound_test::make_sine(dir.file("sound/alaw.wav"), 8000, 8, 1, 0.1, 441, -1, "-e a-law"));
    std::string list(list_text);
    ASSERT_TRUE(sound_test::write_all(dir.file("sound/soundlist"), std::vector<std::uint8_t>(list.begin(), list.end())));
    // init looks for sound/soundlist relative to the working folder, so the files must exist and
    // the folder must be changed before it is called.
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    lines.clear();
    sent.clear();
    // Set before init, so that lines written during init are caught too.
    sound_window.write_line = capture_line;
    ASSERT_EQ(sound_system.init(), 1);
    ASSERT_EQ(sound_system.enabled, 1);
  }
  void TearDown() override {
    // The services are restored after close, so the test's own functions stay in place while the
    // system shuts down.
    sound_system.close();
    sound_window = saved;
    if (!saved_cwd.empty()) {
      EXPECT_EQ(chdir(saved_cwd.c_str()), 0);
    }
  }
  int state(playing_sound_class* p, sound_unit_class* s) {
    // The -1 would show that no state was written. A pair that does not belong together is no
    // failure of the call: it returns 1 and the state is 0.
    std::int32_t st = -1;
    EXPECT_EQ(sound_system.need_playing_state(&st, p, s), 1);
    return st;
  }
  int count(const std::string& line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }
  int instances(sound_unit_class* s) {
    int n = 0;
    // This walk takes no lock, so call it only while no other thread plays or ages sounds.
    for (playing_sound_class* p = s->playing; p; p = p->next) ++n;
    return n;
  }
  void ticks(int n) {
    // One call is one maintenance tick, so tests count ticks and never wait for a clock.
    for (int i = 0; i < n; ++i) sound_window_timer();
  }
};

TEST_F(SoundSystem, ListSkipsWhatCannotPlay) {
  std::vector<std::string> ids;
  for (sound_unit_class* s = sound_system.list.first; s; s = s->next) ids.push_back(s->id);
  EXPECT_EQ(ids, (std::vector<std::string>{"tiny", "hum", "shot"}));
  sound_unit_class* s = nullptr;
  for (const char* id : {"alaw", "ghost", "outside", "nothing"}) {
    SCOPED_TRACE(id);
    // A failed load returns 0, leaves the caller's pointer as it was and writes no line, as the
    // two checks behind the loop show.
    EXPECT_EQ(sound_system.load(&s, id), 0);
  }
  EXPECT_EQ(s, nullptr);
  EXPECT_TRUE(lines.empty());
}

TEST_F(SoundSystem, PlayTwiceStopAndReplayReusesAnAgedBuffer) {
  ASSERT_EQ(sound_system.load(&shot, "shot"), 1);
  EXPECT_EQ(lines, (std::vector<std::string>{"shot / sound/shot.wav was loaded"}));
  playing_sound_class *a = nullptr, *b = nullptr;
  ASSERT_EQ(sound_system.play(&a, shot), 1);
  ASSERT_EQ(sound_system.play(&b, shot), 1);
  EXPECT_NE(a, b);
  // Each instance has its own buffer, so the same sound can overlap itself.
  EXPECT_NE(a->id->buffer, b->id->buffer);
  EXPECT_EQ(state(a, shot), 1);
  EXPECT_EQ(state(b, shot), 1);
  ASSERT_EQ(sound_system.stop(a, shot), 1);
  ASSERT_EQ(sound_system.stop(b, shot), 1);
  EXPECT_EQ(state(a, shot), 0);
  EXPECT_EQ(state(b, shot), 0);

  // Not aged yet: a third instance.
  playing_sound_class* c = nullptr;
  ASSERT_EQ(sound_system.play(&c, shot), 1);
  EXPECT_TRUE(c != a && c != b);
  ASSERT_EQ(sound_system.stop(c, shot), 1);
  EXPECT_EQ(count("shot buffer recycled"), 0);

  // One tick takes one life step from all three stopped instances, and an instance that is stopped
  // and has aged may be reused.
  ticks(1);
  EXPECT_EQ(a->life, playing_sound_life - playing_sound_life_step);
  host_dsound_buffer* reused_buffer = nullptr;
  playing_sound_class* d = nullptr;
  ASSERT_EQ(sound_system.play(&d, shot), 1);
  // Which of the three is taken is left open; the test only demands that no fourth one is made.
  EXPECT_TRUE(d == a || d == b || d == c);
  // Reuse sets the life back to full, so the instance does not inherit the age it had when it was
  // stopped.
  EXPECT_EQ(d->life, playing_sound_life);
  reused_buffer = d->id->buffer;
  EXPECT_NE(reused_buffer, nullptr);
  EXPECT_EQ(state(d, shot), 1);
  EXPECT_EQ(lines.back(), "shot buffer recycled");
  EXPECT_EQ(instances(shot), 3);
}

TEST_F(SoundSystem, UseCountsKeepTheDataUntilTheLastUnload) {
  sound_unit_class* again = nullptr;
  ASSERT_EQ(sound_system.load(&shot, "shot"), 1);
  ASSERT_EQ(sound_system.load(&again, "shot"), 1);
  // The second load finds the data in place, so it returns the same unit and raises the use count
  // to 2 without reading the file again.
  EXPECT_EQ(again, shot);
  EXPECT_EQ(count("shot / sound/shot.wav was loaded"), 1);
  ASSERT_NE(shot->properties, nullptr);
  EXPECT_EQ(shot->properties->use_count, 2);
  playing_sound_class *a = nullptr, *b = nullptr;
  ASSERT_EQ(sound_system.play(&a, shot), 1);
  ASSERT_EQ(sound_system.play(&b, shot), 1);

  ASSERT_EQ(sound_system.unload(shot), 1);
  ASSERT_NE(shot->properties, nullptr);
  EXPECT_EQ(shot->properties->use_count, 1);
  EXPECT_EQ(count("shot / sound/shot.wav was unloaded"), 0);
  // The first unload only lowers the count from 2 to 1. Running instances must not notice it.
  EXPECT_EQ(state(a, shot), 1);

  ASSERT_EQ(sound_system.unload(shot), 1);
  EXPECT_EQ(shot->properties, nullptr);
  EXPECT_EQ(shot->playing, nullptr);
  EXPECT_EQ(count("shot playing buffer destroyed"), 2);
  // The line about the data comes after the two about the instances, so the buffers go before the
  // data they were made from.
  EXPECT_EQ(lines.back(), "shot / sound/shot.wav was unloaded");
  // The caller's old pointer is now stale. Asking about it must answer 0, and one more unload is
  // refused rather than taking the count below zero.
  EXPECT_EQ(state(a, shot), 0);
  EXPECT_EQ(sound_system.unload(shot), 0);
  // Without data nothing plays; a new load reads the file again.
  playing_sound_class* c = nullptr;
  EXPECT_EQ(sound_system.play(&c, shot), 0);
  EXPECT_EQ(shot->playing, nullptr);
  ASSERT_EQ(sound_system.load(&shot, "shot"), 1);
  EXPECT_EQ(count("shot / sound/shot.wav was loaded"), 2);
  EXPECT_EQ(sound_system.play(&c, shot), 1);
}

TEST_F(SoundSystem, StoppedInstanceIsFreedAfterFiftyTicks) {
  ASSERT_EQ(sound_system.load(&shot, "shot"), 1);
  playing_sound_class* a = nullptr;
  ASSERT_EQ(sound_system.play(&a, shot), 1);
  ticks(10);
  EXPECT_EQ(a->life, playing_sound_life);  // never aged while it plays
  ASSERT_EQ(sound_system.stop(a, shot), 1);
  ticks(49);
  // The instance is still listed after 49 ticks and can be asked about; the 50th frees it.
  EXPECT_EQ(a->life, playing_sound_life - 49 * playing_sound_life_step);
  EXPECT_TRUE(sound_system.list.is_valid_playing(a, shot));
  EXPECT_EQ(count("shot playing buffer destroyed"), 0);
  ticks(1);
  EXPECT_FALSE(sound_system.list.is_valid_playing(a, shot));
  EXPECT_EQ(shot->playing, nullptr);
  EXPECT_EQ(lines.back(), "shot playing buffer destroyed");
  // Once freed, the instance is no longer in the list of its unit, so stop refuses the old
  // pointer.
  EXPECT_EQ(sound_system.stop(a, shot), 0);
  playing_sound_class* b = nullptr;
  ASSERT_EQ(sound_system.play(&b, shot), 1);
  // Nothing is left to reuse, so this play made a new instance and wrote no recycled line.
  EXPECT_EQ(count("shot buffer recycled"), 0);
}

TEST_F(SoundSystem, LoopingSoundIsNeverAged) {
  ASSERT_EQ(sound_system.load(&hum, "hum"), 1);
  playing_sound_class* h = nullptr;
  ASSERT_EQ(sound_system.play(&h, hum), 1);
  // The flag comes from the 1 in the list entry of hum. Its file lasts only 0.2 seconds, so
  // without looping it would soon end.
  EXPECT_EQ(h->id->looping, 1);
  // 60 ticks are more than the 50 that free a stopped instance.
  ticks(60);
  EXPECT_EQ(h->life, playing_sound_life);
  EXPECT_EQ(state(h, hum), 1);
  EXPECT_EQ(count("hum playing buffer destroyed"), 0);
}

TEST_F(SoundSystem, LostBufferIsRestoredAtTheNextTick) {
  ASSERT_EQ(sound_system.load(&hum, "hum"), 1);
  playing_sound_class* h = nullptr;
  ASSERT_EQ(sound_system.play(&h, hum), 1);
  host_dsound_lose_buffers(dsound.object);
  std::uint32_t status = 0;
  ASSERT_EQ(host_dsound_buffer_get_status(h->id->buffer, &status), host_ds_ok);
  // A lost buffer reports neither playing nor looping, so a tick that looked only at those bits
  // would take it for a stopped one.
  EXPECT_EQ(status, host_dsbstatus_bufferlost);
  ticks(1);
  ASSERT_EQ(host_dsound_buffer_get_status(h->id->buffer, &status), host_ds_ok);
  EXPECT_EQ(status, host_dsbstatus_playing | host_dsbstatus_looping);
  // The tick restarts the buffer with looping and takes no life step for the time it was lost.
  EXPECT_EQ(h->life, playing_sound_life);
}

TEST_F(SoundSystem, PositionalUpdateSetsVolumeAndPan) {
  ASSERT_EQ(sound_system.load(&shot, "shot"), 1);
  sound_window.send = recording_send;
  struct placed {
    float position[3];
    std::int32_t volume;
    std::int32_t pan;
  };
  // Hearing radius 100: half way is 1 - 0.125 = 0.875 (-1250); x = r/2 pans 0.1 (2000).
  const placed cases[] = {
      {{0, 0, 0}, 0, 0},          {{50, 0, 0}, -1250, 2000},   {{0, 0, 50}, -1250, 0},
      {{-50, 0, 0}, -1250, -2000}, {{0, 100, 0}, -10000, 0},   {{150, 0, 0}, -10000, 0},
      {{0.005f, 0, 0}, 0, 0},      {{-600, 0, 0}, -10000, -10000},
  };
  playing_sound_class* p = nullptr;
  // play_with_update comes before the loop, which clears sent for each case, so only the values of
  // the update itself are compared.
  ASSERT_EQ(sound_system.play_with_update(&p, shot, cases[0].position), 1);
  for (const placed& c : cases) {
    SCOPED_TRACE(testing::Message() << c.position[0] << " " << c.position[1] << " " << c.position[2]);
    sent.clear();
    ASSERT_EQ(sound_system.update(p, shot, c.position), 1);
    // An update sends exactly two requests, the volume first and then the pan. Sources at x = 50
    // and x = -50 get the same volume and opposite pans.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].request, row_dsoundsetvolume);
    EXPECT_EQ(sent[0].value, c.volume);
    EXPECT_EQ(sent[1].request, row_dsoundsetpan);
    EXPECT_EQ(sent[1].value, c.pan);
  }
  // Without a position there is nothing to place, so both calls are refused.
  EXPECT_EQ(sound_system.update(p, shot, nullptr), 0);
  EXPECT_EQ(sound_system.play_with_update(&p, shot, nullptr), 0);
}

TEST_F(SoundSystem, HearingRadiusBelowOneFailsPositionalPlay) {
  sound_unit_class* tiny = nullptr;
  ASSERT_EQ(sound_system.load(&tiny, "tiny"), 1);
  const float here[3] = {0, 0, 0};
  playing_sound_class* p = nullptr;
  // The radius of tiny is 0.5. The limit holds only for positional play, so the plain play below
  // still works.
  EXPECT_EQ(sound_system.play_with_update(&p, tiny, here), 0);
  EXPECT_EQ(sound_system.play(&p, tiny), 1);
}

TEST_F(SoundSystem, ChecksRefuseForeignSoundsAndInstances) {
  ASSERT_EQ(sound_system.load(&shot, "shot"), 1);
  ASSERT_EQ(sound_system.load(&hum, "hum"), 1);
  playing_sound_class* a = nullptr;
  ASSERT_EQ(sound_system.play(&a, shot), 1);
  // The stranger is a unit outside the list and lost is an instance of no unit. The pair of a and
  // hum is the subtler case: both are known, but a belongs to shot.
  sound_unit_class stranger{};
  playing_sound_class lost{};
  playing_sound_class* p = nullptr;
  EXPECT_EQ(sound_system.play(&p, &stranger), 0);
  EXPECT_EQ(sound_system.play(&p, nullptr), 0);
  EXPECT_EQ(sound_system.play(nullptr, shot), 0);
  EXPECT_EQ(sound_system.stop(a, hum), 0);
  EXPECT_EQ(sound_system.stop(&lost, shot), 0);
  EXPECT_EQ(sound_system.unload(&stranger), 0);
  EXPECT_EQ(state(a, hum), 0);
  EXPECT_EQ(state(&lost, shot), 0);
  EXPECT_EQ(state(a, shot), 1);
  // Here the call itself fails, since there is nowhere to write the state. A mismatched pair is
  // answered with 1 and state 0 instead.
  EXPECT_EQ(sound_system.need_playing_state(nullptr, a, shot), 0);
}

TEST_F(SoundSystem, PlayingVolumeAndPanAreSentOnlyForAValidPair) {
  ASSERT_EQ(sound_system.load(&shot, "shot"), 1);
  ASSERT_EQ(sound_system.load(&hum, "hum"), 1);
  playing_sound_class* a = nullptr;
  ASSERT_EQ(sound_system.play(&a, shot), 1);
  sound_window.send = recording_send;
  EXPECT_EQ(sound_system.list.set_playing_volume(a, shot, 0.5f), 1);
  EXPECT_EQ(sound_system.list.set_playing_pan(a, shot, -0.25f), 1);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].request, row_dsoundsetvolume);
  // A volume of 0.5 is sent as (0.5 - 1) * 10000 = -5000, and a pan of -0.25 as -0.25 * 20000 =
  // -5000.
  EXPECT_EQ(sent[0].value, -5000);
  EXPECT_EQ(sent[1].request, row_dsoundsetpan);
  EXPECT_EQ(sent[1].value, -5000);
  sent.clear();
  playing_sound_class lost{};
  // The pair is checked before anything is sent, so none of the three refused calls leaves a
  // request behind.
  EXPECT_EQ(sound_system.list.set_playing_volume(a, hum, 1.0f), 0);
  EXPECT_EQ(sound_system.list.set_playing_pan(&lost, shot, 0.0f), 0);
  EXPECT_EQ(sound_system.list.set_playing_volume(nullptr, shot, 1.0f), 0);
  EXPECT_TRUE(sent.empty());
}

TEST_F(SoundSystem, StopAllStopsEveryInstance) {
  ASSERT_EQ(sound_system.load(&shot, "shot"), 1);
  ASSERT_EQ(sound_system.load(&hum, "hum"), 1);
  playing_sound_class *a = nullptr, *b = nullptr, *h = nullptr;
  ASSERT_EQ(sound_system.play(&a, shot), 1);
  ASSERT_EQ(sound_system.play(&b, shot), 1);
  ASSERT_EQ(sound_system.play(&h, hum), 1);
  // Two instances of one unit and one of another prove that the walk covers both the units and the
  // instances of each.
  EXPECT_EQ(sound_system.stop_all(), 1);
  EXPECT_EQ(state(a, shot), 0);
  EXPECT_EQ(state(b, shot), 0);
  EXPECT_EQ(state(h, hum), 0);
}

TEST_F(SoundSystem, WalksFailAtTheThousandthElement) {
  ASSERT_EQ(sound_system.load(&hum, "hum"), 1);
  playing_sound_class* p = nullptr;
  // Looping instances that all keep playing: none is reused.
  for (int i = 0; i < sound_list_walk_limit; ++i) ASSERT_EQ(sound_system.play(&p, hum), 1) << i;
  EXPECT_EQ(instances(hum), sound_list_walk_limit);
  // The limit is a refusal, not a crash: play number 1001 returns 0 and adds no instance.
  EXPECT_EQ(sound_system.play(&p, hum), 0);
  EXPECT_EQ(instances(hum), sound_list_walk_limit);
  // stop_all fails at the 1000th instance, the oldest, which keeps playing.
  EXPECT_EQ(sound_system.stop_all(), 0);
  // New instances go to the front, so the last element of the chain is the oldest.
  playing_sound_class* last = hum->playing;
  while (last->next) last = last->next;
  EXPECT_EQ(state(last, hum), 1);
  ASSERT_EQ(sound_system.stop(last, hum), 1);
  // The tick ends there too: the stopped oldest instance is not aged.
  ticks(1);
  EXPECT_EQ(last->life, playing_sound_life);
  // The newest instance was stopped by stop_all before the walk gave up, and the tick aged it
  // before it too reached the limit.
  EXPECT_EQ(hum->playing->life, playing_sound_life - playing_sound_life_step);
}

// The game thread plays, checks and stops while the window thread's ticks
// age and free instances: every list walk is under the one lock.
// A tick is skipped while the game thread holds the lock, and a game thread
// that takes it back to back can starve the ticks for all its 3000 plays;
// unaged instances then pile up to the walk limit of 1000, where the tick
// ends early and nothing behind is ever aged. So every 100 plays the game
// thread lets go of the lock until one tick has surely run.
TEST_F(SoundSystem, GameThreadAndMaintenanceDoNotRace) {
  // Both sounds are loaded before the thread starts, so the game thread only ever uses finished
  // units.
  ASSERT_EQ(sound_system.load(&shot, "shot"), 1);
  ASSERT_EQ(sound_system.load(&hum, "hum"), 1);
  std::atomic<int> done{0};
  std::atomic<std::uint64_t> tried{0};
  std::thread game([&] {
    const float here[3] = {10, 0, 0};
    for (int i = 0; i < 3000; ++i) {
      playing_sound_class* p = nullptr;
      // Odd rounds play shot and even rounds hum, so ticks meet plain and looping instances at
      // once.
      sound_unit_class* s = (i & 1) ? shot : hum;
      if (sound_system.play(&p, s)) {
        std::int32_t st = 0;
        sound_system.need_playing_state(&st, p, s);
        sound_system.update(p, s, here);
        // Stopping each instance is what lets the ticks age it; a looping one left running would
        // stay for good.
        sound_system.stop(p, s);
      }
      if (i % 100 == 0) {
        sound_system.stop_all();
        // The second tick from here starts after the lock was let go, so it
        // takes the lock and runs.
        const std::uint64_t from = tried.load();
        while (tried.load() < from + 2) std::this_thread::yield();
      }
    }
    done = 1;
  });
  while (!done) {
    sound_window_timer();
    // Counted after the tick has returned. The first count the game thread sees may belong to a
    // tick that found the lock taken, hence its wait for two.
    ++tried;
  }
  // The join must come before the counts, because instances walks the lists without the lock.
  game.join();
  EXPECT_LT(instances(shot), sound_list_walk_limit);
  EXPECT_LT(instances(hum), sound_list_walk_limit);
  // Everything has been stopped by now, and a full life lasts 50 ticks, so 51 must empty both
  // lists.
  ticks(51);
  EXPECT_EQ(shot->playing, nullptr);
  EXPECT_EQ(hum->playing, nullptr);
}

// The console says once that the sound is off, and why.
TEST(SoundSystemOff, WithoutTheListEverythingAnswersZero) {
  temp_folder dir;
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
  const sound_window_services saved = sound_window;
  lines.clear();
  sound_window.write_line = capture_line;
  EXPECT_EQ(sound_system.init(), 0);
  // Restored at once, because the checks that follow need no captured lines.
  sound_window = saved;
  EXPECT_EQ(lines, std::vector<std::string>{"sound is off: the sound list sound/soundlist cannot be read: No such file or directory"});
  EXPECT_EQ(sound_system.enabled, 0);
  sound_unit_class* s = nullptr;
  playing_sound_class* p = nullptr;
  std::int32_t st = 7;
  const float here[3] = {0, 0, 0};
  EXPECT_EQ(sound_system.load(&s, "shot"), 0);
  EXPECT_EQ(sound_system.unload(s), 0);
  EXPECT_EQ(sound_system.play(&p, s), 0);
  EXPECT_EQ(sound_system.play_with_update(&p, s, here), 0);
  EXPECT_EQ(sound_system.update(p, s, here), 0);
  EXPECT_EQ(sound_system.stop(p, s), 0);
  EXPECT_EQ(sound_system.need_playing_state(&st, p, s), 0);
  // An empty list has nothing that could fail to stop, so this call answers 1 while the others
  // answer 0.
  EXPECT_EQ(sound_system.stop_all(), 1);
  // The tick and close must also work after a failed init, since the program's timer and shutdown
  // may call them all the same.
  sound_window_timer();
  sound_system.close();
  ASSERT_EQ(chdir(cwd), 0);
}

// A list file over the size limit is refused before it is read; one of the
// limit's size is read (here a list of blank lines, which lists nothing).
TEST(SoundSystemOff, AListOverTheSizeLimitIsAReport) {
  temp_folder dir;
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(mkdir(dir.file("sound").c_str(), 0755), 0);
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
  // A file of exactly 1048576 line feeds is the largest that is accepted. One more byte below
  // turns the answer into a fatal report.
  std::vector<std::uint8_t> blanks(static_cast<std::size_t>(sound_list_size_limit), '\n');
  ASSERT_TRUE(sound_test::write_all("sound/soundlist", blanks));
  sound_list_class list{};
  EXPECT_EQ(list.read_file("sound/soundlist"), 1);
  EXPECT_EQ(list.first, nullptr);
  blanks.push_back('\n');
  ASSERT_TRUE(sound_test::write_all("sound/soundlist", blanks));
  EXPECT_FATAL_END("sound_list_class::read_file", "the sound list sound/soundlist is larger than 1048576 bytes",
                   nullptr, list.read_file("sound/soundlist"));
  ASSERT_EQ(chdir(cwd), 0);
}

TEST(SoundSystemOff, WithoutAnAudioDeviceTheGameRunsSilent) {
  SOUND_TEST_NEED_SOX();
  temp_folder dir;
  ASSERT_EQ(mkdir(dir.file("sound").c_str(), 0755), 0);
  ASSERT_TRUE(sound_test::make_sine(dir.file("sound/shot.wav"), 22050, 16, 1, 0.1));
  // The list and its file are in order, so the missing audio device is the only reason for init to
  // fail.
  std::string list = "shot\nsound/shot.wav\n0 100 0\n";
  ASSERT_TRUE(sound_test::write_all(dir.file("sound/soundlist"), std::vector<std::uint8_t>(list.begin(), list.end())));
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
  const sound_window_services saved = sound_window;
  lines.clear();
  sound_window.write_line = capture_line;
  // SDL takes its audio driver from this variable. It is set to the dummy driver right after init,
  // so that later tests in the same process can open a device.
  setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  EXPECT_EQ(sound_system.init(), 0);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  sound_window = saved;
  EXPECT_EQ(lines, std::vector<std::string>{
                       "sound is off: no audio device could be opened: Audio target 'no_such_driver' not available"});
  sound_unit_class* s = nullptr;
  // With the sound off even an entry that is present in the list file cannot be loaded.
  EXPECT_EQ(sound_system.load(&s, "shot"), 0);
  sound_system.close();
  EXPECT_EQ(sound_system.list.first, nullptr);
  ASSERT_EQ(chdir(cwd), 0);
}

}  // namespace
