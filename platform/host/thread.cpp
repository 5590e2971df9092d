/*
 * Builds threads with a cooperative suspend count, and waitable events, on pthreads, a mutex and a
 * condition variable per record. A new thread publishes its kernel id, stops at its gate until the
 * count falls to 0, runs its procedure, then stores the exit code and its ended flag under the
 * record's mutex. Waiters sleep in short slices so that the idle hook can run between them. A
 * thread record is freed by whichever comes second, the thread's end or its close; an event by its
 * close or, if it is being waited on, by the last waiter to leave.
 */
#include "platform/host/thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>

#include "platform/host/error.h"

void (*host_thread_wait_idle_hook)() = nullptr;

struct host_thread {
  pthread_t handle;
  std::mutex mutex;
  std::condition_variable changed;
  // The gate is closed while this is above 0. Suspends nest, so two of them need two resumes.
  int suspend_count;
  int ended;
  // Read and written together with ended under the mutex, so that the thread and its closer agree
  // on which of them deletes the record.
  int closed;
  int tid_ready;
  int parked;  // waiting at its closed gate
  int held;    // requests of it that the window thread is serving
  std::uint32_t exit_code;
  pid_t tid;
  host_thread_procedure procedure;
  void* argument;
};

struct host_event {
  std::mutex mutex;
  std::condition_variable changed;
  int manual_reset;
  int signalled;
  int closed;
  // Threads inside host_event_wait; while there are some, a close must leave the deletion to them.
  int waiters;
};

namespace {

// Null on threads not started by thread_start; the gate relies on that to let them pass.
thread_local host_thread* current_host_thread = nullptr;

void* thread_start(void* raw) {
  host_thread* thread = static_cast<host_thread*>(raw);
  // Must be set before the gate below: with a null pointer the gate would not stop the thread, and
  // the procedure would run before the first resume.
  current_host_thread = thread;
  {
    std::lock_guard<std::mutex> lock(thread->mutex);
    // Only the new thread itself can ask for its kernel id, so the creator waits for tid_ready
    // before it reads tid.
    thread->tid = static_cast<pid_t>(syscall(SYS_gettid));
    thread->tid_ready = 1;
  }
  thread->changed.notify_all();
  host_thread_gate();
  std::uint32_t code = thread->procedure(thread->argument);
  int free_record = 0;
  {
    std::lock_guard<std::mutex> lock(thread->mutex);
    thread->exit_code = code;
    thread->ended = 1;
    // Read in the same locked section that sets ended. If the close came first, this thread
    // deletes the record; if not, the closer finds ended set, joins and deletes it.
    free_record = thread->closed;
  }
  thread->changed.notify_all();
  if (free_record) delete thread;
  return nullptr;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// GCC announces its sanitizers with these macros, Clang through __has_feature, which is asked in a
// nested condition because a compiler without it could not parse the call.
constexpr std::size_t sanitizer_stack_factor = 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr std::size_t sanitizer_stack_factor = 4;
#else
constexpr std::size_t sanitizer_stack_factor = 1;
#endif
#else
constexpr std::size_t sanitizer_stack_factor = 1;
#endif

// Wanted stack sizes are those of 32-bit code; 64-bit frames are larger, and
// the sanitizers' frames (AddressSanitizer's and ThreadSanitizer's alike)
// larger still, so that a depth limit that holds in one build holds in all.
std::size_t scaled_stack_size(std::size_t wanted) {
  // With 8-byte pointers and factor 1, 100000 wanted bytes become 200000, which 4096-byte pages
  // round up to 200704. A wanted size of 0 stays 0 here and ends up as the system's minimum.
  std::size_t size = wanted * (sizeof(void*) / 4) * sanitizer_stack_factor;
  long page = sysconf(_SC_PAGESIZE);
  if (page <= 0) page = 4096;
  std::size_t p = static_cast<std::size_t>(page);
  size = (size + p - 1) / p * p;
  if (size < static_cast<std::size_t>(PTHREAD_STACK_MIN)) size = PTHREAD_STACK_MIN;
  return size;
}

// The nice value that priority 0 stands for: the one the process started with.
int base_nice() {
  static const int value = [] {
    // -1 is a valid nice value, so only errno, cleared beforehand, tells a failure.
    errno = 0;
    int n = getpriority(PRIO_PROCESS, 0);
    return errno == 0 ? n : 0;
  }();
  return value;
}

// The kernel id whose nice value is to be read or set: Linux keeps nice values per thread, so
// PRIO_PROCESS with a thread id reaches that thread alone.
pid_t target_tid(host_thread* thread) {
  if (thread == nullptr) return static_cast<pid_t>(syscall(SYS_gettid));
  std::lock_guard<std::mutex> lock(thread->mutex);
  return thread->tid;
}

}  // namespace

host_thread* host_thread_create_suspended(host_thread_procedure procedure, void* argument,
                                          std::size_t stack_size, std::uint32_t* thread_id) {
  if (procedure == nullptr) {
    host_set_last_error(EINVAL, nullptr);
    return nullptr;
  }
  // Fixes the base value before the new thread exists, so that a later priority change cannot be
  // taken for the starting value.
  base_nice();
  host_thread* thread = new host_thread();
  // The count of 1 is what holds the new thread at its first gate.
  thread->suspend_count = 1;
  thread->ended = 0;
  thread->closed = 0;
  thread->tid_ready = 0;
  thread->parked = 0;
  thread->held = 0;
  thread->exit_code = 0;
  thread->tid = 0;
  thread->procedure = procedure;
  thread->argument = argument;
  pthread_attr_t attr;
  int error = pthread_attr_init(&attr);
  if (error == 0) error = pthread_attr_setstacksize(&attr, scaled_stack_size(stack_size));
  if (error == 0) error = pthread_create(&thread->handle, &attr, thread_start, thread);
  pthread_attr_destroy(&attr);
  if (error != 0) {
    delete thread;
    host_set_last_error(error, nullptr);
    return nullptr;
  }
  std::unique_lock<std::mutex> lock(thread->mutex);
  // Once this returns the thread has its id, so priority calls can use the record at once, even
  // before the first resume.
  thread->changed.wait(lock, [thread] { return thread->tid_ready != 0; });
  if (thread_id != nullptr) *thread_id = static_cast<std::uint32_t>(thread->tid);
  return thread;
}

// Lowers the count but never below 0, so a surplus resume is not saved up for a later suspend.
// With a count of 2 it returns 2 and the gate stays closed at 1.
int host_thread_resume(host_thread* thread) {
  if (thread == nullptr) {
    host_set_last_error(EINVAL, "invalid thread handle");
    return -1;
  }
  int previous;
  {
    std::lock_guard<std::mutex> lock(thread->mutex);
    previous = thread->suspend_count;
    if (thread->suspend_count > 0) --thread->suspend_count;
  }
  thread->changed.notify_all();
  return previous;
}

// Returns without waiting for the thread to stop; host_thread_wait_stopped tells when it has. A
// thread that suspends itself runs on to its next gate.
int host_thread_suspend(host_thread* thread) {
  if (thread == nullptr) {
    host_set_last_error(EINVAL, "invalid thread handle");
    return -1;
  }
  std::lock_guard<std::mutex> lock(thread->mutex);
  return thread->suspend_count++;
}

// The action runs with the thread's mutex held, so a suspend from another thread blocks until it
// is done. The action must therefore not suspend, resume or gate this same thread: the mutex is
// not recursive.
void host_thread_gate_and(void (*action)(void*), void* argument) {
  host_thread* thread = current_host_thread;
  if (thread == nullptr) {
    if (action != nullptr) action(argument);
    return;
  }
  std::unique_lock<std::mutex> lock(thread->mutex);
  if (thread->suspend_count != 0) {
    thread->parked = 1;
    // Wakes a host_thread_wait_stopped that is waiting for parked.
    thread->changed.notify_all();
    thread->changed.wait(lock, [thread] { return thread->suspend_count == 0; });
    thread->parked = 0;
  }
  if (action != nullptr) action(argument);
}

void host_thread_gate() { host_thread_gate_and(nullptr, nullptr); }

int host_thread_wait(host_thread* thread, std::uint32_t milliseconds) {
  if (thread == nullptr) {
    host_set_last_error(EINVAL, "invalid thread handle");
    return host_wait_failed;
  }
  using clock = std::chrono::steady_clock;
  const auto deadline = clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(thread->mutex);
      if (thread->ended) return host_wait_signalled;
      // Requests are served only between slices, so with a hook the slice is 1 ms; without one, 50
      // ms is enough, as the thread's end wakes the wait anyway.
      auto slice = std::chrono::milliseconds(1);
      if (host_thread_wait_idle_hook == nullptr) slice = std::chrono::milliseconds(50);
      auto until = clock::now() + slice;
      if (milliseconds != host_infinite && until > deadline) until = deadline;
      thread->changed.wait_until(lock, until, [thread] { return thread->ended != 0; });
      if (thread->ended) return host_wait_signalled;
    }
    if (milliseconds != host_infinite && clock::now() >= deadline) return host_wait_timeout;
    // Called with the mutex released: serving a request goes through host_thread_held, which locks
    // the sender's record, and the sender may be the very thread waited for.
    if (host_thread_wait_idle_hook != nullptr) host_thread_wait_idle_hook();
  }
}

int host_thread_wait_stopped(host_thread* thread, std::uint32_t milliseconds) {
  if (thread == nullptr) {
    host_set_last_error(EINVAL, "invalid thread handle");
    return host_wait_failed;
  }
  auto stopped = [thread] {
    // After a resume, parked stays 1 until the thread wakes, so the count is tested too: a thread
    // about to run on does not pass for a stopped one.
    return thread->ended != 0 || thread->held > 0 || (thread->parked != 0 && thread->suspend_count > 0);
  };
  using clock = std::chrono::steady_clock;
  const auto deadline = clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(thread->mutex);
      auto until = clock::now() + std::chrono::milliseconds(1);
      if (milliseconds != host_infinite && until > deadline) until = deadline;
      if (thread->changed.wait_until(lock, until, stopped)) return host_wait_signalled;
    }
    if (milliseconds != host_infinite && clock::now() >= deadline) return host_wait_timeout;
    if (host_thread_wait_idle_hook != nullptr) host_thread_wait_idle_hook();
  }
}

// Counts instead of setting a flag, and notifies so that host_thread_wait_stopped tests its
// condition again.
void host_thread_held(host_thread* thread, int delta) {
  if (thread == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(thread->mutex);
    thread->held += delta;
  }
  thread->changed.notify_all();
}

int host_thread_exit_code(host_thread* thread, std::uint32_t* code) {
  if (thread == nullptr) {
    host_set_last_error(EINVAL, "invalid thread handle");
    return 0;
  }
  std::lock_guard<std::mutex> lock(thread->mutex);
  if (!thread->ended) {
    host_set_last_error(EBUSY, "the thread is still running");
    return 0;
  }
  if (code != nullptr) *code = thread->exit_code;
  return 1;
}

int host_thread_close(host_thread* thread) {
  if (thread == nullptr) {
    host_set_last_error(EINVAL, "invalid thread handle");
    return 0;
  }
  int ended;
  {
    std::lock_guard<std::mutex> lock(thread->mutex);
    ended = thread->ended;
    thread->closed = 1;
  }
  if (ended) {
    // The thread still notifies through the record after setting ended; the join lets it finish
    // before the record is deleted.
    pthread_join(thread->handle, nullptr);
    delete thread;
  } else {
    // The thread frees its record when it ends.
    pthread_detach(thread->handle);
  }
  return 1;
}

int host_thread_is_current(const host_thread* thread) {
  return thread != nullptr && current_host_thread == thread;
}

host_thread* host_thread_current() { return current_host_thread; }

std::uint32_t host_current_thread_id() { return static_cast<std::uint32_t>(syscall(SYS_gettid)); }

int host_thread_set_priority(host_thread* thread, int priority) {
  pid_t tid = target_tid(thread);
  int base = base_nice();
  int wanted = base;
  // With a base of 0, priority 15 asks for nice -10, 1 to 14 for -5, -1 to -14 for 5, and -15 for
  // 19.
  if (priority >= 15) {
    wanted = base - 10;
  } else if (priority > 0) {
    wanted = base - 5;
  } else if (priority <= -15) {
    wanted = 19;
  } else if (priority < 0) {
    wanted = base + 5;
  }
  if (wanted > 19) wanted = 19;
  if (wanted < base) {
    // Only as far as the soft nice limit allows without privileges.
    struct rlimit limit;
    int lowest = base;
    if (getrlimit(RLIMIT_NICE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
      // RLIMIT_NICE holds 20 minus the lowest nice value allowed. A limit of 25 allows -5, so a
      // wanted -10 becomes -5; a limit of 0 gives 20, and the base stays the lowest.
      int allowed = 20 - static_cast<int>(limit.rlim_cur);
      if (allowed < lowest) lowest = allowed;
    }
    if (wanted < lowest) wanted = lowest;
  }
  errno = 0;
  int current = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
  if (errno != 0) {
    host_set_last_error(errno, nullptr);
    return -1;
  }
  if (current == wanted) return 1;
  if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid), wanted) != 0) {
    if (errno == EPERM || errno == EACCES) return 1;  // refused: the thread keeps its priority
    host_set_last_error(errno, nullptr);
    return -1;
  }
  return 1;
}

// Maps the nice value back to a coarse step, not to the number that was set: with a base of 0,
// priority 7 was set as -5 and reads back as 1. The base is tested first, so a process started at
// 19 still reads as 0.
int host_thread_get_priority(host_thread* thread) {
  pid_t tid = target_tid(thread);
  errno = 0;
  int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
  if (errno != 0) {
    host_set_last_error(errno, nullptr);
    return host_priority_error;
  }
  int base = base_nice();
  if (nice == base) return 0;
  if (nice <= base - 10) return 15;
  if (nice < base) return 1;
  if (nice >= 19) return -15;
  return -1;
}

host_event* host_event_create(int manual_reset, int initially_signalled) {
  host_event* event = new host_event();
  event->manual_reset = manual_reset != 0;
  event->signalled = initially_signalled != 0;
  event->closed = 0;
  event->waiters = 0;
  return event;
}

int host_event_set(host_event* event) {
  if (event == nullptr) {
    host_set_last_error(EINVAL, "invalid event handle");
    return 0;
  }
  {
    std::lock_guard<std::mutex> lock(event->mutex);
    event->signalled = 1;
  }
  if (event->manual_reset) {
    event->changed.notify_all();
  } else {
    // An auto-reset signal can be taken by one waiter only, so waking more would be useless.
    // Several sets before a wait count as one.
    event->changed.notify_one();
  }
  return 1;
}

int host_event_reset(host_event* event) {
  if (event == nullptr) {
    host_set_last_error(EINVAL, "invalid event handle");
    return 0;
  }
  std::lock_guard<std::mutex> lock(event->mutex);
  event->signalled = 0;
  return 1;
}

int host_event_wait(host_event* event, std::uint32_t milliseconds) {
  if (event == nullptr) {
    host_set_last_error(EINVAL, "invalid event handle");
    return host_wait_failed;
  }
  std::unique_lock<std::mutex> lock(event->mutex);
  if (event->closed) {
    host_set_last_error(EINVAL, "the event is closed");
    return host_wait_failed;
  }
  // A close ends the wait as well, and is tested first afterwards: a closed event fails the wait
  // even if it was signalled.
  auto ready = [event] { return event->signalled != 0 || event->closed != 0; };
  ++event->waiters;
  int result = host_wait_signalled;
  if (milliseconds == host_infinite) {
    event->changed.wait(lock, ready);
  } else if (!event->changed.wait_for(lock, std::chrono::milliseconds(milliseconds), ready)) {
    result = host_wait_timeout;
  }
  --event->waiters;
  if (event->closed) {
    // Closed while waited on: the last waiter frees it.
    bool last = event->waiters == 0;
    // The mutex is part of the event, so it is released before the delete. A waiter that is not
    // the last must not touch the event from here on.
    lock.unlock();
    if (last) delete event;
    host_set_last_error(EINVAL, "the event was closed");
    return host_wait_failed;
  }
  // Taken back under the lock that the wait returned with, so no second waiter sees the same
  // signal.
  if (result == host_wait_signalled && !event->manual_reset) event->signalled = 0;
  return result;
}

int host_event_close(host_event* event) {
  if (event == nullptr) {
    host_set_last_error(EINVAL, "invalid event handle");
    return 0;
  }
  {
    std::lock_guard<std::mutex> lock(event->mutex);
    if (event->waiters > 0) {
      // The waiters wake with a failed wait; the last one frees the event.
      event->closed = 1;
      // Notified under the mutex: no waiter can leave its wait and free the event during this
      // call.
      event->changed.notify_all();
      return 1;
    }
  }
  delete event;
  return 1;
}

void host_sleep(std::uint32_t milliseconds) {
  struct timespec t;
  t.tv_sec = milliseconds / 1000;
  t.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  // An interrupted nanosleep stores the time left in t, so the loop sleeps only the rest.
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

std::uint32_t host_tick_count() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  std::uint64_t ms = static_cast<std::uint64_t>(t.tv_sec) * 1000u + static_cast<std::uint64_t>(t.tv_nsec) / 1000000u;
  // Wraps to 0 after about 49.7 days, so compare ticks by their signed difference, as the window
  // timers do, not by size.
  return static_cast<std::uint32_t>(ms);
}
