"""The demo's skeletal models as ".anim" files: one model per file, tagged
fixed-size little-endian records (model 76 bytes, motion 80, keyframe 56,
bone 136, bone position 52, each after its 32-bit tag). The skeletons and
motions are our own: a two-legged walker and a swaying crane arm as
samples, and the game's models (the hero and the four creatures) with the
shapes that draw their bones.

A placement is 12 floats: position x, y, z, then the x, y and z axes (the
columns of the rotation). The words that hold list heads in memory carry no
meaning in the file; this writer puts stand-in memory values there (the
engine writes 0), and the reader ignores them either way.
"""

import math
import struct

MODEL_TAG = 0x4E714E71
MOTION_TAG = 0x4E714E72
KEYFRAME_TAG = 0x4E714E73
BONE_TAG = 0x4E714E74
BONE_POSITION_TAG = 0x4E714E75

# Stand-ins for the memory values of list heads: nonzero, deterministic.
_HEAD_WORD = 0x0A5E0000


def _name(text):
    raw = text.encode("utf-8")
    if len(raw) > 63:
        raise ValueError("name longer than 63 bytes: %r" % text)
    return raw + b"\0" * (64 - len(raw))


def _placement(p):
    if len(p) != 12:
        raise ValueError("a placement has 12 floats")
    return struct.pack("<12f", *p)


def identity(x=0.0, y=0.0, z=0.0):
    return (x, y, z, 1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0)


def turned(axis, degrees, x=0.0, y=0.0, z=0.0):
    """A placement at (x, y, z) turned about one axis ("x", "y" or "z")."""
    c = math.cos(math.radians(degrees))
    s = math.sin(math.radians(degrees))
    if axis == "x":
        ax, ay, az = (1.0, 0.0, 0.0), (0.0, c, s), (0.0, -s, c)
    elif axis == "y":
        ax, ay, az = (c, 0.0, -s), (0.0, 1.0, 0.0), (s, 0.0, c)
    else:
        ax, ay, az = (c, s, 0.0), (-s, c, 0.0), (0.0, 0.0, 1.0)
    return (x, y, z) + ax + ay + az


def anim_bytes(model):
    """model: {"name", "bones": [(name, parent or "", number)],
    "motions": [(name, header_word, spare_word, [(projection, [placement per bone])])]}

    The engine's store does not keep a motion's spare word (it writes 0), so
    the demo's motions carry 0 there."""
    bones = model["bones"]
    motions = model["motions"]
    if not bones or not motions:
        raise ValueError("a model needs a bone and a motion")
    head = [_HEAD_WORD]

    def head_word():
        head[0] += 0x40
        return head[0]

    out = bytearray()
    out += struct.pack("<I", MODEL_TAG) + _name(model["name"]) + struct.pack("<III", head_word(), head_word(), 0)
    for i, (name, parent, number) in enumerate(bones):
        more = 1 if i + 1 < len(bones) else 0
        out += struct.pack("<If", BONE_TAG, number) + _name(name) + _name(parent) + struct.pack("<I", more)
    for m, (name, header_word, spare_word, keyframes) in enumerate(motions):
        if not keyframes:
            raise ValueError("a motion needs a keyframe")
        more = 1 if m + 1 < len(motions) else 0
        out += struct.pack("<I", MOTION_TAG) + _name(name)
        out += struct.pack("<IIII", header_word, spare_word, head_word(), more)
        for k, (projection, positions) in enumerate(keyframes):
            if len(positions) != len(bones):
                raise ValueError("a keyframe holds one position per bone")
            more_k = 1 if k + 1 < len(keyframes) else 0
            out += struct.pack("<I", KEYFRAME_TAG) + _placement(projection) + struct.pack("<II", head_word(), more_k)
            for b, p in enumerate(positions):
                more_b = 1 if b + 1 < len(positions) else 0
                out += struct.pack("<I", BONE_POSITION_TAG) + _placement(p) + struct.pack("<I", more_b)
    return bytes(out)


def walker():
    """A two-legged walker: hips, a spine with a head, two arms, two legs
    with feet. "walk" swings legs and arms against each other over eight
    keyframes; "idle" nods the head over four."""
    bones = [("hips", "", 1.0), ("spine", "hips", 2.0), ("head", "spine", 3.0),
             ("arm_l", "spine", 4.0), ("arm_r", "spine", 5.0),
             ("leg_l", "hips", 6.0), ("foot_l", "leg_l", 7.0),
             ("leg_r", "hips", 8.0), ("foot_r", "leg_r", 9.0)]

    def pose(swing, nod, bob):
        return [identity(0.0, 40.0 + bob, 0.0),
                turned("x", swing * 0.15, 0.0, 6.0, 0.0),
                turned("x", nod, 0.0, 20.0, 0.0),
                turned("x", swing, -9.0, 16.0, 0.0),
                turned("x", -swing, 9.0, 16.0, 0.0),
                turned("x", -swing, -4.0, -2.0, 0.0),
                turned("x", max(0.0, swing) * 0.5, 0.0, -19.0, 0.0),
                turned("x", swing, 4.0, -2.0, 0.0),
                turned("x", max(0.0, -swing) * 0.5, 0.0, -19.0, 0.0)]

    walk = []
    for k in range(8):
        a = 2.0 * math.pi * k / 8.0
        walk.append((identity(0.0, 0.0, 3.0 * k), pose(30.0 * math.sin(a), 0.0, 1.5 * abs(math.cos(a)))))
    idle = []
    for k in range(4):
        idle.append((identity(), pose(0.0, 12.0 * math.sin(2.0 * math.pi * k / 4.0), 0.0)))
    return {"name": "walker", "bones": bones,
            "motions": [("walk", 8, 0, walk), ("idle", 4, 0, idle)]}


def crane():
    """A crane arm of five segments in one chain, each turned a little more
    than the one below it: "sway" bends the whole arm over six keyframes."""
    names = ["base", "seg1", "seg2", "seg3", "tip"]
    bones = [(n, names[i - 1] if i else "", float(i)) for i, n in enumerate(names)]
    sway = []
    for k in range(6):
        a = 25.0 * math.sin(2.0 * math.pi * k / 6.0)
        positions = [turned("y", 60.0 * k, 0.0, 0.0, 0.0)]
        for i in range(1, len(names)):
            positions.append(turned("z", a * (0.5 + 0.25 * i), 0.0, 12.0, 0.0))
        sway.append((identity(0.0, 0.0, 0.0), positions))
    return {"name": "crane", "bones": bones, "motions": [("sway", 6, 0, sway)]}


MODELS = (walker, crane)


def write(folder):
    """Writes every model (the two samples and the game's) into folder as
    <name>.anim."""
    import os
    os.makedirs(folder, exist_ok=True)
    for make in MODELS + GAME_MODELS:
        model = make()
        with open(os.path.join(folder, model["name"] + ".anim"), "wb") as f:
            f.write(anim_bytes(model))


# ---- the game's skeletal models ---------------------------------------------
#
# A rig is a list of bones (name, parent or "", rest position relative to
# the parent, in model units). A pose turns bones about one axis each
# ({bone: (axis, degrees)}) and may move the root bones by an offset; a
# motion is a list of poses. Each bone is drawn as the shapes of its "shapes"
# entry: boxes and wedges in the bone's own frame (generate.py builds them
# into the model's project file, one object and one bone element per bone).


def rig_pose(bones, turns=None, lift=(0.0, 0.0, 0.0)):
    """The bone positions of one keyframe, in the order of the bones."""
    turns = turns or {}
    out = []
    for name, parent, (x, y, z) in bones:
        if not parent:
            x, y, z = x + lift[0], y + lift[1], z + lift[2]
        axis, degrees = turns.get(name, ("x", 0.0))
        out.append(turned(axis, degrees, x, y, z))
    return out


def wave(k, n, amplitude, phase=0.0):
    return amplitude * math.sin(2.0 * math.pi * k / n + phase)


def game_model(name, bones, motions, shapes, file_name, element):
    """A model of the game: its anim data, and where generate.py puts its
    project file ("file", the animation element "element")."""
    numbered = [(b, parent, float(i + 1)) for i, (b, parent, _) in enumerate(bones)]
    out = []
    for motion, poses in motions:
        keyframes = [(identity(), rig_pose(bones, turns, lift)) for turns, lift in poses]
        out.append((motion, len(keyframes), 0, keyframes))
    return {"name": name, "bones": numbered, "motions": out, "shapes": shapes, "file": file_name,
            "element": element}


def frames(n, make):
    return [make(k) for k in range(n)]


HERO_BONES = [
    ("id_csipo", "", (0.0, 0.0, 0.0)),
    ("id_gerinc", "id_csipo", (0.0, 5.0, 0.0)),
    ("id_head", "id_gerinc", (0.0, 52.0, 0.0)),
    ("id_vall_jobb", "id_gerinc", (-22.0, 46.0, 0.0)),
    ("id_csuklo_jobb", "id_vall_jobb", (0.0, -26.0, 4.0)),
    ("id_markolat", "id_csuklo_jobb", (0.0, 0.0, 24.0)),
    ("id_weapon", "id_markolat", (0.0, 4.0, 4.0)),
    ("id_weapon_nail", "id_weapon", (0.0, 4.0, 42.0)),
    # The thrower lies on the drum's far side: a turn of 160 degrees brings
    # its muzzle where the nail gun's was.
    ("id_weapon_thrower", "id_weapon", (0.0, -14.0, -40.0)),
    ("id_vall_bal", "id_gerinc", (22.0, 46.0, 0.0)),
    ("id_konyok_bal", "id_vall_bal", (0.0, -26.0, 0.0)),
    ("id_comb_bal", "id_csipo", (9.0, 0.0, 0.0)),
    ("id_labszar_bal", "id_comb_bal", (0.0, -30.0, 0.0)),
    ("id_comb_jobb", "id_csipo", (-9.0, 0.0, 0.0)),
    ("id_labszar_jobb", "id_comb_jobb", (0.0, -30.0, 0.0)),
]

HERO_SHAPES = {
    "id_csipo": [("box", (-14, -6, -8), (14, 6, 8), "metal")],
    "id_gerinc": [("box", (-18, 0, -10), (18, 48, 10), "hazard"), ("wedge", (-12, 30, 10), (12, 44, 16), "metal")],
    "id_head": [("box", (-10, 0, -10), (10, 22, 10), "metal"), ("wedge", (-9, 10, 10), (9, 18, 15), "hazard")],
    "id_vall_jobb": [("box", (-5, -26, -5), (5, 2, 5), "hazard")],
    "id_csuklo_jobb": [("box", (-4, -4, 0), (4, 4, 24), "metal")],
    "id_markolat": [("box", (-3, -10, -3), (3, 2, 3), "metal")],
    "id_weapon": [("box", (-7, -7, -7), (7, 7, 7), "metal")],
    "id_weapon_nail": [("box", (-3, -3, -36), (3, 3, 0), "metal")],
    "id_weapon_thrower": [("wedge", (-4, -5, 0), (4, 5, 30), "hazard")],
    "id_vall_bal": [("box", (-5, -26, -5), (5, 2, 5), "hazard")],
    "id_konyok_bal": [("box", (-4, -24, -4), (4, 0, 4), "metal")],
    "id_comb_bal": [("box", (-6, -30, -6), (6, 0, 6), "hazard")],
    "id_labszar_bal": [("box", (-5, -25, -5), (5, 0, 5), "metal"), ("box", (-5, -25, 5), (5, -19, 12), "metal")],
    "id_comb_jobb": [("box", (-6, -30, -6), (6, 0, 6), "hazard")],
    "id_labszar_jobb": [("box", (-5, -25, -5), (5, 0, 5), "metal"), ("box", (-5, -25, 5), (5, -19, 12), "metal")],
}


def hero():
    """The player's body: hips, spine, head, the right arm with the grip and
    the weapon drum (nail gun and thrower), the left arm and the legs; its
    origin is the middle of the bottom sphere (the feet 55 below it)."""
    still = ({}, (0.0, 0.0, 0.0))

    def stride(k, n, side):
        s = wave(k, n, 35.0)
        if side:
            return ({"id_comb_bal": ("z", s * 0.6), "id_comb_jobb": ("z", -s * 0.6), "id_vall_bal": ("z", -s * 0.3)},
                    (0.0, abs(wave(k, n, 2.0)), 0.0))
        return ({"id_comb_bal": ("x", s), "id_comb_jobb": ("x", -s), "id_labszar_bal": ("x", max(0.0, -s)),
                 "id_labszar_jobb": ("x", max(0.0, s)), "id_vall_bal": ("x", -s * 0.6), "id_gerinc": ("y", s * 0.1)},
                (0.0, abs(wave(k, n, 3.0)), 0.0))

    def jump(k):
        # 0-6 the take-off, 6-9 rising, 10-14 falling, 16-25 a hard landing.
        if k <= 6:
            bend = 40.0 * (1.0 - abs(k - 3) / 3.0)
        elif k <= 14:
            bend = 25.0 if k <= 9 else 5.0
        else:
            bend = 60.0 * max(0.0, 1.0 - abs(k - 18) / 7.0)
        return ({"id_comb_bal": ("x", -bend), "id_comb_jobb": ("x", -bend), "id_labszar_bal": ("x", 2 * bend),
                 "id_labszar_jobb": ("x", 2 * bend), "id_vall_bal": ("z", -bend * 0.8)}, (0.0, -bend * 0.3, 0.0))

    def die(k):
        t = k / 15.0
        return ({"id_csipo": ("x", -85.0 * t), "id_comb_bal": ("x", -30.0 * t), "id_comb_jobb": ("x", -20.0 * t),
                 "id_head": ("x", 20.0 * t), "id_vall_bal": ("z", -70.0 * t)}, (0.0, -45.0 * t, -20.0 * t))

    motions = [
        ("alap01", [still, still]),
        ("alap02", frames(8, lambda k: ({"id_head": ("y", wave(k, 8, 25.0))}, (0.0, 0.0, 0.0)))),
        ("alap04", frames(10, lambda k: ({"id_vall_bal": ("z", -abs(wave(k, 10, 80.0))), "id_head": ("x", wave(k, 10, -15.0))},
                                         (0.0, 0.0, 0.0)))),
        ("run_mixo", frames(20, lambda k: stride(k, 20, False))),
        ("oldalaz_mixo01", frames(20, lambda k: stride(k, 20, True))),
        ("oldalaz_mixo02", frames(20, lambda k: stride(20 - k, 20, True))),
        ("rugole_mixo", frames(26, jump)),
        ("die_mixo", frames(16, die)),
    ]
    return game_model("hero", HERO_BONES, motions, HERO_SHAPES, "hero.vesk", "hero_animation")


def lanternhead():
    """A walker with a lantern for a head that searches about ("keres")."""
    bones = [("torzs", "", (0.0, -20.0, 0.0)), ("lampa", "torzs", (0.0, 84.0, 0.0)),
             ("lab_bal", "torzs", (16.0, 0.0, 0.0)), ("lab_jobb", "torzs", (-16.0, 0.0, 0.0)),
             ("kar_bal", "torzs", (34.0, 70.0, 0.0)), ("kar_jobb", "torzs", (-34.0, 70.0, 0.0))]
    shapes = {
        "torzs": [("box", (-30, 0, -20), (30, 80, 20), "moss_stone")],
        "lampa": [("box", (-22, 0, -22), (22, 44, 22), "gold"), ("wedge", (-22, 44, -22), (22, 60, 22), "gold")],
        "lab_bal": [("box", (-8, -60, -8), (8, 0, 8), "moss_stone")],
        "lab_jobb": [("box", (-8, -60, -8), (8, 0, 8), "moss_stone")],
        "kar_bal": [("box", (-6, -50, -6), (6, 0, 6), "moss_stone")],
        "kar_jobb": [("box", (-6, -50, -6), (6, 0, 6), "moss_stone")],
    }
    keres = frames(12, lambda k: ({"lampa": ("y", wave(k, 12, 40.0)), "kar_bal": ("x", wave(k, 12, 30.0)),
                                   "kar_jobb": ("x", wave(k, 12, -30.0)), "lab_bal": ("x", wave(k, 12, 20.0)),
                                   "lab_jobb": ("x", wave(k, 12, -20.0)), "torzs": ("z", wave(k, 12, 5.0))},
                                  (0.0, abs(wave(k, 12, 3.0)), 0.0)))
    return game_model("lanternhead", bones, [("keres", keres)], shapes, "lanternhead.vesk", "animation_lanternhead")


def flyer_motions(body, tail_bones, jaws):
    """"lebeg" (hovering, 10 keyframes), "tamadpp" (23: rearing back over
    0-15, the strike over 15-22) and "leesik" (9: the fall) of the flying
    creatures."""
    def hover(k):
        t = {b: ("y", wave(k, 10, 15.0 + 5.0 * i, i * 0.8)) for i, b in enumerate(tail_bones)}
        return t, (0.0, wave(k, 10, 4.0), 0.0)

    def attack(k):
        if k <= 15:
            rear, lunge = k / 15.0, 0.0
        else:
            rear, lunge = 1.0 - (k - 15) / 7.0, (k - 15) / 7.0
        t = {b: ("x", 25.0 * rear) for b in tail_bones}
        t[body] = ("x", -20.0 * rear + 10.0 * lunge)
        for j, sign in jaws:
            t[j] = ("y", sign * 30.0 * rear)
        return t, (0.0, 6.0 * rear, 30.0 * lunge)

    def fall(k):
        t = {b: ("x", -10.0 * k) for b in tail_bones}
        t[body] = ("z", 11.0 * k)
        return t, (0.0, -4.0 * k, 0.0)

    return [("lebeg", frames(10, hover)), ("tamadpp", frames(23, attack)), ("leesik", frames(9, fall))]


PROPELLER_SHAPES = [("box", (-2, -40, -4), (2, 40, 4), "bone"), ("box", (-2, -4, -40), (2, 4, 40), "bone")]


def longtail():
    """A flying body with a long tail of three pieces, a jaw and a
    propeller on its back that turns about the body's x axis."""
    bones = [("test", "", (0.0, 0.0, 0.0)), ("farok1", "test", (0.0, 0.0, -30.0)),
             ("farok2", "farok1", (0.0, 0.0, -40.0)), ("farok3", "farok2", (0.0, 0.0, -40.0)),
             ("propeller", "test", (0.0, 24.0, -6.0)), ("allkapocs", "test", (0.0, -8.0, 30.0))]
    shapes = {
        "test": [("box", (-20, -16, -30), (20, 16, 30), "moss_stone"), ("wedge", (-16, -8, 30), (16, 14, 46), "bone")],
        "farok1": [("box", (-10, -8, -40), (10, 8, 0), "moss_stone")],
        "farok2": [("box", (-7, -6, -40), (7, 6, 0), "moss_stone")],
        "farok3": [("wedge", (-5, -5, -36), (5, 5, 0), "bone")],
        "propeller": [("box", (-4, -6, -6), (4, 6, 6), "bone")] + PROPELLER_SHAPES,
        "allkapocs": [("wedge", (-14, -8, 0), (14, 0, 22), "bone")],
    }
    motions = flyer_motions("test", ["farok1", "farok2", "farok3"], [("allkapocs", 1.0)])
    return game_model("longtail", bones, motions, shapes, "longtail.vesk", "anim-longtail")


def ballootbiter():
    """A balloon with a basket, two biting jaws under it and a propeller
    behind the basket."""
    bones = [("ballon", "", (0.0, 10.0, 0.0)), ("kosar", "ballon", (0.0, -24.0, 0.0)),
             ("propeller", "kosar", (0.0, -8.0, -20.0)), ("harapo_bal", "kosar", (8.0, -20.0, 10.0)),
             ("harapo_jobb", "kosar", (-8.0, -20.0, 10.0))]
    shapes = {
        "ballon": [("box", (-30, 0, -30), (30, 60, 30), "gold"), ("wedge", (-20, 60, -20), (20, 74, 20), "wood")],
        "kosar": [("box", (-15, -20, -15), (15, 0, 15), "wood")],
        "propeller": [("box", (-4, -4, -4), (4, 4, 4), "wood")] + [(k, lo, hi, "wood") for k, lo, hi, _ in PROPELLER_SHAPES],
        "harapo_bal": [("wedge", (-5, -18, 0), (5, 0, 20), "wood")],
        "harapo_jobb": [("wedge", (-5, -18, 0), (5, 0, 20), "wood")],
    }
    motions = flyer_motions("ballon", ["kosar"], [("harapo_bal", 1.0), ("harapo_jobb", -1.0)])
    return game_model("ballootbiter", bones, motions, shapes, "ballootbiter.vesk", "anim-ballootbiter")


def longtailson():
    """A big walker with a tail: "alap" standing, "jaras01" walking,
    "tamad" the strike of both arms, "elesik" the fall (10 keyframes)."""
    bones = [("csipo", "", (0.0, -60.0, 0.0)), ("torzs", "csipo", (0.0, 0.0, 0.0)),
             ("fej", "torzs", (0.0, 140.0, 60.0)), ("farok", "csipo", (0.0, 40.0, -80.0)),
             ("lab_bal", "csipo", (40.0, 0.0, 0.0)), ("lab_jobb", "csipo", (-40.0, 0.0, 0.0)),
             ("kar_bal", "torzs", (70.0, 120.0, 20.0)), ("kar_jobb", "torzs", (-70.0, 120.0, 20.0))]
    shapes = {
        "csipo": [("box", (-50, -20, -60), (50, 20, 60), "moss_stone")],
        "torzs": [("box", (-60, 0, -80), (60, 140, 80), "moss_stone")],
        "fej": [("box", (-40, 0, -30), (40, 60, 50), "bone"), ("wedge", (-34, -10, 50), (34, 30, 100), "bone")],
        "farok": [("wedge", (-20, -20, -200), (20, 20, 0), "moss_stone")],
        "lab_bal": [("box", (-20, -140, -20), (20, 0, 20), "bone")],
        "lab_jobb": [("box", (-20, -140, -20), (20, 0, 20), "bone")],
        "kar_bal": [("box", (-14, -120, -14), (14, 0, 14), "bone")],
        "kar_jobb": [("box", (-14, -120, -14), (14, 0, 14), "bone")],
    }
    alap = frames(6, lambda k: ({"torzs": ("x", wave(k, 6, 3.0)), "farok": ("y", wave(k, 6, 10.0))}, (0.0, 0.0, 0.0)))
    walk = frames(16, lambda k: ({"lab_bal": ("x", wave(k, 16, 30.0)), "lab_jobb": ("x", wave(k, 16, -30.0)),
                                  "kar_bal": ("x", wave(k, 16, -20.0)), "kar_jobb": ("x", wave(k, 16, 20.0)),
                                  "farok": ("y", wave(k, 16, 20.0))}, (0.0, abs(wave(k, 16, 8.0)), 0.0)))

    def strike(k):
        a = -150.0 * math.sin(math.pi * k / 11.0)
        return {"kar_bal": ("x", a), "kar_jobb": ("x", a), "torzs": ("x", -a * 0.1), "fej": ("x", -a * 0.1)}, (0.0, 0.0, 0.0)

    def fall(k):
        t = k / 9.0
        return ({"csipo": ("z", 90.0 * t), "kar_bal": ("z", 40.0 * t), "kar_jobb": ("z", -40.0 * t),
                 "farok": ("y", 30.0 * t)}, (0.0, -80.0 * t, 0.0))

    motions = [("alap", alap), ("jaras01", walk), ("tamad", frames(12, strike)), ("elesik", frames(10, fall))]
    return game_model("longtailson", bones, motions, shapes, "longtailson.vesk", "animation_longtailson")


GAME_MODELS = (hero, lanternhead, longtail, ballootbiter, longtailson)
