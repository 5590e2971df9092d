/*
 * Delivers timed events to their users in time order and sends the loop users one tick per step. A
 * user keeps its events in a sorted list, and a heap holds one entry for each user with events,
 * keyed by that user's first event. Delivery takes the user at the heap's head, unlinks its first
 * event, calls the handler and gives the event back to the pool. The list and the heap entry must
 * change together, so a new first event means a new placement. Users, queue and times form one set
 * per game mode, and set_mode swaps the set in force.
 */
#include "schedule/event_control.h"

#include <cstring>

#include "core/active_control.h"
#include "core/configuration.h"
#include "core/messages.h"
#include "core/report.h"
#include "schedule/timed_control.h"

event_control_class event_control;

namespace {
constexpr const char* group_label = "game system";
constexpr const char* unit_label = "event control";
}  // namespace

// ---- Ring nodes -------------------------------------------------------------

void ring_node::link_before(ring_node* at) {
  next = at;
  prev = at->prev;
  // The old neighbour is reached through at->prev, so it must be linked before the next line
  // overwrites that pointer.
  at->prev->next = this;
  at->prev = this;
}

void ring_node::unlink() {
  prev->next = next;
  next->prev = prev;
  // Pointing at itself makes a second unlink harmless: it then rewrites only its own two pointers.
  next = prev = this;
}

namespace {

// ---- Timer-user lists --------------------------------------------------------
// A mode's users are a chain of the game chain pool. The chain's last slot is
// the sentinel and holds the head of the list of freed cells (0: none); a
// freed cell holds (next freed cell | 1), the last freed cell 1. Cells hold
// record addresses, so bit 0 tells them apart.

constexpr std::uintptr_t free_tag = 1;

chain_pool& user_pool() { return event_control.user_lists; }

// Reuses a freed cell first. With none free, the old sentinel becomes the cell and a slot appended
// behind it becomes the new sentinel, so n cells take n + 1 slots. The caller must store its
// record at once: a cell holding 0 has bit 0 clear and counts as used.
std::uintptr_t* take_cell(std::uintptr_t* list) {
  chain_pool& pool = user_pool();
  if (*list == empty_chain) {
    std::uintptr_t* cell = pool.append(list);
    *cell = 0;
    *pool.append(list) = 0;
    return cell;
  }
  // The list's value is also the address of its last slot, so the sentinel is reached without a
  // walk.
  auto* sentinel = reinterpret_cast<std::uintptr_t*>(*list);
  if (*sentinel != 0) {
    auto* head = reinterpret_cast<std::uintptr_t*>(*sentinel);
    *sentinel = *head & ~free_tag;
    *head = 0;
    return head;
  }
  *pool.append(list) = 0;
  *sentinel = 0;
  return sentinel;
}

// Pushes the cell on the freed list and moves no other cell, so the addresses users keep in
// mode_cell stay valid. Freeing A and then B leaves the sentinel holding B, B holding A | 1, and A
// holding 1.
void release_cell(std::uintptr_t* list, std::uintptr_t* cell) {
  if (*list == empty_chain) return;
  auto* sentinel = reinterpret_cast<std::uintptr_t*>(*list);
  *cell = *sentinel | free_tag;
  *sentinel = reinterpret_cast<std::uintptr_t>(cell);
}

// From cell on, the first cell that holds a user, or null at the sentinel.
std::uintptr_t* used_cell(std::uintptr_t list, std::uintptr_t* cell) {
  auto* sentinel = reinterpret_cast<std::uintptr_t*>(list);
  while (cell != nullptr && cell != sentinel) {
    if ((*cell & free_tag) == 0) return cell;
    cell = user_pool().next_slot(list, cell);
  }
  return nullptr;
}
std::uintptr_t* first_user_cell(std::uintptr_t list) { return used_cell(list, user_pool().first_slot(list)); }
std::uintptr_t* next_user_cell(std::uintptr_t list, std::uintptr_t* cell) {
  return used_cell(list, user_pool().next_slot(list, cell));
}

// ---- The queue of users ------------------------------------------------------

constexpr std::uint32_t queue_arity = 4;
constexpr std::uint32_t queue_first_capacity = 64;

// a runs before b.
bool runs_before(const event_queue_entry& a, const event_queue_entry& b) {
  // Two less-than tests instead of an equality send a time that is not a number to the placement
  // order too. With two users at time 100, placement 7 runs before placement 5.
  if (a.time < b.time) return true;
  if (b.time < a.time) return false;
  return a.order > b.order;
}

// Writes the entry and its user's index together, because remove and place_again find an entry by
// that index alone.
void put(event_queue* q, std::uint32_t i, const event_queue_entry& entry) {
  q->entries[i] = entry;
  entry.user->queue_index = i;
}

// Holds the entry aside and moves later-running parents down until its place is found. Entries 5
// to 8 share parent 1, since (5 - 1) / 4 and (8 - 1) / 4 both give 1.
void sift_up(event_queue* q, std::uint32_t i) {
  const event_queue_entry entry = q->entries[i];
  while (i > 0) {
    const std::uint32_t parent = (i - 1) / queue_arity;
    if (!runs_before(entry, q->entries[parent])) break;
    put(q, i, q->entries[parent]);
    i = parent;
  }
  put(q, i, entry);
}

// Moves the child that runs first up into the gap until none runs before the held entry.
void sift_down(event_queue* q, std::uint32_t i) {
  const event_queue_entry entry = q->entries[i];
  for (;;) {
    const std::uint32_t first = i * queue_arity + 1;
    if (first >= q->count) break;
    // The last group of children may be partial: for i = 1 and count = 7, only entries 5 and 6 are
    // compared.
    const std::uint32_t end = first + queue_arity < q->count ? first + queue_arity : q->count;
    std::uint32_t best = first;
    for (std::uint32_t c = first + 1; c < end; ++c)
      if (runs_before(q->entries[c], q->entries[best])) best = c;
    if (!runs_before(q->entries[best], entry)) break;
    put(q, i, q->entries[best]);
    i = best;
  }
  put(q, i, entry);
}

// Whether t + delta is the exact sum (two-sum error term of zero).
bool adds_exactly(float t, float delta) {
  // Needs strict float arithmetic: reordering the terms would make the error vanish. For t =
  // 16777216 and delta = 1, s stays 16777216, bv is 0 and the error is 1, so the sum is not exact.
  // An infinite or undefined time also counts as inexact.
  const float s = t + delta;
  const float bv = s - t;
  const float av = s - bv;
  return (t - av) + (delta - bv) == 0.0f;
}

// The current mode must be tested first: its saved block may hold an old copy of the list, while
// the live one is in users.
std::uintptr_t* mode_list(std::int32_t mode) {
  if (mode == event_control.game_mode) return &event_control.users;
  return mode == 1 ? &event_control.saved[0].users : &event_control.saved[1].users;
}

std::int32_t block_index(std::int32_t mode) { return mode == 1 ? 0 : 1; }
std::int32_t head_index(std::int32_t mode) { return mode == 1 ? 1 : (mode == 0 ? 0 : 2); }

[[noreturn]] void fatal_here(const char* code, const char* message) {
  report_begin(group_label, unit_label, code);
  report_message(message);
  report_name_piece("");
  report_end();
}

}  // namespace

// ---- The queue ---------------------------------------------------------------------

void event_queue::insert(timer_user_record* user) {
  // Capacity goes 64, 128, 256 and so on. Users hold an index and not an entry address, so moving
  // the array leaves them valid.
  if (count == capacity) {
    const std::uint32_t grown = capacity ? capacity * 2 : queue_first_capacity;
    auto* bigger = static_cast<event_queue_entry*>(
        global_memory.allocate(static_cast<std::int32_t>(grown * sizeof(event_queue_entry))));
    if (count) std::memcpy(bigger, entries, count * sizeof(event_queue_entry));
    if (entries) global_memory.release_piece(entries);
    entries = bigger;
    capacity = grown;
  }
  user->queue = this;
  // The user must already have its first event, whose time is read here. The raised counter puts
  // it ahead of users with an equal time.
  put(this, count, event_queue_entry{user->first_event->time, ++event_control.placements, user});
  sift_up(this, count++);
}

// Fills the hole with the last entry, so the array stays dense. If the removed entry was the last
// one, nothing has to move.
void event_queue::remove(timer_user_record* user) {
  const auto i = static_cast<std::uint32_t>(user->queue_index);
  user->queue = nullptr;
  --count;
  if (i == count) return;
  timer_user_record* moved = entries[count].user;
  put(this, i, entries[count]);
  // The moved entry may come from another branch and run before its new parent, so both directions
  // are tried. The second call reads queue_index again because the first may have changed it.
  sift_up(this, i);
  sift_down(this, static_cast<std::uint32_t>(moved->queue_index));
}

// Takes a new placement number even when the time is unchanged, so the user goes ahead of others
// at that time. A user with two events at 100 thus gets both before another user waiting at 100.
void event_queue::place_again(timer_user_record* user) {
  const auto i = static_cast<std::uint32_t>(user->queue_index);
  entries[i].time = user->first_event->time;
  entries[i].order = ++event_control.placements;
  sift_up(this, i);
  sift_down(this, static_cast<std::uint32_t>(user->queue_index));
}

// When every first time moves exactly, distinct times stay distinct and the
// heap keeps its order. Otherwise the shift can make distinct times equal:
// the users are taken out in the order they had and numbered again, and the
// sorted array is the new heap. (Taken out of the heap rather than sorted: a
// time that is not a number must not break a sort.)
void event_queue::shift(float delta) {
  bool exact = true;
  for (std::uint32_t i = 0; i < count; ++i)
    if (!adds_exactly(entries[i].time, delta)) exact = false;
  // A single entry has no order to lose, so it only needs its new time.
  if (!exact && count > 1) {
    const std::uint32_t n = count;
    auto* sorted = static_cast<event_queue_entry*>(
        global_memory.allocate(static_cast<std::int32_t>(n * sizeof(event_queue_entry))));
    // Each pass copies the head out and lets the last entry sink from the root. Indexes of users
    // already taken out are stale until the numbering below.
    for (std::uint32_t k = 0; k < n; ++k) {
      sorted[k] = entries[0];
      if (--count > 0) {
        put(this, 0, entries[count]);
        sift_down(this, 0);
      }
    }
    std::memcpy(entries, sorted, n * sizeof(event_queue_entry));
    global_memory.release_piece(sorted);
    count = n;
    // Earlier entries get higher numbers, so ties made by the shift keep the old order. With
    // placements at 10 and three users, they get 13, 12 and 11, and the counter becomes 13.
    std::uint64_t order = event_control.placements + n;
    event_control.placements = order;
    for (std::uint32_t i = 0; i < n; ++i) {
      entries[i].order = order--;
      entries[i].user->queue_index = i;
    }
  }
  // Rounding never reverses two times shifted by the same delta, so each user's own list stays
  // sorted.
  for (std::uint32_t i = 0; i < count; ++i) {
    timer_user_record* user = entries[i].user;
    for (timed_event* e = user->first_event; e != nullptr; e = e->next) e->time += delta;
    entries[i].time = user->first_event->time;
  }
}

void event_queue::release() {
  // Clearing the fields afterwards lets a later insert start again with a new array.
  if (entries) global_memory.release_piece(entries);
  init();
}

// ---- Timer users -----------------------------------------------------------------

void timer_user_record::construct(timer_handler h) {
  handler = h;
  ring.init();
  queue = nullptr;
  queue_index = 0;
  first_event = nullptr;
  // Kept so that destroy finds the right list even when another mode is in force by then. The
  // record must not move while it lives, as its cell and heap entry store its address.
  mode = event_control.game_mode;
  mode_cell = take_cell(&event_control.users);
  *mode_cell = reinterpret_cast<std::uintptr_t>(this);
}

void timer_user_record::construct_empty() { construct(&empty_timer_handler); }

// Gives the cell back first, so a walk over the mode's users no longer finds this one, then
// returns its queued events. The handler is still called for those, so its unit must be able to
// answer.
void timer_user_record::destroy() {
  release_cell(mode_list(mode), mode_cell);
  mode_cell = nullptr;
  ring.unlink();
  flush();
}

void timer_user_record::add_event(timed_event* event) {
  event->user = this;
  timed_event* old_first = first_event;
  // An event at the same time as the first goes in front of it, so equal times are delivered last
  // added first.
  if (old_first == nullptr || !(old_first->time < event->time)) {
    event->next = old_first;
    first_event = event;
    // Only a user without events joins the current mode's queue. After that its own queue pointer
    // is used, which stays right when the mode changes.
    if (old_first == nullptr)
      event_control.queue->insert(this);
    else
      queue->place_again(this);
    return;
  }
  timed_event* after = old_first;
  while (after->next != nullptr && after->next->time < event->time) after = after->next;
  // The first event is unchanged, so the heap needs no update. Adding 20 to 10, 20, 30 puts it
  // right after the 10.
  event->next = after->next;
  after->next = event;
}

// Taking the first event changes the user's key, so it leaves the heap or is placed again. A later
// event is only unlinked from the list, and one not found there is left as it is.
void timer_user_record::remove_event(timed_event* event) {
  if (first_event == event) {
    first_event = event->next;
    event->next = nullptr;
    if (first_event == nullptr)
      queue->remove(this);
    else
      queue->place_again(this);
    return;
  }
  timed_event* before = first_event;
  while (before != nullptr && before->next != event) before = before->next;
  if (before == nullptr) return;
  before->next = event->next;
  event->next = nullptr;
}

void timer_user_record::run_event_now(timed_event* event) {
  // Unlinked before the call, so the handler can add or flush events without meeting this one. It
  // is freed afterwards because the message lies inside it.
  remove_event(event);
  call(event->message);
  event_control.free_event(event);
}

// The handler gets the event's address while the event is still allocated; the address is dead
// once this returns.
void timer_user_record::return_event(timed_event* event, std::int32_t code) {
  remove_event(event);
  command cmd[2] = {command_word(code), command_word(event)};
  call(cmd);
  event_control.free_event(event);
}

// Asks the handler about each event in turn; an answer of 1 in word 3 takes it out. Matches are
// collected first and returned only after the walk. If A and C match out of A, B, C, then C is
// returned before A.
void timer_user_record::remove_by_query(std::int32_t key) {
  timed_event* removed = nullptr;  // last removed first
  timed_event* event = first_event;
  while (event != nullptr) {
    command ask[4] = {command_word(std::int32_t{msg_event_query}), command_word(key), command_word(event),
                      command_word(std::int32_t{0})};
    call(ask);
    // Read after the call, to include an event the handler added right behind this one, and before
    // remove_event clears the link. The handler must leave the event it is asked about in place.
    timed_event* next = event->next;
    if (command_int(ask, 3) == 1) {
      remove_event(event);
      event->next = removed;
      removed = event;
    }
    event = next;
  }
  while (removed != nullptr) {
    timed_event* next = removed->next;
    command cmd[2] = {command_word(std::int32_t{msg_event_returned}), command_word(removed)};
    call(cmd);
    event_control.free_event(removed);
    removed = next;
  }
}

// Takes the first event anew each time, so events that handlers add meanwhile are returned too. A
// handler that answers each return with a new event would keep this running.
void timer_user_record::flush() {
  while (first_event != nullptr) return_event(first_event, msg_event_returned);
}

void timer_user_record::shift(float delta) {
  if (first_event == nullptr) return;
  for (timed_event* e = first_event; e != nullptr; e = e->next) e->time += delta;
  // Only this user's times moved, so its place among the other users has to be found again.
  queue->place_again(this);
}

std::int32_t timer_user_record::is_current_mode() const { return mode == event_control.game_mode ? 1 : 0; }

std::int32_t empty_timer_handler(timer_user_record*, command* cmd) {
  if (command_int(cmd, 0) == msg_identify) {
    report_identify(command_ptr<char>(cmd, 1), "system", "connect", "");
    return 0;
  }
  fatal_report("system", "connect", "E5203", "Ures kapcsolat kezelo fuggvenyt hivtak !");
}

// ---- The event control -----------------------------------------------------------

void event_control_class::init() {
  const std::int32_t block = configuration.game_chain_block_size();
  memory_spec chain_spec = {&global_active_control.general_memory.child_point,
                            block * configuration.game_chain_first_blocks(),
                            block * configuration.game_chain_more_blocks(), block, block};
  user_lists.build(&chain_spec);
  clock_point.init(&event_control_class::timer_user);
  loop_point.init(&empty_connect_handler);
  tick_in_send = nullptr;
  const std::int32_t piece = static_cast<std::int32_t>(sizeof(timed_event));
  memory_spec spec = {&global_active_control.general_memory.child_point,
                      piece * configuration.event_pool_first_count(), piece * configuration.event_pool_more_count(),
                      piece, 4};
  event_pool.build(&spec);
  for (auto& q : queues) q.init();
  // Mode 0 is in force until the first set_mode, and its queue is the one used until then.
  queue = &queues[0];
  placements = 0;
  target_time = 0.0f;
  event_time = 0.0f;
  same_moment_count = 0;
  same_moment_window_end = 0.0f;
  timed_control.connect_child(&clock_point);
  users = empty_chain;
  game_mode = 0;
  for (auto& block : saved) {
    block.saved = 0;
    block.users = empty_chain;
    block.target_time = 0.0f;
    block.event_time = 0.0f;
  }
}

void event_control_class::schedule(timed_event* event) { event->user->add_event(event); }

// The returned event stays valid only until it is delivered or returned. Words beyond count are 0,
// and words beyond the tenth are dropped.
timed_event* event_control_class::schedule_message(timer_user_record* user, float time, const command* message,
                                                    int count) {
  timed_event* event = new_event();
  event->time = time;
  event->user = user;
  event->next = nullptr;
  event->node.init();
  std::memset(event->message, 0, sizeof event->message);
  if (count > timed_event_message_words) count = timed_event_message_words;
  for (int i = 0; i < count; ++i) event->message[i] = message[i];
  schedule(event);
  return event;
}

void event_control_class::add_loop_user(connect_point* point) { point->connect(&loop_point); }

// Loop users get their tick first, then events due up to target_time are delivered. The queue, the
// target and the head are read anew on each pass, because a handler may add events, shift the
// clock or switch the mode.
void event_control_class::step() {
  same_moment_window_end = event_time;
  same_moment_count = 0;
  target_time = timed_control.game_time;
  command tick[2] = {command_word(std::int32_t{msg_tick}), command_word(target_time)};
  tick_in_send = tick;
  loop_point.send(tick);
  tick_in_send = nullptr;

  const float window = configuration.same_moment_window();
  const std::int32_t limit = configuration.same_moment_limit();
  for (;;) {
    timer_user_record* user = queue->head();
    if (user == nullptr) return;
    timed_event* event = user->first_event;
    if (event->time > target_time) return;
    // Keeps "now" from going back: with event_time at 120, a late event due at 100 is delivered at
    // 120. Without due events it stays at the last delivery and does not follow target_time.
    if (!(event->time < event_time)) event_time = event->time;
    user->remove_event(event);

    const float d = event->time - same_moment_window_end;
    // Set before the handler runs, so that a clock shift made by the handler moves it too. With a
    // window of 5, events at 100 and 103 are one run, whose end becomes 108, and one at 110 starts
    // anew.
    same_moment_window_end = event->time + window;
    if (d <= 0.0f) {
      // The event that opens a run is not counted, so with a limit of 3 four are delivered and the
      // fifth is refused. Refused events still extend the window, so refusals go on until a gap.
      if (same_moment_count >= limit) {
        command refused[1] = {command_word(std::int32_t{msg_event_refused})};
        user->call(refused);
        command returned[2] = {command_word(std::int32_t{msg_event_returned}), command_word(event)};
        user->call(returned);
        free_event(event);
        continue;
      }
      ++same_moment_count;
    } else {
      same_moment_count = 0;
    }
    // From here on only the event is touched, so the handler may end its own user.
    user->call(event->message);
    free_event(event);
  }
}

// Stores the outgoing users and times, except for mode 0, then loads the incoming set or starts an
// empty one. The heaps need no copying, since each stays in its own element of queues.
void event_control_class::set_mode(std::int32_t mode) {
  if (mode == game_mode) return;
  if (game_mode != 0) {
    event_mode_set& block = saved[block_index(game_mode)];
    block.saved = 1;
    block.users = users;
    block.target_time = target_time;
    block.event_time = event_time;
  }
  game_mode = mode;
  queue = &queues[head_index(mode)];
  event_mode_set& block = saved[block_index(mode)];
  if (block.saved) {
    users = block.users;
    target_time = block.target_time;
    event_time = block.event_time;
  } else {
    queue->count = 0;
    users = empty_chain;
    target_time = 0.0f;
    event_time = 0.0f;
  }
  if (tick_in_send != nullptr) command_set_float(tick_in_send, 1, target_time);
}

// Only the event queue is updated here; clearing the ring head or unlinking the nodes is left to
// the owner or its handler.
void event_control_class::return_listed_events(ring_node* head, std::int32_t code) {
  ring_node* node = head->next;
  while (node != head) {
    // Read before return_event frees the event that contains this node. The handler must not free
    // the next one.
    ring_node* next = node->next;
    timed_event* event = timed_event::of_node(node);
    event->user->return_event(event, code);
    node = next;
  }
}

void event_control_class::release() {
  chain_pool& pool = user_pool();
  pool.clear(&users);
  // The block of the current mode holds a copy of the current list.
  for (int i = 0; i < 2; ++i) {
    if (saved[i].saved && (game_mode == 0 || block_index(game_mode) != i)) pool.clear(&saved[i].users);
    saved[i].saved = 0;
  }
  clock_point.disconnect_all();
  loop_point.disconnect_all();
  event_pool.give_blocks_back();
  event_pool.destroy();
  for (auto& q : queues) q.release();
  user_lists.memory.give_blocks_back();
  user_lists.destroy();
}

std::int32_t event_control_class::timer_user(connect_point*, command* cmd) {
  switch (command_int(cmd, 0)) {
    case msg_identify:
      report_identify(command_ptr<char>(cmd, 1), group_label, unit_label, "");
      return 0;
    case msg_clock_shift: {
      const float delta = command_float(cmd, 1);
      // All three times move by the same delta, so what is due and which events share a moment
      // stay the same. Other modes' sets are not touched.
      event_control.target_time += delta;
      event_control.event_time += delta;
      event_control.same_moment_window_end += delta;
      // Done before the users are told, so a handler that schedules in reply adds its event to
      // times already shifted.
      event_control.queue->shift(delta);
      command shifted[2] = {command_word(std::int32_t{msg_clock_shifted}), command_word(delta)};
      // The list is read again after each call: handlers may make or end users.
      for (std::uintptr_t* cell = first_user_cell(event_control.users); cell != nullptr;
           cell = next_user_cell(event_control.users, cell)) {
        auto* user = reinterpret_cast<timer_user_record*>(*cell);
        user->call(shifted);
        // Restored for the next user, as a handler may have written to the command.
        shifted[1] = command_word(delta);
      }
      return 0;
    }
    case msg_clock_shift_done:
      return 0;
    default:
      fatal_here("E5155", "timer_user: Nem kiertekelheto command !");
  }
}
