#include "platform/protectmode.h"

#include "core/report.h"
#include "platform/main_window.h"

protectmode_class protectmode = {nullptr};

void protectmode_class::init() {
  event = host_event_create(1, 0);
  if (event == nullptr) windows_error__need_string("protectmode_class::init: CreateEvent");
}

void protectmode_class::close() {
  if (event != nullptr) host_event_close(event);
  event = nullptr;
}

void protectmode__enter() {
  // Entered only through the game thread's gate, so that a suspend of the
  // window thread either sees the thread inside or keeps it out.
  int ok = 0;
  host_thread_gate_and([](void* raw) { *static_cast<int*>(raw) = host_event_set(protectmode.event); }, &ok);
  if (!ok) windows_error__need_string("protectmode__enter: SetEvent");
}

void protectmode__leave() {
  if (!host_event_reset(protectmode.event)) windows_error__need_string("protectmode__leave: ResetEvent");
  main_window.send_deferred();
}

std::int32_t protectmode__is_inside() {
  int result = host_event_wait(protectmode.event, 0);
  if (result == host_wait_timeout) return 0;
  return 1;  // signalled, or a failed wait
}
