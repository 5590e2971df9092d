// The movement record: each mover message and what it leaves in the record.
#include <gtest/gtest.h>

#include "core/report_capture.h"
#include "physics/movement_record.h"
#include "schedule/event_control.h"

namespace {

// Feeds mover messages to one movement record and checks the time window, end point and kind it
// holds after each. The rows form a sequence: a field that a message leaves alone must still show
// the value from an earlier row.
TEST(MovementRecord, EachMessageAndItsRecord) {
  event_control.event_time = 100.0f;
  vector position{1.0f, 2.0f, 3.0f}, speed{0.5f, 0.0f, -1.0f};
  struct row {
    const char* what;
    std::vector<command> message;
    std::uint32_t result, kind, stale;
    float end_time;
    vector end;
    float inverse;
  };
  // The window runs from the event time, 100, to the given time plus 0.5. Moving until 119.5
  // therefore lasts 20, so the end is 1 + 0.5 * 20 = 11 in x and 3 - 20 = -17 in z, with an
  // inverse of 1 / 20 = 0.05.
  const row rows[] = {
      {"at rest until now: a window of 0.5 ms",
       {command_word(std::int32_t{368}), command_word(&position), command_word(100.0f)},
       1, 0, 0, 100.5f, {1, 2, 3}, 2.0f},
      {"moving for 19.5 + 0.5 ms",
       {command_word(std::int32_t{369}), command_word(&position), command_word(&speed), command_word(119.5f)},
       1, 1, 0, 120.0f, {11, 2, -17}, 0.05f},
      {"moved: only stale", {command_word(std::int32_t{366})}, 0, 1, 1, 120.0f, {11, 2, -17}, 0.05f},
      {"a static place keeps the inverse duration", {command_word(std::int32_t{370}), command_word(&position)},
       1, 2, 0, 100.0f, {1, 2, 3}, 0.05f},
      {"tick done: nothing", {command_word(std::int32_t{371})}, 0, 2, 0, 100.0f, {1, 2, 3}, 0.05f},
      {"outside the range: nothing", {command_word(std::int32_t{400})}, 0, 2, 0, 100.0f, {1, 2, 3}, 0.05f},
  };
  movement_record record;
  record.init();
  EXPECT_EQ(record.kind, 2u);
  EXPECT_EQ(record.stale, 1u);
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // The function takes a writable command pointer, while the table rows are const.
    std::vector<command> message = r.message;
    EXPECT_EQ(process_mover_message(&record, message.data()), r.result);
    EXPECT_EQ(record.kind, r.kind);
    EXPECT_EQ(record.stale, r.stale);
    EXPECT_FLOAT_EQ(record.end_time, r.end_time);
    EXPECT_FLOAT_EQ(record.end.x, r.end.x);
    EXPECT_FLOAT_EQ(record.end.z, r.end.z);
    EXPECT_FLOAT_EQ(record.inverse_duration, r.inverse);
    EXPECT_EQ(record.start_time, 100.0f);
  }
  // Unlike 400, which is passed over, 372 is refused with a fatal report.
  command mass[2] = {command_word(std::int32_t{372}), command_word(&position)};
  EXPECT_REPORT("physics:: movement:: process_mover_message: Nem kiertekelheto command ! ",
                "physics:: movement:: Error code: E5042", process_mover_message(&record, mass));
  // The event time is global, so it is put back for the tests that follow.
  event_control.event_time = 0.0f;
}

}  // namespace
