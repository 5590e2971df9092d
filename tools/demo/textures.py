"""Procedural textures: tileable value noise, bricks, tiles, stripes, marble and
a few patterns made for the animated textures. Each returns size x size
texels 0xRRGGBB, row by row (row = v); every one is drawn from fixed seeds."""

import math


def _hash(x, y, seed):
    h = (x * 374761393 + y * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFF) / 65536.0


def noise(x, y, period, seed):
    """Value noise in [0, 1) with a lattice of `period` cells per repeat (tileable)."""
    xi, yi = int(math.floor(x)), int(math.floor(y))
    fx, fy = x - xi, y - yi
    fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
    a = _hash(xi % period, yi % period, seed)
    b = _hash((xi + 1) % period, yi % period, seed)
    c = _hash(xi % period, (yi + 1) % period, seed)
    d = _hash((xi + 1) % period, (yi + 1) % period, seed)
    return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy


def fractal(u, v, seed, octaves=4, base=4):
    """Octaves of noise over the unit square (u, v in 0..1), tileable, in [0, 1)."""
    total, amp, norm = 0.0, 1.0, 0.0
    for o in range(octaves):
        period = base << o
        total += amp * noise(u * period, v * period, period, seed + o)
        norm += amp
        amp *= 0.5
    return total / norm


def rgb(c):
    r, g, b = (max(0, min(255, int(round(x)))) for x in c)
    return r << 16 | g << 8 | b


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def shade(c, f):
    return tuple(x * f for x in c)


def make(size, fn):
    return [rgb(fn(x / size, y / size)) for y in range(size) for x in range(size)]


def noise_texture(size, dark, light, seed, octaves=4, base=4):
    return make(size, lambda u, v: mix(dark, light, fractal(u, v, seed, octaves, base)))


def bricks(size, brick, mortar, seed, rows=4, columns=2):
    def fn(u, v):
        row = int(v * rows)
        offset = 0.5 / columns if row % 2 else 0.0
        bu = (u + offset) * columns
        col = int(math.floor(bu))
        fu, fv = bu - col, v * rows - row
        n = fractal(u, v, seed, 3, 8)
        if fu < 0.06 or fv < 0.1:
            return shade(mortar, 0.8 + 0.4 * n)
        tint = 0.8 + 0.35 * _hash(col % columns, row, seed + 7)
        return shade(brick, tint * (0.75 + 0.5 * n))
    return make(size, fn)


def tiles(size, a, b, grout, seed, count=2):
    def fn(u, v):
        tu, tv = u * count, v * count
        fu, fv = tu - int(tu), tv - int(tv)
        n = fractal(u, v, seed, 3, 8)
        if fu < 0.05 or fv < 0.05:
            return shade(grout, 0.9 + 0.2 * n)
        c = a if (int(tu) + int(tv)) % 2 == 0 else b
        return shade(c, 0.85 + 0.3 * n)
    return make(size, fn)


def stripes(size, a, b, seed, count=4, diagonal=True):
    def fn(u, v):
        t = (u + v) if diagonal else u
        s = 0.5 + 0.5 * math.sin(2 * math.pi * count * t)
        n = fractal(u, v, seed, 2, 8)
        return shade(mix(a, b, 1.0 if s > 0.5 else 0.0), 0.85 + 0.3 * n)
    return make(size, fn)


def marble(size, base, vein, seed, turbulence=3.0, count=2):
    def fn(u, v):
        t = fractal(u, v, seed, 4, 4)
        s = abs(math.sin(2 * math.pi * (count * u + turbulence * t)))
        return mix(vein, base, s ** 0.35)
    return make(size, fn)


def rings(size, a, b, count=4):
    """Concentric rings round the centre: ripples when waved."""
    def fn(u, v):
        d = math.hypot(u - 0.5, v - 0.5)
        s = 0.5 + 0.5 * math.cos(2 * math.pi * count * d * 2)
        return mix(a, b, s)
    return make(size, fn)


def spiral(size, a, b, arms=3):
    """A spiral round the centre: it turns when rotated about the centre."""
    def fn(u, v):
        du, dv = u - 0.5, v - 0.5
        ang = math.atan2(dv, du)
        d = math.hypot(du, dv)
        s = 0.5 + 0.5 * math.sin(arms * ang + 18.0 * d)
        return mix(a, b, s * max(0.0, 1.0 - d * 1.2))
    return make(size, fn)


def gradient(size, top, bottom, seed, cloud=(255, 255, 255), cover=0.35):
    def fn(u, v):
        c = mix(top, bottom, v)
        n = fractal(u, v, seed, 4, 2)
        t = max(0.0, (n - (1.0 - cover)) / cover)
        return mix(c, cloud, t)
    return make(size, fn)
