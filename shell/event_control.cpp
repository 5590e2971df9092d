/*
 * Delivers timed events to their receivers in time order, with a separate queue for each game
 * mode. A timer_user_record keeps its own events in a sorted list, and a pairing heap orders the
 * users by their first event, so step takes the heap root's first event out, calls the handler and
 * frees the event. Outside a clock shift, a change of a user's first event has to go through
 * enter_queue, place_again or leave_queue, or the heap key goes stale. Users also sit in a
 * per-mode cell list, through which a clock shift reaches those without events. init must run
 * before a user is constructed.
 */
#include "shell/event_control.h"

#include <cstring>

#include "core/active_control.h"
#include "core/configuration.h"
#include "core/messages.h"
#include "core/report.h"
#include "shell/game_system.h"
#include "shell/timed_control.h"

event_control_class event_control;

namespace {

constexpr const char* group_label = "game system";
constexpr const char* unit_label = "event control";

// ---- Ring nodes -------------------------------------------------------------

}  // namespace

// The node must not be in a ring already, since its old links are overwritten without repair.
// at->prev is read twice before it is replaced; replacing it earlier would lose the old tail. With
// a lone head, at->prev is the head itself, so the first insertion needs no special case.
void ring_node::link_before(ring_node* at) {
  next = at;
  prev = at->prev;
  at->prev->next = this;
  at->prev = this;
}

// The node ends up pointing to itself, so a second unlink only rewrites its own links and harms no
// ring.
void ring_node::unlink() {
  prev->next = next;
  next->prev = prev;
  next = prev = this;
}

namespace {

// ---- Timer-user lists --------------------------------------------------------
// A mode's users are a chain of the game chain pool. The chain's last slot is
// the sentinel and holds the head of the list of freed cells (0: none); a
// freed cell holds (next freed cell | 1), the last freed cell 1. Cells hold
// record addresses, so bit 0 tells them apart.

constexpr std::uintptr_t free_tag = 1;

chain_pool& user_pool() { return game_system.chains; }

// Returns a cell holding 0, which used_cell would take for a user, so the caller must store the
// record's address before the list is walked. Records keep the cell's address in mode_cell, so a
// cell must stay in place while its user lives.
std::uintptr_t* take_cell(std::uintptr_t* list) {
  chain_pool& pool = user_pool();
  if (*list == empty_chain) {
    std::uintptr_t* cell = pool.append(list);
    *cell = 0;
    *pool.append(list) = 0;
    return cell;
  }
  // Freed cells are reused last in, first out. If A was freed and then B, the sentinel holds B, B
  // holds A | 1 and A holds 1: this call returns B and leaves A in the sentinel, the next returns
  // A and leaves 0.
  auto* sentinel = reinterpret_cast<std::uintptr_t*>(*list);
  if (*sentinel != 0) {
    auto* head = reinterpret_cast<std::uintptr_t*>(*sentinel);
    *sentinel = *head & ~free_tag;
    *head = 0;
    return head;
  }
  *pool.append(list) = 0;
  *sentinel = 0;
  // With no freed cell, the old sentinel becomes the user's cell and the slot just appended is the
  // new sentinel with an empty freed list.
  return sentinel;
}

// The cell is tagged and stays in the chain, so a walk that stands on it can still go on to the
// next slot. An empty list has no sentinel to hang the cell on, and nothing is done.
void release_cell(std::uintptr_t* list, std::uintptr_t* cell) {
  if (*list == empty_chain) return;
  auto* sentinel = reinterpret_cast<std::uintptr_t*>(*list);
  *cell = *sentinel | free_tag;
  *sentinel = reinterpret_cast<std::uintptr_t>(cell);
}

// From cell on, the first cell that holds a user, or null at the sentinel.
std::uintptr_t* used_cell(std::uintptr_t list, std::uintptr_t* cell) {
  auto* sentinel = reinterpret_cast<std::uintptr_t*>(list);
  // The sentinel has to be tested before the tag: its content has bit 0 clear and would pass for a
  // user.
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

// ---- The queue of users: a pairing heap ---------------------------------------

// a runs before b.
bool runs_before(const timer_user_record* a, const timer_user_record* b) {
  const float ta = a->queue_time;
  const float tb = b->queue_time;
  if (ta < tb) return true;
  if (tb < ta) return false;
  // At equal times the larger placement number wins: of two users due at 100 with numbers 5 and 7,
  // the one with 7 runs first.
  return a->queue_order > b->queue_order;
}

// Melds two heap roots (either may be null); returns the new root.
timer_user_record* meld(timer_user_record* a, timer_user_record* b) {
  // When one side is null the other comes back untouched, so callers must pass roots whose
  // queue_prev and queue_sibling are already null.
  if (a == nullptr) return b;
  if (b == nullptr) return a;
  if (runs_before(b, a)) {
    timer_user_record* t = a;
    a = b;
    b = t;
  }
  // The losing root becomes the winner's first child. The former first child now has a left
  // sibling, so its queue_prev changes from the parent to b.
  b->queue_prev = a;
  b->queue_sibling = a->queue_child;
  if (a->queue_child) a->queue_child->queue_prev = b;
  a->queue_child = b;
  a->queue_sibling = nullptr;
  a->queue_prev = nullptr;
  return a;
}

// Two-pass pairing of a sibling list; returns the new root.
timer_user_record* merge_pairs(timer_user_record* first) {
  // Children a, b, c, d, e are first melded as (a,b), (c,d) and e, then joined from the last: e
  // with (c,d), and the result with (a,b). The stack is linked through queue_sibling, which is
  // free because each melded root has no sibling.
  if (first == nullptr) return nullptr;
  timer_user_record* stack = nullptr;  // melded pairs, last first
  while (first != nullptr) {
    timer_user_record* a = first;
    timer_user_record* b = a->queue_sibling;
    // The rest of the list is read before b's sibling link is cleared below, or it would be lost.
    first = b ? b->queue_sibling : nullptr;
    a->queue_sibling = nullptr;
    a->queue_prev = nullptr;
    if (b) {
      b->queue_sibling = nullptr;
      b->queue_prev = nullptr;
    }
    timer_user_record* m = meld(a, b);
    m->queue_sibling = stack;
    stack = m;
  }
  timer_user_record* root = stack;
  stack = stack->queue_sibling;
  root->queue_sibling = nullptr;
  while (stack != nullptr) {
    timer_user_record* next = stack->queue_sibling;
    stack->queue_sibling = nullptr;
    root = meld(stack, root);
    stack = next;
  }
  return root;
}

// Cuts a non-root node (with its subtree) out of its heap.
void cut(timer_user_record* user) {
  timer_user_record* prev = user->queue_prev;
  // queue_prev is the parent for a first child and the left sibling otherwise; this test tells
  // which link leads to the node. A root has a null queue_prev and must not come here.
  if (prev->queue_child == user)
    prev->queue_child = user->queue_sibling;
  else
    prev->queue_sibling = user->queue_sibling;
  if (user->queue_sibling) user->queue_sibling->queue_prev = prev;
  user->queue_prev = nullptr;
  user->queue_sibling = nullptr;
}

// Takes the user out of its heap.
void leave_queue(timer_user_record* user) {
  // The user must be in a queue. Its children are paired into one heap that takes its place or is
  // melded back, so no other user drops out; for a lone root the heap becomes null.
  timer_user_record** root = user->queue_root;
  if (*root == user) {
    *root = merge_pairs(user->queue_child);
  } else {
    cut(user);
    *root = meld(*root, merge_pairs(user->queue_child));
  }
  user->queue_child = nullptr;
  user->queue_root = nullptr;
}

void enter_queue(timer_user_record* user, timer_user_record** root) {
  // The user needs a first event here, as its time becomes the key. The fresh number is the
  // highest so far, which puts the user in front of others due at the same time.
  user->queue_order = ++event_control.placements;
  user->queue_time = user->first_event->time;
  user->queue_prev = user->queue_child = user->queue_sibling = nullptr;
  user->queue_root = root;
  *root = meld(*root, user);
}

// The user's first event changed: it is placed again (in front of the users
// whose first event is at the same time). `earlier` when the new first event
// is not later than the old one: the node only moves towards the root.
void place_again(timer_user_record* user, bool earlier) {
  timer_user_record** root = user->queue_root;
  // The key can only fall or stay equal, and the new number wins ties, so the user still runs
  // before its whole subtree. The subtree can therefore move with it, and a root simply stays
  // root.
  if (earlier) {
    user->queue_order = ++event_control.placements;
    user->queue_time = user->first_event->time;
    if (*root == user) return;
    cut(user);
    *root = meld(*root, user);
    return;
  }
  // A later key may belong behind the user's own children, so it leaves without them and enters
  // afresh. The root was read beforehand because leave_queue clears queue_root.
  leave_queue(user);
  enter_queue(user, root);
}

// Whether t + delta is the exact sum (two-sum error term of zero).
bool adds_exactly(float t, float delta) {
  // For t = 16777216 and delta = 1 the float sum stays 16777216, so bv is 0 and the error term is
  // 1: not exact. Float arithmetic must not be reassociated here, as algebra would reduce the term
  // to 0.
  const float s = t + delta;
  const float bv = s - t;
  const float av = s - bv;
  return (t - av) + (delta - bv) == 0.0f;
}

// Every user of a heap, each once (iterative walk over child and sibling
// links; the parent of a node is found through its left siblings).
template <typename Visit>
void each_in_heap(timer_user_record* root, Visit visit) {
  // visit may change times but not the heap links, which are read after it returns. At the end of
  // a sibling list the walk goes left to the first child and up to its parent; the root's null
  // queue_prev ends it.
  timer_user_record* node = root;
  while (node != nullptr) {
    visit(node);
    if (node->queue_child != nullptr) {
      node = node->queue_child;
      continue;
    }
    while (node != nullptr && node->queue_sibling == nullptr) {
      while (node->queue_prev != nullptr && node->queue_prev->queue_child != node) node = node->queue_prev;
      node = node->queue_prev;
    }
    if (node != nullptr) node = node->queue_sibling;
  }
}

// The queue of the current mode after a clock shift. When every first time
// moves exactly, distinct times stay distinct and the heap keeps its order.
// Otherwise the shift can make distinct times equal: the users are taken out
// in order and numbered again, so that they keep the order they had.
void shift_queue(timer_user_record** root, float delta) {
  bool exact = true;
  each_in_heap(*root, [&](timer_user_record* user) {
    // Only first events are tested, because they alone are heap keys. Later events may round, but
    // adding the same delta to a sorted list cannot reverse its order.
    if (!adds_exactly(user->first_event->time, delta)) exact = false;
  });
  if (exact) {
    each_in_heap(*root, [&](timer_user_record* user) {
      for (timed_event* e = user->first_event; e != nullptr; e = e->next) e->time += delta;
      user->queue_time = user->first_event->time;
    });
    return;
  }
  timer_user_record* ordered = nullptr;  // popped users, last first
  std::uint64_t count = 0;
  // Popping the root each time yields the users in running order, and chaining them through
  // queue_sibling reverses it.
  while (*root != nullptr) {
    timer_user_record* user = *root;
    *root = merge_pairs(user->queue_child);
    user->queue_child = nullptr;
    user->queue_sibling = ordered;
    ordered = user;
    ++count;
  }
  // `ordered` runs from the last user to the first: the last gets the
  // smallest number.
  std::uint64_t order = event_control.placements;
  // The whole range of numbers is reserved at once, so later placements still get higher ones.
  // With placements at 10 and users popped as A, B, C, C gets 11, B 12 and A 13; if their times
  // become equal, A still runs first.
  event_control.placements += count;
  timer_user_record* list = ordered;
  while (list != nullptr) {
    timer_user_record* next = list->queue_sibling;
    for (timed_event* e = list->first_event; e != nullptr; e = e->next) e->time += delta;
    list->queue_time = list->first_event->time;
    list->queue_order = ++order;
    list->queue_prev = list->queue_sibling = list->queue_child = nullptr;
    *root = meld(*root, list);
    list = next;
  }
}

// The current mode's list lives in users; its saved block may hold an outdated copy, so the
// current mode is tested first.
std::uintptr_t* mode_list(std::int32_t mode) {
  if (mode == event_control.game_mode) return &event_control.users;
  return mode == 1 ? &event_control.saved[0].users : &event_control.saved[1].users;
}

// Blocks and queue heads are indexed differently: mode 1 uses block 0 and head 1, mode 2 block 1
// and head 2.
std::int32_t block_index(std::int32_t mode) { return mode == 1 ? 0 : 1; }
std::int32_t head_index(std::int32_t mode) { return mode == 1 ? 1 : (mode == 0 ? 0 : 2); }

[[noreturn]] void fatal_here(const char* code, const char* message) {
  report_begin(group_label, unit_label, code);
  report_message(message);
  report_name_piece("");
  report_end();
}

}  // namespace

// ---- Timer users -----------------------------------------------------------------

void timer_user_record::construct(timer_handler h) {
  handler = h;
  ring.init();
  queue_prev = queue_child = queue_sibling = nullptr;
  queue_root = nullptr;
  queue_order = 0;
  queue_time = 0.0f;
  first_event = nullptr;
  // The mode is kept because destroy may run under another mode and has to find the list that owns
  // the cell. The list and the heap hold this record's address, so it must not move until
  // destroyed.
  mode = event_control.game_mode;
  mode_cell = take_cell(&event_control.users);
  *mode_cell = reinterpret_cast<std::uintptr_t>(this);
}

void timer_user_record::construct_empty() { construct(&empty_timer_handler); }

void timer_user_record::destroy() {
  // The cell is released first, so clock shifts no longer reach the user. flush then still calls
  // the handler for each queued event, so the owning unit must be able to answer until destroy
  // returns.
  release_cell(mode_list(mode), mode_cell);
  mode_cell = nullptr;
  ring.unlink();
  flush();
}

void timer_user_record::add_event(timed_event* event) {
  event->user = this;
  timed_event* old_first = first_event;
  // An event goes in front of those with the same time: a new 20 added to 10, 20 lands between
  // them. At the front it changes the heap key, so the user is placed again; further back the heap
  // is left alone.
  if (old_first == nullptr || !(old_first->time < event->time)) {
    event->next = old_first;
    first_event = event;
    // A user without events joins the queue of the mode in force now, whatever mode it was
    // constructed in; place_again keeps it in the queue it already has.
    if (old_first == nullptr)
      enter_queue(this, event_control.queue_head);
    else
      place_again(this, true);
    return;
  }
  timed_event* after = old_first;
  while (after->next != nullptr && after->next->time < event->time) after = after->next;
  event->next = after->next;
  after->next = event;
}

void timer_user_record::remove_event(timed_event* event) {
  // The next event is never earlier than the removed one, so the short path of place_again applies
  // only when both times are equal. An event that is not in the list is left as it is.
  if (first_event == event) {
    first_event = event->next;
    event->next = nullptr;
    if (first_event == nullptr)
      leave_queue(this);
    else
      place_again(this, !(event->time < first_event->time));
    return;
  }
  timed_event* before = first_event;
  while (before != nullptr && before->next != event) before = before->next;
  if (before == nullptr) return;
  before->next = event->next;
  event->next = nullptr;
}

void timer_user_record::run_event_now(timed_event* event) {
  // The event leaves the queue before the call, so the handler can schedule or flush without
  // meeting it. It is freed right after, so the handler must not keep the pointer.
  remove_event(event);
  call(event->message);
  event_control.free_event(event);
}

void timer_user_record::return_event(timed_event* event, std::int32_t code) {
  remove_event(event);
  command cmd[2] = {command_word(code), command_word(event)};
  call(cmd);
  event_control.free_event(event);
}

// The handler is asked about each event in time order and takes it out by setting word 3 to 1. It
// must not remove the event it is being asked about, since its next link is read after the call.
void timer_user_record::remove_by_query(std::int32_t key) {
  timed_event* removed = nullptr;  // last removed first
  timed_event* event = first_event;
  while (event != nullptr) {
    command ask[4] = {command_word(std::int32_t{msg_event_query}), command_word(key), command_word(event),
                      command_word(std::int32_t{0})};
    call(ask);
    timed_event* next = event->next;
    if (command_int(ask, 3) == 1) {
      remove_event(event);
      event->next = removed;
      removed = event;
    }
    event = next;
  }
  // Events are handed back only after the walk, latest first, so anything the handler schedules in
  // reply cannot disturb it. They are already out of the queue, so return_event is not used.
  while (removed != nullptr) {
    timed_event* next = removed->next;
    command cmd[2] = {command_word(std::int32_t{msg_event_returned}), command_word(removed)};
    call(cmd);
    event_control.free_event(removed);
    removed = next;
  }
}

// Each round removes the first event before calling the handler; the loop ends only if the handler
// does not keep scheduling new events in reply.
void timer_user_record::flush() {
  while (first_event != nullptr) return_event(first_event, msg_event_returned);
}

void timer_user_record::shift(float delta) {
  if (first_event == nullptr) return;
  const float old_time = first_event->time;
  for (timed_event* e = first_event; e != nullptr; e = e->next) e->time += delta;
  // A shift of -5 takes a first event from 100 to 95, which counts as earlier; a positive shift
  // that changes the time takes the full way out and in.
  place_again(this, !(old_time < first_event->time));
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
  clock_point.init(&event_control_class::timer_user);
  loop_point.init(&empty_connect_handler);
  const std::int32_t piece = static_cast<std::int32_t>(sizeof(timed_event));
  // Both amounts are byte totals: the size of one event times the configured number of events.
  memory_spec spec = {&global_active_control.general_memory.child_point,
                      piece * configuration.event_pool_first_count(), piece * configuration.event_pool_more_count(),
                      piece, 4};
  event_pool.build(&spec);
  for (auto& head : queue_heads) head = nullptr;
  queue_head = &queue_heads[0];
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

timed_event* event_control_class::schedule_message(timer_user_record* user, float time, const command* message,
                                                    int count) {
  timed_event* event = new_event();
  event->time = time;
  event->user = user;
  event->next = nullptr;
  event->node.init();
  // Words the caller does not give read as 0 in the handler. A count of 12 is cut to the 10 words
  // that fit.
  std::memset(event->message, 0, sizeof event->message);
  if (count > timed_event_message_words) count = timed_event_message_words;
  for (int i = 0; i < count; ++i) event->message[i] = message[i];
  schedule(event);
  return event;
}

void event_control_class::add_loop_user(connect_point* point) { point->connect(&loop_point); }

void event_control_class::step() {
  same_moment_window_end = event_time;
  same_moment_count = 0;
  target_time = timed_control.game_time;
  command tick[2] = {command_word(std::int32_t{msg_tick}), command_word(target_time)};
  // The tick goes out before the queue is read, so an event that a loop user schedules for now or
  // earlier is still delivered in this step.
  loop_point.send(tick);

  const float window = configuration.same_moment_window();
  const std::int32_t limit = configuration.same_moment_limit();
  for (;;) {
    // The queue is read again in each round, because the handler just called may have added or
    // removed events or changed the mode.
    timer_user_record* user = *queue_head;
    if (user == nullptr) return;
    timed_event* event = user->first_event;
    if (event->time > target_time) return;
    // event_time never runs backwards here: an event scheduled in the past is delivered late, at
    // the current time.
    if (!(event->time < event_time)) event_time = event->time;
    user->remove_event(event);

    // The window slides with each event. With window 5, limit 2 and event_time 90, an event at 100
    // resets the count, 103 and 107 raise it to 2, and 110 is refused because it lies before 107 +
    // 5. A refused event extends the window too but is not counted.
    const float d = event->time - same_moment_window_end;
    same_moment_window_end = event->time + window;
    if (d <= 0.0f) {
      if (same_moment_count >= limit) {
        // The receiver gets two calls, the refusal without the event and then its return, so it
        // must not end itself during the first.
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
    user->call(event->message);
    free_event(event);
  }
}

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
  // Only the pointer changes. The heap of the mode being left stays in its own entry, and its
  // users' queue_root still leads there, so their events can be removed meanwhile.
  queue_head = &queue_heads[head_index(mode)];
  event_mode_set& block = saved[block_index(mode)];
  // Without a filled block the mode starts with no queue, no users and both times at 0; the next
  // step takes target_time from the timed control again.
  if (block.saved) {
    users = block.users;
    target_time = block.target_time;
    event_time = block.event_time;
  } else {
    *queue_head = nullptr;
    users = empty_chain;
    target_time = 0.0f;
    event_time = 0.0f;
  }
}

void event_control_class::return_listed_events(ring_node* head, std::int32_t code) {
  ring_node* node = head->next;
  while (node != head) {
    // The next node is read first because return_event frees the event that contains this one.
    // Nothing here unlinks the nodes, so the handler must do so, or the head be initialised again
    // before the list is reused.
    ring_node* next = node->next;
    timed_event* event = timed_event::of_node(node);
    event->user->return_event(event, code);
    node = next;
  }
}

// Queued events are not returned to their users but go with the pool, so users that need them back
// must be destroyed earlier.
void event_control_class::release() {
  chain_pool& pool = user_pool();
  pool.clear(&users);
  // The block of the current mode holds a copy of the current list.
  for (int i = 0; i < 2; ++i) {
    // With mode 2 in force, block 1 may repeat the list cleared above and is skipped, while block
    // 0 is cleared if it was saved.
    if (saved[i].saved && (game_mode == 0 || block_index(game_mode) != i)) pool.clear(&saved[i].users);
    saved[i].saved = 0;
  }
  unlink_all(&clock_point);
  unlink_all(&loop_point);
  game_system_give_blocks_back(&event_pool);
  event_pool.destroy();
  for (auto& head : queue_heads) head = nullptr;
}

std::int32_t event_control_class::timer_user(connect_point*, command* cmd) {
  switch (command_int(cmd, 0)) {
    case msg_identify:
      report_identify(command_ptr<char>(cmd, 1), group_label, unit_label, "");
      return 0;
    case msg_clock_shift: {
      const float delta = command_float(cmd, 1);
      // The control's own times move with the events, so the distance from now to each event stays
      // the same, apart from rounding. Only the current mode's queue is shifted.
      event_control.target_time += delta;
      event_control.event_time += delta;
      event_control.same_moment_window_end += delta;
      shift_queue(event_control.queue_head, delta);
      command shifted[2] = {command_word(std::int32_t{msg_clock_shifted}), command_word(delta)};
      // The list is read again after each call: handlers may make or end users.
      for (std::uintptr_t* cell = first_user_cell(event_control.users); cell != nullptr;
           cell = next_user_cell(event_control.users, cell)) {
        auto* user = reinterpret_cast<timer_user_record*>(*cell);
        user->call(shifted);
        // The handler receives the command by pointer and can overwrite this word, so it is set
        // again for the next user.
        shifted[1] = command_word(delta);
      }
      return 0;
    }
    // Accepted without action; otherwise it would end in the fatal default below.
    case msg_clock_shift_done:
      return 0;
    default:
      fatal_here("E5155", "timer_user: Nem kiertekelheto command !");
  }
}
