// The window thread's handlers of the sound requests and the default
// services for a program without a window thread of its own.
#include "platform/sound_window.h"

#include "platform/directsound.h"
#include "platform/host/window.h"
#include "platform/main_window.h"
#include "platform/output_dialog.h"
#include "platform/sound_list.h"

namespace {

// Only its address is used: default_window returns it as a handle that is not null and belongs to
// no real window.
char no_window_handle;

void* default_window() { return &no_window_handle; }
int default_timer_start(std::uint32_t, std::uint32_t) { return 1; }
void default_timer_stop(std::uint32_t) {}
void default_write_line(const char*) {}

directsound_id* as_id(std::uintptr_t word) { return reinterpret_cast<directsound_id*>(word); }
// The cast goes through intptr_t so that a negative volume or pan keeps its sign: a word holding
// -600 comes back as -600.
std::int32_t as_value(std::uintptr_t word) {
  return static_cast<std::int32_t>(static_cast<std::intptr_t>(word));
}

// The services of the program's main window and output console.
void* main_window_handle() { return main_window.get_window(); }
std::intptr_t main_window_send(std::int32_t request, std::uintptr_t first, std::uintptr_t second) {
  return main_window.send(request, first, static_cast<std::intptr_t>(second));
}
int main_window_timer_start(std::uint32_t id, std::uint32_t period_ms) {
  return host_set_timer(main_window.get_window(), id, period_ms) ? 1 : 0;
}
void main_window_timer_stop(std::uint32_t id) { host_kill_timer(main_window.get_window(), id); }
void console_write_line(const char* text) { output_dialog.write_line(text); }

}  // namespace

// Until sound_window_init replaces this table, a send is a plain call of sound_window_request in
// the caller's own thread, and starting the timer reports success although no tick will follow.
sound_window_services sound_window = {default_window, sound_window_request, default_timer_start,
                                      default_timer_stop, default_write_line};

// Turns DirectSound results into 1 for host_ds_ok and 0 for anything else, while the list
// handlers' own results pass through unchanged. An unknown request gives 0, the same answer as a
// failure.
std::intptr_t sound_window_request(std::int32_t request, std::uintptr_t first, std::uintptr_t second) {
  switch (request) {
    case row_dsoundnewdirectsoundbuffer:
      return dsound.buffer_new(as_id(first)) == host_ds_ok ? 1 : 0;
    case row_dsoundreleasedirectsoundbuffer:
      dsound.buffer_release(as_id(first));
      return 1;
    case row_dsoundstartdsound:
      return dsound.buffer_start(as_id(first)) == host_ds_ok ? 1 : 0;
    case row_dsoundstopdsound:
      return dsound.buffer_stop(as_id(first)) == host_ds_ok ? 1 : 0;
    case row_dsoundsetvolume:
      return dsound.buffer_set_volume(as_id(first), as_value(second)) == host_ds_ok ? 1 : 0;
    case row_dsoundsetpan:
      return dsound.buffer_set_pan(as_id(first), as_value(second)) == host_ds_ok ? 1 : 0;
    // The words of the three list requests are pointers into the requester's memory, so the
    // requester must wait for the answer. The handlers are called here without taking
    // sound_system.lock: the requester already holds it, and locking again would block both
    // threads.
    case row_soundlistsoundbuffercreate:
      return sound_system.list.get_playing(reinterpret_cast<playing_sound_class**>(first),
                                           reinterpret_cast<sound_unit_class*>(second));
    case row_soundlistunload:
      return sound_system.list.unload(reinterpret_cast<sound_unit_class*>(first));
    case row_soundlistload:
      return sound_system.list.load(reinterpret_cast<sound_unit_class**>(first),
                                    reinterpret_cast<const char*>(second));
    default:
      return 0;
  }
}

// The table is filled before sound_system.init() so that whatever start-up asks of sound_window
// already reaches the main window and its timer.
void sound_window_init() {
  sound_window = {main_window_handle, main_window_send, main_window_timer_start, main_window_timer_stop,
                  console_write_line};
  sound_system.init();
}

void sound_window_close() { sound_system.close(); }

void sound_window_timer() { sound_system.on_timer(); }
