// Cursor and mouse of the host layer (window thread). Positions are screen
// coordinates: the window's client origin plus client coordinates.
#pragma once

#include <cstdint>

#include "platform/host/window.h"

// Shows (1) or hides (0) the cursor; 1, or 0 on failure.
int host_show_cursor(int show);
int host_get_cursor_pos(host_point* point);
// Moves the cursor; inside the main window this warps the mouse there.
int host_set_cursor_pos(std::int32_t x, std::int32_t y);
// Confines the cursor to a screen rectangle of the main window and grabs the
// mouse; null frees it.
int host_clip_cursor(const host_rect* rect);
// 1 while a clip is set.
int host_cursor_clipped();
// 1: the system reports a mouse.
int host_mouse_present();
// The three mouse parameters: two thresholds and the acceleration. SDL has
// no system-wide mouse speed; the values are kept here for those who set them.
int host_get_mouse_parameters(std::int32_t parameters[3]);
int host_set_mouse_parameters(const std::int32_t parameters[3]);
