// The game's one scheduler: timed events delivered to timer users at their
// game time, one set of users and queued events per game mode, the loop
// users' per-frame tick and the same-moment limit. Keeps no clock of its own
// (the timed control's game time is the target of each step).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/chain_pool.h"
#include "core/command.h"
#include "core/connect.h"
#include "core/memory_fix.h"

struct timer_user_record;
struct timed_event;

// A ring node {next, prev}; an unlinked node points to itself.
struct ring_node {
  ring_node* next;
  ring_node* prev;

  void init() { next = prev = this; }
  // Links this node in front of `at` (at the tail when `at` is the head).
  void link_before(ring_node* at);
  void unlink();
};

// The handler of a timer user: receives the events' messages and the event
// control's notices; finds its unit from the record's place in the unit.
using timer_handler = std::int32_t (*)(timer_user_record* user, command* cmd);

constexpr int timed_event_message_words = 10;

// One queued event. Taken from the event pool (event_control::new_event),
// given back by the event control after delivery or return.
struct timed_event {
  float time;               // game time (ms) at which it is due
  timer_user_record* user;  // the receiver
  timed_event* next;        // the user's next event, in time order
  command message[timed_event_message_words];  // number and up to 9 words
  ring_node node;  // the scheduling unit's own list (return_listed_events)

  static timed_event* of_node(ring_node* n) {
    return reinterpret_cast<timed_event*>(reinterpret_cast<char*>(n) - offsetof(timed_event, node));
  }
};

// Embedded in every unit that receives timed events.
//
// The event control keeps the users that have events in a pairing heap
// ordered by (time of the first event, most recent placement first), which
// is the order of the sorted queue of users that the game expects: a user
// goes after every user whose first event is strictly earlier and in front of
// every user whose first event is at the same time or later.
struct timer_user_record {
  timer_handler handler;
  ring_node ring;                    // owners' own rings of users
  timer_user_record* queue_prev;     // heap: parent, or the left sibling
  timer_user_record* queue_child;    // heap: first child
  timer_user_record* queue_sibling;  // heap: right sibling
  timer_user_record** queue_root;    // the heap it is in (null: none)
  std::uint64_t queue_order;         // placement count: later placements go first
  timed_event* first_event;          // earliest queued event, null when none
  std::uintptr_t* mode_cell;         // its cell in its mode's user list
  std::int32_t mode;                 // game mode in force at construction
  float queue_time;                  // heap key: the first event's time

  void construct(timer_handler h);
  // Constructs with empty_timer_handler.
  void construct_empty();
  void destroy();
  void add_event(timed_event* event);
  // Only for events queued for this user.
  void remove_event(timed_event* event);
  void run_event_now(timed_event* event);
  void return_event(timed_event* event, std::int32_t code);
  void remove_by_query(std::int32_t key);
  void flush();
  void shift(float delta);
  std::int32_t is_current_mode() const;
  std::int32_t call(command* cmd) { return handler(this, cmd); }
};

// For timer users that never receive events: E5203 on anything but msg_identify.
std::int32_t empty_timer_handler(timer_user_record* user, command* cmd);

struct event_mode_set {
  std::int32_t saved;
  std::uintptr_t users;  // the mode's timer-user list (game chain pool)
  float target_time;
  float event_time;
};

struct event_control_class {
  memory_fix event_pool;
  std::uintptr_t users;       // timer-user list of the current mode
  connect_point clock_point;  // timer_user; linked with the timed control
  connect_point loop_point;   // empty handler; peers receive msg_tick
  std::int32_t same_moment_count;
  float same_moment_window_end;
  // The queue head of each mode's set: [0] mode 0, [1] play, [2] option menu.
  timer_user_record* queue_heads[3];
  timer_user_record** queue_head;  // the current mode's entry
  std::uint64_t placements;        // placement counter of the queue order
  float target_time;  // the game time up to which this step delivers
  float event_time;   // "now" for every unit that schedules
  std::int32_t game_mode;
  event_mode_set saved[2];  // mode 1, any other mode

  void init();
  timed_event* new_event() { return static_cast<timed_event*>(event_pool.create()); }
  void schedule(timed_event* event);
  void free_event(timed_event* event) { event_pool.release(event); }
  // The usual scheduling in one call: an event for `user` at `time` with the
  // message of `count` words (at most timed_event_message_words).
  timed_event* schedule_message(timer_user_record* user, float time, const command* message, int count);
  void add_loop_user(connect_point* point);
  void step();
  void set_mode(std::int32_t mode);
  void return_listed_events(ring_node* head, std::int32_t code);
  void release();

  // The earliest queued event of the current mode, or null.
  timed_event* first_queued() const { return *queue_head ? (*queue_head)->first_event : nullptr; }

  static std::int32_t timer_user(connect_point* point, command* cmd);
};

extern event_control_class event_control;
