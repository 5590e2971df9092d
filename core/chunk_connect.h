// A unit's handle on one or more chunks. Loading links the connection with
// the chunks' parent points (making it one of their holders, which builds
// them when needed); destroying it lets go of them.
#pragma once

#include <cstdint>

#include "core/connect.h"

struct project_file;

struct chunk_connect {
  connect_point point;  // empty_connect_handler; linked with the chunks' parent points
  project_file* file;   // where bare chunk names are looked up, or null

  // The registry's current project file becomes the connection's own.
  void init();
  void destroy();
  // Links every chunk named in a list of names separated by blanks, tabs and
  // line feeds; each separator after a name is overwritten with a
  // terminator. 1 when every name was linked, 0 at the first name not found
  // (or when the list holds no name).
  int load(char* names);
  void unload();
  int is_linked() const;

  void* get_object();
  int is_built();
  int is_light2();
  int is_object2();
  int is_room_window();
  // The element that the chunk built links the point with its own.
  void connect_unit(connect_point* unit_point);
  // Hands the command to the elements as if sent to their own points.
  void send_command(command* inner);
  // The element's place: position x, y, z and its room.
  void get_position(command out[4]);
  // Bare names then resolve in the project file of the unit's own chunk.
  void request_project_file(connect_point* unit_point);
  void set_project_file(const chunk_connect* other) { file = other->file; }
  void set_project_file_by_name(const char* name);
};
