// The mode dialog's window: Dear ImGui over a host renderer, on the window
// thread. The resource's places are in dialog units; one unit is as wide
// and as high as the dialog's texts need, so that no text is cut. Keys and
// clicks become the dialog procedure's notifications and commands; ImGui's
// own keyboard navigation is off so that Escape, Enter, Tab and the arrows
// mean what they mean in the dialog.
#include "platform/host/display_dialog.h"

#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_sdl.h>
#include <backends/imgui_impl_sdlrenderer.h>

#include <algorithm>
#include <cfloat>

#include "core/report.h"
#include "platform/host/error.h"
#include "platform/host/renderer.h"

void (*host_mode_dialog_frame_hook)(const host_dialog_frame& frame) = nullptr;

namespace {

constexpr int resource_width = 347;
constexpr int resource_height = 286;
constexpr char back_label[] = "Back with\nLast Mode";
constexpr char glide_label[] = "Glide";
// Rows that Page Up and Page Down move in a list.
constexpr int page_rows = 4;

struct group_place {
  const char* title;
  float x, y, w, h;
};
const group_place groups[] = {
    {"Software Engine", 5, 5, 335, 90},          {"Available Fullscreen Modes", 15, 15, 195, 70},
    {"Windowed modes", 215, 15, 115, 70},        {"Light Rendering Detail", 5, 100, 130, 40},
    {"Hardware Engine", 140, 100, 150, 40},      {"Info Panel", 5, 145, 335, 133},
};

struct list_place {
  std::int32_t id;
  float x, y, w, h;
};
const list_place list_places[] = {{host_dialog_fullscreen_list, 20, 25, 185, 55},
                                  {host_dialog_windowed_list, 220, 25, 105, 55}};

struct combo_place {
  std::int32_t id;
  float x, y, w;
};
const combo_place combo_places[] = {{host_dialog_light_detail, 15, 115, 110},
                                    {host_dialog_resolution, 175, 115, 50},
                                    {host_dialog_light_map, 230, 115, 50}};
// A drop-down's box is this many units high, a group's title this many.
constexpr float combo_height = 14;
constexpr float title_room = 10;

struct window_state {
  const host_mode_dialog* dialog;
  float ux, uy;  // pixels per dialog unit
  std::int32_t last_caret[2];
  float info_scroll;  // pending scroll of the info panel in lines
  host_dialog_frame frame;
};
window_state state;

ImVec2 at(float x, float y) { return ImVec2(x * state.ux, y * state.uy); }

host_dialog_list* list_of(std::int32_t id) {
  if (id == host_dialog_fullscreen_list) return state.dialog->fullscreen;
  if (id == host_dialog_windowed_list) return state.dialog->windowed;
  return nullptr;
}

host_dialog_combo* combo_of(std::int32_t id) {
  if (id == host_dialog_light_detail) return state.dialog->light_detail;
  if (id == host_dialog_resolution) return state.dialog->resolution;
  if (id == host_dialog_light_map) return state.dialog->light_map;
  return nullptr;
}

ImVec2 text_size(const char* text) {
  ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
  return font->CalcTextSizeA(font->FontSize, FLT_MAX, 0.0f, text);
}

float widest(const std::vector<std::string>& texts) {
  float w = 0;
  for (const std::string& t : texts) w = std::max(w, text_size(t.c_str()).x);
  return w;
}

// The unit size: the font's (a quarter of a character's width, an eighth of
// its height, as dialog units are), or more where a text needs more room.
void size_units() {
  const ImGuiStyle& style = ImGui::GetStyle();
  const ImVec2 x = text_size("x");
  const float line = text_size("Ag").y;
  const float frame = line + 2 * style.FramePadding.y;
  float ux = x.x / 4, uy = line / 8;
  for (const group_place& g : groups) ux = std::max(ux, text_size(g.title).x / (g.w - 8));
  for (const list_place& l : list_places) {
    const float texts = widest(list_of(l.id)->texts);
    ux = std::max(ux, (texts + 2 * style.WindowPadding.x + style.ScrollbarSize + 2) / l.w);
    // Room for three rows at the least.
    uy = std::max(uy, (3 * (line + style.ItemSpacing.y) + 2 * style.WindowPadding.y + style.ScrollbarSize) / l.h);
  }
  for (const combo_place& c : combo_places) {
    ux = std::max(ux, (widest(combo_of(c.id)->texts) + 2 * style.FramePadding.x + frame + 1) / c.w);
  }
  uy = std::max(uy, frame / combo_height);
  const ImVec2 glide = text_size(glide_label), back = text_size(back_label);
  ux = std::max({ux, (glide.x + 2 * style.FramePadding.x + 1) / 20, (back.x + 2 * style.FramePadding.x + 1) / 40});
  uy = std::max({uy, (glide.y + 2 * style.FramePadding.y) / 13, (back.y + 2 * style.FramePadding.y) / 35});
  // A group's title sits above its first control.
  uy = std::max(uy, (line + 2) / title_room);
  state.ux = ux;
  state.uy = uy;
}

void record(std::int32_t control, const char* text, ImVec2 room) {
  const ImVec2 size = text_size(text);
  state.frame.labels.push_back(host_dialog_label{control, text, size.x, size.y, room.x, room.y});
}

void focus_frame(std::int32_t id, ImVec2 min, ImVec2 max) {
  if (*state.dialog->focus != id) return;
  ImGui::GetWindowDrawList()->AddRect(ImVec2(min.x - 2, min.y - 2), ImVec2(max.x + 2, max.y + 2),
                                      IM_COL32(255, 220, 0, 255), 0.0f, 0, 2.0f);
  state.frame.focus_frame = id;
}

// The focus order of Tab: the controls that can take the focus.
bool takes_focus(std::int32_t id) {
  if (host_dialog_list* l = list_of(id)) return l->enabled != 0;
  if (id == host_dialog_back_last_mode) return *state.dialog->back_button_enabled != 0;
  return true;
}

void focus_step(int direction) {
  static const std::int32_t order[] = {host_dialog_fullscreen_list, host_dialog_windowed_list,
                                       host_dialog_light_detail,    host_dialog_resolution,
                                       host_dialog_light_map,       host_dialog_back_last_mode,
                                       host_dialog_info};
  constexpr int count = sizeof order / sizeof order[0];
  int index = 0;
  while (index < count && order[index] != *state.dialog->focus) ++index;
  if (index == count) index = direction > 0 ? count - 1 : 0;
  for (int step = 1; step <= count; ++step) {
    const std::int32_t id = order[((index + direction * step) % count + count) % count];
    if (!takes_focus(id)) continue;
    state.dialog->set_focus(id);
    return;
  }
}

// Up, Down, Home, End, Page Up and Page Down: the position that they move to
// from current among count entries.
int moved(SDL_Keycode key, int current, int count) {
  switch (key) {
    case SDLK_UP: return current - 1;
    case SDLK_DOWN: return current + 1;
    case SDLK_PAGEUP: return current - page_rows;
    case SDLK_PAGEDOWN: return current + page_rows;
    case SDLK_HOME: return 0;
    case SDLK_END: return count - 1;
    default: return current;
  }
}

void key_down(const SDL_Keysym& key) {
  const host_mode_dialog& d = *state.dialog;
  const std::int32_t focus = *d.focus;
  switch (key.sym) {
    case SDLK_ESCAPE:
      d.command(host_dialog_cancel);
      break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      // Enter on the focused button presses it; elsewhere it is OK.
      d.command(focus == host_dialog_back_last_mode ? host_dialog_back_last_mode : host_dialog_ok);
      break;
    case SDLK_SPACE:
      if (focus == host_dialog_back_last_mode) d.command(host_dialog_back_last_mode);
      break;
    case SDLK_TAB:
      focus_step((key.mod & KMOD_SHIFT) != 0 ? -1 : 1);
      break;
    case SDLK_UP:
    case SDLK_DOWN:
    case SDLK_HOME:
    case SDLK_END:
    case SDLK_PAGEUP:
    case SDLK_PAGEDOWN:
      if (host_dialog_list* l = list_of(focus)) {
        d.move_caret(focus, moved(key.sym, l->caret, static_cast<int>(l->texts.size())));
      } else if (host_dialog_combo* c = combo_of(focus)) {
        // A drop-down list changes its choice with the arrows, closed, as a
        // Windows drop-down does.
        const int count = static_cast<int>(c->texts.size());
        if (count > 0) c->selected = std::clamp(moved(key.sym, std::max(c->selected, 0), count), 0, count - 1);
      } else if (focus == host_dialog_info) {
        const float lines = key.sym == SDLK_HOME ? -1e6f : key.sym == SDLK_END ? 1e6f : 0.0f;
        state.info_scroll += lines + static_cast<float>(moved(key.sym, 0, 1));
      }
      break;
    default:
      break;
  }
}

void draw_list(std::int32_t id, const list_place& place, int slot) {
  host_dialog_list* l = list_of(id);
  const host_mode_dialog& d = *state.dialog;
  ImGui::SetCursorPos(at(place.x, place.y));
  ImGui::BeginDisabled(!l->enabled);
  ImGui::PushID(id);
  const ImVec2 size = at(place.w, place.h);
  ImGui::BeginChild("list", size, true, ImGuiWindowFlags_HorizontalScrollbar);
  const float room = ImGui::GetContentRegionAvail().x;
  const ImVec2 view_min = ImGui::GetWindowPos();
  const float view_bottom = view_min.y + ImGui::GetWindowHeight();
  state.frame.caret_in_view[slot] = 0;
  for (int i = 0; i < static_cast<int>(l->texts.size()); ++i) {
    ImGui::PushID(i);
    if (ImGui::Selectable(l->texts[i].c_str(), l->selected == i, ImGuiSelectableFlags_AllowDoubleClick)) {
      d.set_focus(id);
      d.move_caret(id, i);
      if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) d.double_click(id);
    }
    if (i == l->caret) {
      // The list follows its caret.
      if (state.last_caret[slot] != l->caret) {
        ImGui::SetScrollHereY(0.5f);
        state.last_caret[slot] = l->caret;
      }
      const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
      state.frame.caret_in_view[slot] = a.y >= view_min.y - 0.5f && b.y <= view_bottom + 0.5f;
      if (*d.focus == id) {
        ImGui::GetWindowDrawList()->AddRect(a, b, ImGui::GetColorU32(ImGuiCol_Text));
      }
    }
    record(id, l->texts[i].c_str(), ImVec2(room, ImGui::GetItemRectSize().y));
    ImGui::PopID();
  }
  ImGui::EndChild();
  focus_frame(id, ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  ImGui::PopID();
  ImGui::EndDisabled();
}

void draw_combo(std::int32_t id, const combo_place& place) {
  host_dialog_combo& combo = *combo_of(id);
  const ImGuiStyle& style = ImGui::GetStyle();
  ImGui::SetCursorPos(at(place.x, place.y));
  const float width = place.w * state.ux;
  ImGui::SetNextItemWidth(width);
  ImGui::PushID(id);
  const char* preview = combo.selected >= 0 && combo.selected < static_cast<int>(combo.texts.size())
                            ? combo.texts[combo.selected].c_str()
                            : "";
  const bool open = ImGui::BeginCombo("##combo", preview);
  const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
  if (ImGui::IsItemActivated()) state.dialog->set_focus(id);
  const ImVec2 room(width - ImGui::GetFrameHeight() - 2 * style.FramePadding.x, max.y - min.y - 2 * style.FramePadding.y);
  for (const std::string& t : combo.texts) record(id, t.c_str(), room);
  if (open) {
    for (int i = 0; i < static_cast<int>(combo.texts.size()); ++i) {
      if (ImGui::Selectable(combo.texts[i].c_str(), combo.selected == i)) {
        state.dialog->set_focus(id);
        combo.selected = i;
      }
    }
    ImGui::EndCombo();
  }
  focus_frame(id, min, max);
  ImGui::PopID();
}

bool draw_button(std::int32_t id, const char* label, float x, float y, float w, float h, bool enabled) {
  const ImGuiStyle& style = ImGui::GetStyle();
  ImGui::SetCursorPos(at(x, y));
  ImGui::BeginDisabled(!enabled);
  const ImVec2 size = at(w, h);
  const bool pressed = ImGui::Button(label, size);
  ImGui::EndDisabled();
  record(id, label, ImVec2(size.x - 2 * style.FramePadding.x, size.y - 2 * style.FramePadding.y));
  focus_frame(id, ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  return pressed;
}

void group(const group_place& g) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 origin = ImGui::GetWindowPos();
  const ImVec2 a = at(g.x, g.y + 4), b = at(g.x + g.w, g.y + g.h);
  draw->AddRect(ImVec2(origin.x + a.x, origin.y + a.y), ImVec2(origin.x + b.x, origin.y + b.y),
                ImGui::GetColorU32(ImGuiCol_Border));
  ImGui::SetCursorPos(at(g.x + 4, g.y));
  ImGui::TextUnformatted(g.title);
  record(0, g.title, ImVec2((g.w - 8) * state.ux, title_room * state.uy));
}

void draw_info() {
  const std::int32_t id = host_dialog_info;
  ImGui::SetCursorPos(at(15, 160));
  ImGui::BeginChild("##1011", at(315, 109), true);
  // The panel wraps its lines, as a multi-line edit control does.
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(state.dialog->info->c_str());
  ImGui::PopTextWrapPos();
  if (state.info_scroll != 0) {
    const float line = ImGui::GetTextLineHeightWithSpacing();
    ImGui::SetScrollY(std::clamp(ImGui::GetScrollY() + state.info_scroll * line, 0.0f, ImGui::GetScrollMaxY()));
    state.info_scroll = 0;
  }
  ImGui::EndChild();
  focus_frame(id, ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
}

void draw_dialog() {
  const host_mode_dialog& d = *state.dialog;
  state.frame.labels.clear();
  state.frame.focus_frame = 0;
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
  ImGui::Begin("Vesk", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
  for (const group_place& g : groups) group(g);
  draw_list(host_dialog_fullscreen_list, list_places[0], 0);
  draw_list(host_dialog_windowed_list, list_places[1], 1);
  draw_combo(host_dialog_light_detail, combo_places[0]);
  draw_button(host_dialog_glide_button, glide_label, 150, 115, 20, 13, false);
  draw_combo(host_dialog_resolution, combo_places[1]);
  draw_combo(host_dialog_light_map, combo_places[2]);
  if (draw_button(host_dialog_back_last_mode, back_label, 295, 105, 40, 35, *d.back_button_enabled != 0)) {
    d.set_focus(host_dialog_back_last_mode);
    d.command(host_dialog_back_last_mode);
  }
  draw_info();
  ImGui::End();
}

void fail_create(SDL_Window* window) {
  host_set_last_error(0, SDL_GetError());
  if (window != nullptr) SDL_DestroyWindow(window);
  windows_error__need_string("screen_class::screen_mode_manager_class::select_mode_dialogbox: DialogBox create");
}

}  // namespace

void host_mode_dialog_run(SDL_Window* owner, const host_mode_dialog& dialog) {
  state = window_state{};
  state.dialog = &dialog;
  state.last_caret[0] = state.last_caret[1] = -1;

  IMGUI_CHECKVERSION();
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGuiContext* context = ImGui::CreateContext();
  ImGui::SetCurrentContext(context);
  ImGui::GetIO().IniFilename = nullptr;
  ImGui::StyleColorsClassic();
  ImGui::GetIO().Fonts->AddFontDefault();
  ImGui::GetIO().Fonts->Build();
  size_units();

  const int width = static_cast<int>(resource_width * state.ux + 0.999f);
  const int height = static_cast<int>(resource_height * state.uy + 0.999f);
  SDL_Window* window = SDL_CreateWindow("Vesk", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, 0);
  if (window == nullptr) fail_create(nullptr);
  if (owner != nullptr) SDL_SetWindowModalFor(window, owner);
  host_renderer* renderer = host_renderer_create(window);
  if (renderer == nullptr) fail_create(window);
  ImGui_ImplSDL2_InitForSDLRenderer(window);
  ImGui_ImplSDLRenderer_Init(host_renderer_sdl(renderer));
  // The dialog's window takes the keyboard (a display without a window
  // manager gives it no focus by itself).
  SDL_RaiseWindow(window);

  dialog.initial_focus();
  bool painted = false;
  while (!*dialog.ended) {
    SDL_Event event;
    // The first paint comes before any input is read. The dialog polls and
    // sleeps rather than using SDL's timed wait: during that wait an event
    // added by another thread makes SDL send a wake-up to this window over its
    // second X connection, which can reach the server after the window is
    // gone; the BadWindow then ends the program in Xlib's handler at exit.
    bool any = false;
    if (painted) {
      any = SDL_PollEvent(&event) != 0;
      if (!any) {
        SDL_Delay(16);
        any = SDL_PollEvent(&event) != 0;
      }
    }
    while (any && !*dialog.ended) {
      if (event.type == SDL_KEYDOWN) {
        key_down(event.key.keysym);
      } else if (event.type == SDL_DISPLAYEVENT) {
        // The display settings changed: the lists for the new desktop depth.
        dialog.display_changed();
      } else {
        ImGui_ImplSDL2_ProcessEvent(&event);
      }
      any = SDL_PollEvent(&event) != 0;
    }
    if (*dialog.ended) break;
    if (host_renderer_fit(renderer) > 0) {
      // A renderer made anew took the font's texture along.
      ImGui_ImplSDLRenderer_Shutdown();
      ImGui_ImplSDLRenderer_Init(host_renderer_sdl(renderer));
    }
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    draw_dialog();
    ImGui::Render();
    if (!painted) dialog.first_paint();
    painted = true;
    SDL_Renderer* sdl = host_renderer_sdl(renderer);
    SDL_SetRenderDrawColor(sdl, 212, 208, 200, 255);
    SDL_RenderClear(sdl);
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
    host_renderer_present(renderer);
    SDL_GetWindowSize(window, &state.frame.width, &state.frame.height);
    state.frame.window = window;
    if (host_mode_dialog_frame_hook != nullptr) host_mode_dialog_frame_hook(state.frame);
  }

  ImGui_ImplSDLRenderer_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext(context);
  ImGui::SetCurrentContext(previous);
  host_renderer_destroy(renderer);
  SDL_DestroyWindow(window);
  state = window_state{};
}
