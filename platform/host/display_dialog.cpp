// The mode dialog's window: Dear ImGui over an SDL renderer, on the window
// thread. Keys and clicks become the dialog procedure's notifications and
// commands (platform/mode_dialog.cpp); ImGui's own keyboard navigation is
// off so that Escape, Enter, Tab and the arrows mean what they mean in the
// dialog.
#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_sdl.h>
#include <backends/imgui_impl_sdlrenderer.h>

#include "core/report.h"
#include "platform/host/display_host.h"
#include "platform/host/error.h"
#include "platform/mode_dialog.h"

namespace {

// Dialog units of the resource at about 1.5 x 1.625 pixels each.
constexpr int dialog_width = 347 * 3 / 2;
constexpr int dialog_height = 286 * 13 / 8;

ImVec2 at(float x, float y) { return ImVec2(x * 1.5f, y * 1.625f); }

void focus_next() {
  static const std::int32_t order[] = {dialog_fullscreen_list, dialog_windowed_list, dialog_light_detail,
                                       dialog_resolution, dialog_light_map, dialog_back_last_mode};
  constexpr int count = sizeof order / sizeof order[0];
  int index = 0;
  while (index < count && order[index] != mode_dialog.focus) ++index;
  for (int step = 1; step <= count; ++step) {
    const std::int32_t id = order[(index + step) % count];
    mode_dialog_list* l = mode_dialog.list(id);
    if (l != nullptr && !l->enabled) continue;
    if (id == dialog_back_last_mode && !mode_dialog.back_button_enabled) continue;
    mode_dialog__set_focus(id);
    return;
  }
}

void key_down(SDL_Keycode key) {
  switch (key) {
    case SDLK_ESCAPE:
      mode_dialog__command(dialog_cancel);
      break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      // Enter on the focused button presses it; elsewhere it is OK.
      mode_dialog__command(mode_dialog.focus == dialog_back_last_mode ? dialog_back_last_mode : dialog_ok);
      break;
    case SDLK_TAB:
      focus_next();
      break;
    case SDLK_UP:
    case SDLK_DOWN:
    case SDLK_HOME:
    case SDLK_END: {
      mode_dialog_list* l = mode_dialog.list(mode_dialog.focus);
      if (l == nullptr) break;
      std::int32_t caret = l->caret;
      if (key == SDLK_UP) --caret;
      if (key == SDLK_DOWN) ++caret;
      if (key == SDLK_HOME) caret = 0;
      if (key == SDLK_END) caret = static_cast<std::int32_t>(l->texts.size()) - 1;
      mode_dialog__move_caret(mode_dialog.focus, caret);
      break;
    }
    default:
      break;
  }
}

void draw_list(std::int32_t id, const char* label, ImVec2 place, ImVec2 size) {
  mode_dialog_list* l = mode_dialog.list(id);
  ImGui::SetCursorPos(place);
  ImGui::BeginDisabled(!l->enabled);
  if (ImGui::BeginListBox(label, size)) {
    for (int i = 0; i < static_cast<int>(l->texts.size()); ++i) {
      ImGui::PushID(i);
      const bool selected = l->selected == i;
      if (ImGui::Selectable(l->texts[i].c_str(), selected, ImGuiSelectableFlags_AllowDoubleClick)) {
        mode_dialog__set_focus(id);
        mode_dialog__move_caret(id, i);
        if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) mode_dialog__list_notify(id, list_double_click);
      }
      if (l->caret == i && mode_dialog.focus == id) ImGui::SetItemDefaultFocus();
      ImGui::PopID();
    }
    ImGui::EndListBox();
  }
  ImGui::EndDisabled();
}

void draw_combo(std::int32_t id, const char* label, mode_dialog_combo& combo, ImVec2 place, float width) {
  ImGui::SetCursorPos(place);
  ImGui::SetNextItemWidth(width);
  const char* preview = combo.selected >= 0 ? combo.texts[combo.selected].c_str() : "";
  if (ImGui::BeginCombo(label, preview)) {
    for (int i = 0; i < static_cast<int>(combo.texts.size()); ++i) {
      if (ImGui::Selectable(combo.texts[i].c_str(), combo.selected == i)) {
        mode_dialog__set_focus(id);
        combo.selected = i;
      }
    }
    ImGui::EndCombo();
  }
}

void group(const char* title, float x, float y, float w, float h) {
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 origin = ImGui::GetWindowPos();
  const ImVec2 a = at(x, y + 4), b = at(x + w, y + h);
  draw->AddRect(ImVec2(origin.x + a.x, origin.y + a.y), ImVec2(origin.x + b.x, origin.y + b.y),
                ImGui::GetColorU32(ImGuiCol_Border));
  ImGui::SetCursorPos(at(x + 4, y));
  ImGui::TextUnformatted(title);
}

void draw_dialog() {
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
  ImGui::Begin("Vesk", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
  group("Software Engine", 5, 5, 335, 90);
  group("Available Fullscreen Modes", 15, 15, 195, 70);
  draw_list(dialog_fullscreen_list, "##1031", at(20, 25), at(185, 55));
  group("Windowed modes", 215, 15, 115, 70);
  draw_list(dialog_windowed_list, "##1040", at(220, 25), at(105, 55));
  group("Light Rendering Detail", 5, 100, 130, 40);
  draw_combo(dialog_light_detail, "##1073", mode_dialog.light_detail, at(15, 115), at(110, 0).x);
  group("Hardware Engine", 140, 100, 150, 40);
  ImGui::SetCursorPos(at(150, 115));
  ImGui::BeginDisabled(true);
  ImGui::Button("Glide", at(20, 13));
  ImGui::EndDisabled();
  draw_combo(dialog_resolution, "##1076", mode_dialog.resolution, at(175, 115), at(50, 0).x);
  draw_combo(dialog_light_map, "##1077", mode_dialog.light_map, at(230, 115), at(50, 0).x);
  ImGui::SetCursorPos(at(295, 105));
  ImGui::BeginDisabled(!mode_dialog.back_button_enabled);
  if (ImGui::Button("Back with\nLast Mode", at(40, 35))) {
    mode_dialog__set_focus(dialog_back_last_mode);
    mode_dialog__command(dialog_back_last_mode);
  }
  ImGui::EndDisabled();
  group("Info Panel", 5, 145, 335, 133);
  ImGui::SetCursorPos(at(15, 160));
  ImGui::InputTextMultiline("##1011", mode_dialog.info.data(), mode_dialog.info.size() + 1, at(315, 109),
                            ImGuiInputTextFlags_ReadOnly);
  ImGui::End();
}

}  // namespace

void mode_dialog__run_window() {
  SDL_Window* owner = display_host__window();
  SDL_Window* window = SDL_CreateWindow("Vesk", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, dialog_width,
                                        dialog_height, 0);
  if (window == nullptr) {
    host_set_last_error(0, SDL_GetError());
    windows_error__need_string("screen_class::screen_mode_manager_class::select_mode_dialogbox: DialogBox create");
  }
  if (owner != nullptr) SDL_SetWindowModalFor(window, owner);
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
  if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (renderer == nullptr) {
    host_set_last_error(0, SDL_GetError());
    SDL_DestroyWindow(window);
    windows_error__need_string("screen_class::screen_mode_manager_class::select_mode_dialogbox: DialogBox create");
  }
  IMGUI_CHECKVERSION();
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGuiContext* context = ImGui::CreateContext();
  ImGui::SetCurrentContext(context);
  ImGui::GetIO().IniFilename = nullptr;
  ImGui::StyleColorsClassic();
  ImGui_ImplSDL2_InitForSDLRenderer(window);
  ImGui_ImplSDLRenderer_Init(renderer);

  mode_dialog__initial_focus();
  bool painted = false;
  while (!mode_dialog.ended) {
    SDL_Event event;
    // The first paint comes before any input is read.
    bool any = painted && SDL_WaitEventTimeout(&event, 16) != 0;
    while (any && !mode_dialog.ended) {
      if (event.type == SDL_KEYDOWN) {
        key_down(event.key.keysym.sym);
      } else if (event.type == SDL_DISPLAYEVENT) {
        // The display settings changed: the lists for the new desktop depth.
        mode_dialog__display_changed();
      } else {
        ImGui_ImplSDL2_ProcessEvent(&event);
      }
      any = SDL_PollEvent(&event) != 0;
    }
    if (mode_dialog.ended) break;
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    draw_dialog();
    ImGui::Render();
    mode_dialog__first_paint();
    painted = true;
    SDL_SetRenderDrawColor(renderer, 212, 208, 200, 255);
    SDL_RenderClear(renderer);
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
    SDL_RenderPresent(renderer);
  }

  ImGui_ImplSDLRenderer_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext(context);
  ImGui::SetCurrentContext(previous);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
}
