// The renderer's registration with the platform: fills the platform's table
// of software engine services (platform/software_engine_services.h) with the
// engine's functions, and sets the loaders of the texture and scene chunk
// types into the core's chunk-type table. Called once at start, before the system environment's
// start-up, by the programs and by the tests that run the screen.
#pragma once

void render_register_services();
