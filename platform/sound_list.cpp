// The sound list, its playing sounds and the sound system.
#include "platform/sound_list.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/file.h"
#include "core/report.h"
#include "platform/host/error.h"
#include "platform/sound_window.h"

sound_system_class sound_system;

namespace {

// The longest number of a list entry, in characters.
constexpr int number_limit = 63;

int is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// A bounded reader over the list text (which need not end in a NUL).
struct list_reader {
  const char* text;
  std::size_t length;
  std::size_t pos;
  int too_long;  // a number of the current entry was longer than 63 characters

  int at_end() const { return pos >= length; }
  void skip_blanks() {
    while (pos < length && is_blank(text[pos])) ++pos;
  }
  // The text up to the first CR or LF into out (limit characters at most,
  // out has limit + 1 bytes). 0 when the line is longer than limit.
  int line(char* out, int limit) {
    int n = 0;
    int fits = 1;
    while (pos < length && text[pos] != '\r' && text[pos] != '\n') {
      if (n < limit) out[n++] = text[pos];
      else fits = 0;
      ++pos;
    }
    out[n] = 0;
    return fits;
  }
  void line_break() {
    if (pos < length && text[pos] == '\r') ++pos;
    if (pos < length && text[pos] == '\n') ++pos;
  }
  // The next word after blanks, NUL-terminated: up to 64 characters of it,
  // one more than a number may have, so that a longer number shows.
  int word(char* out) {
    skip_blanks();
    int n = 0;
    while (pos + n < length && n < number_limit + 1 && !is_blank(text[pos + n])) {
      out[n] = text[pos + n];
      ++n;
    }
    out[n] = 0;
    return n;
  }
  // Moves behind a number that was read from the word at pos. A number of
  // more than 63 characters is passed with the rest of its word and marks
  // the entry as too long: cut at 63 it would become two numbers. 1 when
  // the number fits.
  int consume(std::size_t used) {
    if (used > static_cast<std::size_t>(number_limit)) {
      while (pos < length && !is_blank(text[pos])) ++pos;
      too_long = 1;
      return 0;
    }
    pos += used;
    return 1;
  }
  // "%d": the longest integer prefix of the next word, range checked.
  int read_int(std::int32_t* value) {
    char buf[number_limit + 2];
    if (word(buf) == 0) return 0;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(buf, &end, 10);
    if (end == buf) return 0;
    if (!consume(static_cast<std::size_t>(end - buf))) return 1;
    if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return 0;
    *value = static_cast<std::int32_t>(v);
    return 1;
  }
  // "%f": the longest float prefix of the next word.
  int read_float(float* value) {
    char buf[number_limit + 2];
    if (word(buf) == 0) return 0;
    char* end = nullptr;
    float v = std::strtof(buf, &end);
    if (end == buf) return 0;
    if (consume(static_cast<std::size_t>(end - buf))) *value = v;
    return 1;
  }
};

char* copy_text(const char* s) {
  std::size_t n = std::strlen(s);
  char* out = static_cast<char*>(std::malloc(n + 1));
  if (out) std::memcpy(out, s, n + 1);
  return out;
}

void write_line(const char* a, const char* b) {
  char line[1024 + 64];
  std::snprintf(line, sizeof line, "%s%s", a, b);
  sound_window.write_line(line);
}

void free_playing(playing_sound_class* playing) {
  std::free(playing->id);
  std::free(playing);
}

// Stops, releases and frees every playing sound of the sound.
void destroy_playing_list(sound_unit_class* sound) {
  playing_sound_class* p = sound->playing;
  sound->playing = nullptr;
  while (p) {
    playing_sound_class* next = p->next;
    dsound.buffer_destroy(p, sound);
    free_playing(p);
    p = next;
  }
}

void free_properties(sound_unit_class* sound) {
  if (!sound->properties) return;
  wave_free(sound->properties->data, sound->properties->format);
  std::free(sound->properties);
  sound->properties = nullptr;
}

}  // namespace

int sound_list_name_allowed(const char* name) {
  if (!name || !name[0] || name[0] == '/') return 0;
  const char* part = name;
  for (;;) {
    const char* slash = std::strchr(part, '/');
    std::size_t n = slash ? static_cast<std::size_t>(slash - part) : std::strlen(part);
    if (n == 2 && part[0] == '.' && part[1] == '.') return 0;
    if (!slash) return 1;
    part = slash + 1;
  }
}

int sound_list_class::parse(const char* text, std::size_t length, int (*check)(const char* name)) {
  static char id[sound_list_id_limit + 1];
  static char name[sound_list_name_limit + 1];
  static char rest[sound_list_rest_limit + 1];
  if (!text && length) return 0;
  list_reader in{text, length, 0, 0};
  for (;;) {
    in.skip_blanks();
    if (in.at_end()) return 1;
    in.too_long = 0;
    int fits = in.line(id, sound_list_id_limit);
    in.line_break();
    fits &= in.line(name, sound_list_name_limit);
    in.line_break();
    std::int32_t loop = 0;
    float radius = 0.0f, second = 0.0f;
    if (!in.read_int(&loop) || !in.read_float(&radius) || !in.read_float(&second)) return 0;
    fits &= in.line(rest, sound_list_rest_limit);
    fits &= !in.too_long;
    // An over-long line, a name outside the working folder or a file that
    // is no PCM WAVE file leaves the entry out.
    if (!fits || !sound_list_name_allowed(name) || (check && !check(name))) continue;
    auto* sound = static_cast<sound_unit_class*>(std::calloc(1, sizeof(sound_unit_class)));
    if (!sound) return 0;
    sound->id = copy_text(id);
    sound->file_name = copy_text(name);
    if (!sound->id || !sound->file_name) {
      std::free(sound->id);
      std::free(sound->file_name);
      std::free(sound);
      return 0;
    }
    sound->loop = loop;
    sound->hearing_radius = radius;
    sound->second_number = second;
    sound->next = first;
    first = sound;
  }
}

int sound_list_class::read_file(const char* file_name, const char** why) {
  const char* ignored = nullptr;
  if (!why) why = &ignored;
  *why = nullptr;
  std::FILE* f = open_data_file(file_name, "rb");
  if (!f) {
    *why = std::strerror(errno);
    return 0;
  }
  long size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
    *why = std::strerror(errno);
    std::fclose(f);
    return 0;
  }
  if (size > sound_list_size_limit) {
    std::fclose(f);
    static char text[1200];
    std::snprintf(text, sizeof text, "the sound list %s is larger than %ld bytes", file_name, sound_list_size_limit);
    fatalerror_with_title("sound_list_class::read_file", text);
  }
  char* text = static_cast<char*>(std::malloc(static_cast<std::size_t>(size) + 1));
  if (!text) {
    *why = std::strerror(ENOMEM);
    std::fclose(f);
    return 0;
  }
  std::size_t got = std::fread(text, 1, static_cast<std::size_t>(size), f);
  std::fclose(f);
  int ok = parse(text, got, wave_is_pcm);
  std::free(text);
  if (!ok) *why = "an entry's numbers cannot be read";
  return ok;
}

void sound_list_class::clear() {
  while (first) {
    sound_unit_class* sound = first;
    first = sound->next;
    destroy_playing_list(sound);
    directsound_wav_unload(sound);
    free_properties(sound);
    std::free(sound->id);
    std::free(sound->file_name);
    std::free(sound);
  }
}

int sound_list_class::is_valid_sound(const sound_unit_class* sound) const {
  if (!sound) return 0;
  for (const sound_unit_class* s = first; s; s = s->next) {
    if (s == sound) return 1;
  }
  return 0;
}

int sound_list_class::is_valid_playing(const playing_sound_class* playing, const sound_unit_class* sound) const {
  if (!playing || !is_valid_sound(sound)) return 0;
  for (const playing_sound_class* p = sound->playing; p; p = p->next) {
    if (p == playing) return 1;
  }
  return 0;
}

sound_unit_class* sound_list_class::find(const char* id) const {
  if (!id) return nullptr;
  for (sound_unit_class* s = first; s; s = s->next) {
    if (std::strcmp(s->id, id) == 0) return s;
  }
  return nullptr;
}

int sound_list_class::load(sound_unit_class** out, const char* id) {
  if (!out) return 0;
  sound_unit_class* sound = find(id);
  if (!sound) return 0;
  if (!sound->properties) {
    sound->properties = static_cast<sound_file_properties*>(std::calloc(1, sizeof(sound_file_properties)));
    if (!sound->properties) return 0;
    // A file that does not read leaves the sound unloaded; a later load tries again.
    if (!dsound.wav_load(sound)) {
      free_properties(sound);
      return 0;
    }
  }
  ++sound->properties->use_count;
  *out = sound;
  return 1;
}

int sound_list_class::unload(sound_unit_class* sound) {
  if (!is_valid_sound(sound) || !sound->properties) return 0;
  std::int32_t count = --sound->properties->use_count;
  if (count > 0) return 1;
  if (count < 0) return 0;
  destroy_playing_list(sound);
  directsound_wav_unload(sound);
  free_properties(sound);
  return 1;
}

int sound_list_class::get_playing(playing_sound_class** out, sound_unit_class* sound) {
  if (!out || !is_valid_sound(sound)) return 0;
  int count = 0;
  for (playing_sound_class* p = sound->playing; p; p = p->next) {
    if (++count >= sound_list_walk_limit) return 0;
    if (p->life < playing_sound_life) {
      p->life = playing_sound_life;
      write_line(sound->id, " buffer recycled");
      *out = p;
      return 1;
    }
  }
  auto* playing = static_cast<playing_sound_class*>(std::calloc(1, sizeof(playing_sound_class)));
  if (!playing) return 0;
  playing->id = static_cast<directsound_id*>(std::calloc(1, sizeof(directsound_id)));
  if (!playing->id) {
    std::free(playing);
    return 0;
  }
  playing->life = playing_sound_life;
  // An instance whose buffer cannot be made is not kept: its failing status
  // check would end every later maintenance tick.
  if (!dsound.buffer_create(playing, sound)) {
    free_playing(playing);
    return 0;
  }
  playing->next = sound->playing;
  sound->playing = playing;
  *out = playing;
  return 1;
}

int sound_list_class::maintenance() {
  int sounds = 0;
  for (sound_unit_class* sound = first; sound; sound = sound->next) {
    if (++sounds >= sound_list_walk_limit) return 0;
    int count = 0;
    playing_sound_class** link = &sound->playing;
    while (*link) {
      playing_sound_class* p = *link;
      playing_sound_class* next = p->next;
      if (++count >= sound_list_walk_limit) return 0;
      if (!dsound.timer_check(p)) return 0;
      if (p->life < 1) {
        dsound.buffer_destroy(p, sound);
        *link = next;
        free_playing(p);
      } else {
        link = &p->next;
      }
    }
  }
  return 1;
}

int sound_list_class::set_playing_volume(playing_sound_class* playing, sound_unit_class* sound, float factor) {
  if (!is_valid_playing(playing, sound)) return 0;
  return dsound.set_volume(playing, factor);
}

int sound_list_class::set_playing_pan(playing_sound_class* playing, sound_unit_class* sound, float pan) {
  if (!is_valid_playing(playing, sound)) return 0;
  return dsound.set_pan(playing, pan);
}

namespace {

// The one line that tells why the game runs silent; 0 for the caller.
int sound_off(const char* what, const char* why) {
  char line[1024];
  std::snprintf(line, sizeof line, "sound is off: %s%s%s", what, why ? ": " : "", why ? why : "");
  sound_window.write_line(line);
  return 0;
}

}  // namespace

int sound_system_class::init() {
  enabled = 0;
  if (!sound_window.timer_start(sound_timer_id, sound_timer_period)) {
    return sound_off("the sound timer cannot be started", nullptr);
  }
  timer = sound_timer_id;
  const char* why = nullptr;
  if (!list.read_file(sound_list_file_name, &why)) {
    char what[300];
    std::snprintf(what, sizeof what, "the sound list %s cannot be read", sound_list_file_name);
    return sound_off(what, why);
  }
  host_clear_last_error();
  if (!dsound.init(sound_window.window())) return sound_off("no audio device could be opened", host_last_error_text());
  enabled = 1;
  return 1;
}

void sound_system_class::close() {
  // On the fatal path the game thread may hold the lock while it waits for
  // this thread; it then waits for ever, so the close goes on without it.
  bool locked = lock.try_lock();
  enabled = 0;
  list.clear();
  dsound.close();
  if (timer) {
    sound_window.timer_stop(timer);
    timer = 0;
  }
  if (locked) lock.unlock();
}

void sound_system_class::on_timer() {
  if (!enabled) return;
  // The game thread holds the lock while it waits for this thread to serve
  // its request; waiting for it here would stop both. The tick is skipped.
  if (!lock.try_lock()) return;
  list.maintenance();
  lock.unlock();
}

namespace {
std::uintptr_t word(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }
}  // namespace

int sound_system_class::load(sound_unit_class** out, const char* id) {
  if (!enabled || !out || !id) return 0;
  std::lock_guard<std::mutex> guard(lock);
  return sound_window.send(row_soundlistload, word(out), word(id)) != 0 ? 1 : 0;
}

int sound_system_class::unload(sound_unit_class* sound) {
  if (!enabled) return 0;
  std::lock_guard<std::mutex> guard(lock);
  return sound_window.send(row_soundlistunload, word(sound), 0) != 0 ? 1 : 0;
}

int sound_system_class::play(playing_sound_class** out, sound_unit_class* sound) {
  if (!enabled || !out) return 0;
  std::lock_guard<std::mutex> guard(lock);
  if (!list.is_valid_sound(sound)) return 0;
  playing_sound_class* playing = nullptr;
  if (!sound_window.send(row_soundlistsoundbuffercreate, word(&playing), word(sound)) || !playing) return 0;
  *out = playing;
  if (!dsound.set_volume(playing, 1.0f) || !dsound.set_pan(playing, 0.0f)) return 0;
  return dsound.wav_buffer_play(playing, sound);
}

int sound_system_class::play_with_update(playing_sound_class** out, sound_unit_class* sound, const float* position) {
  if (!enabled || !out || !position) return 0;
  std::lock_guard<std::mutex> guard(lock);
  if (!list.is_valid_sound(sound)) return 0;
  playing_sound_class* playing = nullptr;
  if (!sound_window.send(row_soundlistsoundbuffercreate, word(&playing), word(sound)) || !playing) return 0;
  *out = playing;
  return dsound.positional_play(playing, sound, position);
}

int sound_system_class::update(playing_sound_class* playing, sound_unit_class* sound, const float* position) {
  if (!enabled || !position) return 0;
  std::lock_guard<std::mutex> guard(lock);
  if (!list.is_valid_playing(playing, sound)) return 0;
  return dsound.positional_update(playing, sound, position);
}

int sound_system_class::stop(playing_sound_class* playing, sound_unit_class* sound) {
  if (!enabled) return 0;
  std::lock_guard<std::mutex> guard(lock);
  if (!list.is_valid_playing(playing, sound)) return 0;
  return dsound.wav_buffer_stop(playing, sound);
}

int sound_system_class::stop_all() {
  std::lock_guard<std::mutex> guard(lock);
  int sounds = 0;
  for (sound_unit_class* sound = list.first; sound; sound = sound->next) {
    if (++sounds >= sound_list_walk_limit) return 0;
    int count = 0;
    for (playing_sound_class* p = sound->playing; p; p = p->next) {
      if (++count >= sound_list_walk_limit) return 0;
      dsound.wav_buffer_stop(p, sound);
    }
  }
  return 1;
}

int sound_system_class::need_playing_state(std::int32_t* state, playing_sound_class* playing, sound_unit_class* sound) {
  if (!enabled || !state) return 0;
  std::lock_guard<std::mutex> guard(lock);
  *state = list.is_valid_playing(playing, sound) && dsound.is_playing(playing) ? 1 : 0;
  return 1;
}
