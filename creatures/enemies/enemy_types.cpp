/*
 * Gives each creature type its class handler and setup row, and runs the frame around the brains.
 * A creator has the active control build the unit through the class handler, then links it to the
 * enemy element. Construction leaves a bare body; the parameter command later applies the row,
 * starts the brain and sets the position. After that the actor's messages arrive in actor_handler,
 * which passes steps, drawings, probe results and the player's place on, while default_connect
 * serves the element's side. Both brains share this code through the template, with overloads such
 * as think and die choosing the brain.
 */
#include "creatures/enemies/enemy_types.h"

#include <cstddef>
#include <initializer_list>

#include "core/active_control.h"
#include "core/messages.h"
#include "core/report.h"
#include "physics/sensor_selectors.h"
#include "shell/devices/scene_device.h"

// May stay null: set_state tests it before each call.
enemy_brain_watch_fn enemy_brain_watch = nullptr;
std::int32_t enemy_creatures_alive = 0;

// The values are positional and must follow the field order of enemy_setup. This type is kept
// upright with full gravity (1 and 1.0), where the longtail has 0 and 0.0 until its death sets
// both to 1.
const enemy_setup lanternhead_setup = {
    "lanternhead", 60.0f, 40.0f, 20.0f, "lanternhead.vesk/animation_lanternhead", "keres", 10.0f, 0.5f, 20.0f, 1,
    250.0f, 1, 1.0f, 1000.0f, 20.0f, 10000.0f, "hurt simple 5", 40.0f, 0, nullptr};
const enemy_setup longtail_setup = {
    "longtail", 35.0f, 40.0f, 20.0f, "longtail.vesk/anim-longtail", "lebeg", 20.0f, 0.5f, 20.0f, 0,
    50.0f, 0, 0.0f, 1000.0f, 20.0f, 10000.0f, "hurt simple 5", 40.0f, 1, "propeller"};
const enemy_setup longtailson_setup = {
    "longtailson", 60.0f, 40.0f, 20.0f, "longtailson.vesk/animation_longtailson", "alap", 10.0f, 0.2f, 20.0f, 1,
    250.0f, 1, 1.0f, 1000.0f, 100.0f, 20000.0f, "hurt simple 20", 100.0f, 0, nullptr};
// Apart from name and model, these values equal the longtail's, so a change meant for both has to
// be made in both rows.
const enemy_setup szunyog_setup = {
    "szunyog", 35.0f, 40.0f, 20.0f, "ballootbiter.vesk/anim-ballootbiter", "lebeg", 20.0f, 0.5f, 20.0f, 0,
    50.0f, 0, 0.0f, 1000.0f, 20.0f, 10000.0f, "hurt simple 5", 40.0f, 1, "propeller"};

namespace {

constexpr const char* group_label = "jar";
constexpr const char* unit_label = "an enemy";

// The selectors of the sphere sensors and of the body.
constexpr std::int32_t selector_hurt = 4, selector_energy = 5, selector_enemy = 7, selector_player_weapon = 8,
                       selector_player_info = 10;

constexpr float seen_refresh = 50.0f;     // ms between steps while drawn
constexpr float unseen_refresh = 500.0f;  // ms between steps otherwise
constexpr float seen_for = 1000.0f;       // ms that one drawing counts

// Being noreturn, it lets the default branches of the handlers end without a return value;
// report_end must therefore not come back.
template <class Brain>
[[noreturn]] void creature_fatal(enemy_creature<Brain>* c, const char* code, const char* message) {
  report_begin(group_label, unit_label, code);
  report_message(message);
  report_name_piece("");
  report_trail(&c->enemy_point);
  report_end();
}

template <class Brain>
void creature_identify(enemy_creature<Brain>* c, command* cmd) {
  char* text = command_ptr<char>(cmd, 1);
  report_identify(text, group_label, unit_label, "");
  report_identify_arrow(text);
  c->enemy_point.identify_peers(text);
}

// Answers the active control's questions about one class: the unit's size goes back in word 1, and
// construct receives the row bound to the class. Other messages are accepted with 0.
template <class Type>
std::int32_t type_class(connect_point* point, command* cmd, const enemy_setup* row) {
  // The unit lies directly behind its class point, so one step past the point reaches it.
  auto* self = reinterpret_cast<Type*>(point + 1);
  switch (command_int(cmd, 0)) {
    case msg_type_size:
      command_set_int(cmd, 1, static_cast<std::int32_t>(sizeof(Type)));
      return 0;
    case msg_type_construct:
      self->construct(row);
      return 0;
    case msg_type_destruct:
      self->destruct();
      return 0;
    default:
      return 0;
  }
}

std::int32_t lanternhead_class(connect_point* p, command* c) {
  return type_class<lanternhead>(p, c, &lanternhead_setup);
}
std::int32_t longtail_class(connect_point* p, command* c) { return type_class<longtail>(p, c, &longtail_setup); }
std::int32_t longtailson_class(connect_point* p, command* c) {
  return type_class<longtailson>(p, c, &longtailson_setup);
}
std::int32_t szunyog_class(connect_point* p, command* c) { return type_class<szunyog>(p, c, &szunyog_setup); }

// The link is made after create_element, because construct initialises enemy_point and must
// already have run on it.
template <class Type>
void create(connect_handler class_handler, connect_point* enemy_point) {
  auto* self = static_cast<Type*>(global_active_control.create_element(class_handler));
  self->enemy_point.connect(enemy_point);
}

}  // namespace

void lanternhead_create(connect_point* p, const char*) { create<lanternhead>(&lanternhead_class, p); }
void longtail_create(connect_point* p, const char*) { create<longtail>(&longtail_class, p); }
void longtailson_create(connect_point* p, const char*) { create<longtailson>(&longtailson_class, p); }
void szunyog_create(connect_point* p, const char*) { create<szunyog>(&szunyog_class, p); }

template <class Brain>
void enemy_creature<Brain>::construct(const enemy_setup* row) {
  setup = row;
  enemy_point.init(&enemy_creature::default_connect);
  scene::connect_element_list_1(&enemy_point);
  // actor_handler casts this owner pointer straight back to enemy_creature, so it has to be
  // exactly that address.
  body.owner = owner_callback{this, &enemy_creature::actor_handler};
  body.construct();
  // What the actor reports has to have a case in actor_handler, whose default branch is fatal;
  // switching on a further report needs a case there first.
  body.notify_contacts = body.notify_step = body.notify_floor = body.pass_sensor_commands = 1;
  body.notify_energy = body.notify_show = body.notify_frame_mark = 1;
  for (std::int32_t s : {selector_hurt, selector_energy, selector_player_weapon, selector_player_info})
    body.add_sensed_selector(s);
  body.add_own_selector(selector_enemy);
  const vector maximum{100.0f, 100.0f, 100.0f};
  body.set_speed_maximum(&maximum);
  body.set_vulnerable(1);
  // Zero still counts as seen, so the first step takes it below zero and sets the slow interval
  // unless a drawing comes before it.
  visible_time = 0.0f;
  // Value initialisation leaves turn_from all zeros, which is no rotation; hence the identity set
  // right after.
  brain = Brain{};
  placement::identity(&brain.turn_from);
  ++enemy_creatures_alive;
}

template <class Brain>
void enemy_creature<Brain>::destruct() {
  body.destruct();
  enemy_point.disconnect_all();
  enemy_point.reset();
  --enemy_creatures_alive;
}

// The unit is destroyed by this call, so callers must return without using it again.
template <class Brain>
void enemy_creature<Brain>::destroy_self() {
  global_active_control.destroy_element(this);
}

template <class Brain>
void enemy_creature<Brain>::set_up(const place* at) {
  // Copied at once, since the pointer leads to the sender's record and the place is needed only at
  // the very end.
  const place where = *at;
  const enemy_setup& s = *setup;
  body.set_bottom_sphere_radius(s.bottom_radius);
  body.set_body_height(s.body_height);
  body.set_head_height(s.head_height);
  body.show.set_animation(s.model);
  body.show.play_motion(s.first_motion, s.first_rate);
  // Fetched after set_animation, so that the flags and the scale go to the row's model.
  animation_types& model = body.show.animation();
  model.set_pieces_flag_14(1);
  model.set_pieces_flag_7(0);
  model.set_pieces_flag_6(1);
  model.set_scale(s.model_scale);
  model.set_faces_value(1.0f);
  body.set_show_offset(s.show_offset);
  body.show.show_offset_on = s.show_offset_applied;
  body.show.set_show_radius(s.show_radius);
  body.keep_up = s.keep_up;
  body.gravity_factor = s.gravity_factor;
  body.set_max_energy(s.max_energy);
  body.set_energy(s.energy);
  body.mover.set_mass(s.mass);
  body.hurt_sphere_is_enemy_weapon();
  body.set_hurt_command(s.hurt_command);
  body.set_hurt_sphere_radius(s.hurt_radius);
  // Starts off; the lantern brain switches it on for a charge and off again on recovery or death.
  body.set_hurt_sphere_on(0);
  // The overload follows the brain type. It resets the brain and turns the body to the world z
  // axis, so nothing stored in the brain before this call survives.
  brain_init(this);
  body.set_position(&where);
}

// A creature nobody sees steps in coarse steps: the interval is changed
// for the steps after the one already queued.
template <class Brain>
void enemy_creature<Brain>::on_step(float dt) {
  // Counts down only while seen, so the slow interval is set once, on the step that crosses zero.
  // With steps of 50 ms, 1000 reaches 0 on the 20th step after a drawing, and the 21st gives -50
  // and makes the switch.
  if (visible_time >= 0.0f) {
    visible_time -= dt;
    if (visible_time < 0.0f) body.mover.set_refresh_time(unseen_refresh);
  }
  think(this, dt);
}

template <class Brain>
void enemy_creature<Brain>::on_show() {
  // Tested before the clock is refilled; afterwards the change from unseen to seen could no longer
  // be told.
  if (visible_time < 0.0f) body.mover.set_refresh_time(seen_refresh);
  visible_time = seen_for;
  body.show.animate();
  // The longtailson's record has no propeller_angle, so this block is left out for it at compile
  // time. The lanternhead has the field but a null bone, which the inner test handles.
  if constexpr (requires { brain.propeller_angle; }) {
    if (setup->propeller_bone != nullptr) {
      placement turn;
      const vector origin{0.0f, 0.0f, 0.0f};
      // The angle grows by half a degree per millisecond in think, so a 50 ms step turns the bone
      // by 25 degrees about x. Drawings between two steps show the same angle.
      const vector angles{brain.propeller_angle, 0.0f, 0.0f};
      placement::set(&turn, &origin, &angles);
      body.show.bone_set_axis_default(setup->propeller_bone, &turn);
    }
  }
}

template <class Brain>
std::int32_t enemy_creature<Brain>::default_connect(connect_point* point, command* cmd) {
  auto* self = unit_of<enemy_creature>(point, offsetof(enemy_creature, enemy_point));
  switch (command_int(cmd, 0)) {
    case msg_identify:
      creature_identify(self, cmd);
      return 0;
    case msg_command_line:
      return 0;
    case msg_get_place:
      self->body.mover.get_place(command_ptr<place>(cmd, 1));
      return 0;
    // A lost link ends the creature just as the element's own message does, so it does not outlive
    // its connection.
    case msg_disconnect:
    case msg_disconnect_release:
    case msg_enemy_527:
      self->destroy_self();
      return 0;
    case msg_connect_operator:
      self->body.mover.connect_operator(command_ptr<connect_point>(cmd, 1));
      return 0;
    // Only the place in word 1 is used; the radius and the texts behind it are not read.
    case msg_enemy_parameters:
      self->set_up(command_ptr<place>(cmd, 1));
      return 0;
    default:
      creature_fatal(self, "E5289", "default_connect: Nem kiertekelheto command !");
  }
}

template <class Brain>
std::int32_t enemy_creature<Brain>::actor_handler(void* owner, command* cmd) {
  auto* self = static_cast<enemy_creature*>(owner);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      creature_identify(self, cmd);
      return 0;
    case msg_command_line:
      return actor::process(&self->body, command_ptr<command_line>(cmd, 1));
    // These need no reaction, but must be listed to stay clear of the fatal default branch.
    case msg_actor_reset:
    case msg_bottom_contact:
    case msg_top_contact:
    case msg_bottom_response:
    case msg_top_response:
    case msg_first_contact:
    case msg_actor_479:
    case msg_hurt:
    case msg_frame_mark:
    case msg_enemy_720:
      return 0;
    case msg_actor_step:
      self->on_step(command_float(cmd, 2));
      return 0;
    // For the lantern family this only enters the dead state: the body stays and
    // enemy_creatures_alive is unchanged until the unit is destructed.
    case msg_energy_exhausted:
      die(self);
      return 0;
    case msg_show_484:
      self->on_show();
      return 0;
    // Both probe answers can come at any time; the lantern brain acts on them only in states 20
    // and 21, where it waits for one.
    case msg_generator_gone:
      on_probe_hit(self);
      return 0;
    case msg_generation_step:
      on_probe_clear(self);
      return 0;
    case msg_player_place:
      on_player_place(self, command_ptr<place>(cmd, 1));
      return 0;
    default:
      creature_fatal(self, "E5290", "actor: Nem kiertekelheto command !");
  }
}

// The member definitions live in this file, so each brain record used elsewhere needs its
// instantiation here.
template struct enemy_creature<enemy_brain_record>;
template struct enemy_creature<longtailson_brain_record>;
