/*
 * Keeps the settings that generated pieces are made from in one flat record. The setters copy
 * their values in, and most raise a bit in flags or life_flags, so a reader can tell a set part
 * from one with no value yet. construct has to run before them, because it clears those bits and
 * initialises the connections that the setters unload and load again. Where a named chunk is
 * required, a failed load ends in info_fatal and the setter does not return; a start surface text
 * that names no chunk is read as numbers instead. Messages from the follow mover come back through
 * follow.
 */
#include "elements/generators/generating_info.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/command_line.h"
#include "core/configuration.h"
#include "core/messages.h"
#include "core/report.h"
#include "elements/logic/element_frame.h"
#include "physics/sensor_selectors.h"
#include "render/scene/piece.h"

namespace {

const char* const group_label = "game device";
const char* const unit_label = "generating info";

// The message is formatted aside: the report is "labels, code, the message
// and a blank, an empty name piece and a blank, the owner's trail".
[[noreturn]] __attribute__((format(printf, 3, 0))) void info_fatal(generating_info* info, const char* code,
                                                                  const char* format, const char* text) {
  // A text too long for the buffer is cut by snprintf, so a long chunk name shortens the report
  // and cannot overrun it.
  char message[report_buffer_size];
  std::snprintf(message, sizeof message, format, text);
  report_begin(group_label, unit_label, code);
  report_message(message);
  report_name_piece("");
  report_trail_owner(&info->owner);
  report_end();
}

// Gives an empty text for null and cuts after 259 characters without telling the caller.
void copy_text(char* out, const char* text) {
  std::snprintf(out, generating_info::text_size, "%s", text ? text : "");
}

// Lets the connection's chunk go and connects the named chunks (the
// connection cuts names in place: it gets a copy). 1 when every name
// connected.
int reconnect(chunk_connect* connection, const char* names) {
  // The old chunk goes first, so after a failed load the connection does not still hold the object
  // of an earlier call.
  connection->unload();
  char copy[generating_info::text_size];
  copy_text(copy, names);
  return connection->load(copy);
}

// The vertex box of an object piece; (0, 0, 0) for both without vertices.
void vertex_box(const piece* p, vector* low, vector* high) {
  *low = *high = vector{0.0f, 0.0f, 0.0f};
  // Both corners are already zero here, and points[0] below needs at least one vertex.
  if (p == nullptr || p->vertex_count == 0) return;
  *low = *high = p->points[0];
  // Point 0 has seeded both corners, so the loop starts at 1. Points (1, 5, 0) and (3, 2, 0) give
  // low (1, 2, 0) and high (3, 5, 0): a corner may mix coordinates of different vertices.
  for (std::uint32_t i = 1; i < p->vertex_count; ++i) {
    const vector& v = p->points[i];
    if (v.x < low->x) low->x = v.x;
    if (v.y < low->y) low->y = v.y;
    if (v.z < low->z) low->z = v.z;
    if (v.x > high->x) high->x = v.x;
    if (v.y > high->y) high->y = v.y;
    if (v.z > high->z) high->z = v.z;
  }
}

// Links `point` with the units of the named chunks, or reports with `code`.
void link_next(generating_info* info, connect_point* point, const char* names, const char* code,
               const char* format) {
  // Drops the links of an earlier call, so the new names replace the old generators and are not
  // added to them.
  element_unlink_point(point);
  chunk_connect connection;
  connection.init();
  char copy[generating_info::text_size];
  copy_text(copy, names);
  if (!connection.load(copy)) {
    connection.destroy();
    info_fatal(info, code, format, names);
  }
  // Has to come before the destroy below, while the connection still holds the loaded units.
  connection.connect_unit(point);
  // The generators stay: their default points now have `point` as a peer.
  connection.destroy();
}

}  // namespace

// snprintf returns the length the whole text needs, without the terminator. "spark" and 12 give
// "spark12", length 7, result 1; a name of 259 characters with one digit needs 260, which no
// longer fits, result 0.
int generating_variant_name(char out[generating_info::text_size], const char* name, std::int32_t number) {
  const int n = std::snprintf(out, generating_info::text_size, "%s%ld", name, static_cast<long>(number));
  return n >= 0 && static_cast<std::size_t>(n) < generating_info::text_size ? 1 : 0;
}

// Leaves owner alone, as the holder has written it already. Parts such as the zoom, the colours
// and the transparency get no value here; their clear bits in flags say that they must not be
// read.
void generating_info::construct() {
  flags = 0;
  object_name[0] = light_name[0] = hurt_command[0] = sound_name[0] = '\0';
  object_chunk.init();
  keep_orientation = face_speed = flag_32 = 0;
  light_chunk.init();
  light_same_variant = 0;
  follow_chunk.init();
  // The callback carries this record's address, so the record has to stay where it was
  // constructed.
  follow_mover.owner = owner_callback{this, &generating_info::follow};
  follow_mover.init();
  start_radius = start_radius_range = 0.0f;
  start_offset = vector{0.0f, 0.0f, 0.0f};
  start_surface_set = 0;
  start_surface_chunk.init();
  placement::identity(&start_transform);
  start_speed = start_speed_range = 0.0f;
  start_direction_chunk.init();
  add_direction = 0;
  // Read once: a later change of the configuration does not reach this record.
  refresh = configuration.mover_move_refresh_time();
  accelerate_direction_chunk.init();
  aim_acceleration = 0;
  physics_record_init(&mass);
  shooter_set = 0;
  turn_on_contact = 0;
  // A working time of 1.0 with no range is in force from the start, even when set_working_time is
  // not called.
  life_flags = generating_life::working_time_set;
  life = 1.0f;
  life_range = 0.0f;
  // The info only sends its links out through these two points and has nothing to answer on them,
  // hence the empty handler.
  next_hurt_point.init(&empty_connect_handler);
  next_point.init(&empty_connect_handler);
  pass_transform = 0;
}

// Pairs with the inits in construct. The two points are unlinked so that no generator keeps a peer
// inside a record that is going away.
void generating_info::destruct() {
  object_chunk.destroy();
  light_chunk.destroy();
  follow_chunk.destroy();
  start_surface_chunk.destroy();
  start_direction_chunk.destroy();
  accelerate_direction_chunk.destroy();
  element_unlink_point(&next_hurt_point);
  element_unlink_point(&next_point);
  follow_mover.release();
}

void generating_info::set_chunk_position(const vector* position) { chunk_position = *position; }

// The copy includes the room pointer, so it must be cleared when the room's scene goes;
// generator_device::forget_scene does that. The bit also lets set_working_sphere use this place.
void generating_info::set_start_place(const place* where) {
  start_place = *where;
  flags |= generating_flag::start_place_set;
}

void generating_info::connect_follow(connect_point* operator_point) {
  // Each add_peer records one half of the link, so both calls are needed for messages to pass
  // either way.
  operator_point->add_peer(&follow_mover.operator_point);
  follow_mover.operator_point.add_peer(operator_point);
  flags |= generating_flag::follow_set;
}

void generating_info::set_direction(const vector* d) {
  direction = *d;
  flags |= generating_flag::direction_set;
}

void generating_info::set_working_time(float time, float range) {
  life = time;
  life_range = range;
  life_flags |= generating_life::working_time_set;
}

void generating_info::set_minimum_speed(float time, float speed) {
  slow_time = time;
  minimum_speed = speed;
  life_flags |= generating_life::minimum_speed_set;
}

void generating_info::set_object(const char* name, std::int32_t variants) {
  // Unloaded here too, not just in reconnect: a change from a plain name to variants would
  // otherwise leave the old object connected.
  object_chunk.unload();
  copy_text(object_name, name);
  object_variants = variants;
  // With variants each piece connects its own chunk.
  if (variants == 0 && !reconnect(&object_chunk, name))
    info_fatal(this, "E4337", "set_object: Nem tudtuk betölteni az object-et: %s", name);
  flags |= generating_flag::object_set;
}

void generating_info::set_light(const char* name, std::int32_t variants, std::int32_t chance) {
  // As in set_object, an earlier light must go even when the new one has variants and connects
  // nothing here.
  light_chunk.unload();
  copy_text(light_name, name);
  light_variants = variants;
  if (variants == 0 && !reconnect(&light_chunk, name))
    info_fatal(this, "E4338", "set_light: Nem tudtuk betölteni az light-ot: %s", name);
  light_chance = chance;
  flags |= generating_flag::light_set;
}

void generating_info::set_transparency(float to) {
  // transparency_from keeps whatever it held, so a reader must look at transparency_single before
  // using it.
  transparency_single = 1;
  transparency_to = to;
  flags |= generating_flag::transparency_set;
}

void generating_info::set_transparency(float from, float to) {
  transparency_single = 0;
  transparency_from = from;
  transparency_to = to;
  flags |= generating_flag::transparency_set;
}

// Needs no "single" mark, since the missing start is a plain 1.0: set_zoom(2.0) stores from 1.0 to
// 2.0.
void generating_info::set_zoom(float to) { set_zoom(1.0f, to); }

void generating_info::set_zoom(float from, float to) {
  zoom_from = from;
  zoom_to = to;
  flags |= generating_flag::zoom_set;
}

void generating_info::set_ambient(const vector* to) {
  // ambient_from is left as it was; this mark tells the reader to take the start colour from
  // elsewhere.
  ambient_single = 1;
  ambient_to = *to;
  flags |= generating_flag::ambient_set;
}

void generating_info::set_ambient(const vector* from, const vector* to) {
  ambient_single = 0;
  ambient_from = *from;
  ambient_to = *to;
  flags |= generating_flag::ambient_set;
}

void generating_info::set_light_color(const vector* to) {
  // Same rule as for the ambient colour: light_color_from has no meaning while this is 1.
  light_color_single = 1;
  light_color_to = *to;
  flags |= generating_flag::light_color_set;
}

void generating_info::set_light_color(const vector* from, const vector* to) {
  light_color_single = 0;
  light_color_from = *from;
  light_color_to = *to;
  flags |= generating_flag::light_color_set;
}

void generating_info::set_rotation_speed(const vector* speed) {
  rotation_speed = *speed;
  flags |= generating_flag::rotation_set;
}

// The text is tried as a chunk name first and as numbers second, so a chunk whose name looks like
// a number wins.
void generating_info::set_start_surface(const char* text) {
  if (reconnect(&start_surface_chunk, text)) {
    if (!start_surface_chunk.is_object2())
      info_fatal(this, "E4340", "set_start_surface: Az inditás felület nem object: %s !", text);
    // The cast rests on the is_object2 test above. The box is measured once, here, and a later
    // change of the vertices does not move it.
    vertex_box(static_cast<const piece*>(start_surface_chunk.get_object()), &start_surface_min, &start_surface_max);
    start_surface_set = 1;
    return;
  }
  // Undoes an earlier call that had found an object; otherwise the old box would still count as
  // the surface.
  start_surface_set = 0;
  // A radius and its range. A first word that is not a number gives the
  // radius 0.0 (a start at the start place itself).
  char copy[text_size];
  copy_text(copy, text);
  command_line line;
  line.construct();
  std::memcpy(line.text, copy, std::strlen(copy) + 1);
  // The text is written into the line directly, so length has to be set by hand to match it.
  line.length = static_cast<std::uint32_t>(std::strlen(copy));
  const char* word = line.next_word();
  // An empty text ends here and keeps the radius and range of before.
  if (word == nullptr) return;
  char* end = nullptr;
  const float radius = std::strtof(word, &end);
  // strtof leaves end at word when it reads no digits. "12.5 3" gives radius 12.5 and range 3;
  // "12.5" alone gives range 0.0.
  start_radius = end != word ? radius : 0.0f;
  float_type range = 0.0f;
  start_radius_range = line.next_float(&range) ? static_cast<float>(range) : 0.0f;
}

void generating_info::set_start_speed_direction(const char* name, float spread, std::uint32_t relative) {
  if (!reconnect(&start_direction_chunk, name))
    info_fatal(this, "E4341", "set_start_speed_direction: Nem tudtuk betölteni az inditási irány chunk-ot: %s", name);
  start_direction_spread = spread;
  start_direction_relative = relative;
  // Clears the speeds, so set_start_speed has to be called after this method, not before it.
  start_speed = start_speed_range = 0.0f;
  flags |= generating_flag::start_direction_set;
}

void generating_info::set_start_speed(float speed, float range) {
  start_speed = speed;
  start_speed_range = range;
}

void generating_info::set_accelerate_direction(const char* name, float spread, std::uint32_t relative) {
  if (!reconnect(&accelerate_direction_chunk, name))
    info_fatal(this, "E4342", "set_accelerate_direction: Nem tudtuk betölteni az gyorsitási irány chunk-ot: %s",
               name);
  accelerate_direction_spread = spread;
  accelerate_direction_relative = relative;
  // Also the first value these two get, as construct does not set them. A set_accelerate made
  // earlier is lost.
  accelerate = accelerate_range = 0.0f;
  flags |= generating_flag::accelerate_direction_set;
}

void generating_info::set_accelerate(float acceleration, float range) {
  accelerate = acceleration;
  accelerate_range = range;
}

// Raises no bit: collision_set comes from set_collision_radius. The record takes the impulse loss
// before the friction, the reverse of the parameters.
void generating_info::set_collision(float mass_value, float friction, float impulse_loss) {
  mass = mass_record{mass_value, impulse_loss, friction, 0};
}

void generating_info::set_collision_radius(float radius) {
  collision_radius = radius;
  flags |= generating_flag::collision_set;
}

void generating_info::set_shooter(std::uintptr_t word) {
  // A mark of its own, so that any value of the word, 0 included, can be a shooter.
  shooter_set = 1;
  shooter = word;
}

void generating_info::set_hurt(float radius, std::int32_t category, std::uint32_t am, const char* command_text) {
  copy_text(hurt_command, command_text);
  hurt_category = category;
  hurt_am = am;
  hurt_radius = radius;
  flags |= generating_flag::hurt_set;
}

void generating_info::set_next(const char* names) {
  link_next(this, &next_point, names, "E4343",
            "set_next(1): Nem tudtuk betölteni a következö generátor chunk-ot: %s");
  // This bit lives in life_flags, while the next-hurt form below marks itself in flags.
  life_flags |= generating_life::next_set;
}

void generating_info::set_next(const char* name, float factor, float interval) {
  // Uses its own point, so the two forms of set_next do not undo each other's links.
  link_next(this, &next_hurt_point, name, "E4344",
            "set_next(3): Nem tudtuk betölteni a következö generátor chunk-ot: %s");
  next_hurt_factor = factor;
  next_hurt_interval = interval;
  flags |= generating_flag::next_hurt_set;
}

void generating_info::set_force_sensor(const char* text) {
  char copy[text_size];
  copy_text(copy, text);
  command_line line;
  line.construct();
  std::memcpy(line.text, copy, std::strlen(copy) + 1);
  line.length = static_cast<std::uint32_t>(std::strlen(copy));
  std::int32_t mask = 0;
  // Fills the category and the mask from the words; an unknown word stops the program with a
  // report.
  if (!sensor_read_selectors(&force_category, &mask, &line))
    info_fatal(this, "E4464", "set_force_sensor: Ismeretlen eröhatás kategoria: %s !", text);
  force_senses = static_cast<std::uint32_t>(mask);
  // A category of -1 raises no bit, so the stored values stay unused unless an earlier call has
  // raised it.
  if (force_category != -1) flags |= generating_flag::force_sensor_set;
}

// Only copies the name: no chunk is loaded here, so a wrong name is not reported at this point.
void generating_info::set_sound(const char* name, std::int32_t variants, std::int32_t word, std::int32_t repeat) {
  copy_text(sound_name, name);
  sound_variants = variants;
  sound_word = word;
  sound_repeat = repeat;
  flags |= generating_flag::sound_set;
}

// info is the address given in construct. An identify request adds this unit's labels and then
// goes on to the owner, which builds the trail from the inside out.
std::int32_t generating_info::follow(void* info, command* cmd) {
  generating_info* self = static_cast<generating_info*>(info);
  switch (command_int(cmd, 0)) {
    case msg_identify: {
      char* text = command_ptr<char>(cmd, 1);
      report_identify(text, group_label, unit_label, "");
      report_identify_arrow(text);
      return self->owner.send(cmd);
    }
    // The mover sends these to its owner, but the info has nothing to do for them; without these
    // cases they would end in the report below.
    case msg_player_near:
    case msg_synced_transform:
    case msg_room_visible:
    case msg_room_reached:
      return 0;
    default:
      // Nothing is returned after this, because report_end does not come back.
      report_begin(group_label, unit_label, "E5255");
      report_message("follow: Nem kiertekelheto command !");
      report_name_piece("");
      report_trail_owner(&self->owner);
      report_end();
  }
}
