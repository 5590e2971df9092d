/*
 * Makes a room's static pieces and closed windows solid to the bodies moving in it. After the unit
 * is attached to a room, msg_detect builds one collision model per piece and per window triangle
 * in the global scratch arena. Movements and placements then arrive as commands over two list
 * points and are tested against these models. A hit is offered as a contact between the sender and
 * excluding_point, which answers as an immovable body at rest; a scheduled contact comes back
 * through the timer to be resolved. When the arena is released the unit leaves its room, since its
 * models lived there.
 */
#include "physics/room_excluder.h"

#include <cmath>
#include <cstddef>
#include <utility>

#include "core/active_control.h"
#include "core/chain_pool.h"
#include "core/configuration.h"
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
#include "render/scene/scene_frame.h"
#include "render/scene/static_model_list.h"

namespace {

constexpr const char* unit_label = "room excluder";

void labels(command* cmd) { report_identify(command_ptr<char>(cmd, 1), "physics", unit_label, ""); }

// Does not return, so a switch case that ends here needs neither a return nor a break.
[[noreturn]] void fail(room_excluder* x, const char* code, const char* text) {
  physics_fatal_point(unit_label, code, text, &x->control_point);
}

// Needed both when the room changes and at destruction, as the unit can be reached through either
// of the two points.
void unlink_lists(room_excluder* x) {
  x->room_list_point.disconnect_all();
  x->room_list_point.reset();
  x->near_rooms_point.disconnect_all();
  x->near_rooms_point.reset();
}

// Compares addresses, not contents: two records with equal words are different entries. The empty
// chain is checked first because it has no slots to walk.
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

// Takes out one matching slot, so a record added twice by msg_list_add needs two removals. An
// unknown record is ignored. When the last slot goes, the whole chain is given back to the pool.
void remove_record(room_excluder* x, const command* record) {
  std::uintptr_t* slot = find_record(x, record);
  if (slot == nullptr) return;
  connect_chain::release_slot(&x->broadcast_list, slot);
  if (connect_chain::first_peer(x->broadcast_list) == nullptr) connect_chain_pool.clear(&x->broadcast_list);
}

// A window's part is there only while the window is closed.
bool stands(const room_excluder_model& m) {
  // Read at test time, so a window that opens or closes needs no rebuild of the models. A part
  // without a window stands at all times.
  return m.window == nullptr || (m.window->flags & room_window_record::closed) != 0;
}

vector difference(const vector& a, const vector& b) { return vector{a.x - b.x, a.y - b.y, a.z - b.z}; }

// One triangle of a window as a single-face part, its face towards `normal`
// (into the room), given volume as a flat pyramid behind it like a piece's
// single face. Corners in world coordinates; the model is relative to their
// mean, which becomes the model's position.
static_model_list* window_triangle(memory_simple* arena, vector corner[3], const vector& normal, vector* position) {
  // The corner order must agree with the wanted normal. If it turns the other way, swapping the
  // last two corners (a, b, c becomes a, c, b) reverses it. This changes the caller's array.
  vector turn{};
  vector::triangle_normal(&turn, &corner[0], &corner[1], &corner[2]);
  if (vector::dot(&turn, &normal) < 0.0f) std::swap(corner[1], corner[2]);
  const vector mean{(corner[0].x + corner[1].x + corner[2].x) / 3.0f, (corner[0].y + corner[1].y + corner[2].y) / 3.0f,
                    (corner[0].z + corner[1].z + corner[2].z) / 3.0f};
  vector local[3];
  float far = 0.0f;
  for (int k = 0; k < 3; ++k) {
    local[k] = difference(corner[k], mean);
    // Squared distance here; the root is taken once after the loop, giving the radius around the
    // mean.
    far = std::fmax(far, vector::dot(&local[k], &local[k]));
  }
  const float r = std::sqrt(far);
  // The tip of the pyramid, behind the face by r times the offset factor. It shapes the normals of
  // the sides but is not stored as a vertex.
  const vector apex{-normal.x * r * configuration.static_model_offset_factor(),
                    -normal.y * r * configuration.static_model_offset_factor(),
                    -normal.z * r * configuration.static_model_offset_factor()};
  // The vertices are stored relative to this point, which is itself given relative to the mean.
  // Mixing the two origins would shift the face along its normal.
  const vector centre{-normal.x * r * configuration.static_model_edge_factor(),
                      -normal.y * r * configuration.static_model_edge_factor(),
                      -normal.z * r * configuration.static_model_edge_factor()};
  // All parts come from the arena and are not freed one by one; they last until the arena is
  // released.
  auto* list = static_cast<static_model_list*>(arena->create(sizeof(static_model_list)));
  list->entry_count = 1;
  list->all_single = 1;
  list->saved = nullptr;
  list->entries = static_cast<static_model_entry*>(arena->create(sizeof(static_model_entry)));
  static_model_entry* entry = list->entries;
  entry->vertex_count = 3;
  entry->vertices = static_cast<vector*>(arena->create(3 * sizeof(vector)));
  // Face 0 is the triangle itself; faces 1 to 3 are the pyramid's sides, one behind each edge.
  entry->face_count = 4;
  entry->faces = static_cast<static_model_face*>(arena->create(4 * sizeof(static_model_face)));
  entry->centre = centre;
  entry->single_face = 1;
  entry->material = 0;
  float reach = 0.0f;
  for (int k = 0; k < 3; ++k) {
    entry->vertices[k] = difference(local[k], centre);
    reach = std::fmax(reach, vector::dot(&entry->vertices[k], &entry->vertices[k]));
  }
  // This radius is measured around the centre, the list's around the mean, so the two differ
  // whenever the centre is off the face.
  entry->radius = std::sqrt(reach);
  list->radius = r;
  static_model_face* own = &entry->faces[0];
  own->no_texture = 0;
  for (int k = 0; k < 4; ++k) own->corners[k] = k < 3 ? k : 2;  // a triangle repeats its third
  own->normal = normal;
  own->plane_point = entry->vertices[0];
  // Side k + 1 lies behind the edge from corner k to the next one, and its neighbours are the
  // triangle, the side before, the side after and itself. For k = 0 that is corners 1, 0 and
  // neighbours 0, 3, 2, 1; for k = 2 it is corners 0, 2 and neighbours 0, 2, 1, 3.
  for (int k = 0; k < 3; ++k) {
    const int next = k + 1 == 3 ? 0 : k + 1;
    static_model_face* side = &entry->faces[k + 1];
    side->no_texture = 1;
    side->corners[0] = next;
    side->corners[1] = k;
    side->corners[2] = -1;
    side->corners[3] = -1;
    side->neighbours[0] = 0;
    side->neighbours[1] = k == 0 ? 3 : k;
    side->neighbours[2] = next + 1;
    side->neighbours[3] = k + 1;
    side->plane_point = entry->vertices[k];
    // The edge is taken backwards, from next to k, so that the side turns consistently with the
    // triangle and its normal points out of the pyramid. All three points are relative to the
    // mean.
    vector::triangle_unit_normal(&side->normal, &local[next], &local[k], &apex);
    own->neighbours[k] = k + 1;
  }
  // Follows the repeated third corner: the fourth slot names the same side as the third.
  own->neighbours[3] = own->neighbours[2];
  *position = mean;
  return list;
}

// Made afresh for each command, so that the tests use the current event time. Their working memory
// is the same arena that holds the models.
collision_setup setup_now() {
  return collision_setup::from_configuration(event_control.event_time, &global_scratch_arena.memory);
}

// A window that shuts on a sphere standing in it: the centre is still on
// this room's side (the body's room is this one) but the sphere reaches
// through deeper than the contact tests look, since they let a body out of
// what it starts in. Passing on would take the centre through a closed
// window, where the body never changes room: it would go on in the next
// room registered in this one, and that room's walls and floor would never
// hold it. So a path that takes the centre towards the plane, over the
// outline widened by the radius, meets the window at once.
bool window_holds(const room_excluder* x, const room_window_record* w, float radius, collision_result* r,
                  const collision_setup* s) {
  const movement_record* m = r->movement_b;
  // A body that is not moving, or whose path has already ended by the clock, cannot go through.
  // The result is left unchanged in this and every other refusal below.
  if (m->kind != movement_record::moving || !(m->end_time > s->clock)) return false;
  // The part of the path before the clock is past, so the body is judged from where it is now.
  const float from = std::fmax(m->start_time, s->clock);
  const vector p0 = m->position_at(from);
  // The window's normal points into room A; from the other room it is turned round, so that n
  // points into this room.
  const float side = w->room_a == x->in_room ? 1.0f : -1.0f;
  const vector n{w->normal()->x * side, w->normal()->y * side, w->normal()->z * side};
  const vector* v = w->vertices();
  const vector to_start = difference(p0, v[0]), to_end = difference(m->end, v[0]);
  // Signed distances of the centre from the window plane, now and at the end of the path, positive
  // on this room's side. With radius 5, going from 3 to -2 is held; from 3 to 4 the body is
  // leaving, and from 6 the contact tests deal with it.
  const float d0 = vector::dot(&to_start, &n), d1 = vector::dot(&to_end, &n);
  // Not in it (the contact tests hold the body), behind it, or not going in.
  if (!(d0 < radius) || d0 < -scene_frame.window_tolerance || !(d1 < d0)) return false;
  // The outline test is loosened by the radius. With radius 5, a centre 4 outside an edge still
  // counts as in the window, one 6 outside does not.
  for (std::uint32_t i = 0; i < w->vertex_count; ++i) {
    const vector d = difference(p0, v[i]);
    if (vector::dot(&d, &w->edge_planes[i]) < -radius) return false;
  }
  // The contact is put at the start of the remaining path, so the body gets no deeper.
  r->time = from;
  r->normal = n;
  r->plane_value = vector::dot(&v[0], &n);
  r->material_a = r->material_b = 0;
  return true;
}

// Group 1 is the group this unit registers under, and such senders are passed over. For the rest,
// each standing part is offered as its own contact, so one movement can give several.
void test_broadcast(room_excluder* x, command* cmd) {
  namespace w = exclude_detect_word;
  if (command_int(cmd, w::group) == 1 || cmd[w::sender] == 0) return;
  // Stands for the part in the tests: a movement of no length and no duration, at the current
  // event time. Its position is set anew for each part.
  movement_record fixed{};
  fixed.init();
  fixed.stale = 0;
  fixed.start_time = fixed.end_time = event_control.event_time;
  collision_result r{};
  r.movement_a = &fixed;
  r.movement_b = command_ptr<const movement_record>(cmd, w::movement);
  const collision_setup s = setup_now();
  const auto kind = static_cast<std::uint32_t>(command_int(cmd, w::kind));
  // The triangles of a window follow one another in the list, so remembering the last window held
  // is enough to keep a four-cornered one, with its two triangles, from being offered twice this
  // way.
  const room_window_record* held = nullptr;
  for (std::uint32_t i = 0; i < x->model_count; ++i) {
    // The sender ended inside a report of an earlier contact.
    if (cmd[w::sender] == 0) return;
    const room_excluder_model& m = x->models[i];
    if (!stands(m)) continue;
    // The model's vertices are relative to this position, so it must be set before the test.
    fixed.start = fixed.end = m.position;
    if (collision_detect_modell(m.model, kind, command_ptr<const void>(cmd, w::data), &r, &s) == 0) {
      // The window's triangles hold a body standing in it once.
      if (m.window == nullptr || m.window == held || kind != collision_kind::sphere ||
          !window_holds(x, m.window, *command_ptr<const float>(cmd, w::data), &r, &s))
        continue;
      held = m.window;
    }
    // The report may end the sender and clear its word in the command, so the word is read again
    // before the next part.
    contact_resolution::offer(&x->excluding_point, command_ptr<connect_point>(cmd, w::sender), &r);
    x->mass.material_id = m.material;
  }
}

// Tests a proposed position at one moment, without a path. The first standing part that overlaps
// decides, and the rest are not tried.
void refuse_placement(room_excluder* x, command* cmd) {
  // The ok word, not the go flag: a turn proposed without carrying comes
  // with the go flag 0 and is still tested.
  namespace w = exclude_place_word;
  auto* request = command_ptr<transform_request>(cmd, w::request);
  if (cmd[w::ok] == 0 || command_int(cmd, w::group) == 1) return;
  const collision_setup s = setup_now();
  const auto kind = static_cast<std::uint32_t>(command_int(cmd, w::kind));
  for (std::uint32_t i = 0; i < x->model_count; ++i) {
    const room_excluder_model& m = x->models[i];
    if (!stands(m)) continue;
    if (collision_detect_in_moment_modell(m.model, &m.position, kind, command_ptr<const void>(cmd, w::data),
                                          command_ptr<const vector>(cmd, w::position), &s) == 0)
      continue;
    // Both are cleared: go tells the one who asked, and ok makes a later excluder of this kind
    // skip the test.
    request->go = 0;
    cmd[w::ok] = 0;
    return;
  }
}

// Also runs the records handed over by the list commands, not just commands sent directly, so a
// record must be of a kind handled here.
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

// Serves both list points, which share one broadcast_list.
std::int32_t list_point(room_excluder* x, command* cmd) {
  switch (command_int(cmd, 0)) {
    case msg_list_add:
      // The record is kept and also run at once, so a movement already under way is tested against
      // this room when it is added.
      add_record(x, command_ptr<command>(cmd, 1));
      return room_connect(x, command_ptr<command>(cmd, 1));
    case msg_list_add_if_absent:
      // The same record can come in through both list points; one already held is neither stored
      // nor tested again.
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

// The element is set up through room_excluder_control, whose construct case calls init.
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
  // Set after physics_record_init and before check_mass, which has to see the final mass.
  mass.mass = mass_immovable;
  rest.owner = owner_callback{this, &empty_owner_handler};
  rest.init();
  rest.check_mass(&mass);
  in_room = nullptr;
  model_count = 0;
  models = nullptr;
  // Lets modell_control hear when the arena is released; without it the models would be used after
  // their memory was gone.
  global_scratch_arena.add_user(&model_point);
}

// Contact events still waiting are removed, so none comes due for a room the unit has left. The
// models are forgotten by count and not freed. Calling it without a room does nothing.
void room_excluder::detach() {
  if (in_room == nullptr) return;
  timer.remove_by_query(msg_contact_key);
  unlink_lists(this);
  model_count = 0;
  in_room = nullptr;
}

// Leaves the unit without models, so msg_detect must follow before the new room's parts hold
// anything. A null room leaves it registered nowhere.
void room_excluder::set_room(room* r) {
  detach();
  in_room = r;
  // detach returns early when there was no room, so the points are cleared here for that case too.
  unlink_lists(this);
  if (r != nullptr) r->connector.connect(group, &room_list_point);
}

// Starts from zero and may be called again; each call takes new arena memory, and the old models
// stay there until the release.
void room_excluder::do_room_modell_list() {
  model_count = 0;
  if (in_room == nullptr) return;
  // Read as signed, so a count above the signed range shows up as negative and is stopped before
  // it sizes an allocation.
  const auto count = static_cast<std::int32_t>(in_room->piece_count);
  if (count < 0)
    fail(this, "E4236", "do_room_modell_list: Rossz a statikus object-ek szama a szobaban (<0) !");
  // Each window of n corners gives n - 2 triangles (a fan from its first).
  std::uint32_t triangles = 0;
  // The check for three corners also keeps the unsigned subtraction from wrapping round. A window
  // of 4 corners adds 2 triangles and one of 5 adds 3.
  for (std::uint32_t i = 0; i < in_room->window_count; ++i)
    if (in_room->windows[i]->vertex_count >= 3) triangles += in_room->windows[i]->vertex_count - 2;
  if (count == 0 && triangles == 0) return;
  memory_simple* arena = &global_scratch_arena.memory;
  // Room for the largest possible number of parts; pieces skipped below leave spare entries at the
  // end, beyond model_count.
  models = static_cast<room_excluder_model*>(
      arena->create(sizeof(room_excluder_model) * (std::uint32_t(count) + triangles)));
  for (std::int32_t i = 0; i < count; ++i) {
    const piece* p = in_room->pieces[i];
    if (p->flags & piece_flag::no_static_collision) continue;
    // The index moves on only after an entry is filled, so the used entries stay without gaps.
    room_excluder_model& m = models[model_count];
    m.model = static_model_list::build(arena, p);
    m.position = p->place.position;
    m.material = 0;
    m.window = nullptr;
    // The piece's turn is worked into the model once, leaving just the position for the tests.
    // Window triangles are built in world directions and need no such step.
    m.model->rotate(&p->place);
    ++model_count;
  }
  // A closed window holds the bodies of this room as a wall would; its
  // normal points into room A.
  for (std::uint32_t i = 0; i < in_room->window_count; ++i) {
    // Open windows get models too; stands() leaves them out at test time.
    const room_window_record* w = in_room->windows[i];
    if (w->vertex_count < 3) continue;
    const float side = w->room_a == in_room ? 1.0f : -1.0f;
    const vector normal{w->normal()->x * side, w->normal()->y * side, w->normal()->z * side};
    const vector* v = w->vertices();
    // For 5 corners this gives the triangles 0 1 2, 0 2 3 and 0 3 4, matching the number counted
    // above.
    for (std::uint32_t k = 1; k + 1 < w->vertex_count; ++k) {
      // A copy, as window_triangle may swap two of the corners.
      vector corner[3] = {v[0], v[k], v[k + 1]};
      room_excluder_model& m = models[model_count];
      m.model = window_triangle(arena, corner, normal, &m.position);
      m.material = 0;
      m.window = w;
      ++model_count;
    }
  }
}

std::int32_t room_excluder::control(connect_point* point, command* cmd) {
  auto* x = unit_of<room_excluder>(point, offsetof(room_excluder, control_point));
  switch (command_int(cmd, 0)) {
    case msg_identify:
      labels(cmd);
      return 0;
    // The unit is gone after this call and must not be touched again.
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

// The timer's side of the contacts: they are queued by excluding_connect, come due here, and are
// picked out by msg_contact_key when the unit leaves its room.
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
    // Answers yes in word 3 for contact events; for others the word is left as it came.
    case msg_event_query:
      if (command_int(cmd, 1) == msg_contact_key &&
          command_int(command_ptr<timed_event>(cmd, 2)->message, 0) == msg_contact_due)
        command_set_int(cmd, 3, 1);
      return 0;
    case msg_event_refused:
      fail(x, "E1045", "event_connect: Tul sok egyideju esemeny erkezett !");
    case msg_contact_due: {
      // The command is the message embedded in its event, so the event is found by stepping back
      // over the offset. This holds for a command delivered by the timer, not for a copy.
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

// The face shown to the other body in a contact: a fixed mass and no speed or force. Commands that
// would move or change it are accepted without effect, so the other side needs no special case for
// walls.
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
      // Gives out a pointer into this unit, whereas the mass above is copied.
      command_set_ptr(cmd, 1, &x->rest);
      return 0;
    case msg_get_speed:
    case msg_get_speed_vector:
    case msg_get_force_sum:
      vector::zero(command_ptr<vector>(cmd, 1));
      return 0;
    case msg_contact_schedule:
      // The contact waits on this unit's own timer and returns as msg_contact_due.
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
      // Sets the model count to zero and leaves the lists, so no later test reads the released
      // memory.
      x->detach();
      return 0;
    default:
      fail(x, "E5147", "modell_control: Nem kiertekelheto command !");
  }
}

// Handles the type as a whole: size, construction and destruction. The unit lies directly behind
// the connect point in its element, hence point + 1.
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
      // The unit leaves the lists before its records are cleared, so nothing can be added to the
      // chain afterwards.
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

// Connects the control point to the caller's point and registers in the room. No models exist yet;
// they are built when msg_detect reaches control.
void room_excluder_attach(room* r, connect_point* room_point) {
  room_excluder* x = room_excluder::create();
  x->control_point.connect(room_point);
  x->set_room(r);
}
