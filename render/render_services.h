// The renderer's registration with the platform: fills the platform's table
// of software engine services (platform/platform_hooks.h) with the
// engine's functions, and sets the loaders of the texture and scene chunk
// types into the core's chunk-type table. Called once at start, before the system environment's
// start-up, by the programs and by the tests that run the screen.
#pragma once

void render_register_services();

// The renderer's hardware engines: installs the platform's Glide and OpenGL
// link (platform/hardware_link.h) into its hardware table and the engine's
// release into the fatal stop. Called once at start by the programs, before
// the system environment's start-up. Also fills the engines' seams with the
// textures and the camera (texture_register_hardware, camera_register_hardware).
void render_register_hardware_engines();
