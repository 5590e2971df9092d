#include "physics/room_excluder.h"

#include <cstddef>

#include "core/active_control.h"
#include "core/chain_pool.h"
#include "core/memory_simple.h"
#include "core/messages.h"
#include "core/report.h"
#include "physics/collision/collision_detect.h"
#include "physics/excluder.h"
#include "physics/movement_record.h"
#include "physics/physics_report.h"
#include "physics/simple_mover.h"
#include "render/scene/piece.h"
#include "render/scene/room.h"
#include "render/scene/static_model_list.h"

namespace {

constexpr const char* unit_label = "room excluder";

void labels(command* cmd) { report_identify(command_ptr<char>(cmd, 1), "physics", unit_label, ""); }

[[noreturn]] void fail(room_excluder* x, const char* code, const char* text) {
  physics_fatal_point(unit_label, code, text, &x->control_point);
}

void unlink_lists(room_excluder* x) {
  x->room_list_point.disconnect_all();
  x->room_list_point.reset();
  x->near_rooms_point.disconnect_all();
  x->near_rooms_point.reset();
}

std::uintptr_t* find_record(room_excluder* x, const command* record) {
  if (x->broadcast_list == empty_chain) return nullptr;
  for (std::uintptr_t* slot = connect_chain::first_peer(x->broadcast_list); slot != nullptr;
       slot = connect_chain::next_peer(x->broadcast_list, slot))
    if (*slot == reinterpret_cast<std::uintptr_t>(record)) return slot;
  return nullptr;
}

void add_record(room_excluder* x, command* record) {
  *connect_chain::take_slot(&x->broadcast_list) = reinterpret_cast<std::uintptr_t>(record);
}

void remove_record(room_excluder* x, const command* record) {
  std::uintptr_t* slot = find_record(x, record);
  if (slot == nullptr) return;
  connect_chain::release_slot(&x->broadcast_list, slot);
  if (connect_chain::first_peer(x->broadcast_list) == nullptr) connect_chain_pool.clear(&x->broadcast_list);
}

collision_setup setup_now() {
  return collision_setup::from_configuration(event_control.event_time, &global_scratch_arena.memory);
}

// Words of msg_exclude_detect and msg_exclude_place (as the excluder builds them).
void test_broadcast(room_excluder* x, command* cmd) {
  if (command_int(cmd, 1) == 1 || cmd[3] == 0) return;
  movement_record fixed{};
  fixed.init();
  fixed.stale = 0;
  fixed.start_time = fixed.end_time = event_control.event_time;
  collision_result r{};
  r.movement_a = &fixed;
  r.movement_b = command_ptr<const movement_record>(cmd, 4);
  const collision_setup s = setup_now();
  const auto kind = static_cast<std::uint32_t>(command_int(cmd, 6));
  for (std::uint32_t i = 0; i < x->model_count; ++i) {
    // The sender ended inside a report of an earlier contact.
    if (cmd[3] == 0) return;
    const room_excluder_model& m = x->models[i];
    fixed.start = fixed.end = m.position;
    if (collision_detect_modell(m.model, kind, command_ptr<const void>(cmd, 7), &r, &s) == 0) continue;
    contact_resolution::offer(&x->excluding_point, command_ptr<connect_point>(cmd, 3), &r);
    x->mass.material_id = m.material;
  }
}

void refuse_placement(room_excluder* x, command* cmd) {
  auto* request = command_ptr<transform_request>(cmd, 2);
  if (request->go == 0 || command_int(cmd, 3) == 1) return;
  const collision_setup s = setup_now();
  const auto kind = static_cast<std::uint32_t>(command_int(cmd, 8));
  for (std::uint32_t i = 0; i < x->model_count; ++i) {
    const room_excluder_model& m = x->models[i];
    if (collision_detect_in_moment_modell(m.model, &m.position, kind, command_ptr<const void>(cmd, 9),
                                          command_ptr<const vector>(cmd, 6), &s) == 0)
      continue;
    request->go = 0;
    cmd[1] = 0;
    return;
  }
}

std::int32_t room_connect(room_excluder* x, command* cmd) {
  switch (command_int(cmd, 0)) {
    case msg_identify:
      labels(cmd);
      return 0;
    case msg_exclude_detect:
      test_broadcast(x, cmd);
      return 0;
    case msg_exclude_place:
      refuse_placement(x, cmd);
      return 0;
    default:
      fail(x, "E5146", "room_connect: Nem kiertekelheto command !");
  }
}

std::int32_t list_point(room_excluder* x, command* cmd) {
  switch (command_int(cmd, 0)) {
    case msg_list_add:
      add_record(x, command_ptr<command>(cmd, 1));
      return room_connect(x, command_ptr<command>(cmd, 1));
    case msg_list_add_if_absent:
      if (find_record(x, command_ptr<command>(cmd, 1)) != nullptr) return 0;
      add_record(x, command_ptr<command>(cmd, 1));
      return room_connect(x, command_ptr<command>(cmd, 1));
    case msg_list_remove:
      remove_record(x, command_ptr<command>(cmd, 1));
      return 0;
    case 64:
    case msg_relay_to_point:
    case 69:
      return 0;
    default:
      return room_connect(x, cmd);
  }
}

room_excluder* of_timer(timer_user_record* u) {
  return reinterpret_cast<room_excluder*>(reinterpret_cast<char*>(u) - offsetof(room_excluder, timer));
}

}  // namespace

room_excluder* room_excluder::create() {
  return static_cast<room_excluder*>(global_active_control.create_element(&room_excluder_control));
}

void room_excluder::init() {
  control_point.init(&room_excluder::control);
  timer.construct(&room_excluder::event_connect);
  room_list_point.init(&room_excluder::room_list);
  near_rooms_point.init(&room_excluder::near_rooms);
  excluding_point.init(&room_excluder::excluding_connect);
  model_point.init(&room_excluder::modell_control);
  group = 1;
  broadcast_list = empty_chain;
  physics_record_init(&mass);
  mass.mass = mass_immovable;
  rest.owner = owner_callback{this, &empty_owner_handler};
  rest.init();
  rest.check_mass(&mass);
  in_room = nullptr;
  model_count = 0;
  models = nullptr;
  global_scratch_arena.add_user(&model_point);
}

void room_excluder::detach() {
  if (in_room == nullptr) return;
  timer.remove_by_query(msg_contact_key);
  unlink_lists(this);
  model_count = 0;
  in_room = nullptr;
}

void room_excluder::set_room(room* r) {
  detach();
  in_room = r;
  unlink_lists(this);
  if (r != nullptr) r->connector.connect(group, &room_list_point);
}

void room_excluder::do_room_modell_list() {
  model_count = 0;
  if (in_room == nullptr) return;
  const auto count = static_cast<std::int32_t>(in_room->piece_count);
  if (count < 0)
    fail(this, "E4236", "do_room_modell_list: Rossz a statikus object-ek szama a szobaban (<0) !");
  if (count == 0) return;
  memory_simple* arena = &global_scratch_arena.memory;
  models = static_cast<room_excluder_model*>(arena->create(sizeof(room_excluder_model) * std::uint32_t(count)));
  for (std::int32_t i = 0; i < count; ++i) {
    const piece* p = in_room->pieces[i];
    if (p->flags & piece_flag::no_static_collision) continue;
    room_excluder_model& m = models[model_count];
    m.model = static_model_list::build(arena, p);
    m.position = p->place.position;
    m.material = 0;
    m.model->rotate(&p->place);
    ++model_count;
  }
}

std::int32_t room_excluder::control(connect_point* point, command* cmd) {
  auto* x = unit_of<room_excluder>(point, offsetof(room_excluder, control_point));
  switch (command_int(cmd, 0)) {
    case msg_identify:
      labels(cmd);
      return 0;
    case msg_remove:
      global_active_control.destroy_element(x);
      return 0;
    case msg_detect:
      x->do_room_modell_list();
      return 0;
    default:
      fail(x, "E5143", "control: Nem kiertekelheto command !");
  }
}

std::int32_t room_excluder::event_connect(timer_user_record* user, command* cmd) {
  room_excluder* x = of_timer(user);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      labels(cmd);
      return 0;
    case msg_event_returned: {
      auto* event = command_ptr<timed_event>(cmd, 1);
      if (command_int(event->message, 0) == msg_contact_due) hand_back_partner_events(event);
      return 0;
    }
    case msg_event_query_key:
      // The partner ran or was dropped: this one leaves the ring before it is freed.
      command_ptr<timed_event>(cmd, 1)->node.unlink();
      return 0;
    case msg_clock_shifted:
      return 0;
    case msg_event_query:
      if (command_int(cmd, 1) == msg_contact_key &&
          command_int(command_ptr<timed_event>(cmd, 2)->message, 0) == msg_contact_due)
        command_set_int(cmd, 3, 1);
      return 0;
    case msg_event_refused:
      fail(x, "E1045", "event_connect: Tul sok egyideju esemeny erkezett !");
    case msg_contact_due: {
      timed_event* event = reinterpret_cast<timed_event*>(reinterpret_cast<char*>(cmd) - offsetof(timed_event, message));
      hand_back_partner_events(event);
      const vector n{command_float(cmd, 2), command_float(cmd, 3), command_float(cmd, 4)};
      contact_resolution::resolve(&x->excluding_point, command_ptr<connect_point>(cmd, 1), &n, command_float(cmd, 5),
                                  static_cast<std::uint32_t>(command_int(cmd, 6)),
                                  static_cast<std::uint32_t>(command_int(cmd, 7)));
      return 0;
    }
    default:
      fail(x, "E5144", "event_connect: Nem kiertekelheto command !");
  }
}

std::int32_t room_excluder::excluding_connect(connect_point* point, command* cmd) {
  auto* x = unit_of<room_excluder>(point, offsetof(room_excluder, excluding_point));
  switch (command_int(cmd, 0)) {
    case msg_identify:
      labels(cmd);
      return 0;
    case msg_get_mass:
      *command_ptr<mass_record>(cmd, 1) = x->mass;
      return 0;
    case msg_get_rest_counter:
      command_set_ptr(cmd, 1, &x->rest);
      return 0;
    case msg_get_speed:
    case msg_get_speed_vector:
    case msg_get_force_sum:
      vector::zero(command_ptr<vector>(cmd, 1));
      return 0;
    case msg_contact_schedule:
      queue_contact_due(&x->timer, cmd);
      return 0;
    case msg_set_speed:
    case msg_contact_now:
    case msg_contact_time_query:
    case msg_contact_normal:
    case msg_collision_moved:
    case msg_grasp_query:
    case msg_grasp_link:
      return 0;
    default:
      fail(x, "E5145", "excluding_connect: Nem kiertekelheto command !");
  }
}

std::int32_t room_excluder::room_list(connect_point* point, command* cmd) {
  return list_point(unit_of<room_excluder>(point, offsetof(room_excluder, room_list_point)), cmd);
}

std::int32_t room_excluder::near_rooms(connect_point* point, command* cmd) {
  return list_point(unit_of<room_excluder>(point, offsetof(room_excluder, near_rooms_point)), cmd);
}

std::int32_t room_excluder::modell_control(connect_point* point, command* cmd) {
  auto* x = unit_of<room_excluder>(point, offsetof(room_excluder, model_point));
  switch (command_int(cmd, 0)) {
    case msg_identify:
      labels(cmd);
      return 0;
    case msg_scratch_released:
      x->detach();
      return 0;
    default:
      fail(x, "E5147", "modell_control: Nem kiertekelheto command !");
  }
}

std::int32_t room_excluder_control(connect_point* point, command* cmd) {
  switch (command_int(cmd, 0)) {
    case msg_identify:
      labels(cmd);
      return 0;
    case msg_type_size:
      command_set_int(cmd, 1, static_cast<std::int32_t>(sizeof(room_excluder)));
      return 0;
    case msg_type_construct:
      reinterpret_cast<room_excluder*>(point + 1)->init();
      return 0;
    case msg_type_destruct: {
      auto* x = reinterpret_cast<room_excluder*>(point + 1);
      x->control_point.disconnect_all();
      unlink_lists(x);
      if (x->broadcast_list != empty_chain) connect_chain_pool.clear(&x->broadcast_list);
      x->excluding_point.disconnect_all();
      x->timer.destroy();
      x->model_point.disconnect_all();
      return 0;
    }
    default:
      physics_fatal_point(unit_label, "E5148", "room_excluder_control: Nem kiertekelheto command !", point);
  }
}

void room_excluder_attach(room* r, connect_point* room_point) {
  room_excluder* x = room_excluder::create();
  x->control_point.connect(room_point);
  x->set_room(r);
}
