// The demo game's files as the engine reads them: every project file opens
// with the project file reader, every chunk's keys read in the loaders'
// order, every name that a chunk or an element's parameter line gives names
// a chunk of the right type, every texture loads with the texture loader
// and every sound of the sound list loads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/active_type.h"
#include "platform/sound_list.h"
#include "platform/wave_file.h"
#include "render/texture_support.h"

namespace {

// Checks the demo's data by reading it back rather than by playing it. The fixture opens the
// project files and indexes their chunks by file and name; read_file then walks each chunk's keys
// in order and notes the element type of each active chunk, the messages that set elements send
// and the kinds of effects. check_messages needs all of these, so it has to run after the last
// read_file. Faults gather in one list and are reported together at the end. Two further tests
// build the textures and load the sounds.
const std::string demo_folder = VESK_DEMO_FOLDER;
// The macro has to expand to a string literal, since the slash is joined to it by literal
// concatenation. The null pointer ends the list.
const char* const demo_paths[] = {VESK_DEMO_FOLDER "/", nullptr};

// These strings, extension included, are the keys of files and chunks, so a chunk of another file
// is named as in "level1.vesk/door". A project file missing here makes each reference into it
// count as unresolved.
const std::vector<std::string> project_names = {
    "active description.vesk", "game.vesk",        "menu.vesk",     "option.vesk",       "level1.vesk",
    "level2.vesk",             "hero.vesk",        "lanternhead.vesk", "longtail.vesk", "longtailson.vesk",
    "ballootbiter.vesk",       "hero_more.vesk",   "panel.vesk",              "upgrades.vesk"};

// These are the numbers that a chunk's type field holds in the project files. A type without an
// enumerator here ends in the default case of read_file and is reported.
enum : std::int32_t {
  type_texture = 0,
  type_room = 3,
  type_window = 4,
  type_scene = 5,
  type_camera = 7,
  type_describe = 16,
  type_object = 17,
  type_light = 18,
  type_active = 19,
};

// A chunk that a name resolved to.
struct target {
  // The file and name repeat the two keys under which the entry is stored, so check_messages can
  // find the same entry again from a target alone.
  std::string file;
  std::string name;
  // The default matches none of the chunk types, so an entry that was never filled in passes no
  // type check.
  std::int32_t type = -1;
  // Empty until read_active has read the chunk, and it stays empty for chunks of other types.
  std::string element;  // the element type of an active chunk
};

// GoogleTest makes a new fixture object for each TEST_F, so each of the two file tests opens and
// indexes the project files anew.
class DemoFiles : public texture_testing::texture_test {
 protected:
  // The pointers come from project_file_control and are not deleted here. Looking up an unlisted
  // name with the bracket operator would insert a null pointer.
  std::map<std::string, project_file*> files;
  // resolve hands out pointers into the inner maps. They stay valid while further entries are
  // added, because std::map does not move its elements.
  std::map<std::string, std::map<std::string, target>> chunks;  // file -> name -> chunk
  // The position in this list is the chunk id in the description file, and an active chunk's
  // activetypeid is used as an index into it.
  std::vector<std::string> describe_names;
  std::set<std::string> sound_ids;
  std::vector<std::string> problems;

  // The base class is set up first, before any project file is added. A failed ASSERT here leaves
  // SetUp at once, and GoogleTest then skips the test's body.
  void SetUp() override {
    texture_test::SetUp();
    for (const std::string& name : project_names) {
      project_file* f = project_file_control.add_project_file();
      f->set_name(name.c_str(), demo_paths);
      f->read_directory();
      files[name] = f;
      for (std::int32_t id = 0; id < count(f); ++id) {
        chunk* c = get_chunk(f, id);
        // The later loops take each id from 0 to count - 1 as a real chunk, so a gap in the ids
        // stops the test here.
        ASSERT_NE(c->type, -1) << name << " has an empty chunk at id " << id;
        // Within one file the chunk name is the key: of two chunks with the same name, the one
        // with the higher id replaces the other.
        chunks[name][c->name] = {name, c->name, c->type, ""};
      }
    }
    project_file* d = files["active description.vesk"];
    // The ids are taken in rising order, so that description id 5 lands at index 5.
    for (std::int32_t id = 0; id < count(d); ++id) describe_names.push_back(get_chunk(d, id)->name);
    std::FILE* list = std::fopen((demo_folder + "/sound/soundlist").c_str(), "rb");
    ASSERT_NE(list, nullptr);
    // A line has to fit in 299 characters with its line end. A longer one would come in two pieces
    // and shift the count of three that finds the ids.
    char line[300];
    int n = 0;
    while (std::fgets(line, sizeof line, list)) {
      if (n++ % 3 == 0) sound_ids.insert(std::string(line, std::strcspn(line, "\r\n")));
    }
    std::fclose(list);
  }

  // Collecting the text instead of failing at once lets one run show the faults of all files.
  void problem(const std::string& text) { problems.push_back(text); }

  // Resolves one name as a chunk connection does: "file/chunk" or a chunk of `file`.
  const target* resolve(const std::string& file, const std::string& name) {
    // "level1.vesk/door" gives the file "level1.vesk" and the chunk "door"; plain "door" stays in
    // the given file. The split is at the first slash.
    std::string f = file, c = name;
    std::size_t slash = name.find('/');
    if (slash != std::string::npos) {
      f = name.substr(0, slash);
      c = name.substr(slash + 1);
    }
    // find is used instead of the bracket operator so that a wrong name gives null and does not
    // add an empty entry to the index.
    auto fi = chunks.find(f);
    if (fi == chunks.end()) return nullptr;
    auto ci = fi->second.find(c);
    return ci == fi->second.end() ? nullptr : &ci->second;
  }
  // Runs of blanks, tabs and line ends count as one separator, and an empty text gives an empty
  // list.
  static std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
  }
  // Every blank-separated name of a list must name a chunk of one of `types`
  // (an empty list is allowed when `may_be_empty`).
  std::vector<const target*> names(const std::string& where, const std::string& file, const std::string& list,
                                   std::set<std::int32_t> types, bool may_be_empty = true) {
    // Holds just the names that resolved to a permitted type, so its size can be less than the
    // number of words. An empty `types` set permits any type.
    std::vector<const target*> out;
    if (list.empty() && !may_be_empty) problem(where + ": empty name");
    for (const std::string& w : words(list)) {
      const target* t = resolve(file, w);
      if (!t)
        problem(where + ": no chunk " + w);
      else if (!types.empty() && !types.count(t->type))
        problem(where + ": " + w + " is of type " + std::to_string(t->type));
      else
        out.push_back(t);
    }
    return out;
  }

  std::string text(project_file* f, const char* key) {
    // The buffer is one byte larger than the limit passed to the reader and starts as zeros, so a
    // text of 260 characters still ends with a zero. If nothing is written, the result is an empty
    // string.
    char buffer[261] = {};
    f->read_ascii(key, buffer, 260);
    return buffer;
  }
  std::int32_t number(project_file* f, const char* key) {
    // This value comes back when the read leaves the variable alone. Being negative, it fails the
    // id and range checks, and as a count it makes a loop run zero times.
    std::int32_t v = -12345;
    f->read_long(key, &v);
    return v;
  }
  // An object or a light may be of no room (-1): a model placed when drawn.
  void room_id(const std::string& where, project_file* f, const char* key, bool no_room_allowed = false) {
    std::int32_t id = number(f, key);
    // Tested before the range check, which would otherwise reject -1.
    if (no_room_allowed && id == -1) return;
    // The range is tested first because get_chunk may only be asked for an id the file has: with 5
    // chunks, ids 0 to 4 get through to the type check.
    if (id < 0 || id >= count(f) || get_chunk(f, id)->type != type_room)
      problem(where + ": " + key + " " + std::to_string(id) + " is no room chunk");
  }
  void id_list(const std::string& where, project_file* f, const char* number_key, const char* list_key,
               std::int32_t type) {
    // The count comes first in the chunk, followed by the list key once per entry. All entries are
    // read even after a bad one, so that the reads that follow still meet their own keys.
    std::int32_t n = number(f, number_key);
    for (std::int32_t i = 0; i < n; ++i) {
      std::int32_t id = number(f, list_key);
      if (id < 0 || id >= count(f) || get_chunk(f, id)->type != type)
        problem(where + ": " + list_key + " " + std::to_string(id) + " is not of type " + std::to_string(type));
    }
  }

  void read_window(const std::string& where, project_file* f) {
    // Both rooms are required: without the last argument, room_id reports -1 as a fault.
    room_id(where, f, "roomfromchunkid");
    room_id(where, f, "roomtochunkid");
    std::int32_t n = number(f, "vertexnumber");
    // Fewer than three corners enclose no area. The corners are still read, whatever their number.
    if (n < 3) problem(where + ": fewer than 3 corners");
    float v[3];
    for (std::int32_t i = 0; i < n; ++i) f->read_vector("position", v);
  }
  void read_object(const std::string& where, project_file* f) {
    std::int32_t hide = 0;
    f->read_bool("hide", &hide);
    // The true lets -1 pass here.
    room_id(where, f, "roomchunkid", true);
    float v[3];
    for (const char* key : {"basepoint", "axisx", "axisy", "axisz"}) f->read_vector(key, v);
    std::int32_t groups = number(f, "piecenumber");
    // Counts the faces of the groups so far, which is also where the next group has to begin.
    // Groups of 4 and 6 faces must start at 0 and 4, and leave 10 here.
    std::int32_t covered = 0;
    for (std::int32_t g = 0; g < groups; ++g) {
      if (number(f, "faceindex") != covered) problem(where + ": groups leave a gap");
      covered += number(f, "facenumber");
    }
    // The same key was read once per group above; this one, after the groups, is the total for the
    // object. It must equal the sum of the groups, and an object without faces is reported too.
    std::int32_t faces = number(f, "facenumber");
    if (faces != covered || faces == 0) problem(where + ": the groups do not cover the faces");
    // The faces come before the vertex and texture counts in the chunk, so their indices are kept
    // and checked once those counts are known.
    std::vector<std::int32_t> texture_index, corner;
    for (std::int32_t i = 0; i < faces; ++i) {
      texture_index.push_back(number(f, "textureindexinobject"));
      float value = 0;
      f->read_float("brightnessresistance", &value);
      f->read_vector("ambient", v);
      number(f, "color");
      // Each face has four corner indices, and the four pairs of x and y that follow belong to
      // them in the same order of reading. Reading a different number would put every later key
      // out of step.
      for (int k = 0; k < 4; ++k) corner.push_back(number(f, "vertexindex"));
      for (int k = 0; k < 4; ++k) {
        f->read_float("x", &value);
        f->read_float("y", &value);
      }
      number(f, "flags");
    }
    std::int32_t vertices = number(f, "vertexnumber");
    for (std::int32_t i = 0; i < vertices; ++i) f->read_vector("position", v);
    // Valid indices run from 0 to vertices - 1, so with 8 vertices index 8 is the first one
    // reported.
    for (std::int32_t c : corner)
      if (c < 0 || c >= vertices) problem(where + ": corner index " + std::to_string(c) + " out of range");
    std::int32_t textures = number(f, "texturechunkidnumber");
    for (std::int32_t i = 0; i < textures; ++i) {
      std::int32_t id = number(f, "texturechunkidlist");
      if (id < 0 || id >= count(f) || get_chunk(f, id)->type != type_texture)
        problem(where + ": texture id " + std::to_string(id) + " is no texture chunk");
    }
    // -1 is permitted for a face. With 3 textures the values -1 to 2 pass and 3 is reported.
    for (std::int32_t t : texture_index)
      if (t < -1 || t >= textures) problem(where + ": texture index " + std::to_string(t) + " out of range");
    // The remaining values are not checked; they are read because the chunk holds them, and a read
    // that the reader complains about shows up in the console text that the test searches
    // afterwards.
    number(f, "type");
    float transparency = 0;
    f->read_float("transparency", &transparency);
    number(f, "flags");
  }
  void read_light(const std::string& where, project_file* f) {
    room_id(where, f, "roomchunkid", true);
    float v[3], value = 0;
    f->read_vector("position", v);
    // One variable takes all five values in turn, since what matters here is that the keys are
    // read in this order and not what they hold.
    for (const char* key : {"radius", "intensity", "r", "g", "b"}) f->read_float(key, &value);
    number(f, "type");
    number(f, "flags");
  }
  void read_camera(const std::string& where, project_file* f) {
    float v[3], value = 0;
    f->read_vector("centerpoint", v);
    f->read_vector("endpoint", v);
    for (const char* key : {"zoom", "focus", "viewsizex", "viewsizey"}) f->read_float(key, &value);
    // Unlike an object or a light, a camera has to name a real room.
    room_id(where, f, "actualroomchunkid");
  }
  void read_scene(const std::string& where, project_file* f) {
    // Five pairs of a count and an id list in a fixed order. An id that exists but belongs to
    // another kind of chunk is reported as well.
    id_list(where, f, "roomnumber", "roomchunkidlist", type_room);
    id_list(where, f, "roomwindownumber", "roomwindowchunkidlist", type_window);
    id_list(where, f, "objectnumber", "objectchunkidlist", type_object);
    id_list(where, f, "lightnumber", "lightchunkidlist", type_light);
    id_list(where, f, "activenumber", "activechunkidlist", type_active);
  }

  // The common keys of an active chunk; returns its element type.
  std::string read_active_head(const std::string& where, project_file* f, std::int32_t* lines) {
    room_id(where, f, "roomchunkid");
    // Six floats because the buffer serves the boundary list too; the position uses the first
    // three.
    float v[6], value = 0;
    f->read_vector("position", v);
    f->read_float_list("boundary", v, 6);
    f->read_float("radius", &value);
    // Kept in a member because read_active needs it later, when it checks a locker's own lines.
    chunk_radius = value;
    std::int32_t type = number(f, "activetypeid");
    number(f, "type");
    *lines = number(f, "parameterline");
    // The id has to be inside the list before it is used as an index. The empty name returned
    // otherwise matches no element type, so read_active also reports the chunk in its last branch.
    if (type < 0 || type >= static_cast<std::int32_t>(describe_names.size())) {
      problem(where + ": activetypeid " + std::to_string(type) + " names no description");
      return "";
    }
    return describe_names[static_cast<std::size_t>(type)];
  }

  // Replaced at each active chunk by read_active_head, so it is only meaningful while that same
  // chunk is being read.
  float chunk_radius = -1;                            // the radius of the active chunk read last
  // Filled while the chunks are read and looked up by check_messages, where the words an effect
  // accepts depend on its kind.
  std::map<std::string, std::string> effect_kinds;  // "file/name" -> the effect's kind

  // The file is kept beside the message because names without a slash are resolved against the
  // sender's file.
  struct set_line {
    std::string file, where, element, cel, message;
  };
  // Messages are stored and not checked on the spot, since a target may be in a file that has not
  // been read yet, and its element type would still be empty.
  std::vector<set_line> sent;

  // The element's parameter lines, by its type.
  void read_active(const std::string& file, const std::string& name, const std::string& where, project_file* f) {
    std::int32_t lines = 0;
    std::string element = read_active_head(where, f, &lines);
    // Must be stored for every active chunk, because check_messages chooses its rules by the
    // element type of the target.
    chunks[file][name].element = element;
    auto expect_lines = [&](std::int32_t n) {
      // A wrong line count is noted and the reading goes on with the usual keys.
      if (lines != n) problem(where + ": " + element + " with " + std::to_string(lines) + " lines");
    };
    const std::set<std::int32_t> any_active = {type_active};
    if (element == "set") {
      expect_lines(4);
      set_line s{file, where, "", text(f, "cel"), text(f, "uzenet")};
      std::int32_t mode = number(f, "mikor_kuldje");
      if (mode < 0 || mode > 4) problem(where + ": send mode " + std::to_string(mode));
      // The last argument makes the target compulsory; the line read after it may be empty.
      names(where, file, s.cel, {type_active, type_texture}, false);
      names(where, file, text(f, "tovabbkapcsolas"), any_active);
      sent.push_back(s);
    } else if (element == "delay") {
      expect_lines(4);
      names(where, file, text(f, "cel"), any_active, false);
      // Starting at -1 makes a missing on_delay look like a negative one, and both are reported.
      // The off_delay is read into the same variable afterwards and is not checked.
      float seconds = -1;
      f->read_float("on_delay", &seconds);
      if (seconds < 0) problem(where + ": no on delay");
      f->read_float("off_delay", &seconds);
      names(where, file, text(f, "tovabbkapcsolas"), any_active);
    } else if (element == "selector") {
      expect_lines(3);
      names(where, file, text(f, "cel"), any_active, false);
      if (text(f, "kivalaszto").empty()) problem(where + ": no selector word");
      names(where, file, text(f, "kovetkezo"), any_active);
    } else if (element == "calculator") {
      expect_lines(4);
      names(where, file, text(f, "cel_igaz"), any_active);
      names(where, file, text(f, "cel_hamis"), any_active);
      if (text(f, "feltetel").empty()) problem(where + ": no condition");
      names(where, file, text(f, "tovabbkapcsolas"), any_active);
    } else if (element == "room_window") {
      expect_lines(1);
      names(where, file, text(f, "room_window"), {type_window}, false);
    } else if (element == "sound") {
      // The second line is optional, so flags is read only when the chunk says it has it.
      if (lines < 1 || lines > 2) problem(where + ": sound with " + std::to_string(lines) + " lines");
      std::string id = text(f, "hang_neve");
      if (!sound_ids.count(id)) problem(where + ": the sound list has no " + id);
      if (lines > 1) number(f, "flags");
    } else if (element == "simple_light") {
      expect_lines(3);
      names(where, file, text(f, "light"), {type_light}, false);
      names(where, file, text(f, "follow"), any_active);
      number(f, "flags");
    } else if (element == "simple_object") {
      expect_lines(3);
      names(where, file, text(f, "object"), {type_object}, false);
      names(where, file, text(f, "follow"), any_active);
      number(f, "flags");
    } else if (element == "mover") {
      // A mover that only marks a place has no lines.
      if (lines != 0) {
        expect_lines(6);
        float mass = 0;
        f->read_float("tomeg", &mass);
        // Written as a negation so that a value that is not a number is reported along with zero
        // and negative masses. The starting 0 also catches a mass that was not read.
        if (!(mass > 0)) problem(where + ": mass " + std::to_string(mass));
        f->read_float("surlodas", &mass);
        f->read_float("impulzus_veszteseg", &mass);
        number(f, "flags");
        names(where, file, text(f, "mozgas_kesz"), any_active);
        names(where, file, text(f, "mozgas_megszakad"), any_active);
      }
    } else if (element == "rotator") {
      expect_lines(5);
      names(where, file, text(f, "follow"), any_active);
      names(where, file, text(f, "forgas_kesz"), any_active);
      names(where, file, text(f, "forgas_megszakad"), any_active);
      names(where, file, text(f, "local"), {type_object});
      number(f, "flags");
    } else if (element == "hatas" || element == "erohatas" || element == "erzekelo") {
      // The sensors: their own lines, then the shared ones.
      const auto when = [&] {
        std::int32_t v = number(f, "mikor_hat");
        if (v < 0 || v > 2) problem(where + ": mikor_hat " + std::to_string(v));
      };
      // The line counts follow from the keys read below. An erzekelo has its cel and five shared
      // lines, which is 6. A hatas has three own lines, five shared and two more, and an erohatas
      // five own and five shared, both 10.
      if (element == "erzekelo") {
        expect_lines(6);
        names(where, file, text(f, "cel"), {type_active}, false);
      } else {
        expect_lines(10);
        names(where, file, text(f, "erzekelo"), {type_active});
      }
      if (element == "hatas") {
        text(f, "belepes_uzenet");
        text(f, "kilepes_uzenet");
      } else if (element == "erohatas") {
        names(where, file, text(f, "irany"), {type_active}, false);
        float value = 0;
        f->read_float("gyorsulas", &value);
        f->read_float("sebesseg_maximum", &value);
        number(f, "flags");
      }
      if (text(f, "select").empty()) problem(where + ": no selection");
      when();
      names(where, file, text(f, "follow"), any_active);
      names(where, file, text(f, "hato_object"), {type_object});
      // These two lines come between the shared ones, so they cannot be read together with the
      // other hatas lines above.
      if (element == "hatas") {
        names(where, file, text(f, "belepes_jelzo"), any_active);
        names(where, file, text(f, "kilepes_jelzo"), any_active);
      }
      names(where, file, text(f, "tovabbkapcsolas"), any_active);
    } else if (element == "animation") {
      // A model: its file below game/, and the bone elements that draw it.
      expect_lines(6);
      std::string model = text(f, "filenev");
      std::FILE* anim = std::fopen((demo_folder + "/game/" + model + ".anim").c_str(), "rb");
      if (anim == nullptr)
        problem(where + ": no game/" + model + ".anim");
      else
        std::fclose(anim);
      // These two are read to keep the order of the keys, and their contents are not resolved.
      text(f, "follow");
      text(f, "projection_point");
      // Sums the bone names that resolved over the three lists, so one or two lists may be empty
      // as long as a name is found in another.
      std::size_t bound = 0;
      for (const char* key : {"bones1", "bones2", "bones3"}) bound += names(where, file, text(f, key), any_active).size();
      if (bound == 0) problem(where + ": no bone element");
    } else if (element == "bone") {
      expect_lines(5);
      if (text(f, "id").empty()) problem(where + ": a bone without its name");
      text(f, "animation");
      text(f, "parent_bone");
      names(where, file, text(f, "object"), {type_object}, false);
      float value = 0;
      f->read_float("mozdithatosag", &value);
    } else if (element == "enemy") {
      expect_lines(6);
      static const std::set<std::string> kinds = {"lanternhead", "longtail", "longtailson", "szunyog"};
      if (!kinds.count(text(f, "select"))) problem(where + ": no creature " + text(f, "select"));
      for (const char* key : {"parameter1", "parameter2", "parameter3", "parameter4", "parameter5"}) text(f, key);
    } else if (element == "generator") {
      // The 24 lines in their order; the chunks and sounds they name.
      expect_lines(24);
      // The keys have to match the project file's bytes, accented letters included, so this source
      // file must keep its character encoding.
      static const char* const keys[24] = {
          "ciklusidö",       "müködésidö",       "object",         "transparency", "ambient",   "zoom",
          "forgás_sebesség", "light",            "light(szin)",    "inditás_felület", "inditás_irány",
          "inditás_sebesség", "gyorsulás_irány", "gyorsulás_sebesség", "ütközés_fizika", "bántás", "következö",
          "sebesség_minimum", "flags",           "follow",         "müködés_után", "müködés_gömb", "eröhatás", "hang"};
      // Splitting each line into words first lets the checks below run in any order, after all 24
      // keys have been read in theirs. The flags line is read as a number and has no entry here.
      std::map<std::string, std::vector<std::string>> w;
      for (const char* key : keys) {
        if (std::string(key) == "flags")
          number(f, key);
        else
          w[key] = words(text(f, key));
      }
      if (w["müködésidö"].empty()) problem(where + ": no working time");
      // In these lines just the first word is looked up as a chunk name; further words are not
      // checked. An empty line is accepted.
      auto first = [&](const char* key, std::set<std::int32_t> types) {
        if (!w[key].empty()) names(where, file, w[key][0], types, false);
      };
      first("object", {type_object});
      first("light", {type_light});
      first("inditás_irány", {type_active, type_light, type_object});
      first("gyorsulás_irány", {type_active, type_light, type_object});
      first("következö", any_active);
      first("follow", any_active);
      // Here each word is a chunk name, unlike the lines handled by first.
      for (const std::string& next : w["müködés_után"]) names(where, file, next, any_active, false);
      // An empty line is fine, one or two words are reported, and three or more pass.
      if (!w["bántás"].empty() && w["bántás"].size() < 3) problem(where + ": a hurt needs its radius and command");
      if (!w["hang"].empty() && !sound_ids.count(w["hang"][0])) problem(where + ": the sound list has no " + w["hang"][0]);
    } else if (element == "upgrade") {
      expect_lines(3);
      std::int32_t kind = number(f, "tipus");
      if (kind < 0 || kind > 5) problem(where + ": upgrade kind " + std::to_string(kind));
      text(f, "paraméter");
      names(where, file, text(f, "follow"), any_active);
    } else if (element == "locker") {
      expect_lines(3);
      names(where, file, text(f, "cél"), any_active, false);
      // Seen through windows (1) or in the drawn room (0) needs the chunk's radius.
      std::int32_t seen = number(f, "láthatóság");
      // The radius is the one read_active_head took from this same chunk. For other values of the
      // line a negative radius is accepted.
      if ((seen == 0 || seen == 1) && chunk_radius < 0) problem(where + ": a locker that watches needs a radius");
      names(where, file, text(f, "follow"), any_active);
    } else if (element == "offset_mover") {
      if (lines > 1) problem(where + ": offset mover with " + std::to_string(lines) + " lines");
      if (lines == 1) names(where, file, text(f, "follow"), any_active, false);
    } else if (element == "effect") {
      expect_lines(1);
      std::string kind = text(f, "select");
      if (kind != "generator" && kind != "lens flare") problem(where + ": no effect kind " + kind);
      // The key has the same form, file, slash and name, that check_messages builds from a
      // resolved target.
      effect_kinds[file + "/" + name] = kind;
    } else if (element == "scene" || element == "option" || element == "player") {
      expect_lines(0);
    } else {
      problem(where + ": the demo uses no element of type " + element);
    }
  }

  void read_file(const std::string& file) {
    project_file* f = files[file];
    for (std::int32_t id = 0; id < count(f); ++id) {
      chunk* c = get_chunk(f, id);
      std::string where = file + ":" + c->name;
      // The read functions get just the file, so the chunk whose keys they should read has to be
      // opened first.
      open_chunk(c);
      switch (c->type) {
        case type_texture: {
          std::int32_t x = 0, y = 0;
          f->read_long("sizex", &x);
          f->read_long("sizey", &y);
          // Width and height are checked separately, so 64 by 128 is accepted.
          if (x != 64 && x != 128) problem(where + ": width " + std::to_string(x));
          if (y != 64 && y != 128) problem(where + ": height " + std::to_string(y));
          break;
        }
        // No keys of a room are read here; the chunk was already indexed by SetUp.
        case type_room: break;
        case type_window: read_window(where, f); break;
        case type_scene: read_scene(where, f); break;
        case type_camera: read_camera(where, f); break;
        case type_object: read_object(where, f); break;
        case type_light: read_light(where, f); break;
        case type_active: read_active(file, c->name, where, f); break;
        case type_describe: break;
        default: problem(where + ": chunk type " + std::to_string(c->type));
      }
    }
  }

  // The text commands that set elements send, checked against what their
  // targets take.
  void check_messages() {
    static const std::set<std::string> texture_words = {"offset", "offset_speed", "rotate", "rotate_origo",
                                                        "rotate_speed", "rotate_depend", "wave", "wave2",
                                                        "material"};
    // For each message the first word is the command, and the rules for it depend on what each
    // target is. A message with several targets has to suit all that resolve.
    for (const set_line& s : sent) {
      std::vector<std::string> w = words(s.message);
      if (w.empty()) {
        problem(s.where + ": empty message");
        continue;
      }
      for (const std::string& name : words(s.cel)) {
        const target* t = resolve(s.file, name);
        // A target that does not resolve was already reported when the set element was read.
        if (!t) continue;
        // Textures have no element type, so they get a kind of their own. A target whose kind has
        // no branch below takes any message.
        std::string kind = t->type == type_texture ? "texture" : chunks[t->file][t->name].element;
        const std::string& word = w[0];
        // The index counts the command as word 0, so need(1, ...) checks the first word after it.
        // The file argument decides where a name without a slash is looked up: in the sender's
        // file or in the target's.
        auto need = [&](std::size_t i, std::set<std::int32_t> types, const std::string& file) {
          if (w.size() <= i)
            problem(s.where + ": \"" + s.message + "\" lacks a word");
          else
            names(s.where, file, w[i], types, false);
        };
        if (kind == "texture") {
          if (!texture_words.count(word)) problem(s.where + ": a texture takes no " + word);
        } else if (kind == "option") {
          if (word == "scene") {
            // The word is a file name, not a chunk name: "scene level1.vesk" passes when that file
            // has a chunk called Vesk_scene.
            if (w.size() < 2 || !resolve(w[1], "Vesk_scene")) problem(s.where + ": \"" + s.message + "\" names no scene");
          } else if (word == "camera") {
            // Camera names are looked up in option.vesk, whichever file the message is sent from.
            std::string scene_file = "option.vesk";
            need(1, {type_light, type_object, type_active}, scene_file);
            if (w.size() > 2) need(2, {type_light, type_object, type_active}, scene_file);
          } else if (word == "font") {
            // Five words are the command, the prefix and the three sizes.
            if (w.size() != 5) problem(s.where + ": font needs a prefix and three sizes");
            // Each part is appended to the prefix to give an object's name, so the prefix "big_"
            // asks for "big_0", "big_space" and so on. Of the digits and letters just the first
            // and last are looked up.
            for (const char* part :
                 {"0", "9", "a", "z", "space", "background", "open_bracket", "close_bracket", "question", "line",
                  "minus", "semicolon", "backslash", "star", "dollar", "equal", "exclamation", "hash", "smaller",
                  "biger", "doublepoint", "slash", "plus", "point", "colon", "and", "apostrophe"})
              if (w.size() > 1) names(s.where, s.file, w[1] + part, {type_object}, false);
          } else if (word == "level") {
            need(1, {type_active}, s.file);
            if (w.size() < 3) problem(s.where + ": a level line needs its text");
            // The menu shows the text with the font, which has no glyph for
            // anything else (E1070).
            static const std::string symbols = " ([{)]}?_-,\\*$=!#<>:/+.;&'\"";
            // Starts at 2 because the words before it are the command and the chunk name, which
            // are not shown as text.
            for (std::size_t i = 2; i < w.size(); ++i)
              for (char ch : w[i])
                if (!std::isalnum(static_cast<unsigned char>(ch)) && symbols.find(ch) == std::string::npos)
                  problem(s.where + ": the font has no glyph for " + std::string(1, ch));
          } else if (word == "start_title") {
            if (w.size() > 2) need(2, {type_active}, s.file);
          } else if (word != "start") {
            problem(s.where + ": the option unit takes no " + word);
          }
        } else if (kind == "mover") {
          if (word == "move_to" || word == "set_position" || word == "set_speed_to") {
            need(1, {type_active}, s.file);
            // "set_position marker" is complete, while "move_to marker 2" needs its third word.
            if (word != "set_position" && w.size() < 3) problem(s.where + ": \"" + s.message + "\" lacks a time");
          } else if (word == "move_back") {
            if (w.size() < 2) problem(s.where + ": \"" + s.message + "\" lacks a time");
          } else if (word != "set_speed" && word != "break" && word != "lock" && word != "unlock" &&
                     word != "back_is_here") {
            problem(s.where + ": a mover takes no " + word);
          }
        } else if (kind == "rotator") {
          // These words are accepted without a look at what follows them; the three tested first
          // below have to name a chunk.
          static const std::set<std::string> rotator_words = {"rotate", "rotate_speed", "rotate_to", "rotate_back",
                                                              "follow_rotate", "break", "lock", "unlock",
                                                              "back_is_here"};
          if (word == "rotate_to_object" || word == "rotate_direction" || word == "local")
            need(1, {type_active, type_object}, s.file);
          else if (!rotator_words.count(word))
            problem(s.where + ": a rotator takes no " + word);
        } else if (kind == "player") {
          // Its own words, and the body's placing at a marker.
          if (word == "position" || word == "direction")
            need(1, {type_light, type_active}, s.file);
          else if (word != "set" && word != "bind" && word != "normal" && word != "fly" && word != "water")
            problem(s.where + ": the player takes no " + word);
        } else if (kind == "effect") {
          // A fountain's settings and switches, a lens flare's object and
          // its flares; the chunks they name.
          const std::string& effect = effect_kinds[t->file + "/" + t->name];
          static const std::set<std::string> process_words = {"timer", "accelerate", "transparency_down", "zoom",
                                                              "hurt"};
          if (effect == "lens flare") {
            if (word == "create")
              need(1, {type_active, type_light, type_object}, t->file);
            else if (word == "set_object")
              need(1, {type_object}, t->file);
            else
              problem(s.where + ": a lens flare takes no " + word);
          } else if (word == "position") {
            need(1, {type_active, type_light, type_object}, t->file);
          } else if (word == "object") {
            need(1, {type_object}, t->file);
          } else if (word == "light") {
            need(1, {type_light}, t->file);
          } else if (word == "speed") {
            // At least two values have to follow the command. In "speed 10 5 nozzle" the fourth
            // word is optional and, when present, has to name a chunk.
            if (w.size() < 3) problem(s.where + ": \"" + s.message + "\" lacks its random part");
            if (w.size() > 3) need(3, {type_active, type_light, type_object}, t->file);
          } else if (word == "process") {
            if (w.size() < 2 || !process_words.count(w[1]))
              problem(s.where + ": a fountain's particles take no \"" + s.message + "\"");
            else if (w[1] == "accelerate" && w.size() > 3)
              need(3, {type_active, type_light, type_object}, t->file);
          } else if (word != "sphere" && word != "timer" && word != "on" && word != "off" && word != "lock" &&
                     word != "unlock") {
            problem(s.where + ": a fountain takes no " + word);
          }
        } else if (kind == "scene") {
          if (word == "goto") {
            need(1, {type_active}, s.file);
          } else if (word == "environment") {
            if (w.size() > 1) need(1, {type_object}, s.file);
          } else if (word != "color_scale") {
            problem(s.where + ": the scene device takes no " + word);
          }
        }
      }
    }
  }
};

TEST_F(DemoFiles, EveryChunkReadsWithItsKeysAndEveryNameResolves) {
  // The sizes must agree before the loop, which uses the same index for both lists. The order
  // counts as well, because activetypeid is a position in the list.
  ASSERT_EQ(describe_names.size(), static_cast<std::size_t>(active_type_count));
  for (std::size_t i = 0; i < describe_names.size(); ++i) {
    ASSERT_NE(active_type_table[i].name, nullptr);
    EXPECT_EQ(describe_names[i], active_type_table[i].name) << "description " << i;
  }
  // All files are read before any message is checked, so that element types and effect kinds are
  // known for targets in later files too.
  for (const std::string& name : project_names) read_file(name);
  check_messages();
  for (const std::string& p : problems) ADD_FAILURE() << p;
  // Nothing was reported on the console either.
  EXPECT_EQ(project_file_testing::console_text.find("error"), std::string::npos);
  // The programs' start chunks and the scenes that the levels go to exist.
  EXPECT_NE(resolve("game.vesk", "start"), nullptr);
  EXPECT_NE(resolve("game.vesk", "release_start"), nullptr);
  for (const char* scene : {"option.vesk", "level1.vesk", "level2.vesk"}) {
    const target* t = resolve(scene, "Vesk_scene");
    // Stops before the next line would read through a null pointer.
    ASSERT_NE(t, nullptr) << scene;
    EXPECT_EQ(t->type, type_scene);
  }
}

TEST_F(DemoFiles, EveryTextureLoadsWithTheTextureLoader) {
  int loaded = 0;
  for (const std::string& name : project_names) {
    project_file* f = files[name];
    for (std::int32_t id = 0; id < count(f); ++id) {
      if (get_chunk(f, id)->type != type_texture) continue;
      SCOPED_TRACE(name + ":" + get_chunk(f, id)->name);
      // The object has to be built before it can be fetched. The cast on the next line relies on
      // the type check above, as get_chunk_object does not give the texture type itself.
      f->build_chunk(id);
      auto* t = static_cast<texture*>(f->get_chunk_object(id));
      ASSERT_NE(t, nullptr);
      std::int32_t x = 0, y = 0;
      t->get_size(&x, &y);
      EXPECT_TRUE(x == 64 || x == 128);
      EXPECT_TRUE(y == 64 || y == 128);
      // A texture that is one colour all over is a drawing that failed.
      const std::uint8_t* s = t->get_source_data();
      bool varies = false;
      // Compares each pixel, three bytes long, with the first one and stops at the first
      // difference. For 64 by 64 the last pixel compared starts at byte 3 * 4095 = 12285.
      for (std::int32_t i = 1; i < x * y && !varies; ++i) varies = std::memcmp(s, s + 3 * i, 3) != 0;
      EXPECT_TRUE(varies);
      ++loaded;
    }
  }
  // Without a lower limit the test would also pass if no texture chunk were found at all.
  EXPECT_GE(loaded, 20);
}

TEST(DemoSounds, TheSoundListLoadsEverySound) {
  char old[4096];
  // The working directory belongs to the whole process, so it is saved here and restored once the
  // sounds are loaded.
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  // The sound list and its files are opened by relative names, which are meant to be found below
  // the demo folder.
  ASSERT_EQ(chdir(demo_folder.c_str()), 0);
  sound_list_class list{};
  EXPECT_EQ(list.read_file(sound_list_file_name), 1);
  std::vector<std::string> ids;
  for (sound_unit_class* s = list.first; s; s = s->next) {
    // The id is copied into a string, so it outlives the call to clear that comes before the
    // comparison.
    ids.push_back(s->id);
    std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    wave_format_record* format = nullptr;
    // Fatal on failure, because the checks below read through the format pointer.
    ASSERT_EQ(wave_load_file(s->file_name, &data, &size, &format), 1) << s->file_name;
    EXPECT_EQ(format->format_tag, 1);
    EXPECT_EQ(format->channels, 1);
    EXPECT_EQ(format->samples_per_sec, 22050u);
    EXPECT_EQ(format->bits_per_sample, 16);
    EXPECT_GT(size, 1000u);
    // 16-bit mono takes 2 bytes per sample, so 3 seconds at 22050 samples per second are 132300
    // bytes.
    EXPECT_LT(size, 22050u * 2u * 3u) << "a sound of more than 3 seconds";
    // The data and the format are released in each round, before the pointers are declared again
    // for the next sound.
    wave_free(data, format);
  }
  list.clear();
  ASSERT_EQ(chdir(old), 0);
  // The list reader skips what does not play: every sound is there, the
  // player's by the names it plays.
  std::set<std::string> want{"option_step", "option_select", "door", "ambient", "explosion", "hero_death",
                             "hero_weapon_change", "hero_nail", "hero_flame", "hero_rocket"};
  // Each pair is a prefix and a count. "hero_step_" with 4 adds hero_step_00 to hero_step_03; the
  // fixed "0" gives two digits for counts up to 10.
  const std::pair<const char*, int> numbered[] = {{"hero_on_floor_", 2}, {"hero_step_", 4}, {"hero_jump_", 5},
                                                  {"hero_pain_", 4}};
  for (const auto& [prefix, count] : numbered)
    for (int i = 0; i < count; ++i) want.insert(prefix + std::string("0") + std::to_string(i));
  // As sets, the order in the list file and repeated ids make no difference, but a sound that is
  // not expected fails the comparison just as a missing one does.
  std::set<std::string> got(ids.begin(), ids.end());
  EXPECT_EQ(got, want);
}

}  // namespace
