"""The player's project files besides its model (animation.py): the weapons
("hero_more.vesk": the seven generators that the player steers, the base
objects and places that give their offsets, the shots with their hurts and
the rocket's blast) and the head-up display ("panel.vesk": the symbols,
markers, digits and gauge of the panel and the laser target with its
light).

Weapon places are in the file's own units: each weapon's base object and
the generators and places of that weapon around it; only their differences
count (the player takes the offset of each generator or place from its
base). A shot flies towards the generator's aim marker, 100 ahead (+z) of
the generator, turned with the player's view.
"""

# The 24 parameter lines of a generator element, in the order it reads them.
GENERATOR_KEYS = ["ciklusidö", "müködésidö", "object", "transparency", "ambient", "zoom", "forgás_sebesség",
                  "light", "light(szin)", "inditás_felület", "inditás_irány", "inditás_sebesség",
                  "gyorsulás_irány", "gyorsulás_sebesség", "ütközés_fizika", "bántás", "következö",
                  "sebesség_minimum", "flags", "follow", "müködés_után", "müködés_gömb", "eröhatás", "hang"]

# Shot objects: (name, low, high, texture). The shots carry no lights: a
# light chunk needs a built room, which a file outside the scene has not.
SHOT_OBJECTS = [
    ("nail_shot", (-1.5, -1.5, -6), (1.5, 1.5, 6), "glyph"),
    ("flame_puff", (-4, -4, -4), (4, 4, 4), "hazard"),
    ("rocket_body", (-3, -3, -10), (3, 3, 10), "hazard"),
    ("muzzle_fire", (-5, -5, -2), (5, 5, 2), "hazard"),
    ("blast_ball", (-12, -12, -12), (12, 12, 12), "hazard"),
    ("dark_ball", (-6, -6, -6), (6, 6, 6), "swirl"),
]

# The weapons: base object (name, place), the places of its offsets, and
# its generators (name, place, {key: value}); keys not given stay empty
# ("flags" 0).
WEAPONS = [
    {"base": ("nail_basic", (0, 0, 0)), "places": [],
     "generators": [
         ("nail_side_1", (-3, 0, 0), {"müködésidö": "1.2", "object": "nail_shot", "inditás_irány": "nail_side_1_aim 0 rel",
                                      "inditás_sebesség": "1500", "ütközés_fizika": "1 0 1",
                                      "bántás": "player_weapon 6 hurt simple 10", "sebesség_minimum": "100 0.05"}),
         ("nail_side_2", (3, 0, 0), {"müködésidö": "1.2", "object": "nail_shot", "inditás_irány": "nail_side_2_aim 0 rel",
                                     "inditás_sebesség": "1500", "ütközés_fizika": "1 0 1",
                                     "bántás": "player_weapon 6 hurt simple 10", "sebesség_minimum": "100 0.05"}),
     ]},
    {"base": ("flame_basic", (100, 0, 0)), "places": [("flame_standby_basic", (100, 2, 2)), ("flame_attack_basic", (100, 0, 6))],
     "generators": [
         # Both flames make a puff every 40 to 60 ms while they are on.
         ("flame_standby", (100, 2, 2), {"ciklusidö": "0.04 0.02", "müködésidö": "0.15", "object": "flame_puff",
                                         "transparency": "1 0.2", "zoom": "0.3 0.6",
                                         "inditás_irány": "flame_standby_aim 10 rel", "inditás_sebesség": "40"}),
         ("flame_attack", (100, 0, 6), {"ciklusidö": "0.04 0.02", "müködésidö": "0.5 0.2", "object": "flame_puff",
                                        "transparency": "1 0", "zoom": "4 1",
                                        "inditás_irány": "flame_attack_aim 15 rel", "inditás_sebesség": "500 100",
                                        "bántás": "player_weapon 16 hurt hot 3"}),
     ]},
    {"base": ("rocket_basic", (200, 0, 0)), "places": [("rocket_shoot_basic", (200, 0, 8))],
     "generators": [
         ("rocket_muzzle", (200, 0, 8), {"müködésidö": "0.1", "object": "muzzle_fire", "transparency": "1 0.3",
                                         "zoom": "2"}),
         # The rocket ends when it stops against something and leaves its blast.
         ("rocket_shoot", (200, 0, 8), {"müködésidö": "3", "object": "rocket_body",
                                        "inditás_irány": "rocket_shoot_aim 0 rel", "inditás_sebesség": "700",
                                        "ütközés_fizika": "5 0 1", "bántás": "player_weapon 10 hurt simple 30",
                                        "sebesség_minimum": "100 0.1", "müködés_után": "rocket_blast"}),
     ]},
    {"base": ("dark_basic", (300, 0, 0)), "places": [("dark_shoot_basic", (300, 0, 8))],
     "generators": [
         ("dark_shoot", (300, 0, 8), {"müködésidö": "2", "object": "dark_ball", "forgás_sebesség": "0 180 90",
                                      "inditás_irány": "dark_shoot_aim 0 rel", "inditás_sebesség": "500",
                                      "ütközés_fizika": "1 0 1", "bántás": "player_weapon 20 hurt die",
                                      "sebesség_minimum": "100 0.1"}),
     ]},
]

# The rocket's blast: a growing, fading ball with a wide hurt and a sound.
BLAST = ("rocket_blast", (200, 0, 0), {"müködésidö": "0.4", "object": "blast_ball", "transparency": "1 0",
                                        "zoom": "4", "forgás_sebesség": "0 90 0",
                                        "bántás": "player_weapon 120 hurt simple 40", "hang": "explosion"})


def generator_lines(values):
    unknown = set(values) - set(GENERATOR_KEYS)
    if unknown:
        raise ValueError("no generator line %s" % sorted(unknown))
    return [(k, values.get(k, "0" if k == "flags" else "")) for k in GENERATOR_KEYS]


# ---- the head-up display ---------------------------------------------------
#
# Panel units: the view is 800 wide, y up, the origin at its bottom-left
# corner; each piece is drawn at its marker's offset from the "energy"
# piece's base point, in its own geometry around its base point, facing
# the camera (-z).

DIGIT_CELL = 4.0  # a digit is 5 x 7 cells: 20 x 28 panel units

PANEL = {
    "energy": {"base": (0, 0), "shapes": [("box", (20, 14, 0), (52, 46, 2), "hazard"),
                                          ("wedge", (26, 46, 0), (46, 54, 2), "hazard")]},
    "number_place": {"base": (150, 20), "marker": True},
    # The flame symbol is drawn at "flame_place", the glass beside it (its
    # base 40 right of the symbol's) and the contents behind the glass.
    "flame": {"base": (1000, 0), "shapes": [("wedge", (0, 14, 0), (30, 50, 2), "hazard")]},
    "flame_place": {"base": (640, 0), "marker": True},
    "flame_glass": {"base": (1040, 0), "shapes": [("box", (0, 10, 0), (4, 70, 2), "glyph"),
                                                  ("box", (40, 10, 0), (44, 70, 2), "glyph"),
                                                  ("box", (0, 6, 0), (44, 10, 2), "glyph")]},
    "flame_stuff": {"base": (0, 0), "shapes": [("box", (4, 10, 0), (40, 70, 2), "hazard")]},
    # The empty level lies 60 below the glass.
    "flame_stuff_end": {"base": (1040, -60), "marker": True},
    "rocket": {"base": (2000, 0), "shapes": [("box", (0, 20, 0), (40, 32, 2), "hazard"),
                                             ("wedge", (0, 32, 0), (40, 40, 2), "hazard")]},
    "rocket_place": {"base": (640, 0), "marker": True},
    "rocket_charge": {"base": (0, 0), "shapes": [("box", (0, 0, 0), (8, 8, 2), "hazard")]},
    "rocket_number_place": {"base": (730, 20), "marker": True},
}

# The order in which the display loads them, digits included.
PANEL_ORDER = (["energy", "number_place"] + ["number_%d" % d for d in range(10)] + ["laser_target"] +
               ["flame", "flame_place", "flame_glass", "flame_stuff", "flame_stuff_end"] +
               ["rocket", "rocket_place", "rocket_charge", "rocket_number_place"] +
               ["rocket_number_%d" % d for d in range(10)])

LASER_TARGET = [("box", (-16, -2, -2), (16, 2, 2), "hazard"), ("box", (-2, -16, -2), (2, 16, 2), "hazard"),
                ("box", (-2, -2, -16), (2, 2, 16), "hazard")]
LASER_LIGHT = ("laser_target_light", 160, (255, 40, 40), 1.2)
