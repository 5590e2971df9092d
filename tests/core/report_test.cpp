/*
 * Checks how a report is put together, limited in length and shown at a fatal end, and then the
 * string and allocation helpers. A report is built in shared buffers in a fixed order:
 * report_begin, the message, the name piece, the trail and report_end. Tests that only build read
 * report_text and report_code_line directly. Tests that end the process run in a death-test child,
 * where hooks write to stderr and the parent matches that output and the exit code. Hooks and the
 * release switch set inside such a child leave the parent unchanged.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "core/connect.h"
#include "core/messages.h"
#include "core/release_switch.h"
#include "core/report.h"
#include "report_capture.h"

namespace {

// The option unit of the worked example: its identifying point is linked to
// one point whose handler is the empty connect handler.
struct option_unit {
  connect_point identifying;
  connect_point element;

  // Both points get their handlers before they are linked. The element's peer entry is what
  // supplies "system:: connect" at the end of the expected trail.
  void construct() {
    identifying.init(null_handler);
    element.init(empty_connect_handler);
    identifying.connect(&element);
  }
  [[noreturn]] void default_connect() {
    report_begin("game", "option", "E5242");
    report_message("default_connect: Nem kiertekelheto command !");
    // An empty name piece still adds its blank. Together with the blank after the message it gives
    // the two blanks before the line feeds in the expected text.
    report_name_piece("");
    report_trail(&identifying);
    report_end();
  }
};

const char* const worked_example_report =
    "game:: option:: default_connect: Nem kiertekelheto command !  \n\n <-  system:: connect ";

TEST(ReportTest, WorkedExampleGivesThe86CharacterReportAndTheCodeLine) {
  // The count adds up as 16 for the two labels, 44 for the message, 2 blanks, 2 line feeds, 5 for
  // the arrow and 17 for "system:: connect ".
  ASSERT_EQ(std::strlen(worked_example_report), 86u);
  option_unit unit;
  unit.construct();
  EXPECT_REPORT(worked_example_report, "game:: option:: Error code: E5242", unit.default_connect());
}

// What each program shows of a report: vesk the whole report; vesk_release
// only the labels and the code, except for the code "*".
TEST(ReportTest, EachProgramShowsItsFormOfAReport) {
  // A null unit leaves out its label, so the "project file" rows go straight from the group to the
  // message. Their code is "*", which is why both values of release expect the same text.
  struct row {
    int release;
    const char* group;
    const char* unit;
    const char* code;
    const char* shown;
  } rows[] = {
      {0, "game", "player camera", "E5188",
       "game:: player camera:: default_connect: Nem kiertekelheto command ! (name: cam) \n\n <-  system:: connect "},
      {1, "game", "player camera", "E5188", "game:: player camera:: Error code: E5188"},
      {0, "project file", nullptr, "*",
       "project file:: default_connect: Nem kiertekelheto command ! (name: cam) \n\n <-  system:: connect "},
      {1, "project file", nullptr, "*",
       "project file:: default_connect: Nem kiertekelheto command ! (name: cam) \n\n <-  system:: connect "},
      // A code that merely holds a "*" is no "*" code.
      {1, "jar", "enemy", "*E1", "jar:: enemy:: Error code: *E1"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.release ? "vesk_release " : "vesk ") + r.code);
    // The code line goes unchecked here because the shown text already tells the two forms apart.
    // The switch is set within the statement, so one row's setting cannot carry over to the next.
    EXPECT_REPORT(r.shown, nullptr, {
      release_switch_set(r.release);
      connect_point identifying;
      connect_point element;
      identifying.init(null_handler);
      element.init(empty_connect_handler);
      identifying.connect(&element);
      report_begin(r.group, r.unit, r.code);
      report_message("default_connect: Nem kiertekelheto command !");
      report_name_piece("(name: cam)");
      report_trail(&identifying);
      report_end();
    });
  }
}

// A fatal end without a code line (a final message of the platform, say)
// shows its text in both programs.
TEST(ReportTest, AReportWithoutCodeLineIsShownWholeInBothPrograms) {
  for (int release : {0, 1}) {
    // The second argument of fatal_stop is the code line. With an empty one there is nothing to
    // show in place of the text, so the text survives release = 1 as well.
    EXPECT_REPORT("the report", nullptr, {
      release_switch_set(release);
      fatal_stop("the report", "");
    });
  }
}

TEST(ReportTest, FatalStopReleasesTheHardwareEngineBeforeTheFinalCleanUp) {
  // One pattern spans both lines, so it matches only if the engine hook wrote before the final
  // hook. The square brackets are escaped because the pattern is a regular expression.
  EXPECT_EXIT_1("hardware engine released\nfinal clean-up \\[fatalerror\\] \\[the report\\]", {
    fatal_hardengine_release_hook = [] { std::fputs("hardware engine released\n", stderr); };
    fatal_final_clean_hook = [](const char* title, const char* text) {
      std::fprintf(stderr, "final clean-up [%s] [%s]\n", title, text);
    };
    fatal_stop("the report", "the code line");
  });
}

TEST(ReportTest, DefaultFinalCleanUpWritesTitleAndTextToStderr) {
  // Uses plain EXPECT_EXIT because EXPECT_FATAL_END would install its own final hook and so
  // replace the default one under test.
  EXPECT_EXIT(fatalerror("something broke"), ::testing::ExitedWithCode(1), "fatalerror\nsomething broke\n");
}

// The volatile pointer keeps the allocation from being optimized away. Overwriting it with null
// leaves the block unreachable, which is just what a leak checker would report at exit.
TEST(ReportTest, ExitCodeStaysOneWithBlocksStillHeld) {
  // The memory managers still hold their blocks at a fatal end; no leak
  // check at exit may turn the exit code into its own.
  EXPECT_EXIT_1("with blocks held", {
    void* volatile held = std::malloc(1000);
    held = nullptr;
    (void)held;
    fatalerror("with blocks held");
  });
}

TEST(ReportTest, FatalPathsOfAnotherThreadEndTheProcess) {
  // The fatal call runs in the second thread while the main thread waits in join. The process must
  // end with code 1 from there, without join having to return.
  EXPECT_FATAL_END("window thread", "failed there", nullptr, {
    std::thread t([] { fatalerror_with_title("window thread", "failed there"); });
    t.join();
  });
}

TEST(ReportTest, FatalErrorVariants) {
  EXPECT_FATAL_END("fatalerror", "plain", nullptr, fatalerror("plain"));
  EXPECT_FATAL_END("my title", "my text", nullptr, fatalerror_with_title("my title", "my text"));
  EXPECT_FATAL_END("fatalerror", "core/file.cpp:-42", nullptr, fatalerror_at("core/file.cpp", -42));
}

TEST(ReportTest, FatalErrorAtCutsALongTextAtItsBuffer) {
  // The 1999 kept characters plus the terminator make 2000 bytes. The ":7" would come after the
  // 3000 characters, so it is lost with the rest of the tail.
  static std::string text(3000, 'x');
  static std::string expected(1999, 'x');
  EXPECT_FATAL_END("fatalerror", expected.c_str(), nullptr, fatalerror_at(text.c_str(), 7));
}

// Writes the box to stderr, so that its place relative to the final clean-up text can be matched.
// The # flag prints the style with its 0x prefix.
void printing_box(const char* title, const char* text, std::uint32_t style) {
  std::fprintf(stderr, "box [%s] [%s] %#x\n", title, text, style);
}

TEST(ReportTest, SystemErrorTextEndsUnderTheCallersTitle) {
  EXPECT_FATAL_END("main_window_class::create: RegisterClass", "Access is denied.", nullptr, {
    system_error_text_hook = [] { return "Access is denied."; };
    windows_error__need_string("main_window_class::create: RegisterClass");
  });
}

TEST(ReportTest, DefaultSystemErrorTextIsErrnosText) {
  // errno is set right before the call, since other library calls in between could change it.
  EXPECT_FATAL_END("file::open: open", "No such file or directory", nullptr, {
    errno = ENOENT;
    windows_error__need_string("file::open: open");
  });
}

TEST(ReportTest, MissingSystemErrorTextShowsAWarningBoxThenTheFixedText) {
  // A null from the text hook stands for a failed lookup. The box must come first in the output,
  // and the fatal end then keeps the caller's title but uses a fixed text.
  EXPECT_EXIT_1(
      "box \\[Warning\\] \\[windows_error__need_string: FormatMessage failed\\] 0x10030\n"
      "final \\[x::y: SetThreadPriority\\] \\[FormatMessage has failed\\]",
      {
        system_error_text_hook = [] { return static_cast<const char*>(nullptr); };
        message_box_hook = printing_box;
        fatal_final_clean_hook = [](const char* title, const char* text) {
          std::fprintf(stderr, "final [%s] [%s]\n", title, text);
        };
        windows_error__need_string("x::y: SetThreadPriority");
      });
}

struct box_record {
  std::string title, text;
  std::uint32_t style = 0;
};
// A lambda without captures cannot reach a test's local variables, so the hook leaves the box here
// for the test to read.
box_record last_box;

TEST(ReportTest, MessageBoxesCarryTheirStyles) {
  // This test replaces the hook in the test process itself, not in a child. The old hook must be
  // put back at the end, or later tests would write into last_box.
  auto saved = message_box_hook;
  message_box_hook = [](const char* title, const char* text, std::uint32_t style) {
    last_box = {title, text, style};
  };
  error_box("t1", "x1");
  EXPECT_EQ(last_box.title, "t1");
  EXPECT_EQ(last_box.text, "x1");
  EXPECT_EQ(last_box.style, 0x10010u);
  warning("careful");
  EXPECT_EQ(last_box.title, "Warning");
  EXPECT_EQ(last_box.text, "careful");
  EXPECT_EQ(last_box.style, 0x10030u);
  // Takes its title from the caller, unlike warning, which supplies "Warning" itself; both use the
  // same style.
  library_warning_box("lib", "soft");
  EXPECT_EQ(last_box.title, "lib");
  EXPECT_EQ(last_box.style, 0x10030u);
  message_box_hook = saved;
}

// A service object embedded in a unit: its trail goes through the owner
// pair, the owner passes it on through its identifying point.
struct player_unit {
  connect_point identifying;
  connect_point element;

  // Appends to the text buffer that travels as argument 1 of the command. The order matters: the
  // unit's own label, then the arrow, then the peers, each adding to the end of the same buffer.
  // Commands other than msg_identify are ignored.
  static std::int32_t owner_handler(void* owner, command* cmd) {
    auto* unit = static_cast<player_unit*>(owner);
    if (command_int(cmd, 0) == msg_identify) {
      char* text = command_ptr<char>(cmd, 1);
      report_identify(text, "game", "player", "(p1)");
      report_identify_arrow(text);
      unit->identifying.identify_peers(text);
    }
    return 0;
  }
};

TEST(ReportTest, TrailThroughAnOwnerPairAndOnToTheOwnersPeers) {
  static player_unit player;
  player.identifying.init(null_handler);
  player.element.init(empty_connect_handler);
  player.identifying.connect(&player.element);
  // Couples the object with its static handler, so report_trail_owner can reach a unit that is
  // given no connect point of its own for this purpose.
  static owner_callback pair{&player, player_unit::owner_handler};
  EXPECT_REPORT("physics:: mover:: step: speed 2.5 too high !(mover:m1) \n\n <-  game:: player(p1) \n <-  system:: connect ",
                "physics:: mover:: Error code: E9999", {
                  report_begin("physics", "mover", "E9999");
                  report_message_format("step: speed %.1f too high !", 2.5);
                  std::snprintf(report_scratch, sizeof report_scratch, "(mover:%s)", "m1");
                  report_name_piece(report_scratch);
                  report_trail_owner(&pair);
                  report_end();
                });
}

TEST(ReportBuildTest, FormattedMessageMayQuoteTheScratchBuffer) {
  std::snprintf(report_scratch, sizeof report_scratch, "%s", "line text");
  report_begin("game", "option", "E0005");
  // Filled again so that the result does not depend on report_begin leaving the scratch buffer
  // alone.
  std::snprintf(report_scratch, sizeof report_scratch, "%s", "line text");
  // The argument is the scratch buffer itself. Formatting into that same buffer would overwrite
  // the text while it is being read.
  report_message_format("process: Ismeretlen szoveges parancs: %s", report_scratch);
  EXPECT_STREQ(report_text, "game:: option:: process: Ismeretlen szoveges parancs: line text");
}

// ---- The 998-character rule ---------------------------------------------

TEST(ReportAppendTest, PieceGoesInOnlyWhileTheTextStaysWithin998) {
  // The sum decides: 900 + 98 = 998 goes in, 900 + 99 = 999 does not. An empty piece is accepted
  // even when the text already stands at 998.
  struct {
    std::size_t text_length, piece_length;
    int appended;
  } cases[] = {
      {0, 998, 1}, {0, 999, 0}, {900, 98, 1}, {900, 99, 0}, {998, 0, 1}, {997, 1, 1}, {997, 0, 1}, {998, 1, 0},
  };
  for (const auto& c : cases) {
    char text[report_buffer_size];
    std::string start(c.text_length, 'a');
    std::string piece(c.piece_length, 'b');
    std::strcpy(text, start.c_str());
    EXPECT_EQ(report_append(text, piece.c_str()), c.appended) << c.text_length << " + " << c.piece_length;
    // A refused piece leaves the length as it was, so nothing of it is copied.
    EXPECT_EQ(std::strlen(text), c.appended ? c.text_length + c.piece_length : c.text_length);
  }
}

TEST(ReportAppendTest, PieceOneTooLongIsSkippedWhileAShorterLaterPieceGoesIn) {
  char text[report_buffer_size];
  std::string start(950, 'a');
  std::strcpy(text, start.c_str());
  std::string too_long(49, 'b');  // 950 + 49 + 1 reaches the limit
  std::string fits(48, 'c');
  EXPECT_EQ(report_append(text, too_long.c_str()), 0);
  // 950 + 48 = 998 just fits. The earlier refusal does not close the text to further pieces.
  EXPECT_EQ(report_append(text, fits.c_str()), 1);
  EXPECT_EQ(std::string(text), start + fits);
  EXPECT_EQ(std::strlen(text), 998u);
}

TEST(ReportBuildTest, MessageWithoutArgumentsGetsABlankOneWithArgumentsNone) {
  report_begin("system", "connect", "E1234");
  report_message("f: no arguments !");
  EXPECT_STREQ(report_text, "system:: connect:: f: no arguments ! ");
  // report_begin starts the text afresh, so the first message is gone from the next comparison.
  report_begin("system", "connect", "E1234");
  report_message_format("f: %d arguments !", 2);
  EXPECT_STREQ(report_text, "system:: connect:: f: 2 arguments !");
  report_name_piece("(scene:hall)");
  EXPECT_STREQ(report_text, "system:: connect:: f: 2 arguments !(scene:hall) ");
}

TEST(ReportBuildTest, CodeLineHoldsOnlyTheLabelsAndTheCode) {
  // The code line is complete after report_begin; the message that follows must not alter it.
  report_begin("game system", "command line (inline)", "E1051");
  report_message("add(char *): a message that must not be in the code line !");
  EXPECT_STREQ(report_code_line, "game system:: command line (inline):: Error code: E1051");
  report_begin("system", nullptr, "*");
  EXPECT_STREQ(report_text, "system:: ");
  EXPECT_STREQ(report_code_line, "system:: Error code: *");
  // An empty unit counts like a null one: its label is left out, with no stray "::".
  report_begin("system", "", "E0001");
  EXPECT_STREQ(report_code_line, "system:: Error code: E0001");
}

TEST(ReportBuildTest, NamePieceFormattedInTheScratchBufferStillGetsItsBlank) {
  report_begin("project file", "chunk connect", "E0002");
  report_message("load: gone !");
  std::snprintf(report_scratch, sizeof report_scratch, "(file: %s)", "game.vesk");
  report_name_piece(report_scratch);
  EXPECT_STREQ(report_text, "project file:: chunk connect:: load: gone ! (file: game.vesk) ");
}

TEST(ReportBuildTest, TooLongMessageIsLeftOutAndTheNamePieceStillGoesIn) {
  // "game:: option:: " takes 16 characters, and 16 + 990 = 1006 exceeds 998. The message is
  // dropped together with its blank, so the name piece follows the labels directly.
  std::string message(990, 'm');
  report_begin("game", "option", "E0003");
  report_message(message.c_str());
  report_name_piece("(select: x)");
  EXPECT_STREQ(report_text, "game:: option:: (select: x) ");
}

// A long trail of units that each append long labels and pass the trail on.
struct trail_unit {
  connect_point identifying;  // linked to the next unit's owner point
  connect_point owner_point;
  // Holds "unit-", two digits, a dash and 36 x's: 44 characters plus the terminator.
  char label[48];

  static std::int32_t owner_handler(connect_point* point, command* cmd) {
    // Works back from the address of the point to the unit around it, so this handler may be set
    // only on the owner_point of a trail_unit.
    trail_unit* unit = unit_of<trail_unit>(point, offsetof(trail_unit, owner_point));
    if (command_int(cmd, 0) == msg_identify) {
      char* text = command_ptr<char>(cmd, 1);
      report_identify(text, "grp", unit->label, "");
      report_identify_arrow(text);
      // Each unit hands the same buffer to the next one, so the calls nest along the chain until a
      // unit without peers is reached.
      unit->identifying.identify_peers(text);
    }
    return 0;
  }
};

void check_trail(const char*, const char* text) {
  std::size_t length = std::strlen(text);
  bool whole = true;
  // Every label that made it in is whole: pieces are never cut.
  for (const char* at = std::strstr(text, "unit-"); at != nullptr; at = std::strstr(at + 1, "unit-"))
    whole = whole && std::strncmp(at + 8, std::string(36, 'x').c_str(), 36) == 0;
  // The last flag asks for more than 954 characters, within one 44-character label of the limit.
  // It shows that the trail stopped because the text was full and not earlier.
  std::fprintf(stderr, "length %zu within %d whole %d ends %d\n", length, length <= 998 ? 1 : 0, whole ? 1 : 0,
               length > 998 - 44 ? 1 : 0);
}

TEST(ReportBuildTest, LongTrailIsCutAtAPieceBoundaryWithin998Characters) {
  static trail_unit units[40];
  for (int i = 0; i < 40; ++i) {
    units[i].identifying.init(null_handler);
    units[i].owner_point.init(trail_unit::owner_handler);
    std::snprintf(units[i].label, sizeof units[i].label, "unit-%02d-%s", i, std::string(36, 'x').c_str());
  }
  static connect_point reporter;
  reporter.init(null_handler);
  reporter.add_peer(&units[0].owner_point);
  // Links the units in a line behind the reporter; the last one gets no peer. The labels alone
  // come to 40 * 44 = 1760 characters, well over the limit.
  for (int i = 0; i + 1 < 40; ++i) units[i].identifying.add_peer(&units[i + 1].owner_point);
  EXPECT_EXIT_1("within 1 whole 1 ends 1", {
    fatal_final_clean_hook = check_trail;
    report_begin("game", "player", "E0004");
    report_message("step: broken !");
    report_name_piece("");
    report_trail(&reporter);
    report_end();
  });
}

// ---- Support routines and text utilities --------------------------------

TEST(StringCopyTest, CopiesAndZeroFillsOrRefusesWhole) {
  char dest[8];
  // The '#' filling shows which bytes were written: on success all 8 are set, on refusal the first
  // is still '#'.
  std::memset(dest, '#', sizeof dest);
  EXPECT_EQ(string_copy(dest, "abc", 8, "caller"), 1);
  EXPECT_EQ(std::memcmp(dest, "abc\0\0\0\0\0", 8), 0);

  std::memset(dest, '#', sizeof dest);
  EXPECT_EQ(string_copy(dest, "abcdefgh", 8, "caller"), 0);  // exactly as long as the size
  EXPECT_EQ(dest[0], '#');
  EXPECT_EQ(string_copy(dest, "abcdefg", 8, "caller"), 1);  // one shorter fits
  EXPECT_STREQ(dest, "abcdefg");
  // A size of zero or less is refused even for an empty string, as its terminator would have no
  // room. A null destination, source or caller gives 0 too.
  EXPECT_EQ(string_copy(dest, "", 0, "caller"), 0);
  EXPECT_EQ(string_copy(dest, "", -3, "caller"), 0);
  EXPECT_EQ(string_copy(nullptr, "a", 8, "caller"), 0);
  EXPECT_EQ(string_copy(dest, nullptr, 8, "caller"), 0);
  EXPECT_EQ(string_copy(dest, "a", 8, nullptr), 0);
}

TEST(StringAppendTest, NeverWritesAtOrBeyondTheSize) {
  // "abc" and "defg" need 8 bytes with the terminator, so sizes 8 and 9 succeed. Unlike
  // string_copy, a failing call keeps what fits: size 4 leaves "abcd", without a terminator.
  struct {
    std::int32_t size;
    int result;
    const char* content;  // what the destination holds (size bytes at most)
  } cases[] = {
      {9, 1, "abcdefg"}, {8, 1, "abcdefg"}, {7, 0, "abcdefg"}, {4, 0, "abcd"}, {2, 0, "ab"}, {0, 0, ""},
  };
  for (const auto& c : cases) {
    char dest[16];
    std::memset(dest, '#', sizeof dest);
    EXPECT_EQ(string_append(dest, c.size, "abc", "defg", "caller"), c.result) << c.size;
    std::size_t n = std::strlen(c.content);
    EXPECT_EQ(std::string(dest, n), c.content) << c.size;
    if (c.result == 1) {
      EXPECT_EQ(dest[n], '\0');
    }
    // The first byte past the given size must still hold its filling, whether the call succeeded
    // or not.
    EXPECT_EQ(dest[c.size], '#') << c.size;
  }
  char dest[8];
  EXPECT_EQ(string_append(nullptr, 8, "a", "b", "caller"), 0);
  EXPECT_EQ(string_append(dest, 8, nullptr, "b", "caller"), 0);
  EXPECT_EQ(string_append(dest, 8, "a", nullptr, "caller"), 0);
  EXPECT_EQ(string_append(dest, 8, "a", "b", nullptr), 0);
}

TEST(StructureAllocTest, AllocatesAndFrees) {
  library_identity identity;
  EXPECT_EQ(identity.construct(), &identity);
  void* block = structure_alloc(64, "sound_list");
  ASSERT_NE(block, nullptr);
  // Writes to all 64 bytes, so the whole requested size is put to use before the block is freed.
  std::memset(block, 0, 64);
  EXPECT_EQ(structure_free(block), 1);
}

}  // namespace
