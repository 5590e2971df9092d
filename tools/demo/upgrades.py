"""The models of the upgrade units: upgrades.vesk, the pieces and lights that
each kind of pick-up copies by chunk name, and each kind's foot point (a
light of no radius: only its position is read). Every model stands on its
foot point at the origin; the units place the foot point where the level
puts them.

  rocket:  a ball above four posts, between two pulsing lights
  dark:    a turning block in a cage, under a light
  flame:   a block of nafta in a glass on two feet
  energy:  a ball in a glow, in its light, with the ring(s) of the kind
"""

import geometry
import textures
from project import Project

FILE = "upgrades.vesk"
# The models belong to no room: each unit places its copies where it stands.
ROOM = None
SIZE = 64
AMBIENT = (0.9, 0.9, 0.9)

# Each texture's texels, drawn from fixed seeds.
TEXTURES = {
    "rocket_ball": lambda: textures.marble(SIZE, (200, 60, 40), (250, 200, 80), 41),
    "rocket_post": lambda: textures.stripes(SIZE, (60, 64, 70), (150, 156, 164), 42, count=8, diagonal=False),
    "dark_stuff": lambda: textures.spiral(SIZE, (20, 6, 30), (150, 60, 220)),
    "dark_cage": lambda: textures.stripes(SIZE, (30, 30, 36), (90, 84, 110), 43),
    "nafta": lambda: textures.noise_texture(SIZE, (150, 60, 10), (250, 170, 40), 44),
    "glass": lambda: textures.noise_texture(SIZE, (150, 190, 200), (220, 240, 250), 45),
    "energy_green": lambda: textures.rings(SIZE, (20, 120, 30), (150, 250, 150)),
    "energy_yellow": lambda: textures.rings(SIZE, (150, 130, 10), (255, 240, 130)),
    "energy_red": lambda: textures.rings(SIZE, (140, 20, 20), (255, 140, 120)),
    "ring": lambda: textures.marble(SIZE, (200, 200, 210), (90, 90, 120), 46),
}

ENERGY = {
    "green": (60, 255, 80),
    "yellow": (255, 230, 60),
    "red": (255, 60, 40),
}


def boxes(base, parts, texture):
    """One piece of boxes (low, high) around `base`, each its own closed group."""
    piece = geometry.Piece(base)
    for lo, hi in parts:
        piece.add_group(geometry.box_faces(piece, lo, hi, texture, (16, 16), AMBIENT))
    return piece


def cube(centre, half, texture):
    lo = tuple(c - half for c in centre)
    hi = tuple(c + half for c in centre)
    return boxes(centre, [(lo, hi)], texture)


def upgrades_file():
    p = Project(FILE)
    for name in TEXTURES:
        p.texture("tex_" + name, (SIZE, SIZE), TEXTURES[name]())

    def obj(name, piece):
        mapping = {t: "tex_" + t for t in piece.texture_names()}
        p.object(name, ROOM, piece, mapping, static=False)

    def light(name, pos, radius, colour):
        p.light(name, ROOM, pos, radius, colour, 1.0, static=False, shadows=False)

    def foot(name):
        p.light(name, ROOM, (0, 0, 0), 0.0, (0, 0, 0), 0.0, static=False, shadows=False)

    # The rocket sphere: the ball at 24 above four posts.
    obj("rocket_ball", cube((0, 24, 0), 5, "rocket_ball"))
    for i, (x, z) in enumerate([(-8, -8), (8, -8), (8, 8), (-8, 8)]):
        obj("rocket_piece%d" % (i + 1), boxes((x, 9, z), [((x - 1, 0, z - 1), (x + 1, 18, z + 1))], "rocket_post"))
    light("rocket_light1", (-14, 24, 0), 90.0, (255, 120, 40))
    light("rocket_light2", (14, 24, 0), 90.0, (255, 120, 40))
    foot("rocket_offset")

    # The dark gallon: the stuff turns inside the cage's top and bottom
    # plates and corner bars.
    obj("dark_stuff", cube((0, 14, 0), 5, "dark_stuff"))
    cage = [((-9, 0, -9), (9, 2, 9)), ((-9, 26, -9), (9, 28, 9))]
    cage += [((x - 1, 2, z - 1), (x + 1, 26, z + 1)) for x, z in [(-8, -8), (8, -8), (8, 8), (-8, 8)]]
    obj("dark_piece", boxes((0, 14, 0), cage, "dark_cage"))
    light("dark_light", (0, 40, 0), 80.0, (170, 60, 255))
    foot("dark_offset")

    # The flame gallon: nafta in a glass of four panes, on two feet.
    obj("flame_nafta", cube((0, 14, 0), 5, "nafta"))
    panes = [((-7, 4, -7), (7, 24, -6)), ((-7, 4, 6), (7, 24, 7)), ((-7, 4, -6), (-6, 24, 6)),
             ((6, 4, -6), (7, 24, 6))]
    obj("flame_glass", boxes((0, 14, 0), panes, "glass"))
    obj("flame_piece1", boxes((-4, 2, 0), [((-7, 0, -7), (-1, 4, 7))], "rocket_post"))
    obj("flame_piece2", boxes((4, 2, 0), [((1, 0, -7), (7, 4, 7))], "rocket_post"))
    foot("flame_offset")

    # The energy upgrades: a ball in a glow of three crossed plates, a
    # square ring around them (the yellow turns one, the red two).
    for kind, colour in ENERGY.items():
        light("energy_%s_light" % kind, (0, 16, 0), 70.0, colour)
        obj("energy_%s_ball" % kind, cube((0, 16, 0), 3, "energy_" + kind))
        glow = [((-9, 15, -1), (9, 17, 1)), ((-1, 7, -1), (1, 25, 1)), ((-1, 15, -9), (1, 17, 9))]
        obj("energy_%s_glow" % kind, boxes((0, 16, 0), glow, "energy_" + kind))
        foot("energy_%s_offset" % kind)
    ring = [((-12, -1, -12), (12, 1, -10)), ((-12, -1, 10), (12, 1, 12)), ((-12, -1, -10), (-10, 1, 10)),
            ((10, -1, -10), (12, 1, 10))]
    obj("energy_rotator", boxes((0, 0, 0), ring, "ring"))
    return p
