// vesk driven by a script: the same libraries and start as vesk, plus a
// thread that feeds key presses and mouse movements into the window thread
// as SDL events (the way the window's own events arrive), and screenshots
// that the game thread takes of drawn frames with the screen's screenshot
// writer. Used for the demo's screenshots, the soak run and the start-up
// timing; it is a tool beside the programs, not one of them.
//
// Usage (in the game's folder): vesk_scripted [--release] SCRIPT
// (SCRIPT "-": stdin; --release: as vesk_release, with the release switch set)
// One step per line; "#" starts a comment:
//   title              wait until a presented frame shows a picture
//   frames N           wait until N more frames are presented
//   panel TEXT         wait until a presented frame shows the menu panel
//                      headed TEXT ("options", "are you sure ?", ...) with
//                      the menu's keys live
//   selected TEXT      ... the shown panel's line TEXT selected
//   capture            ... a key capture waiting for its key
//   editing            ... the name editor open
//   console TEXT       wait until the program's console holds TEXT
//   wait MS            sleep MS milliseconds
//   key NAME...        press and release each key (SDL key names: Escape,
//                      Return, Up, Space, F1, A, ...; "_" for a space in a
//                      name: Left_Ctrl)
//   hold NAME MS       press the key, release it MS milliseconds and two
//                      presented frames later (the menu's arrows step at
//                      its ticks)
//   down NAME          press the key (held until "up NAME": a shot of the
//                      trigger held), then wait for two presented frames
//   up NAME            release it, then wait for two presented frames
//   step NAME          press the key, release it once a presented frame
//                      shows another line selected or another panel (one
//                      step of the menu, however slow its ticks)
//   shot NAME          write the next drawn frame as NAME.raw and NAME.bif
//   random SECONDS SEED  random keys, mouse movements and buttons for that
//                      long; every key and button is let go at the end
//   exit-now           end the process at once with exit code 0 (timing)
//   measure N          the times of the next N frames: their median and 90th
//                      percentile (and under callgrind, only these frames
//                      are counted: run it with --instr-atstart=no)
//   quit               press what the shown state asks for until the program
//                      ends through the menu's "quit" (from a level, the
//                      title, any panel, a key capture or the name editor)
//   may-end            from here on the program may end by itself: the steps
//                      left are then left out (rounds of quit keys that
//                      repeat until one of them lands)
// The waits are for states; their watchdogs are generous, for a slow build
// on a busy machine. After the last step the program must end by itself
// within 120 s (the script's keys end it). Exit code: the program's, or 2
// for a script that cannot be read or a program that ended before its
// script, 3 when a state did not come within 120 s, no frame came during
// the random input for that long, or the program did not end.
#include <SDL.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <vector>

#include "core/release_switch.h"
#include "platform/game_main_loop.h"
#include "platform/host/window.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "platform/platform_hooks.h"
#include "platform/system_environment.h"
#include "release/program_services.h"
#include "shell/loop/game_main_loop.h"
#include "shell/menu/option.h"

namespace {

using clock_type = std::chrono::steady_clock;

const clock_type::time_point started = clock_type::now();
constexpr int frame_wait_limit_ms = 120000;
constexpr int end_wait_limit_ms = 120000;

std::atomic<std::int64_t> frames_presented{0};
std::atomic<int> picture_seen{0};
std::atomic<int> shot_pending{0};
std::string shot_name;

// What the menu showed in the last presented frame, as the game thread saw
// it there.
struct menu_view {
  std::string panel;     // the shown panel's heading, empty when none
  std::string selected;  // its selected line, empty when none
  int menu_keys = 0, capture_keys = 0, text_keys = 0;
  std::int64_t frame = 0;  // the frame's number
};
std::mutex view_lock;
menu_view last_view;  // under view_lock

menu_view current_view() {
  std::lock_guard<std::mutex> lock(view_lock);
  return last_view;
}

// Game thread, at each presented frame.
void record_menu_view(std::int64_t frame) {
  menu_view v;
  const option_unit& u = option_state;
  if (u.panel_shown && u.current_panel != nullptr && u.current_panel[0].text != nullptr) {
    v.panel = u.current_panel[0].text;
    if (u.selected_line >= 0 && u.selected_line < u.line_count && u.current_panel[u.selected_line].text != nullptr)
      v.selected = u.current_panel[u.selected_line].text;
  }
  v.menu_keys = u.key_sets[option_key_set::menu] != 0;
  v.capture_keys = u.key_sets[option_key_set::capture] != 0;
  v.text_keys = u.key_sets[option_key_set::text] != 0;
  v.frame = frame;
  std::lock_guard<std::mutex> lock(view_lock);
  last_view = v;
}

// ---- the console -----------------------------------------------------------------
// The program's console (its stdout) goes through a pipe: a reader thread
// passes it on to the real stdout and keeps it for the "console" steps.

int console_out = -1;  // the real stdout
int console_pipe = -1;  // the pipe's read end
std::thread console_reader;
std::mutex console_lock;
std::string console_text;  // under console_lock

void read_console() {
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(console_pipe, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(console_out, buffer + done, std::size_t(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) break;
      done += w;
    }
    std::lock_guard<std::mutex> lock(console_lock);
    console_text.append(buffer, std::size_t(n));
  }
}

bool start_console_capture() {
  int ends[2];
  std::fflush(stdout);
  if (pipe(ends) != 0) return false;
  console_out = dup(STDOUT_FILENO);
  if (console_out < 0 || dup2(ends[1], STDOUT_FILENO) < 0) return false;
  close(ends[1]);
  console_pipe = ends[0];
  console_reader = std::thread(read_console);
  return true;
}

// The real stdout back once everything written is passed on; the pipe's
// last write end closes with it. Either the end of main or a failure ends it.
std::mutex console_end_lock;
void end_console_capture() {
  std::lock_guard<std::mutex> lock(console_end_lock);
  if (console_out < 0) return;
  std::fflush(stdout);
  dup2(console_out, STDOUT_FILENO);
  console_reader.join();
  close(console_pipe);
  close(console_out);
  console_out = -1;
}

bool console_holds(const std::string& text) {
  std::lock_guard<std::mutex> lock(console_lock);
  return console_text.find(text) != std::string::npos;
}

double milliseconds_since_start() {
  return std::chrono::duration<double, std::milli>(clock_type::now() - started).count();
}

// Any lit pixel in the rows of the engine's screen.
bool screen_shows_a_picture(const engine_screen& s) {
  if (s.pixels == nullptr) return false;
  const auto* rows = static_cast<const unsigned char*>(s.pixels);
  const std::int32_t row_bytes = s.width * s.bytes_per_pixel;
  for (std::int32_t y = 0; y < s.height; ++y) {
    const unsigned char* row = rows + std::intptr_t(y) * s.bytes_per_row;
    for (std::int32_t x = 0; x < row_bytes; ++x)
      if (row[x] != 0) return true;
  }
  return false;
}

// Game thread: the frame is drawn; shoot it, then present it as vesk does.
// The presented frames' times while a "measure" step runs: the game thread
// writes them, the script's thread reads them once the count is reached.
constexpr int measure_capacity = 100000;
std::vector<clock_type::time_point> measure_stamps(0);
std::atomic<int> measure_wanted{0}, measure_count{0};

void stamp_frame() {
  const int wanted = measure_wanted.load(std::memory_order_acquire);
  const int n = measure_count.load(std::memory_order_relaxed);
  if (n >= wanted) return;
  measure_stamps[n] = clock_type::now();
  if (n + 1 == wanted) CALLGRIND_STOP_INSTRUMENTATION;
  measure_count.store(n + 1, std::memory_order_release);
}

void scripted_show_frame() {
  if (shot_pending.load(std::memory_order_acquire)) {
    engine_screen s{};
    software_engine.get_defined_screen(&s);
    if (s.pixels != nullptr) {
      const clip_description whole{0, 0, s.width, 0, s.height};
      screen_class::screenshot_class::save(shot_name.c_str(), &whole);
      shot_pending.store(0, std::memory_order_release);
    }
  }
  if (!picture_seen.load(std::memory_order_relaxed)) {
    engine_screen s{};
    software_engine.get_defined_screen(&s);
    if (screen_shows_a_picture(s)) {
      std::fprintf(stderr, "scripted: first picture presented %.1f ms after the start\n", milliseconds_since_start());
      picture_seen.store(1, std::memory_order_release);
    }
  }
  screen.show_frame();
  stamp_frame();
  record_menu_view(frames_presented.load(std::memory_order_relaxed) + 1);
  frames_presented.fetch_add(1, std::memory_order_release);
}

// ---- events into the window thread -------------------------------------------------

void push_on_window_thread(void* raw) {
  SDL_Event* event = static_cast<SDL_Event*>(raw);
  SDL_Window* window = host_sdl_window(host_main_window());
  const std::uint32_t id = window != nullptr ? SDL_GetWindowID(window) : 0;
  switch (event->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: event->key.windowID = id; break;
    case SDL_MOUSEMOTION: event->motion.windowID = id; break;
    default: event->button.windowID = id; break;
  }
  SDL_PushEvent(event);
}

// The window thread serves requests until the game thread has ended, and
// the game thread's last act takes this lock: a push either completes
// before that or is left out.
std::mutex push_lock;
int game_ended = 0;  // under push_lock

void push(SDL_Event event) {
  std::lock_guard<std::mutex> lock(push_lock);
  if (game_ended) return;
  host_call_on_window_thread(&push_on_window_thread, &event);
}

bool game_has_ended() {
  std::lock_guard<std::mutex> lock(push_lock);
  return game_ended != 0;
}

void scripted_game_thread() {
  game_main_loop_procedure_body();
  std::lock_guard<std::mutex> lock(push_lock);
  game_ended = 1;
}

[[noreturn]] void fail_now(const char* what) {
  end_console_capture();
  std::fprintf(stderr, "scripted: FAILED: %s\n", what);
  std::fflush(nullptr);
  _exit(3);
}

// Waits until done() holds; fatal after frame_wait_limit_ms.
template <typename condition>
void wait_for(condition done, const std::string& what) {
  const auto limit = clock_type::now() + std::chrono::milliseconds(frame_wait_limit_ms);
  while (!done()) {
    if (game_has_ended()) return;
    if (clock_type::now() > limit) fail_now(what.c_str());
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void push_key(SDL_Scancode code, bool down) {
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.keysym.scancode = code;
  event.key.keysym.sym = SDL_GetKeyFromScancode(code);
  push(event);
}

void push_motion(std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.x = x;
  event.motion.y = y;
  event.motion.xrel = dx;
  event.motion.yrel = dy;
  push(event);
}

void push_button(std::uint8_t button, bool down, std::int32_t x, std::int32_t y) {
  SDL_Event event{};
  event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  event.button.button = button;
  event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.button.x = x;
  event.button.y = y;
  push(event);
}

// The keys of the random phase: the menus' and the game's keys. Escape
// climbs the menu and opens it again from a level.
const SDL_Scancode random_keys[] = {
    SDL_SCANCODE_UP,     SDL_SCANCODE_DOWN,   SDL_SCANCODE_LEFT,      SDL_SCANCODE_RIGHT,  SDL_SCANCODE_RETURN,
    SDL_SCANCODE_SPACE,  SDL_SCANCODE_TAB,    SDL_SCANCODE_BACKSPACE, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_LCTRL,
    SDL_SCANCODE_A,      SDL_SCANCODE_D,      SDL_SCANCODE_S,         SDL_SCANCODE_W,      SDL_SCANCODE_E,
    SDL_SCANCODE_Q,      SDL_SCANCODE_Z,      SDL_SCANCODE_1,         SDL_SCANCODE_2,      SDL_SCANCODE_0,
    SDL_SCANCODE_F1,     SDL_SCANCODE_F2,     SDL_SCANCODE_F5,        SDL_SCANCODE_F12,    SDL_SCANCODE_PAGEUP,
    SDL_SCANCODE_DELETE, SDL_SCANCODE_KP_8,   SDL_SCANCODE_KP_ENTER,  SDL_SCANCODE_MINUS,  SDL_SCANCODE_COMMA,
    SDL_SCANCODE_ESCAPE,
};
constexpr int random_key_count = sizeof random_keys / sizeof random_keys[0];

void random_input(double seconds, std::uint32_t seed) {
  std::mt19937 random(seed);
  auto below = [&random](int bound) { return int(random() % std::uint32_t(bound)); };
  bool held[random_key_count] = {};
  bool buttons[3] = {};
  const std::uint8_t button_codes[3] = {SDL_BUTTON_LEFT, SDL_BUTTON_MIDDLE, SDL_BUTTON_RIGHT};
  std::int32_t x = 320, y = 240;
  std::int64_t events = 0;
  const auto begin = clock_type::now();
  const auto end = begin + std::chrono::duration_cast<clock_type::duration>(std::chrono::duration<double>(seconds));
  std::int64_t frames_before = frames_presented.load();
  auto frames_checked = clock_type::now();
  while (clock_type::now() < end && !game_has_ended()) {
    const int roll = below(100);
    if (roll < 45) {
      const int k = below(random_key_count);
      held[k] = !held[k];
      push_key(random_keys[k], held[k]);
    } else if (roll < 90) {
      const std::int32_t dx = below(81) - 40, dy = below(61) - 30;
      x = (x + dx + 640) % 640;
      y = (y + dy + 480) % 480;
      push_motion(x, y, dx, dy);
    } else {
      const int b = below(3);
      buttons[b] = !buttons[b];
      push_button(button_codes[b], buttons[b], x, y);
    }
    ++events;
    std::this_thread::sleep_for(std::chrono::milliseconds(2 + below(30)));
    // A game thread that stopped presenting frames has hung.
    if (clock_type::now() - frames_checked > std::chrono::milliseconds(frame_wait_limit_ms)) {
      if (frames_presented.load() == frames_before) fail_now("no frame presented during the random input");
      frames_before = frames_presented.load();
      frames_checked = clock_type::now();
    }
  }
  for (int k = 0; k < random_key_count; ++k)
    if (held[k]) push_key(random_keys[k], false);
  for (int b = 0; b < 3; ++b)
    if (buttons[b]) push_button(button_codes[b], false, x, y);
  const double spent = std::chrono::duration<double>(clock_type::now() - begin).count();
  std::fprintf(stderr, "scripted: %lld random events in %.1f s, %lld frames presented\n",
               static_cast<long long>(events), spent, static_cast<long long>(frames_presented.load()));
  // The game's own ways out (a menu's quit line) may be among the keys.
  if (game_has_ended()) std::fprintf(stderr, "scripted: the program ended during the random input\n");
}

// ---- the script ---------------------------------------------------------------------

enum class step_kind { title, frames, panel, selected, capture, editing, console, wait, key, down, up, hold, step, shot, random, measure, quit, exit_now, may_end };

struct step {
  step_kind kind;
  double number;        // frames, milliseconds or seconds
  std::uint32_t seed;   // random
  std::vector<SDL_Scancode> keys;
  std::string name;     // shot; the text of panel, selected and console
  std::string line;
};

// The rest of the line after its first word, without the spaces around it.
std::string rest_of(std::istringstream& words) {
  std::string rest;
  std::getline(words, rest);
  const std::size_t first = rest.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  const std::size_t last = rest.find_last_not_of(" \t\r");
  return rest.substr(first, last - first + 1);
}

std::vector<step> script;
std::atomic<int> script_done{0};

// The key that an SDL key name names; in a script "_" stands for the space
// of names such as "Left Ctrl", since a step's words are split at spaces.
SDL_Scancode scancode_of(std::string name) {
  for (char& c : name)
    if (c == '_') c = ' ';
  return SDL_GetScancodeFromName(name.c_str());
}

// 1 and the step when the line is a known step with its arguments.
bool parse_step(const std::string& line, step* out) {
  std::istringstream words(line);
  std::string word;
  words >> word;
  *out = step{step_kind::title, 0, 0, {}, {}, line};
  if (word == "title") return true;
  if (word == "exit-now" || word == "may-end" || word == "quit") {
    out->kind = word == "exit-now" ? step_kind::exit_now : word == "quit" ? step_kind::quit : step_kind::may_end;
    return rest_of(words).empty();
  }
  if (word == "capture" || word == "editing") {
    out->kind = word == "capture" ? step_kind::capture : step_kind::editing;
    return rest_of(words).empty();
  }
  if (word == "panel" || word == "selected" || word == "console") {
    out->kind = word == "panel" ? step_kind::panel : word == "selected" ? step_kind::selected : step_kind::console;
    out->name = rest_of(words);
    return !out->name.empty();
  }
  if (word == "frames" || word == "wait") {
    out->kind = word == "frames" ? step_kind::frames : step_kind::wait;
    return bool(words >> out->number) && out->number >= 0;
  }
  if (word == "measure") {
    out->kind = step_kind::measure;
    return bool(words >> out->number) && out->number >= 1 && rest_of(words).empty();
  }
  if (word == "random") {
    out->kind = step_kind::random;
    return bool(words >> out->number >> out->seed) && out->number >= 0;
  }
  if (word == "shot") {
    out->kind = step_kind::shot;
    return bool(words >> out->name);
  }
  if (word == "hold" || word == "step" || word == "down" || word == "up") {
    out->kind = word == "hold"   ? step_kind::hold
                : word == "step" ? step_kind::step
                : word == "down" ? step_kind::down
                                 : step_kind::up;
    if (!(words >> word)) return false;
    if (out->kind == step_kind::hold && (!(words >> out->number) || out->number < 0)) return false;
    const SDL_Scancode code = scancode_of(word);
    if (code == SDL_SCANCODE_UNKNOWN) return false;
    out->keys.push_back(code);
    return rest_of(words).empty();
  }
  if (word == "key") {
    out->kind = step_kind::key;
    while (words >> word) {
      const SDL_Scancode code = scancode_of(word);
      if (code == SDL_SCANCODE_UNKNOWN) return false;
      out->keys.push_back(code);
    }
    return !out->keys.empty();
  }
  return false;
}

void measure_frames(int frames) {
  if (frames + 1 > measure_capacity) fail_now("too many frames to measure");
  measure_stamps.assign(frames + 1, clock_type::time_point{});
  measure_count.store(0, std::memory_order_relaxed);
  CALLGRIND_START_INSTRUMENTATION;
  CALLGRIND_ZERO_STATS;
  measure_wanted.store(frames + 1, std::memory_order_release);
  wait_for([frames] { return measure_count.load(std::memory_order_acquire) == frames + 1; },
           "no frame while measuring");
  measure_wanted.store(0, std::memory_order_release);
  if (game_has_ended()) return;
  std::vector<double> ms;
  for (int i = 0; i < frames; ++i)
    ms.push_back(std::chrono::duration<double, std::milli>(measure_stamps[i + 1] - measure_stamps[i]).count());
  std::sort(ms.begin(), ms.end());
  const double median = ms[(ms.size() - 1) / 2];
  const double p90 = ms[std::min(ms.size() - 1, static_cast<std::size_t>(ms.size() * 0.9))];
  std::fprintf(stderr, "scripted: %d frames measured: median %.2f ms (%.1f fps), 90th percentile %.2f ms (%.1f fps)\n",
               frames, median, 1000.0 / median, p90, 1000.0 / p90);
}

// Each press and each release is followed by two presented frames, so that
// the game reads every key at a frame of its own and the state that the key
// leads to (an opened menu, a panel) is there before the next key, however
// slow the frames are.
void press_and_release(SDL_Scancode code) {
  for (const bool down : {true, false}) {
    const auto pushed_at = frames_presented.load();
    push_key(code, down);
    wait_for([pushed_at] { return frames_presented.load() >= pushed_at + 2; }, "no frame after a key");
  }
}

// The keys a "quit" step may press before the program must have ended.
constexpr int quit_key_limit = 400;

void run_step(const step& s) {
  switch (s.kind) {
    case step_kind::title:
      wait_for([] { return picture_seen.load() != 0; }, "no picture presented");
      break;
    case step_kind::frames: {
      const std::int64_t target = frames_presented.load() + std::int64_t(s.number);
      wait_for([target] { return frames_presented.load() >= target; }, "no frame presented");
      break;
    }
    case step_kind::panel:
      wait_for([&s] {
        const menu_view v = current_view();
        return v.panel == s.name && v.menu_keys;
      }, "no frame showed the panel \"" + s.name + "\"");
      break;
    case step_kind::selected:
      wait_for([&s] { return current_view().selected == s.name; }, "no frame showed \"" + s.name + "\" selected");
      break;
    case step_kind::capture:
      wait_for([] { return current_view().capture_keys != 0; }, "no frame showed a key capture");
      break;
    case step_kind::editing:
      wait_for([] { return current_view().text_keys != 0; }, "no frame showed the name editor");
      break;
    case step_kind::console:
      wait_for([&s] { return console_holds(s.name); }, "the console did not show \"" + s.name + "\"");
      break;
    case step_kind::wait: {
      const auto end = clock_type::now() + std::chrono::duration<double, std::milli>(s.number);
      while (clock_type::now() < end && !game_has_ended()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      break;
    }
    case step_kind::key:
      for (SDL_Scancode code : s.keys) press_and_release(code);
      break;
    case step_kind::quit:
      // The key that the shown state asks for, until the program ends: the
      // name editor leaves on Enter, a key capture on F1, "are you sure ?"
      // quits on y, "options" selects its last line, "quit", and takes it;
      // anywhere else (a level, the title, a deeper panel) Esc goes up. A
      // level's load or the player's death only take longer.
      for (int i = 0; i < quit_key_limit && !game_has_ended(); ++i) {
        const menu_view v = current_view();
        SDL_Scancode code = SDL_SCANCODE_ESCAPE;
        if (v.text_keys)
          code = SDL_SCANCODE_RETURN;
        else if (v.capture_keys)
          code = SDL_SCANCODE_F1;
        else if (v.panel == "are you sure ?")
          code = SDL_SCANCODE_Y;
        else if (v.panel == "options")
          code = v.selected == "quit" ? SDL_SCANCODE_RETURN : SDL_SCANCODE_END;
        press_and_release(code);
      }
      break;
    case step_kind::down:
    case step_kind::up: {
      const auto pushed_at = frames_presented.load();
      push_key(s.keys[0], s.kind == step_kind::down);
      wait_for([pushed_at] { return frames_presented.load() >= pushed_at + 2; }, "no frame after a key");
      break;
    }
    case step_kind::hold: {
      // Held for MS and for two presented frames at least, so that a slow
      // build's game thread sees the key down at one of its ticks.
      const auto pressed_at = frames_presented.load();
      push_key(s.keys[0], true);
      std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(s.number));
      wait_for([pressed_at] { return frames_presented.load() >= pressed_at + 2; }, "no frame while a key was held");
      push_key(s.keys[0], false);
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      break;
    }
    case step_kind::step: {
      const menu_view before = current_view();
      push_key(s.keys[0], true);
      wait_for([&before] {
        const menu_view v = current_view();
        return v.frame > before.frame && (v.panel != before.panel || v.selected != before.selected);
      }, "no frame showed the menu's step");
      push_key(s.keys[0], false);
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      break;
    }
    case step_kind::shot:
      shot_name = s.name;
      shot_pending.store(1, std::memory_order_release);
      wait_for([] { return shot_pending.load(std::memory_order_acquire) == 0; }, "no frame for the screenshot");
      break;
    case step_kind::random:
      random_input(s.number, s.seed);
      break;
    case step_kind::measure:
      measure_frames(static_cast<int>(s.number));
      break;
    case step_kind::may_end:
      script_done = 1;
      break;
    case step_kind::exit_now:
      end_console_capture();
      std::fflush(nullptr);
      _exit(0);
  }
}

// Window thread: the window takes input and the game thread reads it.
void read_input_open(void* raw) {
  *static_cast<int*>(raw) = input.window_active && input.game_thread_running ? 1 : 0;
}

bool input_open() {
  std::lock_guard<std::mutex> lock(push_lock);
  if (game_ended) return false;
  int open = 0;
  host_call_on_window_thread(&read_input_open, &open);
  return open != 0;
}

void run_script() {
  // The window exists once the first frame is out; keys count once it is
  // active (its focus event has been served).
  wait_for([] { return frames_presented.load() > 0; }, "no frame presented");
  wait_for([] { return input_open(); }, "the window does not take input");
  // A step that has begun completes (its pushes are left out once the game
  // has ended); the program may end in the last one.
  for (const step& s : script) {
    if (game_has_ended()) return;
    std::fprintf(stderr, "scripted: %s\n", s.line.c_str());
    run_step(s);
  }
  script_done = 1;
  const auto limit = clock_type::now() + std::chrono::milliseconds(end_wait_limit_ms);
  while (!game_has_ended()) {
    if (clock_type::now() > limit) {
      const menu_view v = current_view();
      std::fprintf(stderr, "scripted: the last frame (%lld): panel \"%s\", selected \"%s\", keys: menu %d capture %d text %d\n",
                   static_cast<long long>(v.frame), v.panel.c_str(), v.selected.c_str(), v.menu_keys, v.capture_keys,
                   v.text_keys);
      fail_now("the program did not end after the script");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Reads and checks every line before the program starts.
bool read_script(const char* path) {
  std::ifstream file;
  std::istream* in = &std::cin;
  if (std::strcmp(path, "-") != 0) {
    file.open(path);
    if (!file) {
      std::fprintf(stderr, "scripted: cannot read %s\n", path);
      return false;
    }
    in = &file;
  }
  std::string line;
  int number = 0;
  while (std::getline(*in, line)) {
    ++number;
    const std::size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    step s;
    if (!parse_step(line, &s)) {
      std::fprintf(stderr, "scripted: line %d is no step: %s\n", number, line.c_str());
      return false;
    }
    script.push_back(s);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool release = argc == 3 && std::strcmp(argv[1], "--release") == 0;
  if (argc != 2 && !release) {
    std::fprintf(stderr, "usage: vesk_scripted [--release] SCRIPT (in the game's folder; SCRIPT - reads stdin)\n");
    return 2;
  }
  if (!read_script(argv[argc - 1])) return 2;
  release_switch_set(release ? 1 : 0);
  if (!start_console_capture()) {
    std::fprintf(stderr, "scripted: cannot read the console (%s)\n", std::strerror(errno));
    return 2;
  }
  vesk_register_program_services();
  game_frame.show_frame = scripted_show_frame;
  game_main_loop_hook = scripted_game_thread;
  std::thread feeder(run_script);
  const int code = vesk_main();
  feeder.join();
  end_console_capture();
  std::fflush(nullptr);
  if (!script_done.load()) {
    std::fprintf(stderr, "scripted: FAILED: the program ended with %d before its script\n", code);
    return 2;
  }
  std::fprintf(stderr, "scripted: the program ended with %d\n", code);
  return code;
}
