// Every hook of the core: the calls it makes into the libraries above it,
// each with who fills it and when (at start, through the registrations that
// release/program_services.h lists). Unfilled hooks keep working defaults.
#pragma once

#include <cstdint>

#include "core/command.h"

// Filled by the platform in vesk_main, before the system environment starts.
// The system environment's final clean-up: releases the platform services and
// shows text in a box with the title. Default: writes both to stderr.
extern void (*fatal_final_clean_hook)(const char* title, const char* text);
// Shows a message box; style is 0x10010 (stop) or 0x10030 (exclamation).
// Default: writes the title and text to stderr.
extern void (*message_box_hook)(const char* title, const char* text, std::uint32_t style);
// The text of the last failed system call, or null when none can be had.
extern const char* (*system_error_text_hook)();
// The console (core/console.h): appends the text; starts a new line (unless
// nothing has been written yet), then the text. Default: nowhere.
extern void (*console_write_hook)(const char* text);
extern void (*console_write_line_hook)(const char* text);

// Filled by render (render_register_hardware_engines): releases the hardware
// engine, called first by fatal_stop.
extern void (*fatal_hardengine_release_hook)();

// Filled by each element library at its registration (elements_logic_register,
// elements_world_register, effects_register, creatures_register,
// player_register, the shell's option and scene rows): the chunk handlers of
// the element types, by row of active_type_table (core/active_type.h). A row
// whose slot is empty answers as an undefined type (E0011).
constexpr int active_type_count = 24;
extern connect_handler active_type_chunk_handler[active_type_count];
// Sets the chunk handler of the type of that name; 0 when the table lacks it.
int active_type_set_handler(const char* name, connect_handler handler);

// Filled by render (render_register_services: the scene and texture chunk
// types): the loaders of chunk_type_table (core/chunk.h). Until then a chunk
// of such a type keeps its type, and any message to it is fatal (E0007).
void chunk_type_set_loader(std::int32_t type_id, connect_handler loader);
