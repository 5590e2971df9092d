// Stand-ins for the option unit's init and release, which the game's main
// loop calls and which are not built yet: they do the least that the main
// loop relies on; the option unit replaces this file. Game thread only.
#pragma once


namespace option {
// Game mode option menu, then the unit. Until the option unit and the player
// control exist, the unit's place holds the player's way out: Escape sets
// the quit flag (a binding of the user control).
void init();
// Game mode option menu, then the unit goes.
void release();
// The "option" element type: every option chunk is the one stand-in unit,
// which takes the start chain's commands and ignores them.
void register_type();
}  // namespace option
