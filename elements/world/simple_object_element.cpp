/*
 * Places one piece in the world, lets it ride on another element and gives it a collision shape.
 * Loading takes the piece, ties the carrier and the shape to a fixed place or a followed body, and
 * then sets flags and collision group, in that order. Afterwards the carrier's messages drive it:
 * a placed transform turns the piece's axes, and a visible or reached room moves it to the carrier
 * and projects it. `base_placement` holds the piece's own turning, from which the shown axes are
 * computed. Static pieces are neither moved nor projected here; a hidden flag switches them.
 */
#include "elements/world/simple_object_element.h"

#include <cstring>

#include "core/messages.h"
#include "physics/force_record.h"
#include "render/scene/piece.h"
#include "render/scene/scene_control.h"

namespace {

simple_object_element* object_of(void* unit) { return static_cast<simple_object_element*>(unit); }

// Static pieces are drawn as part of their rooms, so most of the methods below either leave them
// alone or refuse them.
bool is_static(const piece* p) { return (p->flags & piece_flag::static_room_piece) != 0; }

// Copies the turning only. The position stays as it is, because it comes from the carrier through
// move_to_carrier.
void copy_axes(placement* to, const placement* from) {
  to->axis_x = from->axis_x;
  to->axis_y = from->axis_y;
  to->axis_z = from->axis_z;
}

// ---- text commands ------------------------------------------------------------------

std::int32_t process_set_object(void* unit, command_line* line) {
  simple_object_element* self = object_of(unit);
  // Without an object the command is passed over in silence, whereas the ambient commands report
  // it.
  if (self->has_object != 1) return 0;
  const char* name = line->next_word();
  if (name == nullptr) self->fatal("E4121", "process_set_object Nincs megadva az object !");
  self->object_chunk.unload();
  static const char* const codes[3] = {"E4122", "E4123", "E4124"};
  // The new piece is loaded before a private copy of the old one is destroyed. It comes from the
  // chunk, so `piece_owned` ends at 0 even if the old piece was a copy.
  piece* next = self->load_object_chunk(name, "process_set_object", codes);
  if (self->piece_owned == 1) {
    self->shown->destroy();
    self->piece_owned = 0;
  }
  // The place and the riding stay; a dynamic piece moves to the carrier's
  // place at the next drawing step.
  self->take_piece(next);
  // The collision shape follows the new piece.
  if (self->collision.shape_kind == excluder_shape::sphere) {
    self->collision.set_sphere_from(next);
  } else if (self->collision.shape_kind == excluder_shape::model) {
    self->collision.set_model(next);
    self->collision.transform_modell(&next->place);
  }
  return 0;
}

// Three angles in degrees, or the report.
vector read_angles(simple_object_element* self, command_line* line, const char* code, const char* message) {
  return world_read_three(&self->head, &simple_object_type, line, code, message);
}

// The axes of three angles, at the zero vector.
placement axes_of(const vector* angles) {
  // Only the axes of the result count: add_transform uses it for turning, and set_transform copies
  // its axes to the piece. The zero position does not move the shown piece.
  placement p;
  const vector origin{0.0f, 0.0f, 0.0f};
  placement::set(&p, &origin, angles);
  return p;
}

// Replaces the piece's own turning, while add_transform turns the present one further. Both end in
// a report for a static piece, which cannot be turned.
std::int32_t process_set_transform(void* unit, command_line* line) {
  simple_object_element* self = object_of(unit);
  if (self->has_object != 1) return 0;
  const vector angles = read_angles(self, line, "E4125", "process_set_transform: A szogek rosszul vannak megadva !");
  const placement p = axes_of(&angles);
  self->set_matrix_axes(&p);
  return 0;
}

std::int32_t process_add_transform(void* unit, command_line* line) {
  simple_object_element* self = object_of(unit);
  if (self->has_object != 1) return 0;
  const vector angles = read_angles(self, line, "E4126", "process_add_transform: A szogek rosszul vannak megadva !");
  const placement p = axes_of(&angles);
  self->transform_matrix_axes(&p);
  return 0;
}

// Three numbers r, g, b, or the report.
vector read_colour(simple_object_element* self, command_line* line, const char* code, const char* message) {
  return world_read_three(&self->head, &simple_object_type, line, code, message);
}

std::int32_t process_set_ambient(void* unit, command_line* line) {
  simple_object_element* self = object_of(unit);
  if (self->has_object != 1) self->fatal("E1027", "process_set_ambient: Meg nincs definialva az object !");
  vector c = read_colour(self, line, "E1028", "process_set_ambient: Nincs megadva jol a szin (r,g,b) !");
  float intensity = 0.0f;
  // The optional fourth number is an intensity in thousandths: "0.8 0.4 0.2 250" multiplies by
  // 0.25 and sets 0.2, 0.1 and 0.05. If it is missing, the colour is used as read.
  if (line->next_float(&intensity)) {
    const float k = intensity * 0.001f;
    c = vector{c.x * k, c.y * k, c.z * k};
  }
  self->shown->set_ambient(&c);
  return 0;
}

// Takes three numbers and no intensity. As in set_ambient, the colour goes to `shown`, which is
// the private copy if one was made and otherwise the chunk's own piece.
std::int32_t process_add_ambient(void* unit, command_line* line) {
  simple_object_element* self = object_of(unit);
  if (self->has_object != 1) self->fatal("E1029", "process_add_ambient: Meg nincs definialva az object !");
  const vector c = read_colour(self, line, "E1030", "process_add_ambient: Nincs megadva jol a szin (r,g,b) !");
  self->shown->add_ambient(&c);
  return 0;
}

// Gives the collision shape a fixed speed. With no number the zero vector is set, which takes back
// an earlier speed; once an x is given, y and z must follow.
std::int32_t process_phantom_speed(void* unit, command_line* line) {
  simple_object_element* self = object_of(unit);
  if (self->has_object != 1) return 0;
  vector v{0.0f, 0.0f, 0.0f};
  if (line->next_float(&v.x)) {
    if (!line->next_float(&v.y) || !line->next_float(&v.z))
      self->fatal("E4482", "process_phantom_speed: Nincs megadva a sebesség Y vagy Z komponense !");
    // Given per second, kept per millisecond.
    v = vector{v.x * 0.001f, v.y * 0.001f, v.z * 0.001f};
    const char* word = line->next_word();
    // With the word "on" the vector is read in the piece's own axes and turned by its present
    // placement. This happens once, when the command runs; later turns of the piece do not come
    // back here.
    if (word != nullptr && std::strcmp(word, "on") == 0) placement::rotate(&v, &self->shown->place);
  }
  self->collision.set_fixed_speed(&v);
  return 0;
}

// Whatever the collision shape holds is free.
std::int32_t process_release(void* unit, command_line*) {
  simple_object_element* self = object_of(unit);
  // Without an object this does nothing. The hold itself stays usable: only what it holds at the
  // moment is let go, and its permissions from the flags line are not changed.
  if (self->has_object == 1) self->collision.hold.let_go();
  return 0;
}

std::int32_t process_terminate(void* unit, command_line*) {
  element_release_unit(&object_of(unit)->head, &simple_object_type.frame);
  return 0;
}

// element_process receives this table without a length and so depends on the closing pair of null
// pointers; new commands go above it.
const command_entry simple_object_commands[] = {
    {"on", &world_process_on<simple_object_element>},
    {"off", &world_process_off<simple_object_element>},
    {"set_object", &process_set_object},
    {"set_transform", &process_set_transform},
    {"add_transform", &process_add_transform},
    {"set_ambient", &process_set_ambient},
    {"add_ambient", &process_add_ambient},
    {"phantom_speed", &process_phantom_speed},
    {"release", &process_release},
    {"terminate", &process_terminate},
    {nullptr, nullptr},
};

}  // namespace

// Ties the element's type name to its class and chunk handlers. The functions above already use it
// for their reports, so they rely on a declaration that comes before this definition.
const world_type simple_object_type =
    make_world_type("simple_object", &simple_object_element::class_handler, &simple_object_element::chunk, "E5107");

// ---- the unit ----------------------------------------------------------------------

void simple_object_element::fatal(const char* code, const char* message) {
  element_fatal(&head, &simple_object_type.frame, code, message);
}

// The owner callbacks are set before init, so the carrier and the collision shape can reach this
// element from the start. `visible` begins at 0: a static piece taken by the first line is hidden,
// and another piece is not drawable, until the flags line decides.
void simple_object_element::construct() {
  element_construct(&head, &simple_object_type.frame, &simple_object_element::default_connect);
  object_chunk.init();
  carrier.owner = owner_callback{this, &simple_object_element::contain_mover_owner};
  carrier.init();
  follow_point.init(&empty_connect_handler);
  collision.owner = owner_callback{this, &simple_object_element::excluder_owner};
  collision.init();
  on = 1;
  visible = 0;
  excluder_enabled = 0;
  has_object = 0;
  piece_owned = 0;
  shown = nullptr;
  placement::identity(&base_placement);
  where = place{vector{0.0f, 0.0f, 0.0f}, nullptr};
  carrier.select_parent_is_transforming(1);
  carrier.set_group_0();
}

void simple_object_element::destruct() {
  // Only a private copy is destroyed here; a piece from the chunk is left to `object_chunk`.
  if (piece_owned == 1) {
    shown->destroy();
    piece_owned = 0;
  }
  // Cleared before the parts are released, so that a message arriving during the release finds no
  // object and does not touch `shown`.
  has_object = 0;
  collision.release();
  element_unlink_point(&follow_point);
  carrier.release();
  object_chunk.destroy();
  element_destruct(&head);
}

// A static piece shows only when the element is switched on and the flags line made it visible.
// Other pieces need no flag, since is_drawable tests the same two values before each projection.
void simple_object_element::update_hidden() {
  if (has_object != 1 || !is_static(shown)) return;
  if (on == 1 && visible == 1)
    shown->flags &= ~piece_flag::hidden;
  else
    shown->flags |= piece_flag::hidden;
}

// `shown` and `has_object` are set first because update_hidden tests both. A static piece stops
// there, as nothing will move or turn it. For another piece the carrier's sphere takes its radius,
// and its placement becomes the base of all later turning.
void simple_object_element::take_piece(piece* p) {
  shown = p;
  has_object = 1;
  update_hidden();
  if (is_static(p)) return;
  carrier.set_radius(p->radius);
  base_placement = p->place;
}

// From here changes go to the clone and the chunk's piece stays as loaded. `piece_owned` makes
// destruct and process_set_object destroy the clone.
void simple_object_element::copy_object() {
  if (has_object != 1) fatal("E4115", "copy_object: Másolat készitésehez definiálni kell az object-et !");
  if (is_static(shown)) fatal("E4116", "copy_object: Statikus object nem másolható !");
  shown = shown->clone();
  piece_owned = 1;
}

void simple_object_element::set_shape_active(std::uint32_t active) { collision.set_active(active); }

// `excluder_enabled` remembers whether the flags line asked for a collision shape, so switching
// off and on again brings back exactly that: an element without a shape stays without one. An
// unchanged value returns early and sends no second stop.
void simple_object_element::set_on(std::uint32_t value) {
  if (value == on) return;
  on = value;
  update_hidden();
  if (on == 1) {
    set_shape_active(excluder_enabled);
    return;
  }
  set_shape_active(0);
  // A followed mover stops; a staying object has nobody to tell.
  command stop[1] = {command_word(std::int32_t{msg_stop})};
  follow_point.send(stop);
}

// Also serves as the guard for move_to_carrier: a result of 1 means that `shown` is set, is not
// static and that the carrier has a position to give.
int simple_object_element::is_drawable() {
  return has_object == 1 && on == 1 && visible == 1 && carrier.position_known == 1 && !is_static(shown);
}

// Takes the room along with the position, so that both always belong together. The axes are not
// touched; follow_transform sets them. Callers test is_drawable first.
void simple_object_element::move_to_carrier() {
  place at{};
  carrier.get_place(&at);
  shown->in_room = at.in_room;
  shown->place.position = at.position;
}

void simple_object_element::frame_step() {
  if (!is_drawable()) return;
  command sync[1] = {command_word(std::int32_t{msg_sync})};
  // The operator is told to sync before the place is read and the piece projected. In another
  // order the piece would be drawn at the place the carrier had before the sync.
  carrier.send_to_operator(sync);
  move_to_carrier();
  scene_control.project_dynamic_object(shown);
}

// Computes the shown axes anew from `base_placement` each time and leaves the base unchanged, so
// the operator's turns do not pile up from one message to the next.
void simple_object_element::follow_transform(command* cmd) {
  // Word 1 is 1 when the operator has no transform of its own.
  if (command_int(cmd, 1) == 1) {
    copy_axes(&shown->place, &base_placement);
    return;
  }
  placement turned;
  // Word 2 points to the operator's placement. The result goes into a separate variable, unlike in
  // transform_matrix_axes, where the base itself is turned.
  placement::rotate_axes(&turned, &base_placement, command_ptr<placement>(cmd, 2));
  copy_axes(&shown->place, &turned);
}

void simple_object_element::set_matrix_axes(const placement* p) {
  if (has_object != 1) fatal("E4117", "set_matrix_axes: Az object meg nem definialt !");
  if (is_static(shown)) fatal("E4118", "set_matrix_axes: Statikus object nem transformalhato !");
  // The base is kept as well as the shown axes; if only `shown` were changed, the next placed
  // transform would undo the turn by starting from the old base.
  base_placement = *p;
  copy_axes(&shown->place, &base_placement);
}

void simple_object_element::transform_matrix_axes(const placement* p) {
  if (has_object != 1) fatal("E4119", "transform_matrix_axes: Az object meg nem definialt !");
  if (is_static(shown)) fatal("E4120", "transform_matrix_axes: Statikus object nem transformalhato !");
  // Turns the base in place, so repeated calls add up. The shown axes then take the base alone; an
  // operator's own turn comes back with its next placed transform.
  placement::rotate_axes(&base_placement, p);
  copy_axes(&shown->place, &base_placement);
}

// ---- loading -----------------------------------------------------------------------

// The piece that `object_chunk` loads from `name`, or the report with the
// codes of `codes` (nothing connected, not an object, no built piece).
piece* simple_object_element::load_object_chunk(const char* name, const char* where_from,
                                                const char* const codes[3]) {
  // Each test needs the one before it: the kind is asked only of a chunk that loaded, and the
  // piece only of an object2 chunk. The code depends on the reports not returning, so the result
  // is used without a null test.
  char names[element_text_size];
  element_copy_text(names, name);
  if (!object_chunk.load(names))
    element_fatal_format(&head, &simple_object_type.frame, codes[0],
                         "%s: Nem tudtuk betolteni az object chunk-ot: %s !", where_from, name);
  if (!object_chunk.is_object2())
    element_fatal_format(&head, &simple_object_type.frame, codes[1], "%s: Ez nem object: %s !", where_from, name);
  auto* p = static_cast<piece*>(object_chunk.get_object());
  if (p == nullptr)
    element_fatal_format(&head, &simple_object_type.frame, codes[2],
                         "%s: Nincs vagy rosszul van megadva az object parameter !", where_from);
  return p;
}

// The index fixes the order: the object line may replace `where`, the follow line hands `where`
// on, and the flags line works on the piece and the link made before it. A result of 0 makes load
// report too many lines.
int simple_object_element::read_line(project_file* file, std::int32_t index, const active_chunk_context* context) {
  char text[element_text_size];
  switch (index) {
    case 0: {
      element_read_text(file, "object", text);
      static const char* const codes[3] = {"E4109", "E4110", "E4111"};
      take_piece(load_object_chunk(text, "chunk(load)", codes));
      // A piece of a room stands where the scene put it.
      if (shown->in_room != nullptr) where = place{shown->place.position, shown->in_room};
      return 1;
    }
    case 1: {
      element_read_text(file, "follow", text);
      chunk_connect followed;
      world_follow_open(&head, &simple_object_type, &followed, &follow_point, text, "E4112");
      // With nothing to follow, the carrier and the collision shape are two separate bodies in the
      // rooms, so both have to be given the same fixed place.
      if (!follow_point.is_connected()) {
        carrier.set_static_place(&where);
        collision.contain.set_static_place(&where);
      } else {
        // A piece of the scene's list is built in place and drawn as a
        // static part of its rooms: it cannot move.
        if (object_chunk.is_built()) fatal("E4113", "chunk(load): Mozgo object nem kapcsolodhat [scene] object-hez !");
        // The carrier and then the collision shape join the followed body.
        command join[2] = {command_word(std::int32_t{msg_connect_operator}), command_word(&carrier.operator_point)};
        follow_point.send(join);
        // Reuses the message with only its pointer word replaced, so the shape joins the same body
        // by the same command as the carrier did.
        command_set_ptr(join, 1, collision.get_operator_point());
        follow_point.send(join);
        // Sent after both have joined, so the followed body takes this element's place with the
        // carrier and the shape already attached.
        command placed[2] = {command_word(std::int32_t{msg_set_position}), command_word(&where)};
        followed.send_command(placed);
      }
      followed.destroy();
      return 1;
    }
    case 2: {
      const std::int32_t flags = element_read_long(file, "flags");
      if (flags & 1) {
        // A radius given in the context makes a sphere of that size; without one the piece itself
        // serves as the collision model and needs its placement.
        if (context->radius_given == 1) {
          collision.build_geometry(excluder_shape::sphere);
          if (has_object == 1) collision.set_sphere(context->radius);
        } else {
          collision.build_geometry(excluder_shape::model);
          if (has_object == 1) {
            collision.set_model(shown);
            collision.transform_modell(&shown->place);
          }
        }
        // Kept apart from the active state: if the element is off at this point, the shape stays
        // inactive and a later set_on activates it.
        excluder_enabled = has_object;
        if (on == 1) set_shape_active(excluder_enabled);
      } else {
        excluder_enabled = 0;
        set_shape_active(0);
      }
      if (flags & 2) {
        collision.hold.set_may_be_grasped(0);
        collision.hold.set_may_grasp(1);
        // A holder does not give way: its body's mass becomes -1.
        mass_record mass{};
        // The record is fetched, changed in one field and sent back, so whatever else it carries
        // keeps its value.
        command get[2] = {command_word(std::int32_t{msg_get_mass}), command_word(&mass)};
        carrier.send_to_operator(get);
        mass.mass = -1.0f;
        command set[2] = {command_word(std::int32_t{msg_set_mass}), command_word(&mass)};
        carrier.send_to_operator(set);
      } else {
        collision.hold.set_may_grasp(0);
        collision.hold.set_may_be_grasped(1);
      }
      // The bit means hidden, so `visible` is its opposite. update_hidden then corrects a static
      // piece, which has been hidden since it was taken.
      visible = (flags & 4) ? 0 : 1;
      update_hidden();
      // The copy comes before the next two bits, so they change the copy when there is one. Flags
      // 24 (8 + 16) mark only the copy position_only, while flags 16 alone mark the chunk's piece.
      if (flags & 8) copy_object();
      if (flags & 16) shown->flags |= piece_flag::position_only;
      if (flags & 32) shown->set_transparency(1.0f);
      return 1;
    }
    // This line is optional, as load asks for three. The range is checked while the number is
    // still signed, so a negative one is reported before the cast could turn it into a large
    // group.
    case 3: {
      const std::int32_t group = element_read_long(file, "utkozes_group");
      if (group != 0 && group != 1) fatal("E5018", "chunk(load): Nincs ilyen excluder group definialva !");
      collision.set_group_default(static_cast<std::uint32_t>(group));
      return 1;
    }
    default:
      return 0;
  }
}

void simple_object_element::load(const active_chunk_context* context) {
  project_file* file = world_load_placed(&head, &simple_object_type, context, &where);
  // The "flags" line reads the context's radius: the loop is the frame's
  // with the context beside it.
  const auto count = static_cast<std::int32_t>(context->parameter_lines);
  for (std::int32_t i = 0; i < count; ++i)
    if (!read_line(file, i, context)) element_too_many_lines(&head, &simple_object_type.frame);
  // The object, follow and flags lines are all required. The count is tested after the loop, so a
  // faulty line among those present is reported first.
  if (count < 3) fatal("E4114", "chunk(load): Nincs megadva eleg parameter sor !");
}

// ---- handlers ----------------------------------------------------------------------

std::int32_t simple_object_element::chunk(connect_point* point, command* cmd) {
  return world_carried_chunk<simple_object_element>(point, cmd, &simple_object_type);
}

std::int32_t simple_object_element::class_handler(connect_point* point, command* cmd) {
  return world_carried_class<simple_object_element>(point, cmd);
}

std::int32_t simple_object_element::default_connect(connect_point* point, command* cmd) {
  return world_carried_default<simple_object_element>(point, cmd, &simple_object_type, &simple_object_element::process);
}

void simple_object_element::process(game_element* element, command_line* line) {
  element_process(element, &simple_object_type.frame, simple_object_commands, line);
}

// Receives what the carrier reports. Proposals, trials and synced transforms need no answer; a
// placed transform changes the axes, an applied one the position, and a room message leads to
// drawing. An unlisted message ends in a report.
std::int32_t simple_object_element::contain_mover_owner(void* owner, command* cmd) {
  simple_object_element* self = object_of(owner);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      element_identify(&self->head, &simple_object_type.frame, command_ptr<char>(cmd, 1));
      return 0;
    case msg_player_near:
      // Does the first half of frame_step, sync and move, without projecting: the piece's place
      // becomes current even if none of its rooms is drawn.
      if (self->is_drawable()) {
        command sync[1] = {command_word(std::int32_t{msg_sync})};
        self->carrier.send_to_operator(sync);
        self->move_to_carrier();
      }
      return 0;
    case msg_synced_transform:
    case msg_transform_proposal:
    case msg_transform_trial:
      return 0;
    case msg_transform_placed:
      if (self->has_object == 1) self->follow_transform(cmd);
      return 0;
    case msg_transform_applied:
      // Not again once the piece has been transformed for this frame.
      if (self->is_drawable() && !(self->shown->flags & piece_flag::view_placement_made)) self->move_to_carrier();
      return 0;
    case msg_room_visible:
    case msg_room_reached:
      self->frame_step();
      return 0;
    default:
      self->fatal("E5108", "contain_mover: Nem kiertekelheto command !");
  }
}

std::int32_t simple_object_element::excluder_owner(void* owner, command* cmd) {
  simple_object_element* self = object_of(owner);
  // The collision shape is expected to ask only for the element's identity. fatal ends the call
  // for any other message, so the lines below run for msg_identify alone.
  if (command_int(cmd, 0) != msg_identify) self->fatal("E5109", "excluder: Nem kiertekelheto command !");
  element_identify(&self->head, &simple_object_type.frame, command_ptr<char>(cmd, 1));
  return 0;
}
