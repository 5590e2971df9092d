/*
 * Lets the user pick a screen mode and renderer settings, then has the output created from that
 * choice. select_mode_dialogbox resets the state, closes the output, fills the lists and runs the
 * window on the window thread; the window works through a table of pointers and callbacks.
 * Everything is kept in the one global mode_dialog, so a single dialog can be open at a time.
 * Selection follows focus: mode_dialog__set_focus sends the list notifications, these keep
 * last_active and selection_valid, and mode_dialog__choose reads both to decide between a list row
 * and the current mode. Setting ended closes the exchange.
 */
#include "platform/mode_dialog.h"

#include <cstdio>
#include <ctime>

#include "core/file.h"
#include "core/report.h"
#include "platform/glide_link.h"
#include "platform/host/display_host.h"
#include "platform/host/module.h"
#include "platform/screen.h"
#include "platform/screen_window.h"
#include "platform/platform_hooks.h"

// The index is the detail level and the number is the engine's row, and the two part at the end:
// level 4 is row 6. A row not listed here, such as 4, reads back as level 0.
const light_detail_row light_detail_table[5] = {
    {0, "full rendering mode"}, {1, "half rendering mode"}, {2, "raw quality mode 1"},
    {3, "raw quality mode 2"},  {6, "raw quality mode 3"},
};

mode_dialog_state mode_dialog;

// caret is the remembered row and selected the highlighted one, with -1 for no highlight. enabled
// is left alone; mode_dialog__fill_lists sets it after filling.
void mode_dialog_list::clear() {
  texts.clear();
  modes.clear();
  caret = 0;
  selected = -1;
}

// Both vectors grow together, so a row number indexes either one. A null mode marks a row that is
// only text and cannot be chosen.
void mode_dialog_list::add(const char* text, const screen_mode_record* mode) {
  texts.emplace_back(text);
  modes.push_back(mode);
}

void mode_dialog_state::reset() {
  chosen = {};
  current_index = -1;
  info_length = 0;
  last_active = 0;
  selection_valid = 0;
  first_paint_done = 0;
  fullscreen.clear();
  windowed.clear();
  light_detail = {};
  resolution = {};
  light_map = {};
  info.clear();
  back_button_enabled = 0;
  focus = 0;
  ended = 0;
}

// Null means that the id is some other control; mode_dialog__set_focus relies on this to tell
// lists from buttons.
mode_dialog_list* mode_dialog_state::list(std::int32_t id) {
  if (id == dialog_fullscreen_list) return &fullscreen;
  if (id == dialog_windowed_list) return &windowed;
  return nullptr;
}

std::int32_t screen_mode_manager_class::get_light_detail() {
  const std::int32_t n = software_engine.get_light_interpolation_row_number();
  for (std::int32_t level = 0; level < 5; ++level) {
    if (light_detail_table[level].row_number == n) return level;
  }
  return 0;
}

void screen_mode_manager_class::set_light_detail(std::int32_t level) {
  // Out-of-range levels go to the nearest end before the table is indexed: -1 becomes 0 and 7
  // becomes 4.
  if (level < 0) level = 0;
  if (level > 4) level = 4;
  software_engine.set_light_interpolation_row_number(light_detail_table[level].row_number);
}

namespace {

std::int32_t has_current(output_screen_request* current) { return screen.get_current_request(current); }

}  // namespace

// Rebuilds both lists from the manager's mode list, which puts the carets back to row 0 and
// removes the highlights. The rows point at the manager's own records, so these must outlive the
// lists.
void mode_dialog__fill_lists() {
  screen_mode_manager_class& manager = screen.screen_mode_manager;
  output_screen_request current{};
  const std::int32_t have_current = has_current(&current);
  char text[128];

  mode_dialog.fullscreen.clear();
  std::int32_t index = 0;
  for (const screen_mode_record* r = manager.mode_list; r != nullptr; r = r->next, ++index) {
    const output_screen_request& m = r->mode;
    int n = std::snprintf(text, sizeof text, "%d x %d x %d bit", m.width, m.height, m.bits_per_pixel);
    if (m.display_width != m.width || m.display_height != m.height) {
      // n is the length already written, so this appends, as in "640 x 480 x 16 bit  stretched to
      // 1280 x 960".
      std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), "  stretched to %d x %d", m.display_width,
                    m.display_height);
    }
    mode_dialog.fullscreen.add(text, r);
    // The copy carries the flag that a choice from this list would get, so the current mode is
    // compared with what the row would really start.
    output_screen_request as_fullscreen = m;
    as_fullscreen.windowed = 0;
    if (have_current && current == as_fullscreen) mode_dialog.current_index = index;
  }

  mode_dialog.windowed.clear();
  index = 0;
  for (const screen_mode_record* r = manager.mode_list; r != nullptr; r = r->next) {
    const output_screen_request& m = r->mode;
    // A window shares the desktop's colour depth, so other depths are passed over without
    // counting. With records of 16, 32, 16 and 32 bits on a 32-bit desktop, the last record is row
    // 1 here but row 3 in the full-screen list.
    if (m.bits_per_pixel != manager.desktop_bits_per_pixel) continue;
    std::snprintf(text, sizeof text, "%d x %d x %d bit", m.width, m.height, m.bits_per_pixel);
    mode_dialog.windowed.add(text, r);
    output_screen_request as_windowed = m;
    as_windowed.windowed = 1;
    if (have_current && current == as_windowed) mode_dialog.current_index = index;
    ++index;
  }
  if (mode_dialog.windowed.texts.empty()) {
    // The placeholder is shown but cannot be used: a disabled list refuses focus and caret moves,
    // and the null mode stops mode_dialog__choose.
    mode_dialog.windowed.add("no modes available", nullptr);
    mode_dialog.windowed.enabled = 0;
  } else {
    mode_dialog.windowed.enabled = 1;
  }

  mode_dialog.fullscreen.enabled = 1;
  if (mode_dialog.fullscreen.texts.empty()) {
    mode_dialog.fullscreen.enabled = 0;
    mode_dialog.windowed.enabled = 0;
    fatalerror("There is no available modes");
  }
  // Only windowed modes remain in this case, and they depend on the desktop depth. The full-screen
  // rows stay in the list, but it can no longer take the focus.
  if (manager.fullscreen_unavailable) {
    if (!manager.is_desktop_depth_usable()) {
      fatalerror("There is no available modes");
    }
    mode_dialog.fullscreen.enabled = 0;
  }
}

std::string mode_dialog__build_date_text(std::int32_t has_time, std::int32_t year, std::int32_t month,
                                         std::int32_t day) {
  static const char* const months[12] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
  // Keeps months[month - 1] inside the table; a month of 0 or 13 gives an empty text, as does a
  // missing time.
  if (!has_time || month < 1 || month > 12) return {};
  char text[128];
  std::snprintf(text, sizeof text, "Executable created on %s %d, %d\r\n\r\n", months[month - 1], day, year);
  return text;
}

namespace {

// The program file's last-write date (the running program's own file).
std::string build_date() {
  char path[4096];
  std::int64_t seconds = 0;
  if (host_module_file_name(path, sizeof path) == 0 || !host_file_time(path, &seconds)) return {};
  std::tm date;
  const std::time_t t = static_cast<std::time_t>(seconds);
  if (localtime_r(&t, &date) == nullptr) return {};
  // std::tm counts years from 1900 and months from 0, so 100 and 0 become 2000 and 1.
  return mode_dialog__build_date_text(1, date.tm_year + 1900, date.tm_mon + 1, date.tm_mday);
}

// A missing file is not an error: the message takes the place of the text in the dialog.
std::string info_file() {
  std::FILE* f = open_data_file("veskinfo.txt", "rb");
  if (f == nullptr) return "unable to load veskinfo.txt";
  std::string text;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  std::fclose(f);
  return text;
}

void fill_combo(mode_dialog_combo& combo, std::int32_t count, void (*row)(std::int32_t, std::int32_t*, std::int32_t*),
                std::int32_t selected) {
  combo.texts.clear();
  char text[64];
  for (std::int32_t i = 0; i < count; ++i) {
    std::int32_t w = 0, h = 0;
    row(i, &w, &h);
    std::snprintf(text, sizeof text, "%dx%d", w, h);
    combo.texts.emplace_back(text);
  }
  combo.selected = selected;
}

}  // namespace

void mode_dialog__open() {
  mode_dialog__fill_lists();

  mode_dialog.light_detail.texts.clear();
  for (const light_detail_row& row : light_detail_table) mode_dialog.light_detail.texts.emplace_back(row.name);
  mode_dialog.light_detail.selected = screen_mode_manager_class::get_light_detail();

  fill_combo(mode_dialog.resolution, glide_link::get_resolution_count(), glide_link::get_resolution,
             glide.get_resolution_index());
  fill_combo(mode_dialog.light_map, glide_link::get_light_map_count(), glide_link::get_light_map_size,
             glide.get_light_map_index());

  mode_dialog.info = build_date();
  mode_dialog.info += info_file();
  mode_dialog.info_length = static_cast<std::int32_t>(mode_dialog.info.size());

  output_screen_request current{};
  // Going back needs a mode to go back to; the command is a fatal error without one, so the button
  // follows the same test.
  mode_dialog.back_button_enabled = has_current(&current);
}

// Highlights the current mode once per dialog; later paints must not undo the user's own moves. A
// current_index of -1 means that no row matched, and the focus then stays where it is.
void mode_dialog__first_paint() {
  if (mode_dialog.first_paint_done) return;
  mode_dialog.first_paint_done = 1;
  output_screen_request current{};
  const std::int32_t have_current = has_current(&current);
  if (mode_dialog.current_index >= 0 && have_current) {
    const std::int32_t id = current.windowed ? dialog_windowed_list : dialog_fullscreen_list;
    mode_dialog_list* l = mode_dialog.list(id);
    if (mode_dialog.current_index < static_cast<std::int32_t>(l->texts.size())) {
      // Written directly because mode_dialog__set_focus returns early when this list already has
      // the focus. The caret must also be set before that call, since gaining the focus copies it
      // to selected.
      l->selected = mode_dialog.current_index;
      l->caret = mode_dialog.current_index;
      mode_dialog__set_focus(id);
    }
  }
}

// Giving a list the focus also sets last_active, which mode_dialog__choose requires to be one of
// the two list ids.
void mode_dialog__initial_focus() {
  if (mode_dialog.fullscreen.enabled) {
    mode_dialog__set_focus(dialog_fullscreen_list);
  } else if (mode_dialog.windowed.enabled) {
    mode_dialog__set_focus(dialog_windowed_list);
  }
}

void mode_dialog__display_changed() {
  // The depth decides which modes can run in a window, so it must be read before the lists are
  // refilled.
  screen.screen_mode_manager.reread_desktop_depth();
  mode_dialog__fill_lists();
}

void mode_dialog__list_notify(std::int32_t list_id, mode_dialog_notification notification) {
  mode_dialog_list* l = mode_dialog.list(list_id);
  if (l == nullptr) return;
  switch (notification) {
    case list_focus_gained:
      mode_dialog.last_active = list_id;
      // The caret outlives a loss of focus. With the caret on row 3, leaving sets selected to -1
      // and coming back sets it to 3 again.
      l->selected = l->caret;
      mode_dialog.selection_valid = 1;
      break;
    case list_focus_lost:
      l->selected = -1;
      mode_dialog.selection_valid = 0;
      break;
    case list_double_click:
      mode_dialog__choose();
      break;
    default:
      break;
  }
}

void mode_dialog__command(std::int32_t id) {
  output_screen_request current{};
  const std::int32_t have_current = has_current(&current);
  switch (id) {
    case dialog_ok:
      // With neither a current mode nor a highlighted row there is nothing to take, so OK leaves
      // the dialog open.
      if (!have_current && !mode_dialog.selection_valid) return;
      mode_dialog__choose();
      break;
    case dialog_cancel:
      // Clearing the flag makes mode_dialog__choose take the current mode instead of the
      // highlighted row.
      mode_dialog.selection_valid = 0;
      if (!have_current) fatalerror("select_mode_dialogproc: previous mode invalid");
      mode_dialog__choose();
      break;
    case dialog_back_last_mode:
      if (!have_current) fatalerror("select_mode_dialogproc: previous mode invalid");
      // The last mode, whatever a list highlights (the focus that the button
      // takes leaves the active list's selection standing).
      mode_dialog.selection_valid = 0;
      mode_dialog__choose();
      break;
    default:
      break;
  }
}

// Settles the result from one of two sources. With selection_valid at 0 and a current mode, that
// mode is taken unchanged; otherwise the caret row of the last active list is. For example, caret
// 2 in the windowed list takes modes[2] with windowed set to 1.
void mode_dialog__choose() {
  const std::int32_t last = mode_dialog.last_active;
  if (last != dialog_fullscreen_list && last != dialog_windowed_list) {
    fatalerror_at("select_mode_dialogproc: invalid lastactive value", last);
  }
  output_screen_request current{};
  const std::int32_t have_current = has_current(&current);
  if (!mode_dialog.selection_valid && have_current) {
    mode_dialog.chosen = current;
  } else {
    mode_dialog_list* l = mode_dialog.list(last);
    const std::int32_t caret = l->caret;
    const screen_mode_record* record =
        caret >= 0 && caret < static_cast<std::int32_t>(l->modes.size()) ? l->modes[caret] : nullptr;
    // Returns before ended is set, so the dialog stays open and no setting is changed.
    if (record == nullptr) return;  // "no modes available" carries no mode
    mode_dialog.chosen = record->mode;
    // One record can stand in both lists, so the list it was picked from decides the flag.
    mode_dialog.chosen.windowed = last == dialog_windowed_list ? 1 : 0;
  }
  // A negative selection means that none was made and falls back to row 0. All ways of ending
  // through this method store these three settings, Cancel included.
  const std::int32_t light = mode_dialog.light_detail.selected < 0 ? 0 : mode_dialog.light_detail.selected;
  software_engine.set_light_interpolation_row_number(light_detail_table[light].row_number);
  glide.set_light_map_index(mode_dialog.light_map.selected < 0 ? 0 : mode_dialog.light_map.selected);
  glide.set_resolution_index(mode_dialog.resolution.selected < 0 ? 0 : mode_dialog.resolution.selected);
  // Set last, when chosen and the settings are complete.
  mode_dialog.ended = 1;
}

void mode_dialog__set_focus(std::int32_t id) {
  if (mode_dialog.focus == id) return;
  mode_dialog_list* target = mode_dialog.list(id);
  // Checked before focus changes, so a refused move leaves the old focus and highlight as they
  // were.
  if (target != nullptr && !target->enabled) return;
  mode_dialog.focus = id;
  // A button takes the focus without a notification, so the last list keeps its highlight and OK
  // can still use it.
  if (target == nullptr) return;
  const std::int32_t active = mode_dialog.last_active;
  // The loss must come before the gain: losing sets selection_valid to 0 and gaining sets it to 1.
  // The other way round, the new list's row would count as not selected.
  if (active != id && mode_dialog.list(active) != nullptr) mode_dialog__list_notify(active, list_focus_lost);
  mode_dialog__list_notify(id, list_focus_gained);
}

// Clamps to the rows, so in a list of 10 a caret of 12 becomes 9 and -1 becomes 0. last_active and
// selection_valid are not touched; they come with the focus.
void mode_dialog__move_caret(std::int32_t list_id, std::int32_t caret) {
  mode_dialog_list* l = mode_dialog.list(list_id);
  if (l == nullptr || !l->enabled || l->texts.empty()) return;
  if (caret < 0) caret = 0;
  if (caret >= static_cast<std::int32_t>(l->texts.size())) caret = static_cast<std::int32_t>(l->texts.size()) - 1;
  l->caret = caret;
  l->selected = caret;
}

void mode_dialog__run_window() {
  // The entries are matched by position, so they must keep the member order of host_mode_dialog.
  // The pointers stay good between runs because reset changes mode_dialog in place.
  static const host_mode_dialog window = {
      &mode_dialog.fullscreen,
      &mode_dialog.windowed,
      &mode_dialog.light_detail,
      &mode_dialog.resolution,
      &mode_dialog.light_map,
      &mode_dialog.info,
      &mode_dialog.back_button_enabled,
      &mode_dialog.focus,
      &mode_dialog.ended,
      mode_dialog__initial_focus,
      mode_dialog__first_paint,
      mode_dialog__display_changed,
      mode_dialog__set_focus,
      mode_dialog__move_caret,
      [](std::int32_t list) { mode_dialog__list_notify(list, list_double_click); },
      mode_dialog__command,
  };
  host_mode_dialog_run(display_host__window(), window);
}

std::int32_t screen_mode_manager_class::select_mode_dialogbox() {
  mode_dialog.reset();
  screen_window__send_outputscreenclose(0);
  mode_dialog__open();
  // The next step reads chosen, so this call has to return only after the dialog has ended.
  screen_window__run_on_window_thread([](void*) { mode_dialog__run_window(); }, nullptr);
  return screen_window__send_outputscreencreate(&mode_dialog.chosen);
}
