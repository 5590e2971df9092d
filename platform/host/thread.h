// Threads, events, sleep and the tick count of the host layer.
//
// A host thread is created suspended and started by a resume. Suspending is
// cooperative: host_thread_suspend only closes the thread's gate; the thread
// stops when it passes host_thread_gate (or host_thread_gate_and) while the
// gate is closed, and goes on after the matching resume. The thread chooses
// where it may be stopped; nothing else can stop a thread safely on Linux.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::uint32_t host_infinite = 0xFFFFFFFFu;

// Results of the waits.
constexpr int host_wait_signalled = 0;
constexpr int host_wait_timeout = 1;
constexpr int host_wait_failed = -1;

struct host_thread;
using host_thread_procedure = std::uint32_t (*)(void* argument);

// Creates a thread that waits at its start until the first resume; stack_size
// is the wanted stack in bytes (scaled up for 64-bit code and sanitizer
// builds). Null on failure (last error set).
host_thread* host_thread_create_suspended(host_thread_procedure procedure, void* argument,
                                          std::size_t stack_size, std::uint32_t* thread_id);
// The previous suspend count (0 when it was running), or -1 on failure.
int host_thread_resume(host_thread* thread);
// Closes the gate: the previous suspend count, or -1 on failure.
int host_thread_suspend(host_thread* thread);
// Called by a host thread at a point where it may be stopped: waits while its
// gate is closed. Does nothing on a thread that is not a host thread.
void host_thread_gate();
// As host_thread_gate, then runs action(argument) before the gate can close
// again, so that a suspend cannot slip in between.
void host_thread_gate_and(void (*action)(void*), void* argument);
// Waits at most milliseconds for the thread's end. On the window thread the
// wait keeps serving the requests that other threads send to it.
int host_thread_wait(host_thread* thread, std::uint32_t milliseconds);
// 1 and the exit code once the thread has ended, else 0 (last error set).
int host_thread_exit_code(host_thread* thread, std::uint32_t* code);
// Frees the record of an ended thread (1), or detaches a running one (1);
// 0 for a null thread.
int host_thread_close(host_thread* thread);
// 1 when the calling thread is this thread.
int host_thread_is_current(const host_thread* thread);
// The calling thread's host thread, or null for a thread of another origin.
host_thread* host_thread_current();
// Waits at most milliseconds until a thread whose gate is closed has come to
// rest for good: it waits at its gate, has ended, or is held by the window
// thread (below). host_wait_signalled, host_wait_timeout, or host_wait_failed.
// On the window thread the wait keeps serving requests.
int host_thread_wait_stopped(host_thread* thread, std::uint32_t milliseconds);
// The window service marks a sender as held while the window thread serves
// its request (delta +1 before, -1 after): the sender cannot run before the
// window thread returns from that service.
void host_thread_held(host_thread* thread, int delta);
// The calling thread's id (the kernel's thread id).
std::uint32_t host_current_thread_id();

// Priorities in the Windows numbering: 0 normal, 15 time critical, -15 idle.
// A priority above normal is only asked for where the system allows it
// without privileges; being refused is not a failure (result 1 either way),
// -1 means the call itself failed. Null means the calling thread.
int host_thread_set_priority(host_thread* thread, int priority);
// The priority read back (as above), or host_priority_error on failure.
constexpr int host_priority_error = 0x7FFFFFFF;
int host_thread_get_priority(host_thread* thread);

// Events: manual-reset events stay signalled until reset; auto-reset events
// release one waiter and reset themselves.
struct host_event;
host_event* host_event_create(int manual_reset, int initially_signalled);
int host_event_set(host_event* event);    // 1, or 0 on failure
int host_event_reset(host_event* event);  // 1, or 0 on failure
int host_event_wait(host_event* event, std::uint32_t milliseconds);
int host_event_close(host_event* event);  // 1, or 0 on failure

void host_sleep(std::uint32_t milliseconds);
// Milliseconds of the monotonic clock, low 32 bits.
std::uint32_t host_tick_count();

// Set by the window service: runs on the window thread while it waits, so
// that senders are served during the wait.
extern void (*host_thread_wait_idle_hook)();
