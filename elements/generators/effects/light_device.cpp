/*
 * Keeps a private copy of a scene light at the place of its contain mover and enters it into the
 * frame's light list when a reached room is drawn. set_light loads a named chunk and hands its
 * record to set_light_record, which makes has_light 1; the other steps do nothing useful until
 * then. Room messages come in through contain_mover_owner, and frame_step syncs, takes the place,
 * tells the owner and adds the light, in that order.
 */
#include "elements/generators/effects/light_device.h"

#include "core/chunk_connect.h"
#include "core/messages.h"
#include "elements/generators/effects/effect_report.h"
#include "elements/logic/element_frame.h"
#include "render/scene/scene_control.h"

namespace {

const char* const group_label = "game device";
const char* const unit_label = "light";

void take_carrier_place(light_device* self) {
  place at{};
  self->carrier.get_place(&at);
  self->light.position = at.position;
  self->light.in_room = at.in_room;
}

void sync_carrier(light_device* self) {
  command sync[1] = {command_word(std::int32_t{msg_sync})};
  self->carrier.send_to_operator(sync);
}

}  // namespace

void light_device::construct() {
  carrier.owner = owner_callback{this, &light_device::contain_mover_owner};
  carrier.init();
  light_on = 1;
  has_light = 0;
  light.init();
  carrier.set_group_0();
}

// has_light is cleared before the release, so a room message arriving during it would find
// frame_step returning at once.
void light_device::destruct() {
  has_light = 0;
  carrier.release();
}

void light_device::connect_operator(connect_point* mover_point) {
  mover_point->add_peer(&carrier.operator_point);
  carrier.operator_point.add_peer(mover_point);
}

// Replaces the whole light, so a colour, radius or shadow flag set earlier is lost; such settings
// belong after this call.
void light_device::set_light_record(const scene_light* source) {
  has_light = 1;
  light = *source;
  // The copy is a light of its own: not in this frame's list (whose end
  // would never clear the flag of a copy) and without the source's
  // precalculated effect.
  light.flags &= ~scene_light::entered;
  light.static_effect = nullptr;
  carrier.set_radius(light.radius);
  take_carrier_place(this);
}

void light_device::set_light(const char* name) {
  chunk_connect connection;
  connection.init();
  char names[element_text_size];
  element_copy_text(names, name);
  if (!connection.load(names))
    effect_fatal_owner_text(group_label, unit_label, "E1001", "set_light: Nem tudtuk betolteni az light-et: %s !",
                            name, &owner);
  if (!connection.is_light2())
    effect_fatal_owner_text(group_label, unit_label, "E4009", "set_light: Ez nem light: %s !", name, &owner);
  // With a null object the device keeps whatever light it had. The connection can be destroyed
  // right after, because set_light_record has copied the record.
  const auto* source = static_cast<const scene_light*>(connection.get_object());
  if (source != nullptr) set_light_record(source);
  connection.destroy();
}

// Both radii must stay equal: the carrier's sphere decides which rooms are reached, and get_radius
// answers from the carrier alone.
void light_device::set_radius(float r) {
  carrier.set_radius(r);
  light.radius = r;
}

void light_device::set_flag_2(std::uint32_t value) {
  if (value == 1)
    light.flags &= ~scene_light::no_shadows;
  else
    light.flags |= scene_light::no_shadows;
}

void light_device::update_place() {
  if (has_light == 1) take_carrier_place(this);
}

void light_device::sync_place() {
  if (has_light != 1 || carrier.position_known != 1) return;
  sync_carrier(this);
  // The sync hands control to the operator's side, so has_light is read again instead of being
  // assumed from before the send.
  if (has_light == 1) take_carrier_place(this);
}

void light_device::frame_step() {
  if (has_light != 1) return;
  if (carrier.position_known == 1) {
    sync_carrier(this);
    if (has_light == 1) take_carrier_place(this);
  }
  command told[1] = {command_word(std::int32_t{msg_effect_light})};
  owner.send(told);
  // light_on gates only this last step and is read after the notice, so an owner that changes the
  // switch or the colour on msg_effect_light affects this same frame.
  if (light_on == 1) scene_control.add_frame_light(&light);
}

std::int32_t light_device::contain_mover_owner(void* owner, command* cmd) {
  auto* self = static_cast<light_device*>(owner);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      return effect_identify_owner(cmd, group_label, unit_label, &self->owner);
    case msg_room_visible:
      self->frame_step();
      return 0;
    case msg_room_reached:
      return 0;
    default:
      effect_fatal_owner(group_label, unit_label, "E5065", "contain_mover: Nem kiertekelheto command !", &self->owner);
  }
}
