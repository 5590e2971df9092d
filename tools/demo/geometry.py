"""Pieces made of axis-aligned boxes: room shells with openings, closed boxes
and the block glyphs of the font. Coordinates: y up; a face's normal is the
unit normal of (V1 - V0) x (V2 - V0) and points to the side it is seen from.
"""

AXES = {"x": 0, "y": 1, "z": 2}


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


class Face:
    def __init__(self, corners, uvs, texture, ambient, brightness=1.0):
        self.corners = corners      # vertex indexes, 3 or 4
        self.uvs = uvs              # (u, v) per corner, in texture repeats
        self.texture = texture      # texture name, or None (never drawn)
        self.ambient = ambient
        self.brightness = brightness


class Piece:
    def __init__(self, base):
        self.base = base
        self.vertices = []
        self.faces = []
        self.groups = []            # (first face, face count)

    def vertex(self, p):
        self.vertices.append(tuple(float(c) for c in p))
        return len(self.vertices) - 1

    def local_vertices(self):
        return [sub(v, self.base) for v in self.vertices]

    def texture_names(self):
        names = []
        for f in self.faces:
            if f.texture is not None and f.texture not in names:
                names.append(f.texture)
        return names

    def face_normal(self, face):
        v = [self.vertices[i] for i in face.corners]
        return cross(sub(v[1], v[0]), sub(v[2], v[0]))

    def add_group(self, faces):
        self.groups.append((len(self.faces), len(faces)))
        self.faces += faces


def plane_uv(p, normal_axis, tile):
    """Texture coordinates of a point on an axis-aligned face, in repeats."""
    x, y, z = p
    if normal_axis == 0:
        return (z / tile[0], -y / tile[1])
    if normal_axis == 1:
        return (x / tile[0], z / tile[1])
    return (x / tile[0], -y / tile[1])


def quad(piece, points, normal, texture, tile, ambient, shared=None):
    """A face over four points, wound so that its normal points along `normal`
    (a unit axis vector). `shared` maps points to existing vertex indexes."""
    a, b, c = points[0], points[1], points[2]
    if dot(cross(sub(b, a), sub(c, a)), normal) < 0:
        points = list(reversed(points))
    axis = [abs(n) for n in normal].index(1)
    if shared is not None:
        idx = [shared[p] for p in points]
    else:
        idx = [piece.vertex(p) for p in points]
    uvs = [plane_uv(p, axis, tile) for p in points]
    return Face(idx, uvs, texture, ambient)


def rect_points(axis, at, lo, hi):
    """The four corners of a rectangle in the plane `axis` = `at`, spanning lo..hi
    over the two other axes, in cycle order."""
    o = [i for i in range(3) if i != axis]
    pts = []
    for a, b in ((lo[0], lo[1]), (hi[0], lo[1]), (hi[0], hi[1]), (lo[0], hi[1])):
        p = [0.0, 0.0, 0.0]
        p[axis] = at
        p[o[0]] = a
        p[o[1]] = b
        pts.append(tuple(p))
    return pts


def cut_rect(lo, hi, holes):
    """Cells of the rectangle lo..hi (2D) that lie outside every hole."""
    us = sorted({lo[0], hi[0]} | {h[0][0] for h in holes} | {h[1][0] for h in holes})
    vs = sorted({lo[1], hi[1]} | {h[0][1] for h in holes} | {h[1][1] for h in holes})
    cells = []
    for i in range(len(us) - 1):
        for j in range(len(vs) - 1):
            cu, cv = (us[i] + us[i + 1]) / 2, (vs[j] + vs[j + 1]) / 2
            if any(h[0][0] < cu < h[1][0] and h[0][1] < cv < h[1][1] for h in holes):
                continue
            cells.append(((us[i], vs[j]), (us[i + 1], vs[j + 1])))
    return cells


def room_shell(lo, hi, holes, textures, tiles, ambient, open_top=False):
    """The inward-facing shell of a box room. `holes` maps (axis, side) with side
    -1 (the low wall) or +1 (the high wall) to 2D rectangles over the wall's
    other two axes (in ascending axis order). Every face is a group of its own."""
    centre = tuple((lo[i] + hi[i]) / 2 for i in range(3))
    piece = Piece(centre)
    for axis in range(3):
        for side in (-1, 1):
            if axis == 1 and side == 1 and open_top:
                continue
            at = lo[axis] if side < 0 else hi[axis]
            o = [i for i in range(3) if i != axis]
            normal = [0, 0, 0]
            normal[axis] = -side         # inward
            kind = "floor" if (axis == 1 and side < 0) else "ceiling" if axis == 1 else "wall"
            for cl, ch in cut_rect((lo[o[0]], lo[o[1]]), (hi[o[0]], hi[o[1]]), holes.get((axis, side), [])):
                pts = rect_points(axis, at, cl, ch)
                piece.add_group([quad(piece, pts, tuple(normal), textures[kind], tiles[kind], ambient)])
    return piece


def box_faces(piece, lo, hi, texture, tile, ambient, outward=True):
    """Six faces of a closed box with shared corners (one closed group)."""
    shared = {}
    for i in (0, 1):
        for j in (0, 1):
            for k in (0, 1):
                p = (hi[0] if i else lo[0], hi[1] if j else lo[1], hi[2] if k else lo[2])
                shared[p] = piece.vertex(p)
    faces = []
    for axis in range(3):
        for side in (-1, 1):
            at = lo[axis] if side < 0 else hi[axis]
            o = [i for i in range(3) if i != axis]
            pts = rect_points(axis, at, (lo[o[0]], lo[o[1]]), (hi[o[0]], hi[o[1]]))
            normal = [0, 0, 0]
            normal[axis] = side if outward else -side
            faces.append(quad(piece, pts, tuple(normal), texture, tile, ambient, shared))
    return faces


def box_piece(lo, hi, texture, tile, ambient, outward=True, base=None):
    if base is None:
        base = tuple((lo[i] + hi[i]) / 2 for i in range(3))
    piece = Piece(base)
    piece.add_group(box_faces(piece, lo, hi, texture, tile, ambient, outward))
    return piece


def glyph_piece(rows, cell, depth, advance, texture, ambient):
    """A block glyph: one closed box per lit cell, the bottom row at y = 0 and
    the left column at x = 0. Two corner points at x = 0 and x = advance that no
    face uses give every glyph the same extent (the font's advance). A glyph
    without cells gets one untextured box, which is never drawn."""
    piece = Piece((0.0, 0.0, 0.0))
    piece.vertex((0.0, 0.0, 0.0))
    piece.vertex((advance, 0.0, 0.0))
    lit = False
    for r, row in enumerate(rows):
        for c, ch in enumerate(row):
            if ch != "#":
                continue
            lit = True
            y0 = (len(rows) - 1 - r) * cell
            lo, hi = (c * cell, y0, 0.0), ((c + 1) * cell, y0 + cell, depth)
            faces = box_faces(piece, lo, hi, texture, (cell, cell), ambient)
            for f in faces:          # one texture repeat per cell face
                f.uvs = [(u - min(uv[0] for uv in f.uvs), v - min(uv[1] for uv in f.uvs)) for u, v in f.uvs]
            piece.add_group(faces)
    if not lit:
        faces = box_faces(piece, (cell, cell, 0.0), (2 * cell, 2 * cell, depth), None, (cell, cell), ambient)
        piece.add_group(faces)
    return piece


def wall_opening(room_a, room_b, width=None, height=None, sill=0.0):
    """Where two touching box rooms share a wall: (axis, plane, rectangle over the
    wall's other two axes, side of room A). With no width the opening is the
    whole shared rectangle; otherwise `width` wide, centred, from the common
    floor plus `sill` up `height`."""
    (alo, ahi), (blo, bhi) = room_a, room_b
    for axis in (0, 2):
        if ahi[axis] == blo[axis]:
            plane, side_a = ahi[axis], 1
        elif bhi[axis] == alo[axis]:
            plane, side_a = alo[axis], -1
        else:
            continue
        o = [i for i in range(3) if i != axis]       # (other horizontal or x, y) ascending
        lo = [max(alo[i], blo[i]) for i in o]
        hi = [min(ahi[i], bhi[i]) for i in o]
        if lo[0] >= hi[0] or lo[1] >= hi[1]:
            continue
        if width is not None:
            h = o.index(1)                            # which of the two is y
            w = 1 - h
            mid = (lo[w] + hi[w]) / 2
            lo[w], hi[w] = mid - width / 2, mid + width / 2
            lo[h] = lo[h] + sill
            hi[h] = min(hi[h], lo[h] + height)
        return axis, plane, (tuple(lo), tuple(hi)), side_a
    raise ValueError("the rooms do not share a wall")


def window_corners(axis, plane, rect, side_a):
    """The window polygon, wound so that its normal points into room A."""
    pts = rect_points(axis, plane, rect[0], rect[1])
    normal = [0, 0, 0]
    normal[axis] = -side_a
    if dot(cross(sub(pts[1], pts[0]), sub(pts[2], pts[0])), normal) < 0:
        pts = list(reversed(pts))
    return pts


def oriented_face(piece, idx, outward, texture, tile, ambient):
    """A face over existing vertices, wound so that its normal points along
    `outward`, with texture coordinates on its main axis."""
    pts = [piece.vertices[i] for i in idx]
    if dot(cross(sub(pts[1], pts[0]), sub(pts[2], pts[0])), outward) < 0:
        idx, pts = list(reversed(idx)), list(reversed(pts))
    axis = max(range(3), key=lambda k: abs(outward[k]))
    return Face(list(idx), [plane_uv(p, axis, tile) for p in pts], texture, ambient)


def wedge_faces(piece, lo, hi, texture, tile, ambient):
    """A closed wedge in the box lo..hi: its cross-section over y and z is
    the triangle (low y, low z), (low y, high z), (high y, low z), drawn
    along x; it slopes down towards +z. Five faces with shared corners."""
    (x0, y0, z0), (x1, y1, z1) = lo, hi
    a = [piece.vertex((x, y0, z0)) for x in (x0, x1)]
    b = [piece.vertex((x, y0, z1)) for x in (x0, x1)]
    c = [piece.vertex((x, y1, z0)) for x in (x0, x1)]
    slope = (0.0, z1 - z0, y1 - y0)
    return [oriented_face(piece, [a[0], b[0], c[0]], (-1, 0, 0), texture, tile, ambient),
            oriented_face(piece, [a[1], b[1], c[1]], (1, 0, 0), texture, tile, ambient),
            oriented_face(piece, [a[0], b[0], b[1], a[1]], (0, -1, 0), texture, tile, ambient),
            oriented_face(piece, [a[0], a[1], c[1], c[0]], (0, 0, -1), texture, tile, ambient),
            oriented_face(piece, [b[0], c[0], c[1], b[1]], slope, texture, tile, ambient)]


def hidden_against(piece, face, boxes):
    """Whether the face lies flat on a side of one of the boxes [(lo, hi)]
    and faces into it: nothing outside sees it, and a view from inside the
    model (the first-person camera in the hero's head) would."""
    pts = [piece.vertices[i] for i in face.corners]
    normal = cross(sub(pts[1], pts[0]), sub(pts[2], pts[0]))
    axis = max(range(3), key=lambda k: abs(normal[k]))
    if any(p[axis] != pts[0][axis] for p in pts):
        return False
    into = 1 if normal[axis] > 0 else -1
    o = [i for i in range(3) if i != axis]
    for lo, hi in boxes:
        side = lo[axis] if into > 0 else hi[axis]
        if pts[0][axis] == side and all(lo[i] <= p[i] <= hi[i] for p in pts for i in o):
            return True
    return False


def shape_piece(shapes, ambient, tile=32.0, base=(0.0, 0.0, 0.0), drop_hidden=True):
    """A piece of boxes and wedges [(kind, lo, hi, texture)], one closed
    group each, around `base` (a bone's origin). A face that lies flat on
    another shape's box side, facing into it, is left out (`drop_hidden`)."""
    piece = Piece(base)
    for n, (kind, lo, hi, texture) in enumerate(shapes):
        if kind == "box":
            faces = box_faces(piece, lo, hi, texture, (tile, tile), ambient)
        elif kind == "wedge":
            faces = wedge_faces(piece, lo, hi, texture, (tile, tile), ambient)
        else:
            raise ValueError("unknown shape %s" % kind)
        others = [(olo, ohi) for m, (okind, olo, ohi, _) in enumerate(shapes)
                  if drop_hidden and m != n and okind == "box"]
        piece.add_group([f for f in faces if not hidden_against(piece, f, others)])
    return piece
