#!/usr/bin/env python3
"""Writes the demo game into a folder (default: demo/ of the repository):

    python3 tools/demo/generate.py [FOLDER]

The project files ("active description.vesk", game.vesk, menu.vesk,
option.vesk, level1.vesk, level2.vesk) come from the description in
levels.py, every texture is drawn here, and the sounds are made with sox
(22050 Hz, mono, 16 bits) with their list sound/soundlist. The same
description always gives the same bytes.
"""

import os
import subprocess
import sys

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import font  # noqa: E402
import geometry  # noqa: E402
import levels  # noqa: E402
import textures  # noqa: E402
from project import ACTIVE_TYPES, Project, num  # noqa: E402

TEXTURE_SIZE = 64
ROOM_TILES = {"floor": (64, 64), "wall": (96, 96), "ceiling": (128, 128)}
SOX = "sox"


def texture_texels(name):
    kind, args = levels.TEXTURES[name]
    n = TEXTURE_SIZE
    if kind == "bricks":
        return textures.bricks(n, **args)
    if kind == "tiles":
        return textures.tiles(n, **args)
    if kind == "noise":
        return textures.noise_texture(n, **args)
    if kind == "marble":
        return textures.marble(n, **args)
    if kind == "stripes":
        return textures.stripes(n, **args)
    if kind == "spiral":
        return textures.spiral(n, **args)
    if kind == "rings":
        return textures.rings(n, **args)
    if kind == "gradient":
        return textures.gradient(n, **args)
    raise ValueError("unknown texture kind %s" % kind)


class Scene:
    """A project file being filled with a scene: textures on demand, rooms,
    windows, pieces and lights, and the lists of the scene chunk."""

    def __init__(self, file_name, ambient):
        self.p = Project(file_name)
        self.ambient = ambient
        self.textures = {}
        self.rooms, self.windows, self.objects, self.lights, self.actives = [], [], [], [], []
        self.boxes = {}

    def texture(self, name):
        if name not in self.textures:
            chunk = "tex_" + name
            self.p.texture(chunk, (TEXTURE_SIZE, TEXTURE_SIZE), texture_texels(name))
            self.textures[name] = chunk
        return self.textures[name]

    def object(self, name, room, piece, static=True, flags=0):
        mapping = {t: self.texture(t) for t in piece.texture_names()}
        self.p.object(name, room, piece, mapping, static=static, flags=flags)
        if static:
            self.objects.append(name)

    def build_rooms(self, rooms, windows, default_surfaces):
        holes = {name: {} for name in rooms}
        for name in rooms:
            self.p.room(name)
            self.rooms.append(name)
            self.boxes[name] = rooms[name]["box"]
        for a, b, wname, size in windows:
            if size is None:
                axis, plane, rect, side_a = geometry.wall_opening(self.boxes[a], self.boxes[b])
            else:
                axis, plane, rect, side_a = geometry.wall_opening(self.boxes[a], self.boxes[b], size[0], size[1])
            holes[a].setdefault((axis, side_a), []).append(rect)
            holes[b].setdefault((axis, -side_a), []).append(rect)
            self.p.room_window(wname, a, b, geometry.window_corners(axis, plane, rect, side_a))
            self.windows.append(wname)
        for name, room in rooms.items():
            surfaces = dict(default_surfaces)
            surfaces.update(room.get("surfaces", {}))
            lo, hi = room["box"]
            shell = geometry.room_shell(lo, hi, holes[name], surfaces, ROOM_TILES, self.ambient,
                                        open_top=room.get("open_top", False))
            # Room shells receive shadows but cast none (object flag 0x400);
            # flag 2 would take them out of the shadows altogether.
            self.object("shell_" + name, name, shell, flags=0x400)

    def build_pieces(self, pieces):
        for name, room, lo, hi, tex, tile in pieces:
            self.object(name, room, geometry.box_piece(lo, hi, tex, (tile, tile), self.ambient))

    def build_lights(self, lights):
        for name, room, pos, radius, colour, intensity, static, shadows in lights:
            self.p.light(name, room, pos, radius, colour, intensity, static, shadows)
            self.lights.append(name)

    def text_pieces(self, spec, depth):
        """Static block letters (the title) built from the font's glyphs."""
        cell = spec["cell"]
        ox, oy, oz = spec["origin"]
        for i, ch in enumerate(spec["text"]):
            rows = font.glyph_of_character(ch)
            piece = geometry.Piece((ox + i * 6 * cell, oy, oz))
            for r, row in enumerate(rows):
                for c, lit in enumerate(row):
                    if lit != "#":
                        continue
                    x0 = ox + (i * 6 + c) * cell
                    y0 = oy + (len(rows) - 1 - r) * cell
                    piece.add_group(geometry.box_faces(piece, (x0, y0, oz), (x0 + cell, y0 + cell, oz + depth),
                                                       spec["texture"], (cell * 4, cell * 4), self.ambient))
            self.object("%s_%d" % (spec["text"], i), spec["room"], piece)

    def markers(self, markers):
        """Camera places: lights of no radius outside the scene's list; only
        their positions and rooms are read."""
        for name, room, pos in markers:
            self.p.light(name, room, pos, 0.0, (0, 0, 0), 0.0, static=False, shadows=False)

    def finish(self):
        self.p.scene(self.rooms, self.windows, self.objects, self.lights, self.actives)
        return self.p


# ---- the files ---------------------------------------------------------------

def active_description():
    p = Project("active description.vesk")
    for name in ACTIVE_TYPES:
        p.add("active_describe", name, [])
    return p


def menu_font():
    f = levels.FONT
    p = Project(f["file"])
    p.room("font_room")
    glyph_tex, panel_tex = "tex_glyph", "tex_panel"
    p.texture(glyph_tex, (TEXTURE_SIZE, TEXTURE_SIZE), texture_texels("glyph"))
    p.texture(panel_tex, (TEXTURE_SIZE, TEXTURE_SIZE), texture_texels("panel"))
    ambient = (0.6, 0.6, 0.6)
    for name in font.NAMES:
        if name == "background":
            # A square of the advance's side, from the string's place
            # downwards and to the right, facing the camera (-z).
            a = f["advance"]
            piece = geometry.Piece((0.0, 0.0, 0.0))
            pts = geometry.rect_points(2, 0.0, (0.0, -a), (a, 0.0))
            piece.add_group([geometry.quad(piece, pts, (0, 0, -1), "panel", (a, a), ambient)])
            mapping = {"panel": panel_tex}
        else:
            piece = geometry.glyph_piece(font.GLYPHS[name], f["cell"], f["cell"], f["advance"], "glyph", ambient)
            mapping = {"glyph": glyph_tex}
        # Glyphs belong to no room's static list and cast no shadow.
        p.object(f["prefix"] + name, "font_room", piece, mapping, static=False, flags=2)
    return p


def option_scene():
    o = levels.OPTION
    s = Scene(o["file"], o["ambient"])
    s.build_rooms(o["rooms"], [], {"floor": "panel", "wall": "panel", "ceiling": "panel"})
    s.build_pieces(o["pieces"])
    s.text_pieces(o["title_text"], 24)
    s.text_pieces(o["subtitle_text"], 10)
    s.build_lights(o["lights"])
    s.markers(o["markers"])
    return s.finish()


def environment_box(spec, ambient):
    h = spec["size"] / 2
    return geometry.box_piece((-h, -h, -h), (h, h, h), spec["texture"], (spec["size"] / 2, spec["size"] / 2),
                              (1.0, 1.0, 1.0), outward=False, base=(0.0, 0.0, 0.0))


def mover_lines(done="", broke=""):
    """A mover of mass 1 with no friction, its flags clear."""
    return [("tomeg", 1), ("surlodas", 0), ("impulzus_veszteseg", 1), ("flags", 0), ("mozgas_kesz", done),
            ("mozgas_megszakad", broke)]


def rotator_lines():
    """A rotator that follows nothing, with the followers told of each turn."""
    return [("follow", ""), ("forgas_kesz", ""), ("forgas_megszakad", ""), ("local", ""), ("flags", 2)]


def moving_piece(s, spec, name):
    """The spec's box as a loose object and a simple object element that
    rides on `name`; the piece's base point (its middle)."""
    piece = geometry.box_piece(spec["low"], spec["high"], spec["texture"], (64, 64), (0.8, 0.8, 0.8))
    s.object(spec["name"] + "_piece", spec["room"], piece, static=False)
    s.p.active(spec["name"] + "_obj", "simple_object", spec["room"],
               [("object", spec["name"] + "_piece"), ("follow", name), ("flags", 0)], position=piece.base)
    s.actives.append(spec["name"] + "_obj")
    return piece.base


def level_one():
    lv = levels.LEVEL1
    s = Scene(lv["file"], lv["ambient"])
    s.build_rooms(lv["rooms"], lv["windows"], levels.WALLS_HALL)
    s.build_pieces(lv["pieces"])
    s.build_lights(lv["lights"])
    s.markers(lv["markers"])
    p = s.p
    for name, room, pos, radius, colour, intensity, shadows in lv["dynamic_lights"]:
        p.light(name, room, pos, radius, colour, intensity, static=False, shadows=shadows)

    # The environment object (follows the camera; seen through the court's
    # open top) and a crystal that a simple object element shows.
    env = lv["environment"]
    s.object(env["name"], env["room"], environment_box(env, lv["ambient"]), static=False, flags=2)
    c = lv["crystal"]
    s.object(c["name"], c["room"], geometry.box_piece(c["low"], c["high"], c["texture"], (40, 40), (0.5, 0.5, 0.5)),
             static=False)

    # World and logic elements listed in the scene.
    dev = "scene_device"
    p.active(dev, "scene", "hall", [])
    for elem, window in lv["doors"].items():
        p.active(elem, "room_window", "hall", [("room_window", window)])
        s.actives.append(elem)
    p.active("ambient", "sound", "court", [("hang_neve", "ambient"), ("flags", 0)], position=(480, 100, 480))
    p.active("door_snd", "sound", "hall", [("hang_neve", "door"), ("flags", 1)], position=(640, 80, 160))
    p.active("lamp_red", "simple_light", "lamp_room", [("light", "dl_red"), ("follow", ""), ("flags", 0)],
             position=(1018, 170, 728))
    p.active("lamp_blue", "simple_light", "lamp_room", [("light", "dl_blue"), ("follow", ""), ("flags", 0)],
             position=(1222, 170, 872))
    p.active("lamp_flash", "simple_light", "machine", [("light", "dl_flash"), ("follow", ""), ("flags", 0)],
             position=(1200, 200, 400))
    p.active("crystal_obj", "simple_object", "shrine", [("object", "crystal"), ("follow", ""), ("flags", 0)],
             position=(800, 120, 900))
    s.actives += ["ambient", "door_snd", "lamp_red", "lamp_blue", "lamp_flash", "crystal_obj"]

    # The lift: a mover carrying the platform between two places named by
    # movers that stay; "on" sends it up, "off" down.
    lift = lv["lift"]
    base = moving_piece(s, lift, lift["name"])
    p.active(lift["name"], "mover", lift["room"], mover_lines(), position=base)
    p.active("lift_bottom", "mover", lift["room"], [], position=base)
    p.active("lift_top", "mover", lift["room"], [], position=(base[0], base[1] + lift["rise"], base[2]))
    p.set_element("lift_up", lift["room"], lift["name"], "move_to lift_top %s" % num(lift["seconds"]), 0, "lift_down")
    p.set_element("lift_down", lift["room"], lift["name"], "move_to lift_bottom %s" % num(lift["seconds"]), 1)

    # Door 1 opens and closes every 4 seconds with a sound, and the lift
    # follows it; every opening counts up a calculator, which opens door 2 on
    # even counts and shuts it on odd ones.
    p.delay("d1", "hall", "door1_win door_snd count_up d2 lift_up", 4.0)
    p.delay("d2", "hall", "door1_close", 4.0)
    p.set_element("door1_close", "hall", "door1_win lift_up", "off", 0, "door_snd d1")
    p.set_element("count_up", "machine", "door_count", "calculate # + 1", 0, "door_count")
    p.calculator("door_count", "machine", "door2_win", "door2_shut", "# % 2 == 0")
    p.set_element("door2_shut", "machine", "door2_win", "off")
    # The lamp room's red and blue lamps take turns every 2 seconds, and
    # door 3 follows: the commands go through a chain of selectors.
    p.selector("sel_red", "lamp_room", "lamp_red", "red", "sel_blue")
    p.selector("sel_blue", "lamp_room", "lamp_blue", "blue", "sel_door")
    p.selector("sel_door", "lamp_room", "door3_win", "door")
    p.delay("l1", "lamp_room", "swap_a_1", 2.0)
    p.delay("l2", "lamp_room", "swap_b_1", 2.0)
    p.chain("swap_a", "lamp_room", "sel_red", ["red off", "blue on", "door off"], "l2")
    p.chain("swap_b", "lamp_room", "sel_red", ["red on", "blue off", "door on"], "l1")
    # Animated textures.
    p.chain("anim_water", "pool", s.texture("water"), ["offset_speed 16 8"])
    p.chain("anim_swirl", "shrine", s.texture("swirl"), ["rotate_origo 32 32", "rotate_speed 45"])
    p.chain("anim_ripple", "pool_deep", s.texture("ripple"),
            ["rotate_origo 32 32", "rotate_depend 12 0", "wave 3 90 1", "rotate_speed 90"])
    p.chain("anim_hazard", "machine", s.texture("hazard"), ["offset_speed 0 24 2"])
    p.set_element("flash_on", "machine", "lamp_flash", "process_flash 0.5 0.1")
    # "goto level1.vesk/start" switches this on.
    p.set_element("start", "hall", dev, "environment %s 1.0" % env["name"], 0,
                  "anim_water_1 anim_swirl_1 anim_ripple_1 anim_hazard_1 flash_on d1 l1 ambient")
    return s.finish()


def level_two():
    lv = levels.LEVEL2
    s = Scene(lv["file"], lv["ambient"])
    s.build_rooms(lv["rooms"], lv["windows"], lv["surfaces"])
    s.build_pieces(lv["pieces"])
    s.build_lights(lv["lights"])
    p = s.p
    for name, room, pos, radius, colour, intensity, shadows in lv["dynamic_lights"]:
        p.light(name, room, pos, radius, colour, intensity, static=False, shadows=shadows)
    dev = "scene_device"
    p.active(dev, "scene", "crypt_gate", [])
    for elem, window in lv["doors"].items():
        p.active(elem, "room_window", "crypt_gate", [("room_window", window)])
        s.actives.append(elem)
    p.active("candle", "simple_light", "crypt_apse", [("light", "dl_candle"), ("follow", ""), ("flags", 0)],
             position=(-100, 80, 545))
    p.active("ambient", "sound", "crypt_nave", [("hang_neve", "ambient"), ("flags", 0)], position=(128, 100, 512))
    s.actives += ["candle", "ambient"]
    # A door panel slides across the gate while it is shut, and a leaf in the
    # nave turns: "off" shuts them, "on" opens them again.
    door = lv["sliding_door"]
    base = moving_piece(s, door, door["name"])
    p.active(door["name"], "mover", door["room"], mover_lines(), position=base)
    p.active(door["name"] + "_shut", "mover", door["room"], [], position=(base[0] + door["slide"], base[1], base[2]))
    p.set_element("door_slide_shut", door["room"], door["name"],
                  "move_to %s_shut %s" % (door["name"], num(door["seconds"])), 1, "door_slide_open")
    p.set_element("door_slide_open", door["room"], door["name"], "move_back %s" % num(door["seconds"]), 0)
    gate = lv["turning_gate"]
    base = moving_piece(s, gate, gate["name"])
    p.active(gate["name"], "rotator", gate["room"], rotator_lines(), position=base)
    p.set_element("leaf_shut", gate["room"], gate["name"], "rotate_to 0 %s 0 %s" % (num(gate["turn"]), num(gate["seconds"])),
                  1, "leaf_open")
    p.set_element("leaf_open", gate["room"], gate["name"], "rotate_to 0 0 0 %s" % num(gate["seconds"]), 0)
    # The gate closes 6 seconds after the level starts and opens 3 seconds later.
    p.delay("gate_timer", "crypt_gate", "gate_close", 6.0)
    p.set_element("gate_close", "crypt_gate", "gate_win door_slide_shut leaf_shut", "off", 0, "gate_reopen")
    p.delay("gate_reopen", "crypt_gate", "gate_win door_slide_shut leaf_shut", 3.0)
    p.set_element("candle_on", "crypt_apse", "candle", "process_flash 0.3 0.05")
    p.set_element("start", "crypt_gate", dev, "environment", 0, "candle_on gate_timer ambient")
    return s.finish()


def game_file():
    p = Project("game.vesk")
    p.room("no_room")
    p.active("option", "option", "no_room", [])
    p.active("scene_device", "scene", "no_room", [])
    f = levels.FONT
    boot = ["scene %s" % levels.OPTION["file"], "camera cam_title cam_title_look",
            "font %s/%s %s %s %s" % (f["file"], f["prefix"], int(f["height"]), int(f["baseline"]), int(f["projected"]))]
    # A level line asks the scene device for a goto of the chunk it names.
    boot += ["level %s/start %s" % (lv["file"], lv["title"]) for lv in (levels.LEVEL1, levels.LEVEL2)]
    boot.append("start_title 4 menu")
    first = p.chain("boot", "no_room", "option", boot)
    # The program's start chunks: each sends "on" to the boot chain once the
    # chunk has loaded.
    p.set_element("start", "no_room", first, "on", 2)
    p.set_element("release_start", "no_room", first, "on", 2)
    # The title's end switches the menu on: the option scene again (the title
    # let it go), the menu camera, the menu.
    menu = p.chain("menu", "no_room", "option",
                   ["scene %s" % levels.OPTION["file"], "camera cam_menu cam_menu_look", "start"])
    assert menu == "menu_1"
    p.set_element("menu", "no_room", "menu_1", "on", 0)
    for name, lv in (("level1", levels.LEVEL1), ("level2", levels.LEVEL2)):
        p.set_element(name, "no_room", "scene_device", "goto %s/start" % lv["file"])
    return p


# The player's settings as the option menu reads ("get") and writes ("set")
# them: one set element per setting, whose message is the value.
USER_NAME = "player"
USER_SETTINGS = [
    ("do_engine", "0"), ("do_resolution", "0"), ("do_shadow_detail", "2"), ("do_light_detail", "0"),
    ("do_enemy_detail", "1"), ("do_person", "0"), ("do_laser_target", "1"),
    ("do_invert_mouse_step", "off"), ("do_invert_mouse_look_horisontal", "off"),
    ("do_invert_mouse_look_vertical", "off"), ("do_mouse_look", "on"), ("do_mouse_look_speed", "0.25"),
    ("do_bind_forward", "up w"), ("do_bind_backward", "down s"), ("do_bind_strafe_left", "a"),
    ("do_bind_strafe_right", "d"), ("do_bind_look_left", "left"), ("do_bind_look_right", "right"),
    ("do_bind_look_select", "mouse3"), ("do_bind_look_up", "pgup"), ("do_bind_look_down", "pgdown"),
    ("do_bind_jump", "space"), ("do_bind_change_weapon", "tab"), ("do_bind_attack", "control mouse1"),
    ("do_bind_select_nail", "1"), ("do_bind_select_flame", "2"), ("do_bind_select_rocket", "3"),
    ("do_bind_select_dark", "4"),
]


def user_file():
    """The "start" chunk and the links after it target every setting, so
    that starting the file loads all its chunks (a file is saved whole); the
    empty message that they send on "on" changes nothing."""
    p = Project("user_%s.vesk" % USER_NAME)
    p.room("no_room")
    groups, group = [], []
    for name, _ in USER_SETTINGS:
        if len(" ".join(group + [name])) > 200:
            groups.append(group)
            group = []
        group.append(name)
    groups.append(group)
    links = ["start"] + ["user_links_%d" % (i + 2) for i in range(len(groups) - 1)]
    for i, names in enumerate(groups):
        p.set_element(links[i], "no_room", " ".join(names), "", 0, links[i + 1] if i + 1 < len(links) else "")
    for name, value in USER_SETTINGS:
        p.set_element(name, "no_room", "", value)
    return p


INFO = """Vesk demo game

A small game made for the engine: a title, the option menu and two
levels. "the halls" is a grid of fourteen rooms joined by doors and open
arches, with a court open to the sky, a pool whose water flows, a shrine
floor that turns and doors that open and close by themselves. "the crypt"
is three dim rooms of mossy stone lit by a flickering candle.

Menu keys: cursor up and down choose a line, enter selects, cursor left and
right change a value, esc goes one level up, F1 shows the keys. Space, enter
or esc end the title.

Everything here is made by tools/demo/generate.py.
"""


def sounds(folder):
    os.makedirs(os.path.join(folder, "sound"), exist_ok=True)
    lines = []
    for sid, name, loop, radius, second, synth in levels.SOUNDS:
        out = os.path.join(folder, name)
        # -R: repeatable output (fixed seeds); -D: no dither.
        subprocess.run([SOX, "-R", "-D", "-n", "-r", "22050", "-c", "1", "-b", "16", "-e", "signed-integer", out]
                       + synth, check=True)
        lines.append("%s\n%s\n%d %s %s\n" % (sid, name, loop, "%.1f" % radius, "%.1f" % second))
    with open(os.path.join(folder, "sound", "soundlist"), "w", newline="\n") as f:
        f.write("".join(lines))


def write(folder):
    os.makedirs(folder, exist_ok=True)
    for project in (active_description(), game_file(), menu_font(), option_scene(), level_one(), level_two()):
        with open(os.path.join(folder, project.file_name), "wb") as f:
            f.write(project.text())
    # The user files live in game/, where the game saves them.
    os.makedirs(os.path.join(folder, "game"), exist_ok=True)
    user = user_file()
    with open(os.path.join(folder, "game", user.file_name), "wb") as f:
        f.write(user.text())
    sounds(folder)
    with open(os.path.join(folder, "veskinfo.txt"), "w", newline="\n") as f:
        f.write(INFO)


def main(argv):
    folder = argv[1] if len(argv) > 1 else os.path.join(HERE, "..", "..", "demo")
    write(os.path.normpath(folder))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
