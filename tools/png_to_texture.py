#!/usr/bin/env python3
"""Turns a PNG into a texture chunk of a text project file.

    png_to_texture.py in.png --id 0 --name wall [--project] [-o out]

Writes the chunk's section ("[chunk]", id, type=texture, name, sizex, sizey
and the "data" lines of up to 8 texels 0xRRGGBB in hexadecimal, row by row),
lines ended by CR LF. With --project the "text" line of a whole project file
comes first. Both sides must be powers of two from 1 to 4096, as the game
loads them; anything else is refused with exit code 1. The pixels come from
ImageMagick: `/usr/bin/convert in.png rgb:-` (alpha is dropped).
"""

import argparse
import subprocess
import sys

CONVERT = "/usr/bin/convert"
SIDE_MAXIMUM = 4096
TEXELS_PER_LINE = 8


def image_size(path):
    out = subprocess.run([CONVERT, path, "-format", "%w %h", "info:-"], check=True, capture_output=True).stdout
    width, height = out.decode("ascii").split()
    return int(width), int(height)


def image_rgb(path):
    return subprocess.run([CONVERT, path, "-depth", "8", "rgb:-"], check=True, capture_output=True).stdout


def is_side(n):
    return 1 <= n <= SIDE_MAXIMUM and n & (n - 1) == 0


def chunk_text(chunk_id, name, width, height, rgb):
    lines = ["", "[chunk]", "id=%d" % chunk_id, "type=texture", "name=%s" % name,
             "sizex=%d" % width, "sizey=%d" % height]
    texels = ["%x" % (rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]) for i in range(0, width * height * 3, 3)]
    for first in range(0, len(texels), TEXELS_PER_LINE):
        lines.append("data=" + ",".join(texels[first:first + TEXELS_PER_LINE]))
    return "\r\n".join(lines) + "\r\n"


def main(argv):
    parser = argparse.ArgumentParser(description="PNG to a texture chunk (text form)")
    parser.add_argument("png")
    parser.add_argument("--id", type=int, default=0, help="chunk id (default 0)")
    parser.add_argument("--name", default=None, help="chunk name, at most 32 characters (default: the file's stem)")
    parser.add_argument("--project", action="store_true", help="write a whole project file")
    parser.add_argument("-o", "--output", default="-", help="output file (default: standard output)")
    args = parser.parse_args(argv)

    name = args.name
    if name is None:
        name = args.png.rsplit("/", 1)[-1].rsplit(".", 1)[0]
    if not name or len(name) > 32 or any(c in name for c in ";\r\n"):
        print("png_to_texture: the chunk name must be 1 to 32 characters without ';' or line ends", file=sys.stderr)
        return 1
    if args.id < 0 or args.id > 65535:
        print("png_to_texture: the chunk id must be 0 to 65535", file=sys.stderr)
        return 1
    try:
        width, height = image_size(args.png)
        if not (is_side(width) and is_side(height)):
            print("png_to_texture: %s is %d x %d; both sides must be powers of two from 1 to %d"
                  % (args.png, width, height, SIDE_MAXIMUM), file=sys.stderr)
            return 1
        rgb = image_rgb(args.png)
    except (OSError, subprocess.CalledProcessError, ValueError) as error:
        print("png_to_texture: cannot read %s: %s" % (args.png, error), file=sys.stderr)
        return 1
    if len(rgb) != width * height * 3:
        print("png_to_texture: %s gave %d bytes for %d x %d" % (args.png, len(rgb), width, height), file=sys.stderr)
        return 1

    text = ("text\r\n" if args.project else "") + chunk_text(args.id, name, width, height, rgb)
    if args.output == "-":
        sys.stdout.buffer.write(text.encode("ascii"))
    else:
        with open(args.output, "wb") as out:
            out.write(text.encode("ascii"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
