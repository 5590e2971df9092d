/*
 * Runs the life of one emitted piece, from creation by generate_piece to destruction through the
 * element control. The mover's force record drives tick, which first lets check_life end or
 * continue the piece and then advances it from placing to placed to flight. Ending starts the next
 * generators, and retire then queues an event on which end_connect destroys the piece. The
 * generator can withdraw at any moment, which clears info, so info is tested again after messages
 * go out. The busy count decides whether a withdrawn piece is destroyed at once or retired.
 */
#include "elements/generators/generated_piece.h"

#include <cstddef>
#include <cstdio>

#include "core/active_control.h"
#include "core/command_line.h"
#include "core/messages.h"
#include "core/random.h"
#include "core/report.h"
#include "elements/generators/generating_info.h"
#include "elements/generators/piece_report.h"
#include "render/scene/scene_frame.h"

namespace {

generated_piece* of_point(connect_point* point) {
  return unit_of<generated_piece>(point, offsetof(generated_piece, point));
}

// Counts a handler of the piece running, so that an end inside it waits.
struct piece_busy {
  generated_piece* piece;
  explicit piece_busy(generated_piece* p) : piece(p) { ++p->busy; }
  // This still writes to the piece, so the piece must outlive the scope; end_now ensures it by
  // retiring while busy is above 0. Being a count, it also covers nested handlers, such as a
  // contact reported during a tick.
  ~piece_busy() { --piece->busy; }
  piece_busy(const piece_busy&) = delete;
  piece_busy& operator=(const piece_busy&) = delete;
};

}  // namespace

void piece_identify(generated_piece* p, command* cmd) {
  char* text = command_ptr<char>(cmd, 1);
  report_identify(text, piece_group_label, piece_unit_label, "");
  report_identify_arrow(text);
  p->point.identify_peers(text);
}

[[noreturn]] void piece_fatal(generated_piece* p, const char* code, const char* message) {
  report_begin(piece_group_label, piece_unit_label, code);
  report_message(message);
  report_name_piece("");
  report_trail(&p->point);
  report_end();
}

// The format must take exactly one string; snprintf cuts a longer result to the buffer.
[[noreturn]] void piece_fatal_text(generated_piece* p, const char* code, const char* format, const char* text) {
  char message[report_buffer_size];
  std::snprintf(message, sizeof message, format, text);
  piece_fatal(p, code, message);
}

generated_piece* generate_piece(connect_point* pieces_point, generating_info* info) {
  auto* p = static_cast<generated_piece*>(global_active_control.create_element(&generated_piece::class_handler));
  // Both links are made before set, so the generator can already reach the piece with its messages
  // while the settings are applied.
  p->point.add_peer(pieces_point);
  pieces_point->add_peer(&p->point);
  p->set(info);
  return p;
}

// The piece lies directly behind the connect point passed in, hence point + 1; the size reported
// is that of the piece alone, without that leading point.
std::int32_t generated_piece::class_handler(connect_point* point, command* cmd) {
  switch (command_int(cmd, 0)) {
    case msg_type_size:
      command_set_int(cmd, 1, static_cast<std::int32_t>(sizeof(generated_piece)));
      return 0;
    case msg_type_construct:
      reinterpret_cast<generated_piece*>(point + 1)->construct();
      return 0;
    case msg_type_destruct:
      reinterpret_cast<generated_piece*>(point + 1)->destruct();
      return 0;
    default:
      return 0;
  }
}

// Leaves a piece that is inert until set is called: info is null, so a tick returns early, and the
// excluder and both sensors are inactive. All of them hang on the mover's operator point, so the
// mover is initialised before they are connected.
void generated_piece::construct() {
  point.init(&generated_piece::generator);
  info = nullptr;
  birth_time = event_control.event_time;
  state = piece_state::ending;
  finished = 0;
  mover.owner = owner_callback{this, &generated_piece::mover_owner};
  mover.init();
  carrier.owner = owner_callback{this, &generated_piece::contain_owner};
  carrier.init();
  carrier.operator_point.connect(&mover.operator_point);
  carrier.set_group_0();
  moving = 0;
  has_light = 0;
  own_faces = 0;
  object_connect.init();
  light_connect.init();
  collision.owner = owner_callback{this, &generated_piece::excluder_owner};
  collision.init();
  collision.connect_operator(&mover.operator_point);
  collision.set_active(0);
  hurt_sensor.init();
  hurt_sensor.owner = owner_callback{this, &generated_piece::sensor_owner};
  hurt_sensor.connect_operator(&mover.operator_point);
  hurt_sensor.set_active(0);
  force_sensor.init();
  force_sensor.owner = owner_callback{this, &generated_piece::force_sensor_owner};
  force_sensor.connect_operator(&mover.operator_point);
  force_sensor.set_active(0);
  has_sound = 0;
  end_socket.construct(&generated_piece::end_connect);
  busy = 0;
  end_queued = 0;
}

void generated_piece::destruct() {
  // Must come first, while the devices that it switches off and the sound are still built.
  reset();
  // The arrays go back to the pool only if the copy made its own; otherwise they belong to the
  // object chunk and freeing them here would break the other pieces made from it.
  if (own_faces == 1) {
    scene_pool_release(object.groups);
    scene_pool_release(object.faces);
    own_faces = 0;
  }
  carrier.release();
  object_connect.destroy();
  light_connect.destroy();
  collision.release();
  force_sensor.release();
  hurt_sensor.release();
  mover.release();
  end_socket.destroy();
  point.disconnect_all();
}

// Info serves as the guard: a second call finds it null and returns, so retire followed by
// destruct is harmless. The state is left at ending, so a caller that wants finished has to set it
// afterwards.
void generated_piece::reset() {
  if (info == nullptr) return;
  moving = 0;
  if (info->flags & generating_flag::collision_set) collision.set_active(0);
  if (info->flags & generating_flag::hurt_set) hurt_sensor.set_active(0);
  if (info->flags & generating_flag::force_sensor_set) force_sensor.set_active(0);
  if (has_sound == 1) {
    sound.release();
    has_sound = 0;
  }
  mover.stop();
  state = piece_state::ending;
  info = nullptr;
}

std::uint32_t generated_piece::finish_piece(std::uint32_t code) {
  state = code;
  switch (code) {
    case piece_state::placing:
      return start_placing();
    case piece_state::placed:
      return 1;
    case piece_state::flight:
      return launch();
    case piece_state::hit:
      // A contact only marks the hit. The next check_life turns it into ending, so the next
      // generators are not started from inside the excluder's callback.
      mover.restart_tick();
      return 1;
    case piece_state::ending:
      if (info->life_flags & generating_life::next_set) start_next(&info->next_point);
      // The next generators may have taken the piece's generator away.
      if (info != nullptr && has_sound == 1) sound.stop();
      // Set again because a generator withdrawn during start_next runs reset, which puts the state
      // back to ending.
      state = piece_state::finished;
      finished = 1;
      return 0;
    case piece_state::finished:
      finished = 1;
      return 0;
    default:
      return 1;
  }
}

// The shooter and the start transform go out first, because msg_generate_at is what starts the
// receivers and they need those settings by then.
void generated_piece::start_next(connect_point* to) {
  if ((info->flags & generating_flag::collision_set) && info->shooter_set == 1) {
    command shooter[2] = {command_word(std::int32_t{msg_set_shooter}), static_cast<command>(info->shooter)};
    to->send(shooter);
  }
  if (info->pass_transform == 1) {
    command transform[2] = {command_word(std::int32_t{msg_set_start_transform}), command_word(&info->start_transform)};
    to->send(transform);
  }
  place at{};
  mover.get_place(&at);
  vector speed{};
  mover.get_speed(&speed);
  // Words 1 to 3 are the position, 4 the room and 5 to 7 the speed, so the next generator begins
  // where the piece is now and can inherit its motion.
  command generate[8] = {command_word(std::int32_t{msg_generate_at}),
                         command_word(at.position.x),
                         command_word(at.position.y),
                         command_word(at.position.z),
                         command_word(at.in_room),
                         command_word(speed.x),
                         command_word(speed.y),
                         command_word(speed.z)};
  to->send(generate);
}

std::uint32_t generated_piece::check_life() {
  // Without info there is nothing to time: the piece counts as alive unless it is already
  // finished.
  if (info == nullptr) return state == piece_state::finished ? 0 : 1;
  const float age = event_control.event_time - birth_time;
  switch (state) {
    case piece_state::flight:
      // A negative next_time means no further start, and without that test each age would exceed
      // it. The next start is counted from the present age: with next_time 1.0, interval 0.5 and
      // age 1.2 it becomes 1.7, so late ticks are not made up for. An interval of 0 gives a single
      // start.
      if ((info->flags & generating_flag::next_hurt_set) && age > next_time && !(next_time < 0.0f)) {
        start_next(&info->next_hurt_point);
        if (info == nullptr) return 1;
        next_time = info->next_hurt_interval == 0.0f ? -1.0f : age + info->next_hurt_interval;
      }
      // Checked after the timed start, so one call can both start the next-hurt generator and end
      // the piece.
      if ((info->life_flags & generating_life::working_time_set) && age > life_time)
        return finish_piece(piece_state::ending);
      return 1;
    case piece_state::hit:
      return finish_piece(piece_state::ending);
    case piece_state::finished:
      return 0;
    default:
      return 1;
  }
}

void generated_piece::tick(force_record* record) {
  if (check_life() == 0) {
    // The mover that called is still inside its tick: the piece is retired
    // now and destroyed on its own event, which runs after the tick.
    retire();
    return;
  }
  if (info == nullptr) return;  // its generator went during the check
  // Each tick makes at most one transition: the first turns placing into placed, the second
  // launches, and flight_step runs from the third on.
  switch (state) {
    case piece_state::placing:
      finish_piece(piece_state::placed);
      return;
    case piece_state::placed:
      finish_piece(piece_state::flight);
      return;
    case piece_state::flight:
      flight_step(record);
      return;
    default:
      return;
  }
}

// end_queued lets only one end event be scheduled. reset has to precede the two assignments below
// it, since it writes the ending state itself.
void generated_piece::retire() {
  if (end_queued == 1) return;
  end_queued = 1;
  reset();
  finished = 1;
  state = piece_state::finished;
  // No more ticks, contacts or drawings.
  mover.disable();
  carrier.leave_rooms();
  const command message[1] = {command_word(std::int32_t{msg_generator_gone})};
  // The event is due at the current event time, so the piece is delayed only until the running
  // handlers have returned.
  event_control.schedule_message(&end_socket, event_control.event_time, message, 1);
}

// May free the piece before returning, so a caller must not touch it afterwards; the generator
// handler returns at once.
void generated_piece::end_now() {
  if (busy > 0) {
    retire();
    return;
  }
  global_active_control.destroy_element(this);
}

// ---- handlers ----------------------------------------------------------------------

std::int32_t generated_piece::generator(connect_point* p, command* cmd) {
  generated_piece* self = of_point(p);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      piece_identify(self, cmd);
      return 0;
    case msg_clock_shifted:
      // The birth time moves with the clock so that the age stays the same: born at 10 and now at
      // 12, a shift of -10 gives 0 and 2, still an age of 2.
      self->birth_time += command_float(cmd, 1);
      return 0;
    case msg_generator_gone:
      // Nothing of the generating info is read after this.
      self->reset();
      self->point.disconnect_all();
      self->end_now();
      return 0;
    case msg_generation_step: {
      piece_busy scope(self);
      // The result is not needed: if the piece ends here its state is finished, and the mover's
      // next tick gets 0 from check_life and retires it.
      self->check_life();
      return 0;
    }
    default:
      piece_fatal(self, "E5178", "generator: Nem kiertekelheto command !");
  }
}

std::int32_t generated_piece::mover_owner(void* owner, command* cmd) {
  auto* self = static_cast<generated_piece*>(owner);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      piece_identify(self, cmd);
      return 0;
    case msg_force_record: {
      piece_busy scope(self);
      // The command array itself is the force record. A retired piece ignores it while its end
      // event is pending.
      if (self->end_queued == 0) self->tick(reinterpret_cast<force_record*>(cmd));
      return 0;
    }
    default:
      piece_fatal(self, "E5179", "mover: Nem kiertekelheto command !");
  }
}

std::int32_t generated_piece::contain_owner(void* owner, command* cmd) {
  auto* self = static_cast<generated_piece*>(owner);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      piece_identify(self, cmd);
      return 0;
    case msg_room_visible:
      // A visible room draws both object and light, a room merely reached only the object. A
      // finished piece may still get these messages before it is destroyed and must not draw.
      if (self->finished != 1) {
        self->object_step();
        self->light_step();
      }
      return 0;
    case msg_room_reached:
      if (self->finished != 1) self->object_step();
      return 0;
    default:
      piece_fatal(self, "E5180", "contain_mover: Nem kiertekelheto command !");
  }
}

std::int32_t generated_piece::excluder_owner(void* owner, command* cmd) {
  auto* self = static_cast<generated_piece*>(owner);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      piece_identify(self, cmd);
      return 0;
    case msg_contact_normal: {
      piece_busy scope(self);
      if (self->info == nullptr || self->end_queued == 1) return 0;
      generating_info* g = self->info;
      if (g->turn_on_contact == 1) {
        const vector* normal = command_ptr<const vector>(cmd, 3);
        const float sign = command_float(cmd, 4);
        // The sign turns the normal to the wanted side: (0, 0, 1) with -1 gives (0, 0, -1).
        const vector direction{normal->x * sign, normal->y * sign, normal->z * sign};
        // The axes are built on a copy, so a direction that yields none leaves the start transform
        // as it was. The result goes into the generating info, from which start_next passes it on
        // when pass_transform is 1, letting the next generators face along the contact normal.
        placement axes = g->start_transform;
        if (placement::set_axes_from_direction_2(&axes, &direction)) {
          g->start_transform.axis_x = axes.axis_x;
          g->start_transform.axis_y = axes.axis_y;
          g->start_transform.axis_z = axes.axis_z;
        }
      }
      if (g->life_flags & generating_life::end_on_contact) self->finish_piece(piece_state::hit);
      return 0;
    }
    default:
      piece_fatal(self, "E5181", "excluder: Nem kiertekelheto command !");
  }
}

std::int32_t generated_piece::sensor_owner(void* owner, command* cmd) {
  auto* self = static_cast<generated_piece*>(owner);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      piece_identify(self, cmd);
      return 0;
    case msg_contact_begin: {
      piece_busy scope(self);
      if (self->info == nullptr) return 0;
      command_line line;
      line.construct();
      line.add(self->info->hurt_command);
      command hurt[2] = {command_word(std::int32_t{msg_command_line}), command_word(&line)};
      // The line lives on this stack frame, so the touched unit must be done with it when the call
      // returns. The busy scope keeps the piece alive should the command bring about its end.
      command_ptr<connect_point>(cmd, 1)->call(hurt);
      return 0;
    }
    case msg_contact_step:
    case msg_contact_end:
      return 0;
    default:
      piece_fatal(self, "E5182", "sensor: Nem kiertekelheto command !");
  }
}

std::int32_t generated_piece::force_sensor_owner(void* owner, command* cmd) {
  auto* self = static_cast<generated_piece*>(owner);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      piece_identify(self, cmd);
      return 0;
    case msg_force_attach:
    case msg_force_detach:
      // The attach or detach is forwarded unchanged, so the force acts on the piece's mover, and
      // the mover's answer goes back to the sender.
      return self->mover.operator_point.call(cmd);
    case msg_contact_begin:
    case msg_contact_step:
    case msg_contact_end:
      return 0;
    default:
      piece_fatal(self, "E5258", "force_sensor: Nem kiertekelheto command !");
  }
}

std::int32_t generated_piece::end_connect(timer_user_record* user, command* cmd) {
  // The timer hands back its user record, not a connect point, so the piece is found from the
  // offset of end_socket.
  auto* self = reinterpret_cast<generated_piece*>(reinterpret_cast<char*>(user) - offsetof(generated_piece, end_socket));
  switch (command_int(cmd, 0)) {
    case msg_identify:
      piece_identify(self, cmd);
      return 0;
    case msg_generator_gone:
      // Nothing of the piece runs now: the timer user may go with it.
      global_active_control.destroy_element(self);
      return 0;
    case msg_event_returned:
    // Nothing is adjusted here, because the generator handler already shifts the birth time and
    // doing it twice would falsify the age.
    case msg_clock_shifted:
      return 0;
    case msg_event_refused:
      // A retired piece relies on this event for its destruction, so a refusal cannot be passed
      // over.
      piece_fatal(self, "E1056", "event_connect: Tul sok egyideju esemeny erkezett !");
    default:
      piece_fatal(self, "E5178", "generator: Nem kiertekelheto command !");
  }
}
