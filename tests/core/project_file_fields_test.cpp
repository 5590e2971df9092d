/*
 * Runs the readers and writers of single fields against small files built in the test, in both the
 * text and the binary form. The fixture makes a file and leaves its position where the fields
 * begin; the readers move that one position forward, so the order of calls in a test is part of
 * what it checks. Text readers search for a key from the position on, while binary readers take
 * the next bytes and use the key only in reports. Writers are checked by the exact bytes they
 * leave, and some of their output is fed back to the readers.
 */
#include <cmath>
#include <vector>

#include "project_file_test_support.h"

namespace project_file_testing {
namespace {

class field_test : public project_file_test {
 protected:
  // A text project file whose body (after the magic) holds the fields; the
  // position stands at the body.
  project_file* text(const std::string& body) {
    // The counter gives each file of a test its own name, so a later call does not overwrite an
    // earlier file.
    project_file* file = open_bytes("f" + std::to_string(files++) + ".vesk", "text\r\n" + body);
    // 4 is the end of the magic "text". The line end behind it is still ahead, so a read without a
    // key has to pass CR LF before it meets the value.
    EXPECT_EQ(file->file.tell(), 4);
    return file;
  }
  // A binary project file of one chunk whose data are the bytes; the
  // position stands at the data.
  project_file* binary(const std::string& data) {
    // The magic takes 4 bytes and the record header 44, so the data begin at 48. open_chunk has to
    // move the position there, because the binary readers search for nothing.
    project_file* file = open_bytes("b" + std::to_string(files++) + ".vesk", "bin " + binary_record(0, 17, "c", data));
    open_chunk(get_chunk(file, 0));
    return file;
  }
  // A project file open for writing in the given form.
  project_file* writer(std::uint32_t form) {
    project_file* file = project_file_control.add_project_file();
    file->set_name_for_write("w.vesk", nullptr);
    // When a file is read, its magic settles the form. Here nothing is read, so the form is set by
    // hand before any field is written.
    file->form = form;
    file->open_file_for_write();
    return file;
  }
  std::string written(project_file* file) {
    // Closing comes first, so that output still held back reaches the file and a late write error
    // shows in last_error. The result holds only what the test wrote, without a magic.
    file->file.close();
    EXPECT_EQ(file->file.last_error, file_error_none);
    return get_file("w.vesk");
  }
  // Shared by text() and binary(). Files made inside EXPECT_REPORT count up only in its child
  // process, so here the number stays 0 and the expected reports can name f0.vesk or b0.vesk.
  int files = 0;
};

using field_death = field_test;

std::string le_float(float v) {
  // Copying the bits avoids a pointer cast that would break the aliasing rules. 1.0f has the bits
  // 0x3F800000 and gives the bytes 00 00 80 3F.
  std::uint32_t bits;
  std::memcpy(&bits, &v, 4);
  return le32(bits);
}

TEST_F(field_test, keys_are_found_in_the_order_they_are_read) {
  project_file* file = text("roomchunkid=4\r\nid=9\r\n");
  std::int32_t v = 0;
  // "id" is found at the end of "roomchunkid" when that line comes first.
  file->read_long("id", &v);
  EXPECT_EQ(v, 4);
  // The position stays at the value: the next search starts there.
  file->read_long("id", &v);
  EXPECT_EQ(v, 9);
  // Read in the written order, each key gets its own value.
  file = text("roomchunkid=4\r\nid=9\r\n");
  // This read moves the position past the first line's key, so the search for "id" can no longer
  // match inside it.
  file->read_long("roomchunkid", &v);
  EXPECT_EQ(v, 4);
  file->read_long("id", &v);
  EXPECT_EQ(v, 9);
}

TEST_F(field_test, a_key_needs_an_equals_sign_behind_it) {
  // The first "radius" is followed by "is", so the search goes on. The second has a blank, a tab,
  // a line end and another blank before its "=", and still counts.
  project_file* file = text("radius is here\r\nradius \t\r\n = 128.5\r\n");
  float r = 0;
  file->read_float("radius", &r);
  EXPECT_EQ(r, 128.5f);
  // A null key reads at the position.
  file = text("  77");
  std::int32_t v = 0;
  // Only the search is left out, not the skipping: CR LF and two blanks stand before the 77, and
  // the file ends right behind it.
  file->read_long(nullptr, &v);
  EXPECT_EQ(v, 77);
}

TEST_F(field_test, numbers_vectors_and_lists) {
  // The keys are read below in the order they are written here. The place line mixes a fraction, a
  // negative number and an exponent: 3e2 has to arrive as 300.
  project_file* file = text(
      "count=-12\r\nscale=0.25\r\nplace=1.5,-2,3e2\r\nlist=1,2,3,4,5,6\r\nafter=8\r\n");
  std::int32_t count = 0;
  float scale = 0, place[3] = {}, list[6] = {};
  file->read_long("count", &count);
  file->read_float("scale", &scale);
  file->read_vector("place", place);
  file->read_float_list("list", list, 6);
  EXPECT_EQ(count, -12);
  EXPECT_EQ(scale, 0.25f);
  EXPECT_EQ(place[0], 1.5f);
  EXPECT_EQ(place[1], -2.0f);
  EXPECT_EQ(place[2], 300.0f);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(list[i], static_cast<float>(i + 1));
  // The position stands just behind the last comma passed.
  char c = 0;
  file->file.read(&c);
  EXPECT_EQ(c, '6');
  std::int32_t after = 0;
  // The search may start in the middle of a line: from behind the 6 it runs on to "after" on the
  // next one.
  file->read_long_ascii("after", &after);
  EXPECT_EQ(after, 8);
  float v[3] = {};
  file = text("v=4,5,6");
  file->read_vector_ascii("v", v);
  EXPECT_EQ(v[2], 6.0f);
}

TEST_F(field_test, a_number_that_ends_the_file_is_read_whole) {
  // The buffer first holds a longer file: nothing of it may reach the scan.
  project_file* file = text("value=123456789");
  std::int32_t v = 0;
  file->read_long("value", &v);
  EXPECT_EQ(v, 123456789);
  // The same object is reused on purpose. In both files the digits start at offset 12; the short
  // one ends after "12", where the old buffer would go on with 3456789 and turn the result into
  // 123456789.
  file->set_name("short.vesk", game_search_paths);
  put_file("short.vesk", "text\r\nvalue=12");
  ASSERT_EQ(file->open_for_read(), 1);
  file->form = project_file_text;
  file->read_long("value", &v);
  EXPECT_EQ(v, 12);
  float f = 0;
  file = text("f=2.5");
  file->read_float("f", &f);
  EXPECT_EQ(f, 2.5f);
}

TEST_F(field_test, truth_values) {
  // Only the exact lower case "true" gives 1. A blank behind it spoils the match, while a
  // semicolon ends the value, so "true;x" still counts.
  struct row {
    const char* value;
    std::int32_t want;
  } rows[] = {{"true", 1}, {"True", 0}, {"true ", 0}, {"false", 0}, {"", 0}, {"true;x", 1}, {"yes", 0}};
  for (const row& r : rows) {
    project_file* file = text(std::string("on=") + r.value + "\r\n");
    // Starting from 7 shows that the reader stores a 0 for the other values instead of leaving the
    // variable alone.
    std::int32_t v = 7;
    file->read_bool("on", &v);
    EXPECT_EQ(v, r.want) << r.value;
  }
}

TEST_F(field_test, text_values_up_to_the_maximum) {
  project_file* file = text("label=abcde\r\nnext=x;comment\r\nlast=end");
  char label[6];
  // The fill leaves no zero byte in the buffer, so the comparison can only succeed if the reader
  // writes the terminator itself.
  std::memset(label, 'z', sizeof label);
  // The maximum counts characters without the terminator, so a maximum of 5 needs a buffer of 6.
  file->read_ascii("label", label, 5);
  EXPECT_STREQ(label, "abcde");  // exactly the maximum: whole and terminated
  char c = 0;
  file->file.read(&c);
  EXPECT_EQ(c, '\r');  // the position is behind the value
  char next[10];
  file->read_ascii("next", next, 9);
  EXPECT_STREQ(next, "x");
  // No line end follows this value; the end of the file has to end it as well.
  file->read_ascii("last", next, 9);
  EXPECT_STREQ(next, "end");
  // A value longer than the read window.
  std::string long_value(1200, 'v');
  file = text("long=" + long_value + "\r\n");
  // 1200 characters and the terminator. The value comes in more than one piece, and the pieces
  // must join without a gap or a repeat.
  std::vector<char> out(1201);
  file->read_ascii("long", out.data(), 1200);
  EXPECT_EQ(std::string(out.data()), long_value);
}

TEST_F(field_test, an_empty_value_that_ends_the_file_is_empty) {
  // The blank skip ends on the file's last byte: neither the "=" nor a
  // trailing blank may be taken for the value.
  for (const char* body : {"label=", "label=  ", "label=\t"}) {
    project_file* file = text(body);
    char label[6];
    std::memset(label, 'z', sizeof label);
    file->read_ascii("label", label, 5);
    EXPECT_STREQ(label, "") << body;
    // The trailing blanks are used up too, so a following read starts at the very end.
    EXPECT_EQ(file->file.tell(), file->file.length) << body;
  }
  project_file* file = text("label= x");
  char label[6];
  file->read_ascii("label", label, 5);
  EXPECT_STREQ(label, "x");
}

TEST_F(field_test, binary_fields) {
  // The values lie back to back without keys: -5, 0.5, the vector 1 2 3, the list 4 5, a string as
  // its length 6 with its bytes and terminator, then the vector 7 8 9. One read of a wrong size
  // would shift those behind it.
  project_file* file = binary(le32(static_cast<std::uint32_t>(-5)) + le_float(0.5f) + le_float(1) + le_float(2) +
                              le_float(3) + le_float(4) + le_float(5) + le32(6) + std::string("hello\0", 6) +
                              le_float(7) + le_float(8) + le_float(9));
  std::int32_t v = 0;
  float f = 0, vec[3] = {}, list[2] = {};
  char s[7];
  file->read_long("ignored", &v);
  file->read_float("ignored", &f);
  file->read_vector("ignored", vec);
  file->read_float_list("ignored", list, 2);
  // The stored length 6 includes the terminator and must be below the maximum, so 7 is the
  // smallest that works here.
  file->read_string_binary(s, 7);
  float last[3] = {};
  file->read_vector_binary(last);
  EXPECT_EQ(v, -5);
  EXPECT_EQ(f, 0.5f);
  EXPECT_EQ(vec[2], 3.0f);
  EXPECT_EQ(list[1], 5.0f);
  EXPECT_STREQ(s, "hello");
  EXPECT_EQ(last[2], 9.0f);
}

TEST_F(field_death, bad_values_are_reported) {
  // An empty text stands for the damaged file report, which the loop builds from the key. The
  // lambdas capture nothing, so they fit a plain function pointer.
  struct row {
    const char* label;
    std::string body;
    void (*read)(project_file*);
    std::string text;
    std::string code_line;
  } rows[] = {
      {"not a number", "radius=wide\r\n", [](project_file* f) { float v; f->read_float("radius", &v); },
       "", code_star},
      {"a long beyond 32 bits", "count=4294967296\r\n", [](project_file* f) { std::int32_t v; f->read_long("count", &v); },
       "", code_star},
      {"a vector of two", "place=1,2\r\n", [](project_file* f) { float v[3]; f->read_vector("place", v); }, "",
       code_star},
      {"a list value that is no number", "list=1,x\r\n", [](project_file* f) { float v[2]; f->read_float_list("list", v, 2); },
       "", code_star},
      {"a list broken after its third value", "list=1,2,3\r\n4,5,6\r\n",
       [](project_file* f) { float v[6]; f->read_float_list("list", v, 6); },
       system_text("project_file::read_ascii(3): Vege a sornak, de meg van beolvasni valo adat !"),
       "system:: connect:: Error code: E3048"},
      {"a list cut by the end of the file", "list=1,2", [](project_file* f) { float v[3]; f->read_float_list("list", v, 3); },
       system_text("project_file::read_ascii(3): Vege a sornak, de meg van beolvasni valo adat !"),
       "system:: connect:: Error code: E3048"},
      {"a truth value of 6 characters", "on=truest\r\n", [](project_file* f) { std::int32_t v; f->read_bool("on", &v); },
       system_text("project_file::read_ascii(3): A szoveges adat hossza nagyobb mint a megengedett !"),
       "system:: connect:: Error code: E0024"},
      {"a text one over the maximum", "label=abcdef\r\n", [](project_file* f) { char s[6]; f->read_ascii("label", s, 5); },
       "project file:: project_file::read_ascii(3): A szoveges adat hossza nagyobb mint a megengedett !  ",
       "project file:: Error code: E0008"},
      {"a missing key", "other=1\r\n", [](project_file* f) { std::int32_t v; f->read_long("count", &v); },
       system_text("project_file::search_identify_ascii: Nem talaltuk az kovetkezo azonositot, rosz a project file !"),
       "system:: connect:: Error code: E0023"},
  };
  for (const row& r : rows) {
    // The key is what stands before the first "=": "radius=wide" gives "key: radius".
    std::string key = r.body.substr(0, r.body.find('='));
    std::string want = r.text.empty() ? damaged("f0.vesk", "key: " + key) : r.text;
    // The file is made inside the statement, hence in the child process, which is why the name is
    // f0.vesk for every row.
    EXPECT_REPORT(want.c_str(), r.code_line.c_str(), r.read(text(r.body))) << r.label;
  }
}

TEST_F(field_death, binary_strings_and_values_past_the_data) {
  // A message with an argument has no blank of its own behind it.
  EXPECT_REPORT("project file:: read_string_binary: Hosszabb a string, mint a megadott lehetséges: hello(file: b0.vesk) ",
                "project file:: Error code: E4381", {
                  char s[6];
                  binary(le32(6) + std::string("hello\0", 6))->read_string_binary(s, 6);
                });
  // Two bytes of data are left where a long needs four. The key plays no part in finding the value
  // but still names the field in the report.
  EXPECT_REPORT(damaged("b0.vesk", "key: count").c_str(), code_star, {
    std::int32_t v;
    binary("ab")->read_long("count", &v);
  });
  // The length 30 fits the maximum of 40, so this is refused for the missing data: only 5 bytes
  // follow.
  EXPECT_REPORT(damaged("b0.vesk", "key: string").c_str(), code_star, {
    char s[40];
    binary(le32(30) + "short")->read_string_binary(s, 40);
  });
}

TEST_F(field_test, hex_items_of_each_size) {
  // The count is in items, so a row fills count times item_size bytes: "1234,5" with 2 items of 2
  // bytes gives 12 34 00 05. Items beyond the count stay unread.
  struct row {
    const char* body;
    std::int32_t count, item_size;
    std::vector<std::uint8_t> bytes;
  };
  const row rows[] = {
      // The item's bytes are the number's lowest, the most significant first.
      {"data=123456\r\n", 1, 3, {0x12, 0x34, 0x56}},
      {"data=ABCDEF12\r\n", 1, 3, {0xCD, 0xEF, 0x12}},
      {"data=ff, 1,\t7f\r\n", 3, 1, {0xFF, 0x01, 0x7F}},
      {"data=1234,5\r\n", 2, 2, {0x12, 0x34, 0x00, 0x05}},
      {"data=deadbeef\r\n", 1, 4, {0xDE, 0xAD, 0xBE, 0xEF}},
      {"data=1,2,3\r\n", 2, 1, {0x01, 0x02}},
      {"data = 9;a comment\r\n", 1, 1, {0x09}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.body);
    project_file* file = text(r.body);
    // The fill 0xAA differs from the wanted bytes, so a byte the reader skips shows up.
    std::vector<std::uint8_t> got(r.bytes.size(), 0xAA);
    file->read_hex_ascii("data", got.data(), r.count, r.item_size);
    EXPECT_EQ(got, r.bytes);
  }
  // The next line's key is found behind the items read.
  project_file* file = text("data=1,2\r\ndata=3\r\n");
  std::uint8_t b[3] = {};
  file->read_hex_ascii("data", b, 2, 1);
  file->read_hex_ascii("data", b + 2, 1, 1);
  EXPECT_EQ(b[2], 3);
  // Binary: the bytes as they stand.
  file = binary(std::string("\x01\x02\x03\x04", 4));
  std::uint8_t raw[4] = {};
  // Two items of 2 bytes take 4 bytes of data, with no digits to convert and no order to turn
  // round.
  file->read_hex_ascii("data", raw, 2, 2);
  EXPECT_EQ(raw[0], 1);
  EXPECT_EQ(raw[3], 4);
}

TEST_F(field_test, text_writers) {
  project_file* file = writer(project_file_text);
  const float place[3] = {1, -0.5f, 2};
  const float list[3] = {0.25f, 3, -1};
  file->write_long("id", -7);
  file->write_float("radius", 0.5f);
  file->write_vector("place", place);
  file->write_float_list("list", list, 3);
  // The maximum cuts rather than fails: 4 leaves "abcd", while the shorter "ab" below is written
  // without padding.
  file->write_ascii_string("name", "abcdefgh", 4);
  file->write_ascii_string("short", "ab", 4);
  // This writer adds no line end of its own, so the text brings one.
  file->write_text("raw;\r\n");
  EXPECT_EQ(written(file),
            "id=-7\r\nradius=0.500000\r\nplace=1.000000,-0.500000,2.000000\r\nlist=0.250000,3.000000,-1.000000\r\n"
            "name=abcd\r\nshort=ab\r\nraw;\r\n");
}

TEST_F(field_test, lines_longer_than_the_window_are_written_whole) {
  project_file* file = writer(project_file_text);
  // 1e30 is written with 31 digits, a point and 6 decimals, 38 characters. Nineteen of them with
  // their commas, the key and the last value come to 754.
  std::vector<float> list(20, 1e30f);
  list[19] = 2;
  file->write_float_list("list", list.data(), 20);
  std::string label(700, 'x');
  file->write_ascii_string("label", label.c_str(), 700);
  std::string out = written(file);
  EXPECT_GT(out.find("\r\n"), 500u);
  // The writer put down fields only, so the magic is added here to make a file that opens.
  put_file("long.vesk", "text\r\n" + out);
  project_file* back = open("long.vesk");
  std::vector<float> got(20, 0);
  back->read_float_list("list", got.data(), 20);
  EXPECT_EQ(got[0], 1e30f);
  EXPECT_EQ(got[19], 2.0f);
  std::vector<char> text_back(701);
  back->read_ascii("label", text_back.data(), 700);
  EXPECT_EQ(std::string(text_back.data()), label);
}

// What the writer stores with a maximum, the reader reads back with the same
// maximum: the stored length stays below it.
TEST_F(field_test, binary_strings_read_back_with_the_maximum_they_were_written_with) {
  // The stored length is the smaller of the text with its terminator and the maximum less one.
  // "hello" with 7 stores 6 bytes, with 6 only 5 and no terminator, and "a" with 1 stores none.
  struct row {
    const char* text;
    std::int32_t maximum;
    std::string bytes;
    const char* back;
  } rows[] = {
      {"hello", 33, le32(6) + std::string("hello\0", 6), "hello"},
      {"hello", 7, le32(6) + std::string("hello\0", 6), "hello"},
      {"hello", 6, le32(5) + "hello", "hello"},
      {"abcdefgh", 4, le32(3) + "abc", "abc"},
      {"", 2, le32(1) + std::string("\0", 1), ""},
      {"a", 1, le32(0), ""},
  };
  for (const row& r : rows) {
    project_file* file = writer(project_file_binary);
    file->write_string_binary(r.text, r.maximum);
    std::string bytes = written(file);
    EXPECT_EQ(bytes, r.bytes) << r.text << " " << r.maximum;
    // The buffer is exactly the maximum. For "hello" with 6, five bytes are read and the reader
    // has to add the terminator in the sixth.
    std::vector<char> text(static_cast<std::size_t>(r.maximum), 'z');
    binary(bytes)->read_string_binary(text.data(), r.maximum);
    EXPECT_STREQ(text.data(), r.back) << r.text << " " << r.maximum;
  }
}

}  // namespace
}  // namespace project_file_testing
