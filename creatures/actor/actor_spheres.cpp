// The actor's collision and sensing half: two sphere excluders, five
// sensors, the gravity and force relays, the hurt sphere.
#include <cstring>
#include <initializer_list>

#include "core/configuration.h"
#include "core/messages.h"
#include "creatures/actor/actor.h"
#include "physics/sensor_selectors.h"

namespace {

// Gives the actor its touch with the world through spheres carried by two points. The bottom
// excluder and the bottom, gravity, force and hurt sensors sit on the mover's operator point; the
// top excluder and top sensor sit on a second point held at an offset from it. construct_spheres
// wires them up with the sensors off, and spheres_on and spheres_off then switch the whole set.
// Contacts come back through the static handlers, which turn the owner word into the actor again
// and answer the other party, forward the command to the actor's owner, or link a force point to a
// relay.
actor* of(void* owner_word) { return static_cast<actor*>(owner_word); }

// The address held in the actor's owner callback, as a number. Both excluders are given it with
// group 3, so they carry the same group identity; the owner must therefore be set before
// construct_spheres runs.
std::uintptr_t owner_word(const actor* self) { return reinterpret_cast<std::uintptr_t>(self->owner.owner); }

void set_selector(sensor* s, std::int32_t selector) {
  std::int32_t category = 0, mask = 0;
  // One selector yields both halves: the category the sensor is put in and the mask of what it
  // senses.
  sensor_select_category_and_mask(&category, &mask, selector);
  s->set_category(category);
  s->set_senses(static_cast<std::uint32_t>(mask));
}

// "on" or "off" to the point of the sensor that senses ours.
void tell_sensing_party(connect_point* party, const char* word) {
  // The line lives on this stack frame and the command carries only its address, so it is valid
  // just for the length of the call.
  command_line line;
  line.construct();
  line.add(word);
  command cmd[2] = {command_word(std::int32_t{msg_command_line}), command_word(&line)};
  party->call(cmd);
}

// The rules of the bottom and the top sensor.
std::int32_t sphere_sensor(actor* self, command* cmd, const char* code, const char* message) {
  // With pass_sensor_commands at 1, command lines and commands without a case of their own go to
  // the actor's owner, and its answer is returned. Otherwise the actor processes a command line
  // itself. Contact begin and end are handled here whatever the flag says: the other party hears
  // "on" once at the start and "off" once at the end.
  switch (command_int(cmd, 0)) {
    case msg_command_line:
      if (self->pass_sensor_commands == 1) return self->owner.send(cmd);
      return actor::process(self, command_ptr<command_line>(cmd, 1));
    case msg_contact_begin:
      tell_sensing_party(command_ptr<connect_point>(cmd, 1), "on");
      return 0;
    case msg_contact_end:
      tell_sensing_party(command_ptr<connect_point>(cmd, 1), "off");
      return 0;
    // Swallowed even when commands are passed on; attaching forces is the work of the gravity and
    // force sensors, through relay_sensor.
    case msg_force_attach:
    case msg_force_detach:
    case msg_contact_step:
      return 0;
    default:
      if (self->pass_sensor_commands == 1) return self->owner.send(cmd);
      // Tested after the pass flag, so an actor that passes its sensor commands leaves
      // identification to its owner too.
      if (command_int(cmd, 0) == msg_identify) {
        actor_identify(self, actor_label::sphere, cmd);
        return 0;
      }
      actor_fatal(self, actor_label::sphere, code, message);
  }
}

// The force points of 356 and 357 join and leave the relay.
std::int32_t relay_sensor(actor* self, connect_point* relay, command* cmd, const char* message) {
  // Keeps the relay's peers equal to the force points now attached to the sensor. Unlike
  // sphere_sensor it consults no pass flag, and a command line arriving here is fatal.
  switch (command_int(cmd, 0)) {
    case msg_identify:
      actor_identify(self, actor_label::sphere, cmd);
      return 0;
    case msg_force_attach: {
      auto* force = command_ptr<connect_point>(cmd, 1);
      // A link is held at both ends, so attach must add two entries and detach must remove the
      // same two; one left over would keep a peer that the other side no longer knows.
      force->add_peer(relay);
      relay->add_peer(force);
      return 0;
    }
    case msg_force_detach: {
      auto* force = command_ptr<connect_point>(cmd, 1);
      force->remove_peer(relay);
      relay->remove_peer(force);
      return 0;
    }
    case msg_contact_begin:
    case msg_contact_step:
    case msg_contact_end:
      return 0;
    default:
      actor_fatal(self, actor_label::sphere, "E5172", message);
  }
}

}  // namespace

// ---- construction and teardown ----------------------------------------------------------

void actor::construct_spheres() {
  // Each part keeps the actor's address as its owner word, so the actor must stay at the same
  // place in memory from here until destruct_spheres.
  bottom_excluder.owner = owner_callback{this, &actor::bottom_excluder_handler};
  bottom_excluder.init();
  bottom_sensor.init();
  bottom_sensor.owner = owner_callback{this, &actor::bottom_sensor_handler};
  gravity_sensor.init();
  gravity_sensor.owner = owner_callback{this, &actor::gravity_sensor_handler};
  gravity_relay.init(&empty_connect_handler);
  force_sensor.init();
  force_sensor.owner = owner_callback{this, &actor::force_sensor_handler};
  force_relay.init(&empty_connect_handler);
  top_point.owner = owner_callback{this, &actor::top_point_handler};
  top_point.init();
  top_excluder.owner = owner_callback{this, &actor::top_excluder_handler};
  top_excluder.init();
  top_sensor.init();
  top_sensor.owner = owner_callback{this, &actor::top_sensor_handler};
  hurt_sensor.init();
  hurt_sensor.owner = owner_callback{this, &actor::hurt_sensor_handler};

  bottom_excluder.connect_operator(&mover.operator_point);
  bottom_excluder.set_group(3, owner_word(this));
  bottom_excluder.owner_takes_part = 1;
  bottom_excluder.hold.set_may_grasp(0);
  bottom_excluder.hold.set_may_be_grasped(1);
  bottom_radius = 0.0f;
  // Each sensor is switched off before it is given its category and
  // senses, so that the gravity does not attach to it in between.
  bottom_sensor.connect_operator(&mover.operator_point);
  bottom_sensor.set_active(0);
  bottom_sensor.set_category(3);
  gravity_sensor.connect_operator(&mover.operator_point);
  gravity_sensor.set_active(0);
  set_selector(&gravity_sensor, sensor_gravity_selector);
  gravity_factor = 1.0f;
  tilting = 0;
  vector::zero(&tilt_rate);
  vector::zero(&scaled_gravity);
  force_sensor.connect_operator(&mover.operator_point);
  force_sensor.set_active(0);
  set_selector(&force_sensor, 2);
  force_factor = 1.0f;
  on_floor = 0;
  floor_countdown = 0;
  floor_normal = vector{0.0f, -1.0f, 0.0f};
  floor_threshold = -0.1f;
  floor_response = 0;
  floor_response_threshold = -0.4f;
  floor_max_speed = 1000.0f;
  ceiling_response = 0;
  ceiling_response_threshold = 0.4f;
  ceiling_max_speed = 1000.0f;
  // Linked in both directions: the top point takes its place from the mover, and the top excluder
  // and top sensor in turn hang on its follower point.
  mover.operator_point.add_peer(&top_point.operator_point);
  top_point.operator_point.add_peer(&mover.operator_point);
  top_point.parent_is_transforming = 1;
  top_excluder.connect_operator(&top_point.follower_point);
  top_excluder.set_group(3, owner_word(this));
  top_excluder.owner_takes_part = 1;
  top_excluder.hold.set_may_grasp(0);
  top_excluder.hold.set_may_be_grasped(0);
  // A zero top radius means there is no top sphere: spheres_on leaves the top excluder and sensor
  // off until a radius is given.
  top_radius = top_height = 0.0f;
  top_sensor.connect_operator(&top_point.follower_point);
  top_sensor.set_active(0);
  top_sensor.set_category(3);
  bump_threshold = 0.1f;
  bump_max_speed = 1000.0f;
  side_response = 0;
  side_threshold = 0.5f;
  side_max_speed = 1000.0f;
  hurt_sensor.connect_operator(&mover.operator_point);
  hurt_sensor.set_active(0);
  hurt_sensor.set_category(3);
  hurt_on = 0;
  // Until set_hurt_sphere_radius is called, the hurt sphere takes over each radius given to the
  // bottom sphere.
  hurt_radius_follows = 1;
  hurt_radius = 0.0f;
  hurt_command[0] = '\0';
}

// The relays are plain connect points, not sensors, so they are cut from their remaining peers
// instead of being released.
void actor::destruct_spheres() {
  hurt_sensor.release();
  bottom_excluder.release();
  bottom_sensor.release();
  gravity_sensor.release();
  gravity_relay.disconnect_all();
  force_sensor.release();
  force_relay.disconnect_all();
  top_excluder.release();
  top_point.release();
  top_sensor.release();
}

// The hurt sensor takes the stored hurt_on flag instead of a plain 1, so a choice made while the
// actor was off takes effect here.
void actor::spheres_on() {
  bottom_excluder.set_active(1);
  bottom_sensor.set_active(1);
  gravity_sensor.set_active(1);
  force_sensor.set_active(1);
  if (top_radius != 0.0f) {
    top_excluder.set_active(1);
    top_sensor.set_active(1);
  }
  hurt_sensor.set_active(hurt_on);
}

void actor::spheres_off() {
  bottom_excluder.set_active(0);
  top_excluder.set_active(0);
  bottom_sensor.set_active(0);
  gravity_sensor.set_active(0);
  force_sensor.set_active(0);
  top_sensor.set_active(0);
  hurt_sensor.set_active(0);
}

// ---- sizes and heights ------------------------------------------------------------------

void actor::set_bottom_sphere_radius(float r) {
  // The radius also enters offset_from_bottom, so the points placed by height have to be placed
  // again at the end; otherwise they would stay at offsets worked out from the old radius.
  bottom_radius = r;
  bottom_excluder.set_sphere(r);
  if (on == 1) bottom_excluder.set_active(1);
  for (sensor* s : {&bottom_sensor, &gravity_sensor, &force_sensor}) {
    s->set_sphere(r);
    if (on == 1) s->set_active(1);
  }
  if (hurt_radius_follows == 1) {
    hurt_sensor.set_sphere(r);
    if (on == 1 && hurt_on == 1) hurt_sensor.set_active(1);
  }
  replace_points();
}

void actor::set_top_sphere_radius(float r) {
  top_radius = r;
  top_excluder.set_sphere(r);
  if (on == 1) top_excluder.set_active(1);
  top_sensor.set_sphere(r);
  if (on == 1) top_sensor.set_active(1);
}

void actor::set_top_sphere_height(float h) {
  top_height = h;
  replace_top_sphere();
}

void actor::replace_top_sphere() {
  // A point that its mover has not told its place yet waits for the tick.
  if (mover.active != 1 || top_point.state == point_mover::no_place) {
    replace_pending = 1;
    return;
  }
  // The target is an offset from the mover, and the move is spread over one refresh interval of
  // the mover.
  vector target;
  offset_from_bottom(&target, top_height);
  top_point.move_to(&target, mover.refresh_time);
}

// Turns a height measured from the lowest point of the bottom sphere into an offset from its
// centre, where the mover's point is. With a bottom radius of 0.5, a height of 1.7 gives 1.2 along
// the up direction; a height below the radius gives a negative offset.
void actor::offset_from_bottom(vector* out, float h) const { up_offset(out, h - bottom_radius); }

// The same height scale, but measured from the top sphere's centre: with top_height at 1.5, a
// height of 1.7 gives 0.2.
void actor::offset_from_top(vector* out, float h) const { up_offset(out, h - top_height); }

// Makes the line from the mover to the top point's actual place the body's new up axis, keeping
// the present forward axis as the other input. The point is stopped first, so the offset read is
// where it really stands and not where it was heading.
void actor::align_to_top_sphere() {
  if (top_point.state == point_mover::no_place) return;
  top_point.stop();
  vector offset;
  top_point.get_actual_offset(&offset);
  // Compares the squared length: an offset of nearly zero has no direction to align to, and the
  // axes then stay as they are.
  if (vector::dot(&offset, &offset) > configuration.zero_epsilon()) {
    const vector forward = body.axis_z;
    set_body_axes(&forward, &offset);
  }
}

// ---- sensing ----------------------------------------------------------------------------

void actor::add_sensed_selector(std::int32_t s) {
  const auto mask = static_cast<std::uint32_t>(sensor_get_mask(s));
  bottom_sensor.add_senses(mask);
  top_sensor.add_senses(mask);
}

// Changes what the bottom sensor is to others; the top sensor is left alone, while
// add_sensed_selector changes both.
void actor::add_own_selector(std::int32_t s) {
  bottom_sensor.add_am(static_cast<std::uint32_t>(sensor_get_mask(s)));
}

// From here on the hurt sphere has its own radius, and later changes of the bottom radius no
// longer reach it.
void actor::set_hurt_sphere_radius(float r) {
  hurt_radius = r;
  hurt_radius_follows = 0;
  hurt_sensor.set_sphere(r);
  if (hurt_on == 1 && on == 1) hurt_sensor.set_active(1);
}

// A text that is too long is cut to fit, always leaving room for the terminator. The text must not
// be null.
void actor::set_hurt_command(const char* text) {
  std::size_t n = std::strlen(text);
  if (n >= actor_hurt_command_size) n = actor_hurt_command_size - 1;
  std::memcpy(hurt_command, text, n);
  hurt_command[n] = '\0';
}

// While the actor is off only the flag is stored, and spheres_on applies it later.
void actor::set_hurt_sphere_on(std::uint32_t flag) {
  const std::uint32_t was = hurt_on;
  hurt_on = flag;
  if (was != flag && on == 1) hurt_sensor.set_active(flag);
}

void actor::hurt_sphere_is_hurt() { hurt_sensor.set_am(static_cast<std::uint32_t>(sensor_get_mask(4))); }
void actor::hurt_sphere_is_player_weapon() { hurt_sensor.set_am(static_cast<std::uint32_t>(sensor_get_mask(8))); }
void actor::hurt_sphere_is_enemy_weapon() { hurt_sensor.set_am(static_cast<std::uint32_t>(sensor_get_mask(9))); }

// ---- handlers ---------------------------------------------------------------------------

std::int32_t actor::top_point_handler(void* owner_word_, command* cmd) {
  actor* self = of(owner_word_);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      actor_identify(self, actor_label::sphere, cmd);
      return 0;
    case msg_transform_applied: {
      // The holder turned: the body's forward axis turns with it about its up axis.
      vector forward = self->body.axis_z;
      placement::rotate(&forward, command_ptr<placement>(cmd, 1));
      // Taken by value, so the axes passed on do not point into the body while set_body_axes runs.
      const vector up = self->body.axis_y;
      self->set_body_axes(&forward, &up);
      return 0;
    }
    case msg_follow_point:
      return 0;
    default:
      actor_fatal(self, actor_label::sphere, "E5167", "sphere::top::point: Nem kiertekelheto command !");
  }
}

std::int32_t actor::bottom_sensor_handler(void* owner_word_, command* cmd) {
  return sphere_sensor(of(owner_word_), cmd, "E1081",
                       "bottom_sphere_sensor: Nem kiertekelheto command és nem veszi át a parent !");
}

std::int32_t actor::top_sensor_handler(void* owner_word_, command* cmd) {
  return sphere_sensor(of(owner_word_), cmd, "E1082",
                       "top_sphere_sensor: Nem kiertekelheto command és nem veszi át a parent !");
}

std::int32_t actor::gravity_sensor_handler(void* owner_word_, command* cmd) {
  actor* self = of(owner_word_);
  return relay_sensor(self, &self->gravity_relay, cmd, "bottom_sphere_gravity_sensor: Nem kiertekelheto command !");
}

std::int32_t actor::force_sensor_handler(void* owner_word_, command* cmd) {
  actor* self = of(owner_word_);
  return relay_sensor(self, &self->force_relay, cmd, "bottom_sphere_force_sensor: Nem kiertekelheto command !");
}

// Identification is answered here as well: a report that passes through
// the hurt sphere names the actor instead of ending in a second report.
std::int32_t actor::hurt_sensor_handler(void* owner_word_, command* cmd) {
  actor* self = of(owner_word_);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      actor_identify(self, actor_label::sphere, cmd);
      return 0;
    // The hurt command is sent once, when the contact begins; contact steps do not repeat it. The
    // line is local, so the receiver has to use it within the call.
    case msg_contact_begin: {
      command_line line;
      line.construct();
      // With no hurt command set, the party still gets a command line, with nothing added to it.
      if (self->hurt_command[0] != '\0') line.add(self->hurt_command);
      command told[2] = {command_word(std::int32_t{msg_command_line}), command_word(&line)};
      command_ptr<connect_point>(cmd, 1)->call(told);
      return 0;
    }
    case msg_contact_step:
    case msg_contact_end:
      return 0;
    default:
      actor_fatal(self, actor_label::sphere, "E1082", "hurt_sphere_sensor: Nem kiertekelheto command !");
  }
}
