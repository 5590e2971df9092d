/*
 * Carries an owned clone of a scene piece along with a contain mover and projects it into the
 * frame when a reached room is drawn. set_object loads a chunk and passes its piece to set_piece,
 * which clones it; has_piece then guards each use of the clone. Carrier messages enter through
 * contain_mover_owner and either just refresh the position or run frame_step, where the owner gets
 * its notice between the placing and the projecting.
 */
#include "elements/generators/effects/object_device.h"

#include "core/chunk_connect.h"
#include "core/messages.h"
#include "elements/generators/effects/effect_report.h"
#include "elements/logic/element_frame.h"
#include "render/scene/piece.h"
#include "render/scene/scene_control.h"

namespace {

const char* const group_label = "game device";
const char* const unit_label = "object";

// Reads shown without a test, so callers must first see has_piece at 1. Only room and position are
// written; the axes stay as set_axes or transform left them.
void take_carrier_place(object_device* self) {
  place at{};
  self->carrier.get_place(&at);
  self->shown->in_room = at.in_room;
  self->shown->place.position = at.position;
}

void sync_carrier(object_device* self) {
  command sync[1] = {command_word(std::int32_t{msg_sync})};
  self->carrier.send_to_operator(sync);
}

}  // namespace

void object_device::construct() {
  carrier.owner = owner_callback{this, &object_device::contain_mover_owner};
  carrier.init();
  visible = 1;
  has_piece = 0;
  shown = nullptr;
  carrier.set_group_0();
  carrier.select_parent_is_transforming(1);
}

void object_device::destruct() {
  drop_piece();
  carrier.release();
}

// The source must not be the clone already held, since that one is destroyed before the copying.
void object_device::set_piece(const piece* source) {
  drop_piece();
  shown = source->clone();
  carrier.set_radius(shown->radius);
  has_piece = 1;
}

// Harmless when nothing is held, which lets set_piece and destruct call it without a test.
void object_device::drop_piece() {
  if (has_piece != 1) return;
  shown->destroy();
  shown = nullptr;
  has_piece = 0;
}

void object_device::set_object(const char* name) {
  chunk_connect connection;
  connection.init();
  char names[element_text_size];
  element_copy_text(names, name);
  if (!connection.load(names))
    effect_fatal_owner_text(group_label, unit_label, "E4010", "set_object: Nem tudtuk betolteni az object-et: %s !",
                            name, &owner);
  if (!connection.is_object2())
    effect_fatal_owner_text(group_label, unit_label, "E4011", "set_object: Ez nem object: %s !", name, &owner);
  const auto* source = static_cast<const piece*>(connection.get_object());
  if (source != nullptr) set_piece(source);
  connection.destroy();
}

// Axes given while no piece is held are not remembered, so this has to follow set_object or
// set_piece.
void object_device::set_axes(const placement* p) {
  if (has_piece != 1) return;
  shown->place.axis_x = p->axis_x;
  shown->place.axis_y = p->axis_y;
  shown->place.axis_z = p->axis_z;
}

void object_device::transform(const placement* p) {
  if (has_piece == 1) shown->transform_placement(p);
}

std::uint32_t object_device::update_place() {
  if (has_piece != 1 || carrier.position_known != 1) return 0;
  take_carrier_place(this);
  return 1;
}

void object_device::sync_place() {
  if (carrier.position_known != 1) return;
  sync_carrier(this);
  // The position is tested a second time because the sync may have changed it, and the piece
  // because the send runs code outside the device.
  if (has_piece == 1 && carrier.position_known == 1) take_carrier_place(this);
}

void object_device::frame_step() {
  if (has_piece != 1) return;
  if (carrier.position_known == 1) {
    sync_carrier(this);
    update_place();
  }
  // By now the clone has its new position, so the owner can still adjust or hide it before it is
  // projected.
  command told[1] = {command_word(std::int32_t{msg_effect_object})};
  owner.send(told);
  // The owner may have dropped the piece on the notice.
  if (has_piece == 1 && visible != 0) scene_control.project_dynamic_object(shown);
}

std::int32_t object_device::contain_mover_owner(void* owner, command* cmd) {
  auto* self = static_cast<object_device*>(owner);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      return effect_identify_owner(cmd, group_label, unit_label, &self->owner);
    case msg_player_near:
      if (self->carrier.position_known == 1) {
        sync_carrier(self);
        self->update_place();
      }
      return 0;
    case msg_synced_transform:
    case msg_transform_placed:
    case msg_transform_proposal:
    case msg_transform_trial:
      return 0;
    case msg_transform_applied:
      // A piece marked view_placement_made keeps its position here, as the carrier's would
      // overwrite it. frame_step makes no such test: it writes the carrier's position first and
      // leaves the owner's notice to put another in its place.
      if (self->has_piece == 1 && !(self->shown->flags & piece_flag::view_placement_made) &&
          self->carrier.position_known == 1)
        take_carrier_place(self);
      return 0;
    case msg_room_visible:
    case msg_room_reached:
      self->frame_step();
      return 0;
    default:
      effect_fatal_owner(group_label, unit_label, "E5067", "contain_mover: Nem kiertekelheto command !", &self->owner);
  }
}
