/*
 * Runs text commands that attach a lens flare to a host effect and keep its piece placed in front
 * of the active camera. The commands work on a settings record in the host, whose chunk holds the
 * flare object, and reach a live flare through messages over the host's effect point. A flare
 * takes its world position from its object's carrier, which either follows a scene chunk or stands
 * at a fixed place. On each object callback that position is turned into a camera-space placement.
 * The build command has to run before the others, because it initialises the chunk they test,
 * unload or destroy.
 */
#include "elements/generators/effects/lens_flare.h"

#include <cstddef>

#include "core/active_control.h"
#include "core/chunk_connect.h"
#include "core/messages.h"
#include "elements/generators/effects/effect_report.h"
#include "elements/generators/effects/effect_settings.h"
#include "elements/generators/effects/game_effect_main.h"
#include "elements/logic/element_class.h"
#include "elements/logic/element_frame.h"
#include "render/scene/camera.h"
#include "render/scene/piece.h"
#include "render/scene/scene_frame.h"
#include "shell/devices/scene_device.h"

// Active control hands out pointer-aligned blocks.
static_assert(alignof(lens_flare) <= alignof(void*));

namespace {

const char* const group_label = "game effect";
const char* const unit_label = "lens flare";

lens_flare_settings* settings_of(game_effect_main* host) { return host->settings<lens_flare_settings>(); }
game_effect_main* host_of(void* unit) { return static_cast<game_effect_main*>(unit); }

// Does not return, and callers depend on that: they go on to use a name or chunk right after the
// check that leads here.
[[noreturn]] void kind_fatal_text(game_effect_main* host, const char* code, const char* format, const char* text) {
  owner_callback trail = host->trail_callback();
  effect_fatal_owner_text(group_label, unit_label, code, format, text, &trail);
}

// Returns 0 when the load fails, which callers treat as fatal. The project file is set before the
// load, and the name is first copied into a local buffer of element_text_size characters.
int connect_in_scene(chunk_connect* connection, const char* name) {
  scene::set_project_file_of(connection);
  char names[element_text_size];
  element_copy_text(names, name);
  return connection->load(names);
}

std::int32_t build_lens_flare_effect(void* unit, command_line*) {
  lens_flare_settings* s = settings_of(host_of(unit));
  s->flare_object_chunk.init();
  s->flare_on = 0;
  return 0;
}

// Releases only the settings' chunk; a live flare ends separately, on msg_effect_remove.
std::int32_t remove_lens_flare_effect(void* unit, command_line*) {
  settings_of(host_of(unit))->flare_object_chunk.destroy();
  return 0;
}

std::int32_t process_create(void* unit, command_line* line) {
  game_effect_main* host = host_of(unit);
  lens_flare_settings* s = settings_of(host);
  auto* flare = static_cast<lens_flare*>(global_active_control.create_element(&lens_flare::class_handler));
  // From here on, the host's drop, set and remove messages can reach this flare.
  host->effect_point.connect(&flare->effect_point);
  const char* name = line->next_word();
  if (name == nullptr)
    kind_fatal_text(host, "E4044", "process_create(lens flare): Nincs megadva a follow (vagy a pozició) chunk: %s !",
                    line->get_text());
  chunk_connect followed;
  followed.init();
  if (!connect_in_scene(&followed, name))
    kind_fatal_text(host, "E4045", "process_create(lens flare): Nem jo follow chunk van megadva: %s !", name);
  // Offers the flare's follow point to the chunk. Whether it ends up connected decides between
  // following and standing still.
  command join[2] = {command_word(std::int32_t{msg_connect_default}), command_word(&flare->follow_point)};
  followed.send_command(join);
  if (flare->follow_point.is_connected()) {
    command carry[2] = {command_word(std::int32_t{msg_connect_operator}),
                        command_word(&flare->object.carrier.operator_point)};
    flare->follow_point.send(carry);
  } else {
    // Nothing to follow, so the chunk is asked once for its position: slots 0 to 2 hold the
    // coordinates and slot 3 the room.
    command out[4] = {};
    followed.get_position(out);
    const place at{vector{command_float(out, 0), command_float(out, 1), command_float(out, 2)},
                   command_ptr<room>(out, 3)};
    flare->object.carrier.set_static_place(&at);
  }
  // Picks up an object that set_object loaded before this flare existed; a later set_object
  // delivers its piece by message instead.
  if (s->flare_object_chunk.is_linked()) {
    const auto* source = static_cast<const piece*>(s->flare_object_chunk.get_object());
    if (source != nullptr) {
      flare->object.set_piece(source);
      flare->object.shown->flags |= piece_flag::camera_space | piece_flag::no_depth_test;
    }
  }
  followed.destroy();
  return 0;
}

std::int32_t process_set_object(void* unit, command_line* line) {
  game_effect_main* host = host_of(unit);
  lens_flare_settings* s = settings_of(host);
  // The flare must let go of its piece before the unload below, and it also ignores a new piece
  // while it still has one.
  command drop[1] = {command_word(std::int32_t{msg_effect_drop_object})};
  host->effect_point.send(drop);
  s->flare_object_chunk.unload();
  const char* name = line->next_word();
  // Without a name the command just clears the object.
  if (name == nullptr) return 0;
  if (!connect_in_scene(&s->flare_object_chunk, name))
    kind_fatal_text(host, "E4046", "process_set_object: Nem tudtuk betolteni az object-et: %s !", name);
  if (!s->flare_object_chunk.is_object2()) kind_fatal_text(host, "E4047", "set_object: Ez nem object: %s !", name);
  const char* word = line->next_word();
  // Only the exact word "on" gives 1; a missing word or any other, such as "On" or "one", gives 0.
  s->flare_on = (word != nullptr && word[0] == 'o' && word[1] == 'n' && word[2] == '\0') ? 1 : 0;
  command give[3] = {command_word(std::int32_t{msg_effect_set_object}), command_word(s->flare_object_chunk.get_object()),
                     command_word(static_cast<std::int32_t>(s->flare_on))};
  host->effect_point.send(give);
  return 0;
}

const command_entry lens_flare_commands[] = {
    {"build_effect", &build_lens_flare_effect},
    {"remove_effect", &remove_lens_flare_effect},
    {"create", &process_create},
    {"set_object", &process_set_object},
    {nullptr, nullptr},
};

// Steps back from the member's address to the whole flare, so it is valid only for a flare's
// effect_point.
lens_flare* flare_of(connect_point* point) { return unit_of<lens_flare>(point, offsetof(lens_flare, effect_point)); }

[[noreturn]] void flare_fatal(lens_flare* self, const char* code, const char* message) {
  effect_fatal_point(group_label, unit_label, code, message, &self->effect_point);
}

}  // namespace

void process_lens_flare_effect(game_effect_main* host, command_line* line) {
  if (line->dispatch(host, lens_flare_commands)) return;
  kind_fatal_text(host, "E4048", "process_lens_flare_effect: Ismeretlen szoveges parancs: %s", line->get_text());
}

void lens_flare::construct() {
  effect_point.init(&lens_flare::effect_connect);
  follow_point.init(&empty_connect_handler);
  on = 0;
  object.owner = owner_callback{this, &lens_flare::object_owner};
  object.construct();
}

void lens_flare::destruct() {
  object.destruct();
  element_unlink_point(&follow_point);
  element_unlink_point(&effect_point);
}

// Moves the carrier's world position into view space and writes it to the shown piece. With no
// camera or no piece it returns early and leaves placement and visibility as they were.
void lens_flare::place_in_view() {
  const camera* cam = scene_frame.active_camera;
  if (cam == nullptr || object.has_piece != 1) return;
  place at{};
  object.carrier.get_place(&at);
  vector p;
  placement::to_world(&p, &at.position, &cam->view);
  // A point that fails the near clip test hides the piece, and a later call that passes shows it
  // again.
  if (cam->test_near_clip(&p)) {
    object.set_visible(0);
    return;
  }
  // Scale grows in step with depth, cancelling perspective so the flare keeps its size on screen:
  // at depth 200 the axes are twice as long as at depth 100.
  const float s = p.z * lens_flare_depth_scale;
  placement& shown = object.shown->place;
  shown.position = p;
  // The axes carry scale but no rotation, so in camera space the piece keeps facing the viewer
  // however the camera turns.
  shown.axis_x = vector{s, 0.0f, 0.0f};
  shown.axis_y = vector{0.0f, s, 0.0f};
  shown.axis_z = vector{0.0f, 0.0f, s};
  object.set_visible(1);
}

std::int32_t lens_flare::class_handler(connect_point* point, command* cmd) {
  return element_class_handler<lens_flare>(point, cmd);
}

std::int32_t lens_flare::effect_connect(connect_point* point, command* cmd) {
  lens_flare* self = flare_of(point);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      return effect_identify_point(cmd, group_label, unit_label, &self->effect_point);
    case msg_effect_remove:
      // The flare is gone after this call, so self must not be used again.
      global_active_control.destroy_element(self);
      return 0;
    case msg_effect_drop_object:
      self->object.drop_piece();
      return 0;
    case msg_effect_set_object:
      // A second piece is ignored until msg_effect_drop_object has cleared the first.
      if (self->object.has_piece != 1) {
        self->object.set_piece(command_ptr<const piece>(cmd, 1));
        self->object.shown->flags |=
            piece_flag::camera_space | piece_flag::no_depth_test | piece_flag::point_visibility;
        self->on = static_cast<std::uint32_t>(command_int(cmd, 2));
      }
      return 0;
    default:
      flare_fatal(self, "E5085", "effect_connect: Nem kiertekelheto command !");
  }
}

std::int32_t lens_flare::object_owner(void* owner, command* cmd) {
  auto* self = static_cast<lens_flare*>(owner);
  switch (command_int(cmd, 0)) {
    case msg_identify:
      return effect_identify_point(cmd, group_label, unit_label, &self->effect_point);
    case msg_effect_object:
      // Recomputed on every such message, so the flare tracks both the camera and the followed
      // chunk.
      self->place_in_view();
      return 0;
    default:
      flare_fatal(self, "E5086", "object: Nem kiertekelheto command !");
  }
}
