"""Text project files: chunks with their key=value lines, lines ended by CR LF.

A chunk's keys are read by searching forward for the key, so every writer
here puts its keys in the order in which the loaders read them.
"""

ACTIVE_TYPES = ["mover", "set", "simple_object", "simple_light", "delay", "offset_mover", "erzekelo", "hatas",
                "erohatas", "scene", "selector", "rotator", "effect", "room_window", "generator", "sound",
                "upgrade", "locker", "calculator", "animation", "bone", "player", "enemy", "option"]

NAME_LIMIT = 32
TEXT_LIMIT = 260


def num(v):
    """A float with at most six decimals and no trailing zeros ("%f" reads it
    back); never "-0"."""
    s = ("%f" % float(v)).rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def vec(v):
    return ",".join(num(c) for c in v)


def check_value(key, value):
    text = str(value)
    if any(c in text for c in ";\r\n") or text[:1] in (" ", "\t") or len(text) > TEXT_LIMIT:
        raise ValueError("value of %s cannot stand in a text project file: %r" % (key, text))
    return text


class Project:
    def __init__(self, file_name):
        self.file_name = file_name
        self.chunks = []   # (type, name, [lines])
        self.ids = {}

    def add(self, chunk_type, name, lines):
        if not name or len(name) > NAME_LIMIT or name in self.ids or any(c in name for c in ";\r\n/ "):
            raise ValueError("bad or repeated chunk name %r in %s" % (name, self.file_name))
        for line in lines:
            if "[chunk]" in line:
                raise ValueError("chunk data may not hold the section marker")
        self.ids[name] = len(self.chunks)
        self.chunks.append((chunk_type, name, list(lines)))
        return self.ids[name]

    def id(self, name):
        return self.ids[name]

    def text(self):
        out = ["text"]
        for i, (chunk_type, name, lines) in enumerate(self.chunks):
            out += ["", "[chunk]", "id=%d" % i, "type=%s" % chunk_type, "name=%s" % name]
            out += lines
        return ("\r\n".join(out) + "\r\n").encode("utf-8")

    # ---- chunk kinds -----------------------------------------------------
    def texture(self, name, size, texels):
        lines = ["sizex=%d" % size[0], "sizey=%d" % size[1]]
        for first in range(0, len(texels), 8):
            lines.append("data=" + ",".join("%x" % t for t in texels[first:first + 8]))
        return self.add("texture", name, lines)

    def room(self, name):
        return self.add("room", name, [])

    def room_window(self, name, room_a, room_b, corners):
        lines = ["roomfromchunkid=%d" % self.id(room_a), "roomtochunkid=%d" % self.id(room_b),
                 "vertexnumber=%d" % len(corners)]
        lines += ["position=" + vec(c) for c in corners]
        return self.add("roomwindow", name, lines)

    def light(self, name, room, position, radius, colour, intensity, static, shadows=True, two_sided=False):
        flags = (1 if static else 0) | (0 if shadows else 2) | (4 if two_sided else 0)
        # No room (None): a light loaded on its own outside a scene.
        lines = ["roomchunkid=%d" % (-1 if room is None else self.id(room)), "position=" + vec(position), "radius=" + num(radius),
                 "intensity=" + num(intensity), "r=" + num(colour[0]), "g=" + num(colour[1]),
                 "b=" + num(colour[2]), "type=0", "flags=%d" % flags]
        return self.add("light2", name, lines)

    def object(self, name, room, piece, textures, static=True, flags=0, transparency=0.0):
        """`piece` is a geometry.Piece; `textures` maps its texture names to chunk names."""
        used = piece.texture_names()
        lines = ["hide=false", "roomchunkid=%d" % self.id(room), "basepoint=" + vec(piece.base),
                 "axisx=" + vec((1, 0, 0)), "axisy=" + vec((0, 1, 0)), "axisz=" + vec((0, 0, 1))]
        lines.append("piecenumber=%d" % len(piece.groups))
        for first, count in piece.groups:
            lines += ["faceindex=%d" % first, "facenumber=%d" % count]
        lines.append("facenumber=%d" % len(piece.faces))
        for face in piece.faces:
            index = used.index(face.texture) if face.texture is not None else -1
            lines += ["textureindexinobject=%d" % index, "brightnessresistance=" + num(face.brightness),
                      "ambient=" + vec(face.ambient), "color=0"]
            corners = list(face.corners) + [face.corners[-1]] * (4 - len(face.corners))
            uvs = list(face.uvs) + [face.uvs[-1]] * (4 - len(face.uvs))
            lines += ["vertexindex=%d" % c for c in corners]
            for u, v in uvs:
                lines += ["x=" + num(u), "y=" + num(v)]
            lines.append("flags=0")
        lines.append("vertexnumber=%d" % len(piece.vertices))
        lines += ["position=" + vec(p) for p in piece.local_vertices()]
        lines.append("texturechunkidnumber=%d" % len(used))
        lines += ["texturechunkidlist=%d" % self.id(textures[t]) for t in used]
        object_flags = flags | (1 if static else 0)
        lines += ["type=0", "transparency=" + num(transparency), "flags=%d" % object_flags]
        return self.add("object2", name, lines)

    def camera(self, name, room, centre, end, zoom=150.0, focus=300.0, view=(640.0, 480.0)):
        lines = ["centerpoint=" + vec(centre), "endpoint=" + vec(end), "zoom=" + num(zoom), "focus=" + num(focus),
                 "viewsizex=" + num(view[0]), "viewsizey=" + num(view[1]), "actualroomchunkid=%d" % self.id(room)]
        return self.add("camera", name, lines)

    def scene(self, rooms, windows, objects, lights, actives, name="Vesk_scene"):
        lines = ["roomnumber=%d" % len(rooms)] + ["roomchunkidlist=%d" % self.id(r) for r in rooms]
        lines += ["roomwindownumber=%d" % len(windows)] + ["roomwindowchunkidlist=%d" % self.id(w) for w in windows]
        lines += ["objectnumber=%d" % len(objects)] + ["objectchunkidlist=%d" % self.id(o) for o in objects]
        lines += ["lightnumber=%d" % len(lights)] + ["lightchunkidlist=%d" % self.id(l) for l in lights]
        lines += ["activenumber=%d" % len(actives)] + ["activechunkidlist=%d" % self.id(a) for a in actives]
        return self.add("scene", name, lines)

    def active(self, name, element_type, room, params, position=(0, 0, 0), boundary=(-4, -4, -4, 4, 4, 4),
               radius=-1.0):
        """`params` is a list of (key, value) parameter lines of the element type."""
        lines = ["roomchunkid=%d" % self.id(room), "position=" + vec(position),
                 "boundary=" + ",".join(num(b) for b in boundary), "radius=" + num(radius),
                 "activetypeid=%d" % ACTIVE_TYPES.index(element_type), "type=0", "parameterline=%d" % len(params)]
        lines += ["%s=%s" % (k, check_value(k, v)) for k, v in params]
        return self.add("active", name, lines)

    # ---- element helpers -------------------------------------------------
    def set_element(self, name, room, targets, message, mode=0, pass_on="", position=(0, 0, 0)):
        return self.active(name, "set", room, [("cel", targets), ("uzenet", message), ("mikor_kuldje", mode),
                                               ("tovabbkapcsolas", pass_on)], position)

    def delay(self, name, room, targets, on_delay, off_delay=0.0, pass_on=""):
        return self.active(name, "delay", room, [("cel", targets), ("on_delay", num(on_delay)),
                                                 ("off_delay", num(off_delay)), ("tovabbkapcsolas", pass_on)])

    def selector(self, name, room, targets, word, next_units=""):
        return self.active(name, "selector", room, [("cel", targets), ("kivalaszto", word), ("kovetkezo", next_units)])

    def calculator(self, name, room, true_targets, false_targets, condition, pass_on=""):
        return self.active(name, "calculator", room, [("cel_igaz", true_targets), ("cel_hamis", false_targets),
                                                      ("feltetel", condition), ("tovabbkapcsolas", pass_on)])

    def chain(self, prefix, room, target, messages, last_pass_on=""):
        """Set elements that send `messages` to `target` one after the other on one "on"."""
        names = ["%s_%d" % (prefix, i + 1) for i in range(len(messages))]
        for i, message in enumerate(messages):
            nxt = names[i + 1] if i + 1 < len(names) else last_pass_on
            self.set_element(names[i], room, target, message, 0, nxt)
        return names[0]
