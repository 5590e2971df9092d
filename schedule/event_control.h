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

struct event_queue;

// Embedded in every unit that receives timed events.
struct timer_user_record {
  timer_handler handler;
  ring_node ring;                // owners' own rings of users
  event_queue* queue;            // the queue that holds it (null: no events)
  std::uintptr_t queue_index;    // its entry in that queue
  timed_event* first_event;      // earliest queued event, null when none
  std::uintptr_t* mode_cell;     // its cell in its mode's user list
  std::int32_t mode;             // game mode in force at construction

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

// The queue of the users that have events: a 4-ary heap of entries ordered
// by (time of the first event, most recent placement first). That is the
// order of a sorted list of users in which a user is placed after every user
// whose first event is strictly earlier and in front of every user whose
// first event is at the same time or later; it is placed again whenever its
// first event changes. The entries live in one array from the global memory
// that doubles when full.
struct event_queue_entry {
  float time;
  std::uint64_t order;  // placement count: higher goes first among equal times
  timer_user_record* user;
};

struct event_queue {
  event_queue_entry* entries;
  std::uint32_t count;
  std::uint32_t capacity;

  void init() {
    entries = nullptr;
    count = capacity = 0;
  }
  timer_user_record* head() const { return count ? entries[0].user : nullptr; }
  void insert(timer_user_record* user);
  void remove(timer_user_record* user);
  // The user's first event changed: it is placed again.
  void place_again(timer_user_record* user);
  // Adds delta to every queued event, keeping the queue's order.
  void shift(float delta);
  void release();
};

struct event_mode_set {
  std::int32_t saved;
  std::uintptr_t users;  // the mode's timer-user list (user_lists)
  float target_time;
  float event_time;
};

struct event_control_class {
  chain_pool user_lists;  // the per-mode timer-user lists
  memory_fix event_pool;
  std::uintptr_t users;       // timer-user list of the current mode
  connect_point clock_point;  // timer_user; linked with the timed control
  connect_point loop_point;   // empty handler; peers receive msg_tick
  std::int32_t same_moment_count;
  float same_moment_window_end;
  // The queue of each mode's set: [0] mode 0, [1] play, [2] option menu.
  event_queue queues[3];
  event_queue* queue;       // the current mode's
  std::uint64_t placements; // placement counter of the queue order
  float target_time;  // the game time up to which this step delivers
  float event_time;   // "now" for every unit that schedules
  std::int32_t game_mode;
  event_mode_set saved[2];  // mode 1, any other mode
  // The loop users' tick while it is being sent: a mode switch inside the
  // send (the menu left in its input read) gives the users after it the
  // new mode's target time, not the old mode's.
  command* tick_in_send;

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
  timed_event* first_queued() const { return queue->count ? queue->entries[0].user->first_event : nullptr; }

  static std::int32_t timer_user(connect_point* point, command* cmd);
};

extern event_control_class event_control;
