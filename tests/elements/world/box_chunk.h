// The text of an object2 chunk of one box piece for the tests' hand-made
// project files: eight corners, six quads, the file's first texture. Writes
// text only; loads nothing.
#pragma once

#include <cstdio>
#include <string>

namespace world_test {

// The chunk `id` named `name` in the room chunk `room_id` (-1: none) at the
// base point `base` ("x,y,z"): the corners v, the quads `faces` (indices into
// v), every face tinted by `ambient` ("r,g,b"); `flags` are the piece's (1: a
// static piece of its room, which the room excluder collides).
inline std::string box_object_chunk(int id, const std::string& name, int room_id, const std::string& base,
                                    const float (&v)[8][3], const int (&faces)[6][4], const std::string& ambient,
                                    int flags) {
  std::string s = "\r\n[chunk]\r\nid=" + std::to_string(id) + "\r\ntype=object2\r\nname=" + name +
                  "\r\nhide=false\r\nroomchunkid=" + std::to_string(room_id) + "\r\nbasepoint=" + base +
                  "\r\naxisx=1.0,0.0,0.0\r\naxisy=0.0,1.0,0.0\r\naxisz=0.0,0.0,1.0\r\npiecenumber=1\r\nfaceindex=0\r\n"
                  "facenumber=6\r\nfacenumber=6\r\n";
  for (const auto& f : faces) {
    s += "textureindexinobject=0\r\nbrightnessresistance=0.0\r\nambient=" + ambient + "\r\ncolor=0\r\n";
    for (int i : f) s += "vertexindex=" + std::to_string(i) + "\r\n";
    s += "x=0.0\r\ny=0.0\r\nx=0.0\r\ny=4.0\r\nx=4.0\r\ny=4.0\r\nx=4.0\r\ny=0.0\r\nflags=0\r\n";
  }
  s += "vertexnumber=8\r\n";
  for (const auto& p : v) {
    char line[96];
    std::snprintf(line, sizeof line, "position=%f,%f,%f\r\n", p[0], p[1], p[2]);
    s += line;
  }
  s += "texturechunkidnumber=1\r\ntexturechunkidlist=0\r\ntype=0\r\ntransparency=0.0\r\nflags=" + std::to_string(flags) +
       "\r\n";
  return s;
}

}  // namespace world_test
