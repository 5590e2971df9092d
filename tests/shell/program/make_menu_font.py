#!/usr/bin/env python3
"""Writes menu.vesk: a block font of 59 character objects for the text font.

Each character is one flat block 88 units high whose width is 40 plus 2 times
(its index modulo 7), so that every advance tells which object was loaded;
the background is a square 100 units wide. The objects belong to no room
(roomchunkid -1) and draw without a texture.
"""
import sys

NAMES = [str(d) for d in range(10)] + [chr(c) for c in range(ord("a"), ord("z") + 1)] + [
    "space", "background", "open_bracket", "close_bracket", "question", "line", "minus", "semicolon",
    "backslash", "star", "dollar", "equal", "exclamation", "hash", "smaller", "biger", "doublepoint",
    "slash", "plus", "point", "colon", "and", "apostrophe"]
HEIGHT = 88.0


def width_of(index):
    return 100.0 if NAMES[index] == "background" else 40.0 + 2.0 * (index % 7)


def block(chunk_id, name, width, height):
    corners = [(0.0, 0.0), (0.0, height), (width, height), (width, 0.0)]
    lines = ["", "[chunk]", f"id={chunk_id}", "type=object2", f"name={name}", "hide=false", "roomchunkid=-1",
             "basepoint=0.000000,0.000000,0.000000", "axisx=1.000000,0.000000,0.000000",
             "axisy=0.000000,1.000000,0.000000", "axisz=0.000000,0.000000,1.000000", "piecenumber=1",
             "faceindex=0", "facenumber=1", "facenumber=1", "textureindexinobject=-1",
             "brightnessresistance=0.000000", "ambient=1.000000,1.000000,1.000000", "color=0"]
    lines += [f"vertexindex={k}" for k in range(4)]
    for u, v in [(0, 0), (0, 1), (1, 1), (1, 0)]:
        lines += [f"x={u:.6f}", f"y={v:.6f}"]
    lines += ["flags=0", "vertexnumber=4"]
    lines += [f"position={x:.6f},{y:.6f},0.000000" for x, y in corners]
    lines += ["texturechunkidnumber=0", "type=0", "transparency=0.000000", "flags=0"]
    return lines


def main(path):
    out = ["text"]
    for index, name in enumerate(NAMES):
        height = 100.0 if name == "background" else HEIGHT
        out += block(index, name, width_of(index), height)
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "menu.vesk")
