/*
 * Fills the renderer's clock hooks with units of the shell. The renderer sees a timer user as an
 * untyped pointer: construct_user makes it, schedule books a message for it through event_control,
 * and the timer's call comes back through handler to the connect handler given at construction.
 */
#include "shell/render_clock.h"

#include <cstddef>

#include "core/active_control.h"
#include "render/texture/texture.h"
#include "shell/event_control.h"
#include "shell/timed_control.h"

namespace {

// A timer user whose events go to a connect handler (the renderer's units
// answer through connect points); a plain allocation of active control.
struct connected_timer_user {
  timer_user_record user;
  connect_point point;

  static std::int32_t handler(timer_user_record* user, command* cmd) {
    // The timer hands over only its own record, so the offset of that member is taken off to reach
    // the struct around it.
    auto* self = reinterpret_cast<connected_timer_user*>(reinterpret_cast<char*>(user) -
                                                         offsetof(connected_timer_user, user));
    return self->point.handler(&self->point, cmd);
  }
};

void* construct_user(connect_handler handler) {
  auto* self = static_cast<connected_timer_user*>(
      global_active_control.allocate(static_cast<std::int32_t>(sizeof(connected_timer_user))));
  self->point.init(handler);
  self->user.construct(&connected_timer_user::handler);
  return self;
}

void destroy_user(void* user) {
  auto* self = static_cast<connected_timer_user*>(user);
  // The timer record is destroyed before the memory that holds it goes back.
  self->user.destroy();
  global_active_control.destroy_element(self);
}

void schedule(void* user, float time, std::int32_t message) {
  const command words[1] = {command_word(message)};
  event_control.schedule_message(&static_cast<connected_timer_user*>(user)->user, time, words, 1);
}

float game_time() { return timed_control.game_time; }

}  // namespace

void render_clock_fill() { render_clock = render_clock_hooks{construct_user, destroy_user, schedule, game_time}; }
