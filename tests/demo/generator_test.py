"""The demo game's generator: the same description gives the same bytes, the
committed demo/ folder is what the generator makes now, and its geometry
holds what the engine needs (closed boxes, windows that open into room A and
that no wall face covers)."""

import filecmp
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
TOOL = os.path.join(ROOT, "tools", "demo")
sys.dont_write_bytecode = True
sys.path.insert(0, TOOL)

import animation  # noqa: E402
import generate  # noqa: E402
import geometry  # noqa: E402
import levels  # noqa: E402


def run_generator(folder):
    subprocess.run([sys.executable, "-B", os.path.join(TOOL, "generate.py"), folder], check=True)


def files_below(folder):
    out = []
    for top, _, names in os.walk(folder):
        for n in names:
            out.append(os.path.relpath(os.path.join(top, n), folder))
    return sorted(out)


class Output(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.TemporaryDirectory(prefix="vesk_demo_test_")
        cls.first = os.path.join(cls.temp.name, "a")
        cls.second = os.path.join(cls.temp.name, "b")
        run_generator(cls.first)
        run_generator(cls.second)

    @classmethod
    def tearDownClass(cls):
        cls.temp.cleanup()

    def test_two_runs_write_the_same_bytes(self):
        made = files_below(self.first)
        self.assertEqual(made, files_below(self.second))
        for name in ["active description.vesk", "game.vesk", "menu.vesk", "option.vesk", "level1.vesk",
                     "level2.vesk", "upgrades.vesk", "sound/soundlist", "veskinfo.txt"]:
            self.assertIn(name, made)
        for name in made:
            self.assertTrue(filecmp.cmp(os.path.join(self.first, name), os.path.join(self.second, name),
                                        shallow=False), name)

    def test_the_committed_demo_folder_is_the_generators_output(self):
        demo = os.path.join(ROOT, "demo")
        made = files_below(self.first)
        stale = [n for n in made
                 if not os.path.exists(os.path.join(demo, n))
                 or not filecmp.cmp(os.path.join(self.first, n), os.path.join(demo, n), shallow=False)]
        extra = [n for n in files_below(demo) if n not in made]
        self.assertEqual(
            (stale, extra), ([], []),
            "demo/ is not the generator's output (changed or missing, then not made by the generator). "
            "After a change of tools/demo/: python3 tools/demo/generate.py, and commit demo/ with it. "
            "Otherwise something else wrote into demo/: git checkout -- demo && git clean -n demo "
            "shows what to remove")

    def test_the_weapon_generators_carry_their_lines(self):
        # Every generator of hero.WEAPONS is written with its own lines (its
        # shot object and hurt), and no function of the generator is
        # defined twice (a later copy would silently replace the first).
        with open(os.path.join(self.first, "hero_more.vesk"), encoding="utf-8") as f:
            text = f.read().replace("\r\n", "\n")
        chunks = {c.split("name=", 1)[1].split("\n", 1)[0]: c for c in text.split("[chunk]") if "name=" in c}
        for weapon in generate.hero.WEAPONS:
            for name, _, values in weapon["generators"]:
                for key in ("object", "bántás"):
                    if key in values:
                        self.assertIn("\n%s=%s\n" % (key, values[key]), chunks[name], name)
        with open(os.path.join(TOOL, "generate.py"), encoding="utf-8") as f:
            names = [line.split("(")[0][4:] for line in f if line.startswith("def ")]
        self.assertEqual(sorted(n for n in set(names) if names.count(n) > 1), [])

    def test_the_data_stays_small(self):
        total = sum(os.path.getsize(os.path.join(self.first, n)) for n in files_below(self.first))
        self.assertLess(total, 4 * 1024 * 1024)


def directed_edges(piece, faces):
    edges = []
    for f in faces:
        c = f.corners
        edges += [(c[i], c[(i + 1) % len(c)]) for i in range(len(c))]
    return edges


class Geometry(unittest.TestCase):
    def test_boxes_and_glyphs_are_closed_with_one_winding(self):
        pieces = [geometry.box_piece((0, 0, 0), (3, 5, 7), "t", (1, 1), (0, 0, 0)),
                  geometry.box_piece((-4, -4, -4), (4, 4, 4), "t", (1, 1), (0, 0, 0), outward=False),
                  geometry.glyph_piece(["#.#.#"] * 7, 11, 11, 66, "t", (0, 0, 0))]
        # Every bone shape of the game's models, before their hidden faces
        # are left out.
        for make in animation.GAME_MODELS:
            pieces += [geometry.shape_piece(shapes, (0, 0, 0), drop_hidden=False)
                       for shapes in make()["shapes"].values()]
        for piece in pieces:
            for first, count in piece.groups:
                edges = directed_edges(piece, piece.faces[first:first + count])
                self.assertEqual(len(edges), len(set(edges)), "an edge runs the same way twice")
                for a, b in edges:
                    self.assertIn((b, a), edges, "an edge without its neighbour")

    def test_a_face_flat_on_another_shapes_box_is_left_out(self):
        # The hero's head: a visor wedge on the front of the head box. Its
        # back face lies on the box's front and faces the eye inside the
        # head, so the first-person view would show it across the screen.
        shapes = [("box", (-10, 0, -10), (10, 22, 10), "metal"), ("wedge", (-9, 10, 10), (9, 18, 15), "hazard")]
        piece = geometry.shape_piece(shapes, (0, 0, 0))
        self.assertEqual([count for _, count in piece.groups], [6, 4])
        for face in piece.faces[6:]:
            self.assertFalse(all(piece.vertices[i][2] == 10 for i in face.corners), "the visor's back face is there")
        # A face that only touches the box's plane outside its side stays.
        shapes[1] = ("wedge", (-9, 10, 10), (19, 18, 15), "hazard")
        self.assertEqual([count for _, count in geometry.shape_piece(shapes, (0, 0, 0)).groups], [6, 5])

    def test_wedges_look_outward(self):
        piece = geometry.shape_piece([("wedge", (0, 0, 0), (2, 3, 4), "t")], (0, 0, 0))
        inside = (1.0, 0.5, 0.5)
        for f in piece.faces:
            centre = [sum(piece.vertices[i][k] for i in f.corners) / len(f.corners) for k in range(3)]
            self.assertGreater(geometry.dot(piece.face_normal(f), geometry.sub(centre, inside)), 0)

    def test_box_faces_look_outward_or_inward(self):
        for outward, sign in ((True, 1), (False, -1)):
            piece = geometry.box_piece((0, 0, 0), (2, 2, 2), "t", (1, 1), (0, 0, 0), outward=outward)
            for f in piece.faces:
                centre = [sum(piece.vertices[i][k] for i in f.corners) / len(f.corners) for k in range(3)]
                out = geometry.sub(centre, (1, 1, 1))
                self.assertGreater(sign * geometry.dot(piece.face_normal(f), out), 0)

    def test_windows_open_into_room_a_and_no_wall_covers_them(self):
        for level in levels.LEVELS:
            rooms = level["rooms"]
            scene = generate.Scene("test.vesk", (0, 0, 0))
            scene.build_rooms(rooms, level["windows"], {"floor": "plaster", "wall": "bricks", "ceiling": "plaster"})
            shells = {}
            for chunk_type, name, lines in scene.p.chunks:
                if chunk_type == "roomwindow":
                    corners = [tuple(float(v) for v in l.split("=")[1].split(",")) for l in lines
                               if l.startswith("position=")]
                    shells.setdefault("windows", []).append((name, corners))
            for (a, b, wname, _), (name, corners) in zip(level["windows"], shells["windows"]):
                self.assertEqual(wname, name)
                normal = geometry.cross(geometry.sub(corners[1], corners[0]), geometry.sub(corners[2], corners[0]))
                centre = [sum(c[k] for c in corners) / 4 for k in range(3)]
                (alo, ahi) = rooms[a]["box"]
                inside_a = [(alo[k] + ahi[k]) / 2 for k in range(3)]
                self.assertGreater(geometry.dot(normal, geometry.sub(inside_a, centre)), 0, wname)
                # No face of either room's shell covers the window's centre.
                for room in (a, b):
                    lo, hi = rooms[room]["box"]
                    shell = geometry.room_shell(lo, hi, self.holes_of(level, room), {"floor": "f", "wall": "w",
                                                "ceiling": "c"}, generate.ROOM_TILES, (0, 0, 0))
                    for f in shell.faces:
                        pts = [shell.vertices[i] for i in f.corners]
                        axis = [abs(n) > 0 for n in shell.face_normal(f)].index(True)
                        if pts[0][axis] != centre[axis]:
                            continue
                        o = [k for k in range(3) if k != axis]
                        inside = all(min(p[k] for p in pts) < centre[k] < max(p[k] for p in pts) for k in o)
                        self.assertFalse(inside, "%s: a wall of %s covers it" % (wname, room))

    @staticmethod
    def holes_of(level, room):
        holes = {}
        for a, b, _, size in level["windows"]:
            if room not in (a, b):
                continue
            args = () if size is None else size
            axis, plane, rect, side_a = geometry.wall_opening(level["rooms"][a]["box"], level["rooms"][b]["box"], *args)
            holes.setdefault((axis, side_a if room == a else -side_a), []).append(rect)
        return holes

    def test_the_player_fits_through_every_passage(self):
        # The player's body: a bottom sphere of radius 60 and a top sphere
        # that reaches 130 above the floor. A door is at least 140 wide and
        # 176 high, and on each side, for 120 units into the room, the boxes
        # between a step's height (24, which the bottom sphere climbs) and the
        # body's top leave a free way of 140 across it.
        width, height, depth, body, step = 140, 176, 120, 140, 24
        for level in levels.LEVELS:
            rooms = level["rooms"]
            boxes = [(room, lo, hi) for _, room, lo, hi, _, _ in level.get("pieces", [])]
            boxes += [(m["room"], m["low"], m["high"]) for m in level.get("moving", [])]
            for a, b, wname, size in level["windows"]:
                if size is None:
                    continue
                axis, plane, rect, side_a = geometry.wall_opening(rooms[a]["box"], rooms[b]["box"], *size)
                across = 0 if axis == 2 else 2                   # the horizontal axis in the wall
                k = 0 if across < 1 else 1                        # its place in the rectangle (x, y) or (y, z)
                lo_w, hi_w = rect[0][k], rect[1][k]
                self.assertGreaterEqual(hi_w - lo_w, width, wname)
                self.assertGreaterEqual(rect[1][1 - k] - rect[0][1 - k], height, wname)
                for room, side in ((a, side_a), (b, -side_a)):
                    near, far = (plane - depth, plane) if side > 0 else (plane, plane + depth)
                    blocked = [(lo[across], hi[across]) for r, lo, hi in boxes
                               if r == room and lo[1] < body and hi[1] > step and lo[axis] < far and hi[axis] > near
                               and lo[across] < hi_w and hi[across] > lo_w]
                    edges = sorted({lo_w, hi_w} | {max(lo_w, min(hi_w, e)) for span in blocked for e in span})
                    free = [e1 - e0 for e0, e1 in zip(edges, edges[1:])
                            if not any(s0 < (e0 + e1) / 2 < s1 for s0, s1 in blocked)]
                    self.assertGreaterEqual(max(free, default=0), width, "%s in %s" % (wname, room))

    def test_the_first_level_is_big_enough(self):
        lv = levels.LEVEL1
        self.assertGreaterEqual(len(lv["rooms"]), 12)
        self.assertGreaterEqual(len(lv["windows"]), 15)
        self.assertGreaterEqual(len(lv["rooms"]) + len(lv["pieces"]), 40)
        self.assertGreaterEqual(len(lv["lights"]) + len(lv["dynamic_lights"]), 8)

    def test_every_level_has_a_camera_place_to_preview_it(self):
        for lv in levels.LEVELS:
            names = [m[0] for m in lv.get("markers", [])]
            self.assertGreaterEqual(len(names), 2, lv["file"])
            for name, room, _ in lv["markers"]:
                self.assertIn(room, lv["rooms"], name)


class AddedLevel(unittest.TestCase):
    """A level added to levels.LEVELS gets its file and its line in "select
    level", with no change of the generator."""

    CELLAR = {
        "file": "cellar.vesk", "title": "the cellar", "ambient": (0.3, 0.3, 0.3),
        "surfaces": {"floor": "crypt_tiles", "wall": "bricks", "ceiling": "plaster"},
        "rooms": {"cellar": {"box": ((0, 0, 0), (256, 192, 256))}, "store": {"box": ((256, 0, 0), (512, 160, 256))}},
        "windows": [("cellar", "store", "w_cellar_store", (96, 144))],
        "lights": [("l_cellar", "cellar", (128, 160, 128), 320, (255, 220, 170), 1.0, True, True)],
        "markers": [("view_cellar", "cellar", (30, 100, 128)), ("view_cellar_look", "cellar", (130, 100, 128))],
        "device_room": "cellar",
        "logic": [("chain", "anim", "cellar", ("texture", "gold"), ["offset_speed 4 0"])],
        "start": ("environment", "anim_1"),
    }

    def test_the_level_gets_a_file_and_a_menu_line(self):
        saved = list(levels.LEVELS)
        levels.LEVELS.append(self.CELLAR)
        try:
            with tempfile.TemporaryDirectory(prefix="vesk_demo_test_") as folder:
                generate.write(folder)
                with open(os.path.join(folder, "game.vesk"), "rb") as f:
                    game = f.read().decode("utf-8")
                with open(os.path.join(folder, "cellar.vesk"), "rb") as f:
                    cellar = f.read().decode("utf-8")
        finally:
            levels.LEVELS[:] = saved
        self.assertIn("level cellar.vesk/start the cellar\r\n", game)
        self.assertIn("name=cellar\r\n", game)
        self.assertIn("uzenet=goto cellar.vesk/start\r\n", game)
        for name in ("view_cellar", "view_cellar_look", "w_cellar_store", "l_cellar", "start", "anim_1"):
            self.assertIn("name=%s\r\n" % name, cellar)
        # A texture that only a logic row names is drawn for it.
        self.assertIn("name=tex_gold\r\n", cellar)


if __name__ == "__main__":
    unittest.main()
