#!/usr/bin/env python3
"""Writes a game.vesk whose start shows one scene of the demo from one of its
camera places, through the option unit, as the title shows option.vesk:

    python3 tools/demo/view.py FOLDER SCENE_FILE CAMERA LOOK

FOLDER then holds the start project; with the other files of demo/ beside
it the programs start into that view, shown as the title shows its scene
(no menu lines), and stay there for an hour or until Escape, which ends
them. The scene's own start chunk does not run (no door moves, no texture
animates): it is the first picture of the level, not the level in play.
"""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from project import Project  # noqa: E402


def view_game_file(scene_file, camera, look):
    p = Project("game.vesk")
    p.room("no_room")
    p.active("option", "option", "no_room", [])
    # The levels' checkpoints name the player, the second level's end the menu.
    p.active("player", "player", "no_room", [])
    p.set_element("menu", "no_room", "option", "on", 0)
    first = p.chain("view", "no_room", "option", ["scene %s" % scene_file, "camera %s %s" % (camera, look), "start_title 3600"])
    p.set_element("start", "no_room", first, "on", 2)
    p.set_element("release_start", "no_room", first, "on", 2)
    return p


def main(argv):
    if len(argv) != 5:
        sys.stderr.write(__doc__)
        return 2
    folder, scene_file, camera, look = argv[1:]
    project = view_game_file(scene_file, camera, look)
    with open(os.path.join(folder, project.file_name), "wb") as f:
        f.write(project.text())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
