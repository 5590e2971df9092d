// The actor's text commands and the hurt kinds.
#include <cstdio>
#include <cstring>

#include "core/chunk_connect.h"
#include "core/messages.h"
#include "creatures/actor/actor.h"
#include "shell/devices/scene_device.h"

namespace {

// Turns text lines into calls on an actor. actor::process looks up the line's command in a table,
// and the chosen handler gets the actor as an untyped pointer, reads its own arguments from the
// same line and calls the actor's methods. The word "hurt" leads through a second table in the
// same way. Arguments are numbers or names of chunks whose place is looked up. A missing argument
// or an unknown word ends in actor_fatal or actor_fatal_text, which do not return, so the code
// after such a check can rely on its value. "offset" and "position" work as a pair through
// position_offset.
actor* of(void* unit) { return static_cast<actor*>(unit); }

using actor_label::body;

// A chunk named by one word, connected in the scene's project file (or the
// file that a "file/chunk" name gives). Without either no chunk is found.
struct named_chunk {
  // Opened by init in the constructor and closed by destroy in the destructor, so it is held
  // exactly as long as this object lives.
  chunk_connect connection;
  // Zero when the load failed or was not tried; the users below test it before they ask for the
  // place.
  int loaded;

  explicit named_chunk(const char* name) {
    connection.init();
    if (scene_device.built) scene::set_project_file_of(&connection);
    char text[command_line::text_size];
    // The load works on this local copy, cut to text_size - 1 characters, so the caller's name
    // stays unchanged for a report.
    std::snprintf(text, sizeof text, "%s", name);
    // A load is tried only when there is a file to look in: the project file set above, or one
    // named before a slash in the text. A bare name without a project file gives 0 and load is not
    // called.
    loaded = (connection.file != nullptr || std::strchr(text, '/') != nullptr) ? connection.load(text) : 0;
  }
  ~named_chunk() { connection.destroy(); }
  // A copy would make two destructors destroy the same connection.
  named_chunk(const named_chunk&) = delete;
  named_chunk& operator=(const named_chunk&) = delete;

  // Needs a loaded chunk. The answer is four command words: x, y and z as floats, then the room as
  // a pointer.
  place where() {
    command answer[4] = {0, 0, 0, 0};
    connection.get_position(answer);
    return place{vector{command_float(answer, 0), command_float(answer, 1), command_float(answer, 2)},
                 command_ptr<room>(answer, 3)};
  }
};

// The place of the chunk named by the next word; the reports for no word
// and for a chunk that does not load.
place read_chunk_place(actor* self, command_line* line, const char* missing_code, const char* missing,
                       const char* unloaded_code, const char* unloaded) {
  const char* name = line->next_word();
  if (name == nullptr) actor_fatal(self, body, missing_code, missing);
  named_chunk chunk(name);
  if (!chunk.loaded) actor_fatal_text(self, body, unloaded_code, unloaded, name);
  // The place is copied out before the chunk's destructor closes the connection.
  return chunk.where();
}

// A missing number does not come back as 0: the report does not return, so the starting 0 is only
// there for next_float to overwrite.
float read_value(actor* self, command_line* line, const char* code, const char* message) {
  float v = 0.0f;
  if (!line->next_float(&v)) actor_fatal(self, body, code, message);
  return v;
}

// A value whose report prints the whole line.
float read_value_of_line(actor* self, command_line* line, const char* code, const char* format) {
  float v = 0.0f;
  if (!line->next_float(&v)) actor_fatal_text(self, body, code, format, line->get_text());
  return v;
}

// ---- the commands ---------------------------------------------------------------------

std::int32_t process_set_position(void* unit, command_line* line) {
  actor* self = of(unit);
  place at = read_chunk_place(self, line, "E4292", "process_set_position: Nincs megadva a pozicio !", "E4293",
                              "process_set_position: Nem tudtuk betolteni a pozicio chunk-ot: %s !");
  // Keeps the displacement that an earlier "offset" stored. With the actor at (12, 0, 5) and an
  // offset chunk at (10, 0, 5), position_offset is (2, 0, 0), and a target chunk at (100, 0, 50)
  // then puts the actor at (102, 0, 50). The room is still the one of the target chunk.
  at.position = vector{at.position.x + self->position_offset.x, at.position.y + self->position_offset.y,
                       at.position.z + self->position_offset.z};
  // The offset serves one "position" only; without this the next one would be displaced as well.
  vector::zero(&self->position_offset);
  self->set_position(&at);
  return 0;
}

std::int32_t process_set_direction(void* unit, command_line* line) {
  actor* self = of(unit);
  const place at =
      read_chunk_place(self, line, "E4294", "process_set_direction: Nincs megadva az irany pozicio !", "E4295",
                       "process_set_direction: Nem tudtuk betolteni az irany pozicio chunk-ot: %s !");
  self->set_direction(&at);
  return 0;
}

std::int32_t process_set_speed(void* unit, command_line* line) {
  actor* self = of(unit);
  vector v{};
  if (!line->next_float(&v.x) || !line->next_float(&v.y) || !line->next_float(&v.z))
    actor_fatal(self, body, "E1055", "process_set_speed: Nincs megadva a teljes sebesség érték !");
  // The text gives units per second while the mover works per millisecond, so 3 becomes 0.003.
  v = vector{v.x * 0.001f, v.y * 0.001f, v.z * 0.001f};
  // The three numbers are meant along the body's own axes, so they are turned by the body before
  // the mover gets them. The numbers of a push are not turned.
  placement::rotate(&v, &self->body);
  self->mover.set_speed(&v);
  return 0;
}

std::int32_t process_set_offset(void* unit, command_line* line) {
  actor* self = of(unit);
  const place at = read_chunk_place(self, line, "E4296", "process_set_position: Nincs megadva a pozicio !", "E4297",
                                    "process_set_position: Nem tudtuk betolteni a pozicio chunk-ot: %s !");
  vector now{};
  self->mover.get_position(&now);
  // Moves nothing: it records how far the actor now stands from the chunk, and replaces an offset
  // that was not yet used.
  self->position_offset = vector{now.x - at.position.x, now.y - at.position.y, now.z - at.position.z};
  return 0;
}

std::int32_t process_set_body_height(void* unit, command_line* line) {
  actor* self = of(unit);
  // Stores the number and no more; set_body_height does not move any part of the actor.
  self->set_body_height(read_value(self, line, "E4298", "process_set_body_height: Nincs megadva az érték !"));
  return 0;
}

std::int32_t process_set_head_height(void* unit, command_line* line) {
  actor* self = of(unit);
  self->set_head_height(read_value(self, line, "E4299", "process_set_head_height: Nincs megadva az érték !"));
  return 0;
}

std::int32_t process_set_top_sphere_radius(void* unit, command_line* line) {
  actor* self = of(unit);
  self->set_top_sphere_radius(
      read_value(self, line, "E4300", "process_set_top_sphere_radius: Nincs megadva az érték !"));
  return 0;
}

std::int32_t process_set_top_sphere_height(void* unit, command_line* line) {
  actor* self = of(unit);
  self->set_top_sphere_height(
      read_value(self, line, "E4301", "process_set_top_sphere_height: Nincs megadva az érték !"));
  return 0;
}

std::int32_t process_set_bottom_sphere_radius(void* unit, command_line* line) {
  actor* self = of(unit);
  self->set_bottom_sphere_radius(
      read_value(self, line, "E4302", "process_set_bottom_sphere_radius: Nincs megadva az érték !"));
  return 0;
}

std::int32_t process_set_energy(void* unit, command_line* line) {
  actor* self = of(unit);
  self->set_energy(read_value_of_line(self, line, "E4311",
                                      "process_set_energy: Nincs megadva az energia érték a parancsban: %s"));
  return 0;
}

std::int32_t process_add_energy(void* unit, command_line* line) {
  actor* self = of(unit);
  self->add_energy(read_value_of_line(self, line, "E4312",
                                      "process_add_energy: Nincs megadva az energia érték a parancsban: %s"));
  return 0;
}

// ---- the hurt kinds -------------------------------------------------------------------

std::int32_t process_hurt_simple(void* unit, command_line* line) {
  actor* self = of(unit);
  const float e = read_value_of_line(self, line, "E4303",
                                     "process_hurt_simple: Nincs megadva a bántás energiája a parancsban: %s");
  // The hit is forced once it reaches the full max_energy: with a maximum of 100, a hit of 100 is
  // forced and one of 99 is not. This is the last use of self here, so no actor_guard is needed
  // even if the owner ends the actor.
  self->hurt(e >= self->max_energy ? 1 : 0, e);
  return 0;
}

std::int32_t process_hurt_hot(void* unit, command_line* line) {
  actor* self = of(unit);
  const float e =
      read_value_of_line(self, line, "E4304", "process_hurt_hot: Nincs megadva a bántás energiája a parancsban: %s");
  // The same rule as for "simple"; the two kinds differ only in their report.
  self->hurt(e >= self->max_energy ? 1 : 0, e);
  return 0;
}

std::int32_t process_hurt_die(void* unit, command_line*) {
  actor* self = of(unit);
  // Takes no argument: a forced hit of the full max_energy, whatever energy the actor has now.
  self->hurt(1, self->max_energy);
  return 0;
}

std::int32_t process_hurt_crush(void* unit, command_line* line) {
  actor* self = of(unit);
  const float e = read_value_of_line(self, line, "E4309",
                                     "process_hurt_crush: Nincs megadva a bántás energiája a parancsban: %s");
  // Forced at any size, unlike "simple" and "hot", which force only hits of max_energy or more.
  self->hurt(1, e);
  return 0;
}

// The push's speed per ms in world axes: three numbers (the first already
// read as `first`) per second, or a pusher chunk, a direction chunk and a
// speed per second.
vector read_push(actor* self, command_line* line, const char* first) {
  // The first word is tried as a chunk name before it is read as a number, so a chunk whose name
  // looks like a number wins over the number.
  named_chunk pusher(first);
  if (!pusher.loaded) {
    vector v{};
    if (std::sscanf(first, "%f", &v.x) != 1) v.x = 0.0f;
    if (!line->next_float(&v.y))
      actor_fatal_text(self, body, "E4307", "process_hurt_push: A bántás sebességböl hiányzik az Y és Z összetevö: %s",
                       line->get_text());
    if (!line->next_float(&v.z))
      actor_fatal_text(self, body, "E4308", "process_hurt_push: Nincs a bántás sebessége: %s", line->get_text());
    return vector{v.x * 0.001f, v.y * 0.001f, v.z * 0.001f};
  }
  const place p1 = pusher.where();
  const char* direction_name = line->next_word();
  if (direction_name == nullptr)
    actor_fatal_text(self, body, "E4459", "process_hurt_push: Nincs megadva az ellökés irány chunk-ja: %s",
                     line->get_text());
  vector n{};
  {
    // The inner scope closes this connection before the speed is read; only the unit direction n
    // is kept.
    named_chunk direction(direction_name);
    if (!direction.loaded)
      actor_fatal_text(self, body, "E4460", "process_hurt_push: Nem tudjuk betölteni az ellökés irány chunk-ját: %s",
                       direction_name);
    const place p2 = direction.where();
    // Points from the pusher to the direction chunk. With the pusher at (0, 0, 0), the other chunk
    // at (0, 0, 4) and a speed of 5, n is (0, 0, 1) and the push is (0, 0, 0.005) per ms.
    const vector d{p2.position.x - p1.position.x, p2.position.y - p1.position.y, p2.position.z - p1.position.z};
    vector::normalise(&n, &d);
  }
  float s = 0.0f;
  if (!line->next_float(&s))
    actor_fatal_text(self, body, "E4461", "process_hurt_push: Nincs megadva az ellökés sebessége: %s",
                     line->get_text());
  const float k = s * 0.001f;
  return vector{n.x * k, n.y * k, n.z * k};
}

std::int32_t process_hurt_push(void* unit, command_line* line) {
  actor* self = of(unit);
  const float e = read_value_of_line(self, line, "E4305",
                                     "process_hurt_push: Nincs megadva a bántás energiája a parancsban: %s");
  // Only the hurt depends on this flag; an actor that is not vulnerable is still pushed.
  if (self->vulnerable == 1) {
    // hurt can make the owner destroy the actor, and the steps below still use self. The guard
    // must therefore stand before the call and be asked straight after it.
    actor_guard guard(self);
    self->hurt(0, e);
    if (guard.gone()) return 0;  // the owner ended with the hurt
  }
  const char* first = line->next_word();
  if (first == nullptr)
    actor_fatal_text(self, body, "E4306",
                     "process_hurt_push: Nincs megadva a bántás sebessége vagy az aktiv elem, aki ellök: %s",
                     line->get_text());
  const vector push = read_push(self, line, first);
  vector v{};
  self->mover.get_speed(&v);
  // The push is added to the present speed, while the "speed" command replaces it.
  v = vector{v.x + push.x, v.y + push.y, v.z + push.z};
  self->mover.set_speed(&v);
  // The factor drops to 0 and is then led back to 1 over half a second, whatever it was before the
  // push.
  self->set_speed_factor(0.0f);
  self->ramp_speed_factor(1.0f, 0.5f);
  return 0;
}

// The null entry ends the table; dispatch is given no length, so it must stay last.
const command_entry hurt_commands[] = {
    {"simple", &process_hurt_simple}, {"hot", &process_hurt_hot},     {"die", &process_hurt_die},
    {"push", &process_hurt_push},     {"crush", &process_hurt_crush}, {nullptr, nullptr},
};

std::int32_t process_hurt(void* unit, command_line* line) {
  if (line->dispatch(unit, hurt_commands) == 0)
    actor_fatal_text(of(unit), body, "E4310", "process_hurt: Ismeretlen bántás parancs: %s", line->get_text());
  return 0;
}

// "set_energy" sets the energy and "energy" adds to it, so the two words must not be swapped.
const command_entry actor_commands[] = {
    {"position", &process_set_position},
    {"direction", &process_set_direction},
    {"speed", &process_set_speed},
    {"offset", &process_set_offset},
    {"body_height", &process_set_body_height},
    {"head_height", &process_set_head_height},
    {"top_sphere_radius", &process_set_top_sphere_radius},
    {"top_sphere_height", &process_set_top_sphere_height},
    {"bottom_sphere_radius", &process_set_bottom_sphere_radius},
    {"hurt", &process_hurt},
    {"set_energy", &process_set_energy},
    {"energy", &process_add_energy},
    {nullptr, nullptr},
};

}  // namespace

std::int32_t actor::process(actor* self, command_line* line) {
  if (line->dispatch(self, actor_commands) == 0)
    actor_fatal_text(self, actor_label::body, "E4313", "process: Ismeretlen szoveges parancs: %s", line->get_text());
  return 0;
}
