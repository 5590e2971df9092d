// Random queues, removals, flushes, clock shifts and mode switches against
// a plain model: sorted vectors of (time, id) per user and a sorted vector of
// users per mode, kept the way the game's order is defined. Both must deliver
// the same events at the same times in the same order.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <vector>

#include "schedule_test_support.h"

using namespace schedule_test;

namespace {

// Runs the scheduler and a slow, simple model side by side and compares what they deliver. The
// test draws an operation and its numbers once and gives them to both sides; a delivered event
// then triggers follow-up work that both sides derive from the event's id through action_of. Ids
// therefore have to be handed out in the same order on both sides, and one difference soon spreads
// to later events. Times are compared exactly, so the model has to do its float arithmetic in the
// scheduler's order.
constexpr std::int32_t model_event = 2000;
constexpr int mode_one_users = 6;
constexpr int user_count = 10;  // users 6..9 belong to the option menu
// -3 puts an event before the current event time, repeated draws of one delay give equal times,
// and 1024 and 1100 reach as far as a whole clock shift.
const float delays[] = {0.0f, 0.5f, 1.0f, 2.0f, 7.5f, 30.0f, 99.5f, 250.0f, 1024.0f, 1100.0f, -3.0f};
// 0 and 1 lie below the 2 ms floor of a step, 250 and 5000 above its 100 ms ceiling. A step moves
// the clock by 46 ms on average, so the roughly 1700 frames of a run shift the clock dozens of
// times.
const std::uint32_t advances[] = {0, 1, 2, 5, 16, 33, 100, 100, 250, 5000};

int user_mode(int user) { return user < mode_one_users ? 1 : 2; }

// What the handler of event `id` does: maybe queue another event, maybe
// remove a pending one (by rank among the pending events of the mode).
struct action {
  int schedule_user = -1;
  float delay = 0.0f;
  int remove_rank = -1;
};
// Seeded from the id alone, so both sides get the same answer without sharing state. A delivered
// event queues 0.55 others on average, which lets chains die out. A field left at -1 means that
// part is not done.
action action_of(int id) {
  std::mt19937 rng(static_cast<std::uint32_t>(id) * 2654435761u + 17u);
  action a;
  if (rng() % 100 < 55) {
    a.schedule_user = static_cast<int>(rng() % 100);
    a.delay = delays[rng() % std::size(delays)];
  }
  if (rng() % 100 < 20) a.remove_rank = static_cast<int>(rng() % 1000);
  return a;
}

struct delivery {
  int id;
  float time;
  bool refused;
  bool operator==(const delivery&) const = default;
};

// ---- The model -------------------------------------------------------------------

struct model {
  struct event {
    float time;
    int id;
  };
  struct user {
    std::vector<event> events;
    int mode;
    bool retime;
    int queue = 0;  // the mode whose queue holds it (0: none)
  };
  struct block {
    bool saved = false;
    float game_time = 0, target = 0, event_time = 0;
  };
  std::vector<user> users;
  std::vector<int> queues[3];
  int mode = 0;
  int retime_user = -1;
  float game_time = 0, target = 0, event_time = 0, window_end = 0;
  int count = 0;
  std::uint32_t now = 0, last = 0;
  block blocks[2];
  std::vector<delivery> delivered;
  // Ordered by id, so that a rank picks the same event here and in the real side's set.
  std::set<int> pending[3];  // ids of the test events queued, per user mode
  std::map<int, int> user_of;
  int next_id = 1;

  float first_time(int u) const { return users[u].events.front().time; }
  // Puts a user back in order after its first event changed. A queued user stays in the queue it
  // is in, even if another mode is current; an unqueued one joins the current mode's queue.
  void place(int u) {
    user& x = users[u];
    int q = x.queue ? x.queue : mode;
    if (x.queue) {
      auto& v = queues[x.queue];
      for (std::size_t i = 0; i < v.size(); ++i)
        if (v[i] == u) {
          v.erase(v.begin() + static_cast<std::ptrdiff_t>(i));
          break;
        }
      x.queue = 0;
    }
    // A user without events stays out of the queues, so first_time can read front() of whatever is
    // queued.
    if (x.events.empty()) return;
    auto& v = queues[q];
    // The strict comparison puts a user in front of those with an equal first time: among 3, 5, 5
    // a new 5 goes to index 1.
    std::size_t i = 0;
    while (i < v.size() && first_time(v[i]) < first_time(u)) ++i;
    v.insert(v.begin() + static_cast<std::ptrdiff_t>(i), u);
    x.queue = q;
  }
  // Equal times are again newest first. Only a new first event can move the user in its queue,
  // hence the test for index 0.
  void add(int u, float time, int id) {
    auto& ev = users[u].events;
    std::size_t i = 0;
    while (i < ev.size() && ev[i].time < time) ++i;
    ev.insert(ev.begin() + static_cast<std::ptrdiff_t>(i), event{time, id});
    if (i == 0) place(u);
  }
  void remove(int u, int id) {
    auto& ev = users[u].events;
    for (std::size_t i = 0; i < ev.size(); ++i)
      if (ev[i].id == id) {
        ev.erase(ev.begin() + static_cast<std::ptrdiff_t>(i));
        if (i == 0) place(u);
        return;
      }
  }
  // The delay counts from event_time, not from game_time, just as in real_side::schedule.
  void schedule(int u, float delay) {
    const int id = next_id++;
    add(u, event_time + delay, id);
    pending[users[u].mode].insert(id);
    user_of[id] = u;
  }
  // An event taken out this way leaves no delivery record.
  void remove_ranked(int rank) {
    auto& set = pending[mode];
    if (set.empty()) return;
    auto it = set.begin();
    std::advance(it, rank % static_cast<int>(set.size()));
    const int id = *it;
    set.erase(it);
    remove(user_of[id], id);
  }
  void flush(int u) {
    auto& ev = users[u].events;
    while (!ev.empty()) {
      // A copy, because remove erases the element that front() refers to.
      const event e = ev.front();
      delivered.push_back({e.id, e.time, true});
      pending[users[u].mode].erase(e.id);
      remove(u, e.id);
    }
  }
  // Appends a fresh retime user and leaves the former one behind, empty, so existing indexes stay
  // valid. `mode` must be set before, as add queues the user under it. Id 0 is free for this event
  // because test ids start at 1.
  void enter_mode() {
    users.push_back(user{{}, mode, true});
    retime_user = static_cast<int>(users.size()) - 1;
    add(retime_user, 1024.0f, 0);
  }
  void set_mode(int m) {
    if (m == mode) return;
    if (mode != 0) {
      // Were the retime event left queued, the mode would hold two of them after the return and
      // shift twice.
      auto& ev = users[retime_user].events;
      while (!ev.empty()) remove(retime_user, ev.front().id);
      block& b = blocks[mode == 1 ? 0 : 1];
      b = block{true, game_time, target, event_time};
    }
    mode = m;
    block& b = blocks[m == 1 ? 0 : 1];
    if (b.saved) {
      game_time = b.game_time;
      target = b.target;
      event_time = b.event_time;
    } else {
      game_time = target = event_time = 0;
    }
    last = now;
    enter_mode();
  }
  void step(std::uint32_t ms) {
    now += ms;
    float elapsed = static_cast<float>(static_cast<std::int32_t>(now - last));
    if (elapsed < 2.0f)
      elapsed = 2.0f;
    else if (!(elapsed < 100.0f))
      elapsed = 100.0f;
    game_time += elapsed;
    last = now;
    // An event up to about 0.0001 after the one before it counts as simultaneous. Window and count
    // start anew with each step.
    window_end = event_time;
    count = 0;
    target = game_time;
    for (;;) {
      auto& q = queues[mode];
      if (q.empty()) return;
      const int u = q.front();
      const event e = users[u].events.front();
      if (e.time > target) return;
      // A late event does not turn the time back: at event_time 50 an event for 47 is delivered
      // with time 50.
      if (!(e.time < event_time)) event_time = e.time;
      remove(u, e.id);
      const float d = e.time - window_end;
      window_end = e.time + 0.0001f;
      // The first event past the window sets the count to 0, the next 1000 raise it to 1000, and
      // one more is refused without running its action.
      if (d <= 0.0f) {
        if (count >= 1000) {
          delivered.push_back({e.id, e.time, true});
          pending[users[u].mode].erase(e.id);
          continue;
        }
        ++count;
      } else {
        count = 0;
      }
      // At game_time 1050 the shift gives 26, and an event at 1100 moves to 76. The window moves
      // along, or the following events would count as simultaneous. The other mode's events keep
      // their times, since its clocks are stored apart.
      if (users[u].retime) {
        const float delta = -1024.0f;
        game_time += delta;
        target += delta;
        event_time += delta;
        window_end += delta;
        for (int v : queues[mode])
          for (event& x : users[v].events) x.time += delta;
        add(u, 1024.0f, 0);
        continue;
      }
      // Taken out before the action runs, so that the event cannot pick itself for removal.
      pending[users[u].mode].erase(e.id);
      delivered.push_back({e.id, event_time, false});
      const action a = action_of(e.id);
      // Scheduling comes first, so the new event is among those remove_ranked may choose; the real
      // handler keeps the same order.
      if (a.schedule_user >= 0) schedule(pick_user(a.schedule_user), a.delay);
      if (a.remove_rank >= 0) remove_ranked(a.remove_rank);
    }
  }
  // A user of the current mode from a random number.
  int pick_user(int r) const {
    return mode == 1 ? r % mode_one_users : mode_one_users + r % (user_count - mode_one_users);
  }
};

// ---- The real system -----------------------------------------------------------

struct real_side;
real_side* real = nullptr;

struct real_unit {
  timer_user_record user;
  int index;
  static std::int32_t handler(timer_user_record* user, command* cmd);
};

struct real_side {
  real_unit units[user_count];
  std::vector<delivery> delivered;
  std::set<int> pending[3];
  // Events still queued, by id. remove_ranked erases the id before it hands the event back, which
  // tells the handler not to record it.
  std::map<int, timed_event*> events;
  std::map<int, int> user_of;
  int next_id = 1;

  void schedule(int u, float delay) {
    const int id = next_id++;
    const command message[2] = {command_word(model_event), command_word(std::int32_t{id})};
    events[id] = event_control.schedule_message(&units[u].user, event_control.event_time + delay, message, 2);
    pending[user_mode(u)].insert(id);
    user_of[id] = u;
  }
  void remove_ranked(int rank) {
    auto& set = pending[game_mode::current];
    if (set.empty()) return;
    auto it = set.begin();
    std::advance(it, rank % static_cast<int>(set.size()));
    const int id = *it;
    set.erase(it);
    timed_event* e = events[id];
    events.erase(id);
    units[user_of[id]].user.return_event(e, msg_event_returned);
  }
  int pick_user(int r) const {
    return game_mode::current == 1 ? r % mode_one_users : mode_one_users + r % (user_count - mode_one_users);
  }
};

std::int32_t real_unit::handler(timer_user_record* user, command* cmd) {
  auto* self = reinterpret_cast<real_unit*>(reinterpret_cast<char*>(user) - offsetof(real_unit, user));
  const std::int32_t number = command_int(cmd, 0);
  if (number == msg_event_refused) return 0;
  if (number == msg_event_returned) {
    auto* e = command_ptr<timed_event>(cmd, 1);
    // Flushed and refused events are still listed in `events` and get recorded; the ones from
    // remove_ranked pass silently.
    if (e->message[0] == command_word(model_event) && real->events.count(command_int(e->message, 1))) {
      const int id = command_int(e->message, 1);
      real->delivered.push_back({id, e->time, true});
      real->events.erase(id);
      real->pending[user_mode(self->index)].erase(id);
    }
    return 0;
  }
  if (number != model_event) return 0;
  const int id = command_int(cmd, 1);
  real->events.erase(id);
  real->pending[user_mode(self->index)].erase(id);
  real->delivered.push_back({id, event_control.event_time, false});
  const action a = action_of(id);
  if (a.schedule_user >= 0) real->schedule(real->pick_user(a.schedule_user), a.delay);
  if (a.remove_rank >= 0) real->remove_ranked(a.remove_rank);
  return 0;
}

class event_model_test : public schedule_fixture {};

TEST_F(event_model_test, random_runs_deliver_what_the_model_delivers) {
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    if (seed > 1) {  // a fresh game system for each run
      schedule_stop();
      schedule_start();
    }
    real_side side;
    real = &side;
    // Users 0..9 in the model; the timed control's retime users come after.
    model m;
    for (int i = 0; i < user_count; ++i) m.users.push_back(model::user{{}, user_mode(i), false});
    m.set_mode(1);  // the game system's start
    for (int i = 0; i < mode_one_users; ++i) {
      side.units[i].index = i;
      side.units[i].user.construct(&real_unit::handler);
    }
    // Users 6 to 9 are constructed while mode 2 is current, matching user_mode.
    schedule_set_mode(2);
    m.set_mode(2);
    for (int i = mode_one_users; i < user_count; ++i) {
      side.units[i].index = i;
      side.units[i].user.construct(&real_unit::handler);
    }
    schedule_set_mode(1);
    m.set_mode(1);

    std::mt19937 rng(seed);
    for (int op = 0; op < 4000; ++op) {
      // Of 100 operations about 40 queue, 12 remove, 43 run a frame, 2 flush and 3 switch the
      // mode.
      const std::uint32_t r = rng() % 100;
      if (r < 40) {
        const int u = m.pick_user(static_cast<int>(rng() % 100));
        const float delay = delays[rng() % std::size(delays)];
        side.schedule(u, delay);
        m.schedule(u, delay);
      } else if (r < 52) {
        const int rank = static_cast<int>(rng() % 1000);
        side.remove_ranked(rank);
        m.remove_ranked(rank);
      } else if (r < 95) {
        const std::uint32_t ms = advances[rng() % std::size(advances)];
        frame(ms);
        m.step(ms);
      } else if (r < 97) {
        // Every event of a user handed back, in time order.
        const int u = m.pick_user(static_cast<int>(rng() % 100));
        side.units[u].user.flush();
        m.flush(u);
      } else {
        const int mode = game_mode::current == 1 ? 2 : 1;
        schedule_set_mode(mode);
        m.set_mode(mode);
      }
      // Checking sizes and clock after each operation names the first one that differs; the
      // contents are compared once the run is over.
      ASSERT_EQ(side.delivered.size(), m.delivered.size()) << "after operation " << op;
      ASSERT_EQ(timed_control.game_time, m.game_time) << "after operation " << op;
    }
    EXPECT_EQ(side.delivered, m.delivered);
    // Keeps the comparison from passing on a run that delivered next to nothing.
    EXPECT_GT(m.delivered.size(), 500u);

    schedule_set_mode(1);
    // `real` is cleared after the users are gone, since a handler called meanwhile would read it.
    for (auto& u : side.units) u.user.destroy();
    real = nullptr;
  }
}

}  // namespace
