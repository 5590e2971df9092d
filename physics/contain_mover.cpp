/*
 * Keeps a body listed with the connector points of the rooms it touches, so that broadcasts sent
 * into those rooms reach its owner, and relays what the body's operator reports. Operator messages
 * arrive at operator_mover, which renews the room links first and then tells the owner, as far as
 * the two selectors allow. Broadcasts arrive through two room points that share one record list,
 * which keeps a body linked to several rooms from hearing the same record twice. Once a static
 * place is set, operator messages are ignored and queries are answered from that place.
 */
#include "physics/contain_mover.h"

#include <cstddef>

#include "core/chain_pool.h"
#include "core/messages.h"
#include "physics/operator_link.h"
#include "physics/physics_report.h"
#include "physics/simple_mover.h"
#include "render/scene/scene_control.h"
#include "schedule/event_control.h"

namespace {

constexpr const char* unit_label = "contain mover";

// Also the range check for the connector index: the -1 that init() sets means the body joins no
// room.
bool joins_rooms(std::int32_t group) { return group >= 0 && group < connector8::point_count; }

void pass(contain_mover* c, command* cmd) { c->owner.send(cmd); }

// Out of every room list (the own room's and the others reached).
void unlink_rooms(contain_mover* c) {
  c->room_point.disconnect_all();
  c->room_point.reset();
  c->near_rooms_point.disconnect_all();
  c->near_rooms_point.reset();
}

// Sends the command into every room connector point the list point is
// linked to: each of those points passes it to all of its peers. (Every
// point of a connector relays this way, 5 to 7 as well.)
void send_into_rooms(connect_point* list_point, command* cmd) {
  if (!list_point->is_connected()) return;
  const std::uintptr_t link = list_point->link;
  // Bit 2 marks a link that holds a single peer directly: a stored 0x1002 means the peer at
  // 0x1000. Without the bit the link leads to a chain of peers.
  if (link & 2) {
    reinterpret_cast<connect_point*>(link - 2)->send(cmd);
    return;
  }
  for (std::uintptr_t* slot = connect_chain::first_peer(list_point->link); slot != nullptr;
       slot = connect_chain::next_peer(list_point->link, slot))
    reinterpret_cast<connect_point*>(*slot)->send(cmd);
}

// The room connector points that the list point is linked to, at most
// `most` of them; -1 when there are more.
int collect_rooms(const connect_point* list_point, connect_point** out, int most) {
  if (!list_point->is_connected()) return 0;
  const std::uintptr_t link = list_point->link;
  if (link & 2) {
    out[0] = reinterpret_cast<connect_point*>(link - 2);
    return 1;
  }
  int n = 0;
  for (std::uintptr_t* slot = connect_chain::first_peer(link); slot != nullptr;
       slot = connect_chain::next_peer(link, slot)) {
    // Checked before the write, so exactly `most` peers still fit and only one more gives -1.
    if (n == most) return -1;
    out[n++] = reinterpret_cast<connect_point*>(*slot);
  }
  return n;
}

void send_to_each(connect_point* const* points, int n, command* cmd) {
  for (int i = 0; i < n; ++i) points[i]->send(cmd);
}

// Records are compared by address, not by content, so a record must stay at the same address from
// its add to its remove.
std::uintptr_t* find_record(contain_mover* c, const command* record) {
  if (c->broadcast_list == empty_chain) return nullptr;
  for (std::uintptr_t* slot = connect_chain::first_peer(c->broadcast_list); slot != nullptr;
       slot = connect_chain::next_peer(c->broadcast_list, slot))
    if (*slot == reinterpret_cast<std::uintptr_t>(record)) return slot;
  return nullptr;
}

void add_record(contain_mover* c, command* record) {
  *connect_chain::take_slot(&c->broadcast_list) = reinterpret_cast<std::uintptr_t>(record);
}

// Removing a record that is not listed does nothing, so a body reached through several rooms can
// be told to remove it several times.
void remove_record(contain_mover* c, const command* record) {
  std::uintptr_t* slot = find_record(c, record);
  if (slot == nullptr) return;
  connect_chain::release_slot(&c->broadcast_list, slot);
  // Empty between broadcasts: the chain's blocks go back at once.
  if (connect_chain::first_peer(c->broadcast_list) == nullptr) connect_chain_pool.clear(&c->broadcast_list);
}

// A broadcast record for the owner: "the player is near" only when the
// body follows its operator's transforms, whether it came wrapped in list
// messages or by itself.
void pass_record(contain_mover* c, command* record) {
  if (command_int(record, 0) == msg_player_near && c->parent_is_transforming != 1) return;
  pass(c, record);
}

// Shared by both room points. A listed record has already gone to the owner, so
// msg_list_add_if_absent from a second room returns early; plain msg_list_add makes no such test
// and passes the record on each time.
std::int32_t list_point(contain_mover* c, command* cmd) {
  switch (command_int(cmd, 0)) {
    case msg_list_add:
      add_record(c, command_ptr<command>(cmd, 1));
      pass_record(c, command_ptr<command>(cmd, 1));
      return 0;
    case msg_list_add_if_absent:
      if (find_record(c, command_ptr<command>(cmd, 1)) != nullptr) return 0;
      add_record(c, command_ptr<command>(cmd, 1));
      pass_record(c, command_ptr<command>(cmd, 1));
      return 0;
    case msg_list_remove:
      remove_record(c, command_ptr<command>(cmd, 1));
      return 0;
    // These three stop here; without their own cases the default would hand them to the owner.
    case 64:
    case msg_relay_to_point:
    case 69:
      return 0;
    case msg_player_near:
      if (c->parent_is_transforming == 1) pass(c, cmd);
      return 0;
    default:
      pass(c, cmd);
      return 0;
  }
}

void read_operator_place(contain_mover* c, place* out) {
  command ask[2] = {command_word(std::int32_t{msg_get_place}), command_word(out)};
  c->operator_point.send(ask);
}

// The rooms are renewed at the operator's current place before the owner sees the command, so
// whatever the owner sends in answer goes to the right rooms. The refresh afterwards covers
// changes the owner made meanwhile, such as setting a static place.
void follow_transform(contain_mover* c, command* cmd) {
  if (c->parent_is_transforming != 1) return;
  place where{};
  read_operator_place(c, &where);
  c->register_at(&where);
  pass(c, cmd);
  c->refresh();
}

// The answers of a body that does not move, at the static place.
void answer_static(contain_mover* c, command* cmd) {
  if (answer_fixed_body(&c->static_place, cmd)) return;
  switch (command_int(cmd, 0)) {
    // With no operator to notify, the body itself repeats its static place to the owner.
    case msg_operator_notify:
      if (c->parent_is_moving == 1) {
        command placed[2] = {command_word(std::int32_t{msg_set_static_place}), command_word(&c->static_place)};
        pass(c, placed);
      }
      return;
    case msg_set_position:
      c->set_static_place(command_ptr<place>(cmd, 1));
      return;
    default:
      physics_fatal(unit_label, "E5036", "send_to_operator: Nem kiertekelheto command !", &c->owner);
  }
}

}  // namespace

// Leaves `owner` untouched. Until set_group() gives a valid group, registering only records that
// the position is known.
void contain_mover::init() {
  parent_is_moving = parent_is_transforming = position_known = is_static = 0;
  static_place = place{vector{0.0f, 0.0f, 0.0f}, nullptr};
  room_point.init(&contain_mover::room_handler);
  near_rooms_point.init(&contain_mover::near_rooms_handler);
  operator_point.init(&contain_mover::operator_mover);
  group = -1;
  broadcast_list = empty_chain;
  radius = 0.0f;
  watches = nullptr;
}

void contain_mover::leave_rooms() {
  unlink_rooms(this);
  position_known = 0;
}

// The watches end first, so that an end_guard still open further up the call, as in
// msg_operator_release, can tell that this object is gone.
void contain_mover::release() {
  end_watches(&watches);
  leave_rooms();
  if (broadcast_list != empty_chain) connect_chain_pool.clear(&broadcast_list);
  operator_point.disconnect_all();
  operator_point.reset();
}

// The radius decides which near rooms are linked, so the links must be made anew.
void contain_mover::set_radius(float r) {
  radius = r;
  refresh();
}

void contain_mover::select_parent_is_moving(std::uint32_t on) {
  if (on > 1)
    physics_fatal(unit_label, "E4206", "select_parent_is_moving: A selector csak yes es no lehet !", &owner);
  parent_is_moving = on;
  refresh();
}

// Needs no refresh, unlike the moving selector: the flag is only read when a later message
// arrives.
void contain_mover::select_parent_is_transforming(std::uint32_t on) {
  if (on > 1)
    physics_fatal(unit_label, "E4207", "select_parent_is_transforming: A selector csak yes es no lehet !", &owner);
  parent_is_transforming = on;
}

// Unlinks here because refresh() does not reach register_at() when there is neither a static place
// nor an operator; links of the old group would otherwise remain.
void contain_mover::set_group(std::int32_t g) {
  unlink_rooms(this);
  group = g;
  refresh();
}

// The flag is set before anything is sent, so messages caused by the registration or by the owner
// already meet a static body. Only init() clears it.
void contain_mover::set_static_place(const place* where) {
  is_static = 1;
  static_place = *where;
  register_at(&static_place);
  if (parent_is_moving == 1) {
    command placed[2] = {command_word(std::int32_t{msg_set_static_place}), command_word(&static_place)};
    pass(this, placed);
  }
}

// A static body registers itself again at once. Otherwise the operator is asked to notify, and the
// room links change only when its answer reaches operator_mover.
void contain_mover::refresh() {
  if (is_static == 1) {
    register_at(&static_place);
    return;
  }
  if (operator_point.is_connected())
    send_code(&operator_point, msg_operator_notify);
  else
    position_known = 0;
}

// Old links go before new ones are made, so repeated calls do not pile up. With no room or no
// valid group the body ends up unlinked, though position_known is 1.
void contain_mover::register_at(const place* where) {
  position_known = 1;
  unlink_rooms(this);
  if (!joins_rooms(group) || where->in_room == nullptr) return;
  where->in_room->connector.connect(group, &room_point);
  connect_to_rooms_in_sphere(group, &near_rooms_point, where, radius);
}

void contain_mover::get_place(place* out) {
  if (is_static == 1) {
    *out = static_place;
    return;
  }
  command ask[2] = {command_word(std::int32_t{msg_get_place}), command_word(out)};
  operator_point.send(ask);
}

void contain_mover::get_position(vector* out) {
  if (is_static == 1) {
    *out = static_place.position;
    return;
  }
  command ask[2] = {command_word(std::int32_t{msg_get_position}), command_word(out)};
  operator_point.send(ask);
}

void contain_mover::get_speed(vector* out) {
  if (is_static == 1) {
    vector::zero(out);
    return;
  }
  command ask[2] = {command_word(std::int32_t{msg_get_speed_vector}), command_word(out)};
  operator_point.send(ask);
}

void contain_mover::send_to_operator(command* cmd) {
  if (is_static == 1)
    answer_static(this, cmd);
  else
    operator_point.send(cmd);
}

// With only the own room linked, the record is sent directly. With near rooms too, a receiver may
// be linked to several of them, so the record is listed, offered again only where absent, and then
// removed.
void contain_mover::send_to_rooms(command* record) {
  if (near_rooms_point.is_connected()) {
    // The rooms are taken before the first send: a receiver's report may
    // end the body that owns this contain mover, and its points with it;
    // the rooms still get all three steps, so none keeps the record.
    constexpr int most = 32;
    connect_point* own[most];
    connect_point* near[most];
    // More than 32 peers on either point gives -1 and leads to the variant below, which walks the
    // live links instead of copies.
    const int own_count = collect_rooms(&room_point, own, most);
    const int near_count = collect_rooms(&near_rooms_point, near, most);
    if (own_count >= 0 && near_count >= 0) {
      command add[2] = {command_word(std::int32_t{msg_list_add}), command_word(record)};
      send_to_each(own, own_count, add);
      command add_new[2] = {command_word(std::int32_t{msg_list_add_if_absent}), command_word(record)};
      send_to_each(near, near_count, add_new);
      command remove[2] = {command_word(std::int32_t{msg_list_remove}), command_word(record)};
      // Removal waits until both rounds of adds are over. Done earlier, a receiver in both the own
      // and a near room would find the record absent and pass it on twice.
      send_to_each(own, own_count, remove);
      send_to_each(near, near_count, remove);
      return;
    }
    command add[2] = {command_word(std::int32_t{msg_list_add}), command_word(record)};
    send_into_rooms(&room_point, add);
    command add_new[2] = {command_word(std::int32_t{msg_list_add_if_absent}), command_word(record)};
    send_into_rooms(&near_rooms_point, add_new);
    command remove[2] = {command_word(std::int32_t{msg_list_remove}), command_word(record)};
    send_into_rooms(&room_point, remove);
    send_into_rooms(&near_rooms_point, remove);
    return;
  }
  send_into_rooms(&room_point, record);
}

// Cases that break go on to the owner at the end if parent_is_moving is 1; cases that return have
// settled for themselves whether the owner hears of them.
std::int32_t contain_mover::operator_mover(connect_point* point, command* cmd) {
  contain_mover* c = unit_of<contain_mover>(point, offsetof(contain_mover, operator_point));
  if (c->is_static == 1) return 0;
  const std::int32_t code = command_int(cmd, 0);
  switch (code) {
    case msg_identify:
      physics_identify(cmd, unit_label, &c->owner);
      return 0;
    case msg_moved:
    case msg_placed:
    case msg_at_rest:
      c->register_at(command_ptr<place>(cmd, 1));
      break;
    case msg_moving_linear: {
      const place* from = command_ptr<place>(cmd, 1);
      const vector* v = command_ptr<vector>(cmd, 2);
      // Word 3 is the end time of the motion: with event_time 100 and word 3 at 116, dt is 16, and
      // a v->x of 0.5 puts the end 8 units further along x.
      const float dt = command_float(cmd, 3) - event_control.event_time;
      c->position_known = 1;
      unlink_rooms(c);
      if (joins_rooms(c->group) && from->in_room != nullptr) {
        from->in_room->connector.connect(c->group, &c->room_point);
        const vector end{from->position.x + v->x * dt, from->position.y + v->y * dt, from->position.z + v->z * dt};
        // The near rooms are taken for the whole path from start to end, while the own room
        // remains that of the start.
        room_reach_sweep(c->group, &c->near_rooms_point, from, c->radius, &end);
      }
      break;
    }
    case msg_set_static_place:
      c->set_static_place(command_ptr<place>(cmd, 1));
      return 0;
    case msg_tick_done:
    case msg_synced_moving:
      break;
    case msg_mass_record:
      return 0;
    case msg_synced_transform:
      if (c->parent_is_transforming == 1) pass(c, cmd);
      return 0;
    case msg_transform_placed:
    case msg_transform_applied:
      follow_transform(c, cmd);
      return 0;
    // A proposal with word 1 at zero, like a trial below whose `go` is zero, changes nothing here
    // and is not passed on.
    case msg_transform_proposal:
      if (command_int(cmd, 1) != 0) follow_transform(c, cmd);
      return 0;
    case msg_transform_trial:
      if (command_ptr<transform_request>(cmd, 1)->go != 0) follow_transform(c, cmd);
      return 0;
    case msg_operator_release: {
      // The owner may end with its body (a sensor's owner told the end of
      // its contacts) and take this contain mover with it.
      end_guard guard(&c->watches);
      if (c->parent_is_moving == 1) pass(c, cmd);
      // The owner is told while the room links still stand. They are dropped afterwards only if
      // this object outlived the call.
      if (!guard.gone()) c->leave_rooms();
      return 0;
    }
    default:
      physics_fatal(unit_label, "E5129", "operator_mover: Nem kiertekelheto command !", &c->owner);
  }
  if (c->parent_is_moving == 1) pass(c, cmd);
  return 0;
}

// The offset must name the very point this handler was given to in init(), since the object's
// address is worked out from it.
std::int32_t contain_mover::room_handler(connect_point* point, command* cmd) {
  return list_point(unit_of<contain_mover>(point, offsetof(contain_mover, room_point)), cmd);
}

std::int32_t contain_mover::near_rooms_handler(connect_point* point, command* cmd) {
  return list_point(unit_of<contain_mover>(point, offsetof(contain_mover, near_rooms_point)), cmd);
}
