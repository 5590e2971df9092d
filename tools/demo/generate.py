#!/usr/bin/env python3
"""Writes the demo game into a folder (default: demo/ of the repository):

    python3 tools/demo/generate.py [FOLDER]

The project files ("active description.vesk", game.vesk, menu.vesk,
option.vesk, upgrades.vesk and one file per level of levels.LEVELS) come from the description in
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

import animation  # noqa: E402
import font  # noqa: E402
import geometry  # noqa: E402
import hero  # noqa: E402
import levels  # noqa: E402
import textures  # noqa: E402
import upgrades  # noqa: E402
from project import ACTIVE_TYPES, Project  # noqa: E402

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


def level_object(scene, name, room, low, high, texture, tile, options):
    """A box object outside the scene's static list; options: "light" (the
    texel light, default the level's ambient), "inward" (faces look into
    the box, lit from its centre) and "flags"."""
    light = options.get("light", scene.ambient)
    if options.get("inward", False):
        piece = geometry.box_piece(low, high, texture, (tile, tile), light, outward=False, base=(0.0, 0.0, 0.0))
    else:
        piece = geometry.box_piece(low, high, texture, (tile, tile), light)
    scene.object(name, room, piece, static=False, flags=options.get("flags", 0))


# The parameter lines of the moving elements that levels place.
MOVING_LINES = {
    # A mover of mass 1 with no friction, its flags clear.
    "mover": [("tomeg", 1), ("surlodas", 0), ("impulzus_veszteseg", 1), ("flags", 0), ("mozgas_kesz", ""),
              ("mozgas_megszakad", "")],
    # A rotator that follows nothing, with the followers told of each turn.
    "rotator": [("follow", ""), ("forgas_kesz", ""), ("forgas_megszakad", ""), ("local", ""), ("flags", 2)],
}


def moving_element(s, part):
    """A moving part: its box as a loose object, the mover or rotator
    at the box's middle with a simple object element riding on it, and a
    mover that stays at each of its stops (offsets from the middle), for
    "move_to" to name. The object's "flags" come from the part's entry
    (0 when not given): 3 makes the box a platform that holds what stands on it."""
    name, room = part["name"], part["room"]
    piece = geometry.box_piece(part["low"], part["high"], part["texture"], (64, 64), (0.8, 0.8, 0.8))
    s.object(name + "_piece", room, piece, static=False)
    s.p.active(name + "_obj", "simple_object", room,
               [("object", name + "_piece"), ("follow", name), ("flags", part.get("flags", 0))],
               position=piece.base)
    s.actives.append(name + "_obj")
    base = piece.base
    s.p.active(name, part["kind"], room, MOVING_LINES[part["kind"]], position=base)
    for stop, (dx, dy, dz) in part.get("stops", []):
        s.p.active(stop, "mover", room, [], position=(base[0] + dx, base[1] + dy, base[2] + dz))


def level(lv):
    """One level's project file, all of it from its description (levels.py)."""
    s = Scene(lv["file"], lv["ambient"])
    s.build_rooms(lv["rooms"], lv["windows"], lv["surfaces"])
    s.build_pieces(lv.get("pieces", []))
    s.build_lights(lv.get("lights", []))
    s.markers(lv.get("markers", []))
    p = s.p
    for name, room, pos, radius, colour, intensity, shadows in lv.get("dynamic_lights", []):
        p.light(name, room, pos, radius, colour, intensity, static=False, shadows=shadows)
    for row in lv.get("objects", []):
        level_object(s, *row)
    # The scene device (the start chunk's target) and the elements listed in
    # the scene: the doors first.
    dev, room = "scene_device", lv["device_room"]
    p.active(dev, "scene", room, [])
    for elem, window in lv.get("doors", {}).items():
        p.active(elem, "room_window", room, [("room_window", window)])
        s.actives.append(elem)
    # An element may add the keys of its active chunk (boundary, radius).
    for name, element_type, elem_room, params, position, *keys in lv.get("elements", []):
        p.active(name, element_type, elem_room, params, position=position, **(keys[0] if keys else {}))
        s.actives.append(name)
    for part in lv.get("moving", []):
        moving_element(s, part)
    for helper, *args in lv.get("logic", []):
        args = [s.texture(a[1]) if isinstance(a, tuple) and a[0] == "texture" else a for a in args]
        getattr(p, helper)(*args)
    # The player: placed at the level's start marker, facing its look
    # marker, started ("set start" clears the checkpoint) and given the
    # place as its checkpoint (a level without the markers shows nothing in
    # play). Each further checkpoint is a zone that the player walks into,
    # which makes its restart chain the checkpoint; a death goes there.
    message, pass_on = lv["start"]
    marked = {name for name, _, _ in lv.get("markers", [])}
    level_file = lv["file"]
    if {"player_start", "player_look"} <= marked:
        restart_chain(p, room, level_file, "player_place", "player_start", "player_look")
        pass_on = (pass_on + " player_place_1").strip()
    for name, zone_room, centre, half, at, look in lv.get("checkpoints", []):
        restart_chain(p, zone_room, level_file, name, at, look)
        p.set_element(name + "_reached", zone_room, PLAYER, "set checkpoint %s/%s_1" % (level_file, name))
        zone(p, s, name + "_zone", zone_room, centre, half, name + "_reached")
    # Exits: a zone that sends the scene device (or another target) its
    # message when the player enters it.
    for name, zone_room, centre, half, target, exit_message in lv.get("exits", []):
        p.set_element(name, zone_room, dev if target == "scene_device" else target, exit_message)
        zone(p, s, name + "_zone", zone_room, centre, half, name)
    p.set_element("start", room, dev, message, 0, pass_on)
    return s.finish()


def restart_chain(p, room, level_file, name, at, look):
    """Set elements from `name` on that put the player at the marker `at`,
    facing `look`, start it and make `name` its checkpoint."""
    p.chain(name, room, PLAYER, ["position %s/%s" % (level_file, at), "direction %s/%s" % (level_file, look),
                                 "set start", "set checkpoint %s/%s_1" % (level_file, name)])


def zone(p, s, name, room, centre, half, on_entry):
    """A zone of half sizes `half` around `centre` that switches `on_entry`
    on when the player enters it: the zone is "upgrade", which the player
    senses (a zone that is "player" is sensed by nothing)."""
    p.active(name, "hatas", room,
             [("erzekelo", ""), ("belepes_uzenet", ""), ("kilepes_uzenet", ""), ("select", "upgrade"),
              ("mikor_hat", 0), ("follow", ""), ("hato_object", ""), ("belepes_jelzo", on_entry),
              ("kilepes_jelzo", ""), ("tovabbkapcsolas", "")],
             position=centre, boundary=(-half[0], -half[1], -half[2], half[0], half[1], half[2]))
    s.actives.append(name)


def model_file(model):
    """The project file of a skeletal model: one object per bone built from
    the bone's shapes (in the bone's frame), a bone element for each, and
    the animation element that loads game/<name>.anim and lists the bone
    elements (a model's instance needs one per bone)."""
    s = Scene(model["file"], (0.6, 0.6, 0.6))
    p = s.p
    p.room("model_room")
    parents = {name: parent for name, parent, _ in model["bones"]}
    bone_elements = []
    for name, _, _ in model["bones"]:
        s.object("o_" + name, "model_room", geometry.shape_piece(model["shapes"][name], s.ambient), static=False)
    for name, _, _ in model["bones"]:
        p.active("b_" + name, "bone", "model_room",
                 [("id", name), ("animation", model["element"]), ("parent_bone", parents[name]),
                  ("object", "o_" + name), ("mozdithatosag", 0)])
        bone_elements.append("b_" + name)
    lines, line = [], []
    for b in bone_elements:
        if len(" ".join(line + [b])) > 250:
            lines.append(" ".join(line))
            line = []
        line.append(b)
    lines.append(" ".join(line))
    if len(lines) > 3:
        raise ValueError("%s has too many bones for three lines" % model["name"])
    lines += [""] * (3 - len(lines))
    p.active(model["element"], "animation", "model_room",
             [("filenev", model["name"]), ("follow", ""), ("projection_point", ""), ("bones1", lines[0]),
              ("bones2", lines[1]), ("bones3", lines[2])])
    return p


def moved_shapes(shapes, by):
    return [(kind, tuple(lo[i] + by[i] for i in range(3)), tuple(hi[i] + by[i] for i in range(3)), texture)
            for kind, lo, hi, texture in shapes]


def marker_piece(base):
    """A place that only its base point gives: one small untextured box,
    never drawn."""
    return geometry.box_piece(base, tuple(c + 1.0 for c in base), None, (1, 1), (0.0, 0.0, 0.0), base=base)


def hero_more_file():
    """The player's weapons: the shot objects, then for each weapon its
    base object, its places (small objects) and its
    generators, each with the marker it aims at; the rocket's blast last."""
    s = Scene("hero_more.vesk", (0.9, 0.9, 0.9))
    p = s.p
    room = "weapon_room"
    p.room(room)
    for name, lo, hi, texture in hero.SHOT_OBJECTS:
        s.object(name, room, geometry.box_piece(lo, hi, texture, (16, 16), s.ambient, base=(0.0, 0.0, 0.0)),
                 static=False, flags=2)

    # Places are small untextured objects: they answer their position
    # outside a scene, where neither a mover nor a light can be built.
    def place_marker(name, position):
        s.object(name, room, marker_piece(tuple(float(c) for c in position)), static=False, flags=2)

    def generator(name, place, values):
        x, y, z = place
        place_marker(name + "_aim", (x, y, z + 100))
        p.active(name, "generator", room, hero.generator_lines(values), position=place)

    for weapon in hero.WEAPONS:
        base_name, base = weapon["base"]
        s.object(base_name, room, marker_piece(tuple(float(c) for c in base)), static=False, flags=2)
        for name, place in weapon["places"]:
            place_marker(name, place)
        for name, place, values in weapon["generators"]:
            generator(name, place, values)
    generator(*hero.BLAST)
    return p


def _runs(row):
    """(first column, length) of each run of "#" in a glyph row."""
    out, start = [], None
    for i, ch in enumerate(row + "."):
        if ch == "#" and start is None:
            start = i
        elif ch != "#" and start is not None:
            out.append((start, i - start))
            start = None
    return out


def panel_file():
    """The head-up display's pieces in the order the display loads them
    (digits from the menu font's cells) and the laser target's light."""
    s = Scene("panel.vesk", (1.0, 1.0, 1.0))
    p = s.p
    room = "panel_room"
    p.room(room)
    for name in hero.PANEL_ORDER:
        if name == "laser_target":
            piece = geometry.shape_piece(hero.LASER_TARGET, s.ambient)
        elif name[-1].isdigit():
            # One box per run of lit cells in a row of the digit's glyph.
            rows, c = font.GLYPHS[name[-1]], hero.DIGIT_CELL
            boxes = []
            for r, row in enumerate(rows):
                y = (len(rows) - 1 - r) * c
                for start, run in _runs(row):
                    boxes.append(("box", (start * c, y, 0.0), ((start + run) * c, y + c, 2.0), "glyph"))
            piece = geometry.shape_piece(boxes, s.ambient, tile=c)
        else:
            spec = hero.PANEL[name]
            base = (float(spec["base"][0]), float(spec["base"][1]), 0.0)
            if spec.get("marker"):
                piece = marker_piece(base)
            else:
                piece = geometry.shape_piece(moved_shapes(spec["shapes"], base), s.ambient, base=base)
        s.object(name, room, piece, static=False, flags=2)
        if name == "laser_target":
            light_name, radius, colour, intensity = hero.LASER_LIGHT
            # A light of no room: the display places it with the target.
            p.light(light_name, None, (0, 0, 0), radius, colour, intensity, static=False, shadows=False)
    return p


def level_name(lv):
    """The name of a level's line element in game.vesk: its file's name."""
    return os.path.splitext(lv["file"])[0]


# The one player, built by game.vesk's chunk; every level and the user file
# speak to it by this name.
PLAYER = "game.vesk/player"


def game_file():
    p = Project("game.vesk")
    p.room("no_room")
    p.active("option", "option", "no_room", [])
    p.active("scene_device", "scene", "no_room", [])
    p.active("player", "player", "no_room", [])
    # The first user, set before the title: its file gives the player its
    # keys and settings.
    p.set_element("player_user", "no_room", "player", "set user %s" % USER_NAME)
    f = levels.FONT
    boot = ["scene %s" % levels.OPTION["file"], "camera cam_title cam_title_look",
            "font %s/%s %s %s %s" % (f["file"], f["prefix"], int(f["height"]), int(f["baseline"]), int(f["projected"]))]
    # A level line asks the scene device for a goto of the chunk it names.
    boot += ["level %s/start %s" % (lv["file"], lv["title"]) for lv in levels.LEVELS]
    boot.append("start_title 4 menu")
    first = p.chain("boot", "no_room", "option", boot)
    # The program's start chunks: each sends "on" to the boot chain once the
    # chunk has loaded.
    p.set_element("start", "no_room", "player_user " + first, "on", 2)
    p.set_element("release_start", "no_room", "player_user " + first, "on", 2)
    # The title's end switches the menu on: the option scene again (the title
    # let it go), the menu camera, the menu.
    menu = p.chain("menu", "no_room", "option",
                   ["scene %s" % levels.OPTION["file"], "camera cam_menu cam_menu_look", "start"])
    assert menu == "menu_1"
    p.set_element("menu", "no_room", "menu_1", "on", 0)
    for lv in levels.LEVELS:
        p.set_element(level_name(lv), "no_room", "scene_device", "goto %s/start" % lv["file"])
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


# What each setting becomes for the player: the setting's element forwards
# "# <command> #" to the player with its value in place of the last "#".
USER_COMMANDS = {
    "do_engine": "set engine", "do_resolution": "set resolution", "do_shadow_detail": "set shadow_detail",
    "do_light_detail": "set light_detail", "do_enemy_detail": "set enemy_detail", "do_person": "set person",
    "do_laser_target": "set laser_target", "do_invert_mouse_step": "set invert_mouse_step",
    "do_invert_mouse_look_horisontal": "set invert_mouse_look_horisontal",
    "do_invert_mouse_look_vertical": "set invert_mouse_look_vertical", "do_mouse_look": "set mouse_look",
    "do_mouse_look_speed": "set mouse_look_speed",
}
USER_COMMANDS.update({name: "bind " + name[len("do_bind_"):] for name, _ in USER_SETTINGS if name.startswith("do_bind_")})

# The player's movement and the keys that the menu does not change: a
# player without them cannot move (every binding goes before "start").
PLAYER_SETTINGS = [
    "set normal step_speed 300", "set normal strafe_speed 250", "set normal maximum_speed 300",
    "set normal step_speed_up_time 0.15", "set normal step_slow_down_time 0.1",
    "set normal strafe_speed_up_time 0.15", "set normal strafe_slow_down_time 0.1",
    "set normal jump_height 60", "set normal jump_trust 100", "set normal gravity 1",
    # A landing hurts from 1000 a second down (a fresh record would hurt at
    # every step onto the floor).
    "set normal fall_hurt_speed 1000", "set normal fall_hurt_first 5", "set normal fall_hurt_ratio 100",
    # Wading: slower, lighter; flying: faster, no gravity.
    "set water step_speed 150", "set water strafe_speed 120", "set water maximum_speed 200",
    "set water step_speed_up_time 0.3", "set water step_slow_down_time 0.2",
    "set water strafe_speed_up_time 0.3", "set water strafe_slow_down_time 0.2",
    "set water jump_height 40", "set water jump_trust 100", "set water gravity 0.5",
    "set water fall_hurt_speed 1000", "set water fall_hurt_first 5", "set water fall_hurt_ratio 100",
    "set fly step_speed 500", "set fly strafe_speed 400", "set fly maximum_speed 600",
    "set fly step_speed_up_time 0.2", "set fly step_slow_down_time 0.2",
    "set fly strafe_speed_up_time 0.2", "set fly strafe_slow_down_time 0.2", "set fly gravity 0",
    "set fly fall_hurt_speed 1000", "set fly fall_hurt_first 5", "set fly fall_hurt_ratio 100",
    "normal",
    "set look_horisontal_speed 120", "set look_vertical_speed 90", "set mouse_move_speed 1",
    "bind option esc", "bind move_x mouse_x_move", "bind move_y mouse_y_move",
    "bind info f5", "bind screenshot f12",
    # The head-up display's pieces (from panel.vesk, whatever the word).
    "set demo_object hero.vesk",
]


def user_file():
    """The "start" chunk and the links after it target every setting, so
    that starting the file loads all its chunks (a file is saved whole); the
    empty message that they send on "on" changes nothing. Then each setting
    is told to forward its value to the player, and the fixed settings go to
    the player last."""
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
    senders = ["to_%s" % name[len("do_"):] for name, _ in USER_SETTINGS]
    for i, names in enumerate(groups):
        p.set_element(links[i], "no_room", " ".join(names), "", 0, links[i + 1] if i + 1 < len(links) else senders[0])
    fixed = "player_settings_1"
    for i, (name, _) in enumerate(USER_SETTINGS):
        p.set_element(senders[i], "no_room", name, "# %s #" % USER_COMMANDS[name], 0,
                      senders[i + 1] if i + 1 < len(senders) else fixed)
    p.chain("player_settings", "no_room", PLAYER, PLAYER_SETTINGS)
    for name, value in USER_SETTINGS:
        p.set_element(name, "no_room", PLAYER, value, 3)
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
    models = [model_file(make()) for make in animation.GAME_MODELS] + [hero_more_file(), panel_file()]
    projects = [active_description(), game_file(), menu_font(), option_scene(), upgrades.upgrades_file()]
    for project in projects + [level(lv) for lv in levels.LEVELS] + models:
        with open(os.path.join(folder, project.file_name), "wb") as f:
            f.write(project.text())
    # The first user's file ships in game/; the game saves user files into
    # the user's own folder.
    os.makedirs(os.path.join(folder, "game"), exist_ok=True)
    user = user_file()
    with open(os.path.join(folder, "game", user.file_name), "wb") as f:
        f.write(user.text())
    # The skeletal models that animation elements load from game/.
    animation.write(os.path.join(folder, "game"))
    sounds(folder)
    with open(os.path.join(folder, "veskinfo.txt"), "w", newline="\n") as f:
        f.write(INFO)


def main(argv):
    folder = argv[1] if len(argv) > 1 else os.path.join(HERE, "..", "..", "demo")
    write(os.path.normpath(folder))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
