#!/usr/bin/env python3
"""Writes the text project file "Vesk_scene" (or, with --grid NX NZ PATH
[--lights [--lit-faces]] [--cut N] [--look-at X Z], a level of NX x NZ such rooms for the
benchmarks, with a static light in every room, faces that take that light (brightness resistance 1,
else 0) and every face cut into N x N pieces when asked): two textured box rooms joined by a
door-sized window in the middle of the 10 units thick wall between them, a
camera in room A looking through the door into room B, and the scene chunk
"Vesk_scene" that lists them.

Room A is x 0..200, y 0..100, z 0..200; room B is z 210..410; the window lies
at z = 205, its normal pointing into room A (its "roomfromchunkid"). Each
room's walls are one object placed at the room's centre, so that only the
door's frame (a third object, of room A) reaches both rooms."""
import sys

DOOR = (70.0, 130.0, 0.0, 80.0)  # x0, x1, y0, y1
WALL = (200.0, 210.0)  # the door wall's two sides
WINDOW_Z = 205.0


def texture(name_id, name, colours):
    lines = ["", "[chunk]", "id=%d" % name_id, "type=texture", "name=%s" % name, "sizex=8", "sizey=8"]
    texels = [colours[(x // 2 + y // 2) % 2] for y in range(8) for x in range(8)]
    for row in range(8):
        lines.append("data=" + ",".join("%x" % t for t in texels[row * 8:row * 8 + 8]))
    return lines


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def quad(corners, inward):
    """Four corners whose normal (c1 - c0) x (c2 - c0) points along `inward`."""
    n = cross(sub(corners[1], corners[0]), sub(corners[2], corners[0]))
    return list(corners) if dot(n, inward) > 0 else [corners[0], corners[3], corners[2], corners[1]]


def rect(axis, at, lo, hi, inward):
    """A rectangle in the plane `axis` = at, spanning lo..hi in the other two axes."""
    others = [k for k in range(3) if k != axis]
    corners = []
    for a, b in ((lo[0], lo[1]), (hi[0], lo[1]), (hi[0], hi[1]), (lo[0], hi[1])):
        p = [0.0, 0.0, 0.0]
        p[axis] = at
        p[others[0]] = a
        p[others[1]] = b
        corners.append(tuple(p))
    d = [0.0, 0.0, 0.0]
    d[axis] = inward
    return quad(corners, tuple(d)), others


def room_faces(z0, z1, door_at_far):
    """Inward faces of the box x 0..200, y 0..100, z z0..z1 with the door hole in
    its wall at z1 (door_at_far) or z0."""
    faces = []
    faces.append(rect(1, 0.0, (0.0, z0), (200.0, z1), 1.0))      # floor
    faces.append(rect(1, 100.0, (0.0, z0), (200.0, z1), -1.0))   # ceiling
    faces.append(rect(0, 0.0, (0.0, z0), (100.0, z1), 1.0))      # x = 0
    faces.append(rect(0, 200.0, (0.0, z0), (100.0, z1), -1.0))   # x = 200
    solid_z, door_z = (z0, z1) if door_at_far else (z1, z0)
    faces.append(rect(2, solid_z, (0.0, 0.0), (200.0, 100.0), 1.0 if solid_z == z0 else -1.0))
    inward = -1.0 if door_z == z1 else 1.0
    x0, x1, y0, y1 = DOOR
    faces.append(rect(2, door_z, (0.0, 0.0), (x0, 100.0), inward))
    faces.append(rect(2, door_z, (x1, 0.0), (200.0, 100.0), inward))
    faces.append(rect(2, door_z, (x0, y1), (x1, 100.0), inward))
    return faces


def frame_faces():
    """The four reveals of the door opening between the wall's two sides."""
    x0, x1, y0, y1 = DOOR
    z0, z1 = WALL
    return [rect(0, x0, (y0, z0), (y1, z1), 1.0), rect(0, x1, (y0, z0), (y1, z1), -1.0),
            rect(1, y1, (x0, z0), (x1, z1), -1.0), rect(1, y0, (x0, z0), (x1, z1), 1.0)]


def cut(faces, n):
    """Each quad face cut into n x n quads of the same winding and plane."""
    if n <= 1:
        return faces
    out = []
    for corners, others in faces:
        c0, c1, _, c3 = corners
        def at(u, v):
            return tuple(c0[k] + u * (c1[k] - c0[k]) + v * (c3[k] - c0[k]) for k in range(3))
        for i in range(n):
            for j in range(n):
                u0, u1, v0, v1 = i / n, (i + 1) / n, j / n, (j + 1) / n
                out.append(([at(u0, v0), at(u1, v0), at(u1, v1), at(u0, v1)], others))
    return out


def obj(chunk_id, name, room_id, texture_id, faces, base, ambient=1.0, brightness=0.0):
    lines = ["", "[chunk]", "id=%d" % chunk_id, "type=object2", "name=%s" % name, "hide=false",
             "roomchunkid=%d" % room_id, "basepoint=%f,%f,%f" % base, "axisx=1.000000,0.000000,0.000000",
             "axisy=0.000000,1.000000,0.000000", "axisz=0.000000,0.000000,1.000000", "piecenumber=1", "faceindex=0",
             "facenumber=%d" % len(faces), "facenumber=%d" % len(faces)]
    vertices = []
    for i, (corners, others) in enumerate(faces):
        lines += ["textureindexinobject=0", "brightnessresistance=%f" % brightness, "ambient=%f,%f,%f" % ((ambient,) * 3),
                  "color=0"]
        for c in corners:
            lines.append("vertexindex=%d" % len(vertices))
            vertices.append(c)
        for c in corners:
            lines.append("x=%f" % (c[others[0]] / 25.0))
            lines.append("y=%f" % (c[others[1]] / 25.0))
        lines.append("flags=0")
    lines.append("vertexnumber=%d" % len(vertices))
    for v in vertices:
        lines.append("position=%f,%f,%f" % (v[0] - base[0], v[1] - base[1], v[2] - base[2]))
    lines += ["texturechunkidnumber=1", "texturechunkidlist=%d" % texture_id, "type=0", "transparency=0.000000",
              "flags=1"]
    return lines


def main(path):
    lines = ["text"]
    lines += texture(0, "stone_a", [0xDC7828, 0xB43C14])
    lines += texture(1, "stone_b", [0x1E3CDC, 0x148CC8])
    lines += ["", "[chunk]", "id=2", "type=room", "name=room_a"]
    lines += ["", "[chunk]", "id=3", "type=room", "name=room_b"]
    x0, x1, y0, y1 = DOOR
    lines += ["", "[chunk]", "id=4", "type=roomwindow", "name=door", "roomfromchunkid=2", "roomtochunkid=3",
              "vertexnumber=4"]
    for c in ((x0, y0), (x0, y1), (x1, y1), (x1, y0)):
        lines.append("position=%f,%f,%f" % (c[0], c[1], WINDOW_Z))
    lines += obj(5, "box_a", 2, 0, room_faces(0.0, WALL[0], True), (100.0, 50.0, 100.0))
    lines += obj(6, "box_b", 3, 1, room_faces(WALL[1], WALL[1] + 200.0, False), (100.0, 50.0, 310.0))
    lines += obj(9, "frame", 2, 0, frame_faces(), (100.0, 40.0, WINDOW_Z))
    lines += ["", "[chunk]", "id=7", "type=camera", "name=view", "centerpoint=100.000000,50.000000,30.000000",
              "endpoint=100.000000,45.000000,300.000000", "zoom=1.000000", "focus=320.000000",
              "viewsizex=640.000000", "viewsizey=480.000000", "actualroomchunkid=2"]
    lines += ["", "[chunk]", "id=8", "type=scene", "name=Vesk_scene", "roomnumber=2", "roomchunkidlist=2",
              "roomchunkidlist=3", "roomwindownumber=1", "roomwindowchunkidlist=4", "objectnumber=3",
              "objectchunkidlist=5", "objectchunkidlist=6", "objectchunkidlist=9", "lightnumber=0", "activenumber=0"]
    with open(path, "wb") as out:
        out.write(("\r\n".join(lines) + "\r\n").encode())


def wall_with_holes(axis, at, span, holes, inward):
    """The wall rectangle 0..span (along the other horizontal axis) x 0..100,
    less door holes given as (u0, u1) with the door's height."""
    other = 2 if axis == 0 else 0
    faces = []
    u = span[0]
    for u0, u1 in sorted(holes):
        faces.append(wall_rect(axis, other, at, (u, 0.0), (u0, 100.0), inward))
        faces.append(wall_rect(axis, other, at, (u0, DOOR[3]), (u1, 100.0), inward))
        u = u1
    faces.append(wall_rect(axis, other, at, (u, 0.0), (span[1], 100.0), inward))
    return faces


def wall_rect(axis, other, at, lo, hi, inward):
    corners = []
    for a, b in ((lo[0], lo[1]), (hi[0], lo[1]), (hi[0], hi[1]), (lo[0], hi[1])):
        p = [0.0, 0.0, 0.0]
        p[axis] = at
        p[other] = a
        p[1] = b
        corners.append(tuple(p))
    d = [0.0, 0.0, 0.0]
    d[axis] = inward
    return quad(corners, tuple(d)), ([other, 1] if other < 1 else [1, other])


def grid(nx, nz, path, lights=False, pieces=1, end=None, lit_faces=False):
    """nx x nz rooms of 200 x 100 x 200 with walls 10 thick between them and a
    door with its window in every shared wall; a camera in the first room.
    With `lights` every room has a static light (radius 300, so that it
    shines through its doors into the neighbours) and its faces a lower
    ambient; with `lit_faces` the faces take the lights (brightness
    resistance 1), else the lights add nothing to their pixels; `pieces` cuts every face into pieces x pieces. The camera looks
    at `end` (x, z at height 40), else at the far corner."""
    pitch = 210.0
    lines = ["text"]
    lines += texture(0, "stone_a", [0xDC7828, 0xB43C14])
    lines += texture(1, "stone_b", [0x1E3CDC, 0x148CC8])
    rooms = [(i, j) for j in range(nz) for i in range(nx)]
    room_id = {r: 2 + k for k, r in enumerate(rooms)}
    next_id = 2 + len(rooms)
    for r in rooms:
        lines += ["", "[chunk]", "id=%d" % room_id[r], "type=room", "name=room_%d_%d" % r]
    windows = []
    for (i, j) in rooms:
        for (di, dj) in ((1, 0), (0, 1)):
            if (i + di, j + dj) not in room_id:
                continue
            wid = next_id
            next_id += 1
            windows.append(wid)
            lines += ["", "[chunk]", "id=%d" % wid, "type=roomwindow", "name=door_%d" % wid,
                      "roomfromchunkid=%d" % room_id[(i, j)], "roomtochunkid=%d" % room_id[(i + di, j + dj)],
                      "vertexnumber=4"]
            if di:
                x = i * pitch + 205.0
                z0, z1 = j * pitch + 70.0, j * pitch + 130.0
                corners = ((x, 0.0, z0), (x, 0.0, z1), (x, 80.0, z1), (x, 80.0, z0))
                inward = (-1.0, 0.0, 0.0)
            else:
                z = j * pitch + 205.0
                x0, x1 = i * pitch + 70.0, i * pitch + 130.0
                corners = ((x0, 0.0, z), (x0, 80.0, z), (x1, 80.0, z), (x1, 0.0, z))
                inward = (0.0, 0.0, -1.0)
            for c in quad(corners, inward):
                lines.append("position=%f,%f,%f" % c)
    objects = []
    for k, (i, j) in enumerate(rooms):
        x0, z0 = i * pitch, j * pitch
        faces = [rect(1, 0.0, (x0, z0), (x0 + 200.0, z0 + 200.0), 1.0),
                 rect(1, 100.0, (x0, z0), (x0 + 200.0, z0 + 200.0), -1.0)]
        for axis, at, inward, neighbour in ((0, x0, 1.0, (i - 1, j)), (0, x0 + 200.0, -1.0, (i + 1, j)),
                                            (2, z0, 1.0, (i, j - 1)), (2, z0 + 200.0, -1.0, (i, j + 1))):
            base = z0 if axis == 0 else x0
            holes = [(base + 70.0, base + 130.0)] if neighbour in room_id else []
            faces += wall_with_holes(axis, at, (base, base + 200.0), holes, inward)
        oid = next_id
        next_id += 1
        objects.append(oid)
        lines += obj(oid, "box_%d_%d" % (i, j), room_id[(i, j)], k % 2, cut(faces, pieces),
                     (x0 + 100.0, 50.0, z0 + 100.0), 0.25 if lights else 1.0, 1.0 if lit_faces else 0.0)
    light_ids = []
    if lights:
        for (i, j) in rooms:
            lid = next_id
            next_id += 1
            light_ids.append(lid)
            lines += ["", "[chunk]", "id=%d" % lid, "type=light2", "name=lamp_%d_%d" % (i, j),
                      "roomchunkid=%d" % room_id[(i, j)],
                      "position=%f,70.000000,%f" % (i * pitch + 100.0, j * pitch + 100.0), "radius=300.000000",
                      "intensity=1.000000", "r=255.000000", "g=235.000000", "b=200.000000", "type=0", "flags=1"]
    end = end or (nx * pitch, nz * pitch)
    lines += ["", "[chunk]", "id=%d" % next_id, "type=camera", "name=view", "centerpoint=30.000000,50.000000,30.000000",
              "endpoint=%f,40.000000,%f" % end, "zoom=1.000000", "focus=320.000000",
              "viewsizex=640.000000", "viewsizey=480.000000", "actualroomchunkid=2"]
    next_id += 1
    lines += ["", "[chunk]", "id=%d" % next_id, "type=scene", "name=Vesk_scene", "roomnumber=%d" % len(rooms)]
    lines += ["roomchunkidlist=%d" % room_id[r] for r in rooms]
    lines += ["roomwindownumber=%d" % len(windows)] + ["roomwindowchunkidlist=%d" % w for w in windows]
    lines += ["objectnumber=%d" % len(objects)] + ["objectchunkidlist=%d" % o for o in objects]
    lines += ["lightnumber=%d" % len(light_ids)] + ["lightchunkidlist=%d" % l for l in light_ids]
    lines += ["activenumber=0"]
    with open(path, "wb") as out:
        out.write(("\r\n".join(lines) + "\r\n").encode())


if __name__ == "__main__":
    if len(sys.argv) >= 5 and sys.argv[1] == "--grid":
        extra = sys.argv[5:]
        lights = "--lights" in extra
        pieces = int(extra[extra.index("--cut") + 1]) if "--cut" in extra else 1
        end = None
        if "--look-at" in extra:
            at = extra.index("--look-at")
            end = (float(extra[at + 1]), float(extra[at + 2]))
        grid(int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], lights, pieces, end, "--lit-faces" in extra)
    else:
        main(sys.argv[1] if len(sys.argv) > 1 else "Vesk_scene")
