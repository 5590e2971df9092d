// The on/off output of a game element: one point linked with the units of
// one or more named chunks, to which "on" and "off" go every time, repeats
// included. Loading sends nothing and the switcher reports nothing itself.
#pragma once

#include "core/connect.h"

struct switcher {
  connect_point output;  // empty handler; linked with the targets' default points

  void init();
  // Unlinks every target (also what destruct does).
  void release();
  // Drops every target, then links the units of the named chunks (bare names
  // in the project file being loaded): 1 when the names loaded, 0 when not
  // (an empty list included). The text is not changed.
  int load(const char* names);
  // The same, bare names in the project file of the element whose chunk
  // point is given.
  int load_relative(connect_point* element_chunk_point, const char* names);
  void disconnect();
  void on();
  void off();
};
