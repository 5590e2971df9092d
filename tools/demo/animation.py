"""The demo's skeletal models as ".anim" files: one model per file, tagged
fixed-size little-endian records (model 76 bytes, motion 80, keyframe 56,
bone 136, bone position 52, each after its 32-bit tag). The skeletons and
motions are our own: a two-legged walker and a swaying crane arm.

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
    """Writes every model into folder as <name>.anim."""
    import os
    os.makedirs(folder, exist_ok=True)
    for make in MODELS:
        model = make()
        with open(os.path.join(folder, model["name"] + ".anim"), "wb") as f:
            f.write(anim_bytes(model))
