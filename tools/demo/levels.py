"""The demo game's levels and option scene, as data.

Rooms are boxes ((x0, y0, z0), (x1, y1, z1)); two rooms that touch share a
wall, and a window between them is a door (width, height) or, without a
size, the whole shared rectangle (two boxes joined into one space). Pieces
are boxes in a room; lights are points with a colour (0-255) and an
intensity. Texture names refer to TEXTURES; the generator draws them.

A level is one dictionary in LEVELS; the generator writes each into its
own file and gives it a line of "select level" (docs/levels.md).
"""

from hero import generator_lines  # the 24 lines of a generator element

S = 320  # the side of a grid room of the first level

# name: (kind, arguments) -- see generate.texture_texels
TEXTURES = {
    "bricks": ("bricks", {"brick": (150, 74, 52), "mortar": (176, 168, 150), "seed": 11}),
    "floor_tiles": ("tiles", {"a": (170, 160, 140), "b": (70, 76, 92), "grout": (40, 40, 40), "seed": 12}),
    "plaster": ("noise", {"dark": (120, 116, 104), "light": (196, 190, 172), "seed": 13}),
    "marble": ("marble", {"base": (222, 218, 210), "vein": (90, 96, 110), "seed": 14}),
    "hazard": ("stripes", {"a": (30, 30, 30), "b": (224, 180, 30), "seed": 15}),
    "metal": ("stripes", {"a": (96, 104, 112), "b": (130, 138, 146), "seed": 16, "count": 16, "diagonal": False}),
    "water": ("noise", {"dark": (10, 40, 90), "light": (70, 150, 210), "seed": 17, "base": 2}),
    "swirl": ("spiral", {"a": (20, 10, 40), "b": (200, 120, 255)}),
    "ripple": ("rings", {"a": (10, 60, 80), "b": (120, 220, 230)}),
    "wood": ("stripes", {"a": (110, 70, 36), "b": (140, 96, 52), "seed": 18, "count": 6, "diagonal": False}),
    "sky": ("gradient", {"top": (40, 80, 170), "bottom": (170, 200, 235), "seed": 19}),
    "moss_stone": ("noise", {"dark": (34, 46, 30), "light": (96, 120, 80), "seed": 21, "base": 8}),
    "crypt_tiles": ("tiles", {"a": (60, 64, 58), "b": (40, 44, 40), "grout": (16, 20, 16), "seed": 22, "count": 4}),
    "bone": ("marble", {"base": (210, 204, 180), "vein": (120, 110, 80), "seed": 23, "turbulence": 5.0}),
    "gold": ("marble", {"base": (240, 200, 80), "vein": (150, 100, 20), "seed": 24}),
    "panel": ("marble", {"base": (30, 34, 60), "vein": (70, 80, 140), "seed": 25}),
    "glyph": ("noise", {"dark": (200, 210, 230), "light": (255, 255, 255), "seed": 26}),
    "night": ("gradient", {"top": (10, 10, 30), "bottom": (40, 30, 70), "seed": 27, "cover": 0.2}),
}

def enemy_lines(kind):
    """The lines of an "enemy" element: the creature's type and its five
    parameters (which the creatures do not read)."""
    return [("select", kind)] + [("parameter%d" % i, "") for i in range(1, 6)]


def upgrade_lines(kind, follow=""):
    """The lines of an "upgrade" element: its kind (0 red, 1 green, 2 yellow
    energy, 3 flame gallon, 4 rocket sphere, 5 dark gallon), the parameter
    that the units keep, and the mover it rides on (empty: it stands)."""
    return [("tipus", kind), ("paraméter", ""), ("follow", follow)]


def effect_lines(kind):
    """The line of an "effect" element: its kind, "generator" (a fountain of
    particles) or "lens flare"; the commands that set it up come after."""
    return [("select", kind)]


WALLS_HALL = {"floor": "floor_tiles", "wall": "bricks", "ceiling": "plaster"}


def grid_room(col, row, height, **extra):
    room = {"box": ((col * S, 0, row * S), ((col + 1) * S, height, (row + 1) * S))}
    room.update(extra)
    return room


LEVEL1 = {
    "file": "level1.vesk",
    "title": "the halls",
    "ambient": (0.32, 0.3, 0.28),
    "surfaces": WALLS_HALL,
    "rooms": {
        "entry": grid_room(0, 0, 224),
        "hall": grid_room(1, 0, 288),
        "gallery": grid_room(2, 0, 256, surfaces={"wall": "marble"}),
        "pool": grid_room(3, 0, 224, surfaces={"floor": "water"}),
        "corridor": grid_room(0, 1, 192),
        "court": grid_room(1, 1, 360, open_top=True, surfaces={"floor": "plaster"}),
        "vault": grid_room(2, 1, 256, surfaces={"ceiling": "marble"}),
        "machine": grid_room(3, 1, 224, surfaces={"wall": "metal", "floor": "hazard"}),
        "stair": grid_room(0, 2, 256),
        "library": grid_room(1, 2, 224, surfaces={"floor": "wood"}),
        "shrine": grid_room(2, 2, 288, surfaces={"floor": "swirl", "wall": "marble"}),
        "lamp_room": grid_room(3, 2, 224),
        "annex": {"box": ((S, 0, -192), (2 * S, 288, 0))},
        "pool_deep": {"box": ((3 * S, 0, -160), (4 * S, 224, 0)), "surfaces": {"wall": "ripple", "floor": "water"}},
    },
    # (room A, room B, name, (width, height) or None for the whole shared wall).
    # Every passage is at least 140 wide and 176 high: the player's bottom
    # sphere has radius 60 and its top sphere reaches 130 above the floor,
    # and no piece stands within 140 of a door's way through a room.
    "windows": [
        ("entry", "hall", "w_entry_hall", (160, 176)),
        ("hall", "gallery", "w_hall_gallery", (160, 176)),
        ("gallery", "pool", "w_gallery_pool", (160, 176)),
        ("corridor", "court", "w_corridor_court", (160, 176)),
        ("court", "vault", "w_court_vault", (160, 176)),
        ("vault", "machine", "w_vault_machine", (160, 176)),
        ("stair", "library", "w_stair_library", (160, 176)),
        ("library", "shrine", "w_library_shrine", (160, 176)),
        ("shrine", "lamp_room", "w_shrine_lamp", (160, 176)),
        ("entry", "corridor", "w_entry_corridor", (160, 176)),
        ("hall", "court", "w_hall_court", (160, 192)),
        ("gallery", "vault", "w_gallery_vault", (160, 176)),
        ("pool", "machine", "w_pool_machine", (160, 176)),
        ("corridor", "stair", "w_corridor_stair", (160, 176)),
        ("court", "library", "w_court_library", (160, 176)),
        ("vault", "shrine", "w_vault_shrine", (160, 176)),
        ("machine", "lamp_room", "w_machine_lamp", (160, 176)),
        ("hall", "annex", "w_hall_annex", None),
        ("pool", "pool_deep", "w_pool_deep", None),
    ],
    # The windows that logic elements open and close.
    "doors": {"door1_win": "w_hall_gallery", "door2_win": "w_machine_lamp", "door3_win": "w_vault_shrine",
              "door4_win": "w_stair_library"},
    # (name, room, low corner, high corner, texture, tile size)
    "pieces": [
        ("hall_pillar_1", "hall", (356, 0, 40), (388, 288, 72), "marble", 64),
        ("hall_pillar_2", "hall", (572, 0, 40), (604, 288, 72), "marble", 64),
        ("hall_pillar_3", "hall", (356, 0, 248), (388, 288, 280), "marble", 64),
        ("hall_pillar_4", "hall", (572, 0, 248), (604, 288, 280), "marble", 64),
        ("annex_bench", "annex", (360, 0, -150), (520, 24, -110), "wood", 64),
        ("entry_crate_1", "entry", (40, 0, 40), (100, 60, 100), "wood", 60),
        ("entry_crate_2", "entry", (40, 60, 50), (90, 110, 100), "wood", 50),
        ("entry_crate_3", "entry", (230, 0, 30), (290, 60, 90), "metal", 60),
        ("gallery_plinth_1", "gallery", (700, 0, 40), (760, 40, 100), "marble", 60),
        ("gallery_plinth_2", "gallery", (880, 0, 240), (940, 40, 300), "marble", 60),
        ("gallery_statue", "gallery", (712, 40, 52), (748, 160, 88), "gold", 64),
        ("gallery_beam", "gallery", (640, 224, 150), (960, 240, 170), "wood", 64),
        ("pool_rim_1", "pool", (960, 0, 0), (980, 16, 320), "marble", 64),
        ("pool_rim_2", "pool", (1260, 0, 0), (1280, 16, 320), "marble", 64),
        ("pool_island", "pool_deep", (1080, 0, -120), (1160, 32, -40), "marble", 64),
        ("corridor_beam_1", "corridor", (0, 160, 420), (320, 176, 436), "wood", 64),
        ("corridor_beam_2", "corridor", (0, 160, 520), (320, 176, 536), "wood", 64),
        ("court_pillar_1", "court", (332, 0, 332), (356, 360, 356), "marble", 64),
        ("court_pillar_2", "court", (604, 0, 332), (628, 360, 356), "marble", 64),
        ("court_pillar_3", "court", (332, 0, 604), (356, 360, 628), "marble", 64),
        ("court_pillar_4", "court", (604, 0, 604), (628, 360, 628), "marble", 64),
        ("court_well", "court", (460, 0, 460), (500, 40, 500), "bricks", 64),
        ("vault_block_1", "vault", (650, 0, 330), (730, 80, 390), "metal", 64),
        ("vault_block_2", "vault", (870, 0, 570), (950, 120, 630), "metal", 64),
        ("machine_block_1", "machine", (970, 0, 330), (1030, 120, 390), "metal", 64),
        ("machine_block_2", "machine", (1210, 0, 330), (1270, 160, 410), "hazard", 64),
        ("machine_pipe", "machine", (960, 180, 500), (1280, 200, 520), "metal", 64),
        ("stair_step_1", "stair", (100, 0, 680), (140, 24, 940), "bricks", 64),
        ("stair_step_2", "stair", (70, 0, 680), (100, 48, 940), "bricks", 64),
        ("stair_step_3", "stair", (40, 0, 680), (70, 72, 940), "bricks", 64),
        ("stair_step_4", "stair", (10, 0, 680), (40, 96, 940), "bricks", 64),
        ("library_shelf_1", "library", (340, 0, 930), (460, 180, 950), "wood", 64),
        ("library_shelf_2", "library", (500, 0, 930), (620, 180, 950), "wood", 64),
        ("library_table", "library", (360, 40, 860), (440, 50, 920), "wood", 64),
        ("library_table_leg", "library", (390, 0, 880), (410, 40, 900), "wood", 64),
        ("shrine_altar", "shrine", (760, 0, 880), (840, 60, 920), "gold", 64),
        ("shrine_pillar_1", "shrine", (660, 0, 660), (690, 288, 690), "marble", 64),
        ("shrine_pillar_2", "shrine", (910, 0, 660), (940, 288, 690), "marble", 64),
        ("lamp_post_1", "lamp_room", (1010, 0, 720), (1026, 150, 736), "metal", 64),
        ("lamp_post_2", "lamp_room", (1214, 0, 864), (1230, 150, 880), "metal", 64),
        ("lamp_room_crate", "lamp_room", (1100, 0, 900), (1160, 60, 940), "wood", 60),
    ],
    # (name, room, position, radius, colour, intensity, static, shadows)
    "lights": [
        ("l_entry", "entry", (160, 190, 160), 420, (255, 220, 170), 1.0, True, True),
        ("l_hall", "hall", (480, 250, 160), 480, (255, 240, 200), 1.1, True, True),
        ("l_annex", "annex", (480, 240, -96), 300, (200, 220, 255), 0.8, True, True),
        ("l_gallery", "gallery", (800, 220, 160), 440, (255, 200, 140), 1.0, True, True),
        ("l_pool", "pool", (1120, 190, 160), 420, (120, 190, 255), 1.0, True, True),
        ("l_pool_deep", "pool_deep", (1120, 190, -80), 300, (80, 220, 255), 0.9, True, False),
        ("l_corridor", "corridor", (160, 160, 480), 360, (255, 180, 120), 0.8, True, True),
        ("l_court", "court", (480, 280, 480), 500, (255, 255, 230), 1.2, True, True),
        ("l_vault", "vault", (800, 220, 480), 420, (180, 255, 180), 0.9, True, True),
        ("l_machine", "machine", (1120, 190, 480), 420, (255, 120, 80), 1.0, True, True),
        ("l_stair", "stair", (160, 220, 800), 420, (230, 230, 255), 0.9, True, True),
        ("l_library", "library", (480, 190, 800), 420, (255, 210, 150), 1.0, True, True),
        ("l_shrine", "shrine", (800, 250, 800), 440, (220, 160, 255), 1.0, True, True),
        ("l_lamp_room", "lamp_room", (1120, 190, 800), 300, (200, 200, 200), 0.5, True, True),
    ],
    # Lights that elements drive: not in the scene's list, each with a simple light element.
    "dynamic_lights": [
        ("dl_red", "lamp_room", (1018, 170, 728), 300, (255, 40, 40), 1.4, True),
        ("dl_blue", "lamp_room", (1222, 170, 872), 300, (40, 80, 255), 1.4, True),
        ("dl_flash", "machine", (1200, 200, 400), 320, (255, 255, 200), 1.5, True),
    ],
    # Camera places: (name, room, position); a view into the level from the
    # entry (tools/demo/view.py shows a scene from one).
    "markers": [
        ("view_entry", "entry", (30, 110, 160)),
        ("view_entry_look", "entry", (330, 100, 160)),
        # The player's start (the centre of its bottom sphere), in the hall
        # between its pillars, and the place it faces: the annex.
        ("player_start", "hall", (480, 61, 250)),
        ("player_look", "hall", (480, 61, 0)),
        # Where a death after the court's checkpoint comes back.
        ("checkpoint_court_at", "court", (400, 61, 400)),
        ("checkpoint_court_look", "court", (560, 61, 400)),
    ],
    # Objects outside the scene's static list, for elements to show:
    # (name, room, low corner, high corner, texture, tile size, options).
    # The environment box follows the camera and is seen through the court's
    # open top; a simple object element shows the crystal.
    "objects": [
        ("sky", "court", (-1000, -1000, -1000), (1000, 1000, 1000), "sky", 1000,
         {"light": (1.0, 1.0, 1.0), "inward": True, "flags": 2}),
        ("crystal", "shrine", (780, 100, 880), (820, 140, 920), "swirl", 40, {"light": (0.5, 0.5, 0.5)}),
        # The pieces that the deep pool's dripping ceiling lets fall, the
        # sparks of the lamp room's fountain and the flare of its red lamp
        # (each drawn around its middle).
        ("drop", "pool_deep", (1117, 200, -123), (1123, 212, -117), "water", 8, {"light": (0.9, 0.9, 1.0)}),
        ("spark", "lamp_room", (-2, -2, -2), (2, 2, 2), "gold", 4, {"light": (1.0, 1.0, 1.0)}),
        ("flare_disc", "lamp_room", (-24, -24, -1), (24, 24, 1), "gold", 48, {"light": (1.0, 0.6, 0.6)}),
    ],
    # The route: from the hall into the court, whose middle is a checkpoint
    # (name, room, zone centre, zone half sizes, restart marker, look
    # marker), and on through the library and the shrine to the lamp room,
    # whose far corner is the exit to the crypt (name, room, centre, half
    # sizes, target, message).
    "checkpoints": [("checkpoint_court", "court", (400, 60, 400), (60, 60, 60), "checkpoint_court_at",
                     "checkpoint_court_look")],
    "exits": [("exit_to_crypt", "lamp_room", (1200, 60, 760), (60, 60, 60), "scene_device", "goto level2.vesk/start")],
    # The room of the scene device, the door elements and the start chunk.
    "device_room": "hall",
    # Elements in the scene: (name, element type, room, parameters, position[,
    # other keys of the active chunk: boundary, radius]).
    "elements": [
        ("ambient", "sound", "court", [("hang_neve", "ambient"), ("flags", 0)], (480, 100, 480)),
        ("door_snd", "sound", "hall", [("hang_neve", "door"), ("flags", 1)], (640, 80, 160)),
        ("lamp_red", "simple_light", "lamp_room", [("light", "dl_red"), ("follow", ""), ("flags", 0)],
         (1018, 170, 728)),
        ("lamp_blue", "simple_light", "lamp_room", [("light", "dl_blue"), ("follow", ""), ("flags", 0)],
         (1222, 170, 872)),
        ("lamp_flash", "simple_light", "machine", [("light", "dl_flash"), ("follow", ""), ("flags", 0)],
         (1200, 200, 400)),
        ("crystal_obj", "simple_object", "shrine", [("object", "crystal"), ("follow", ""), ("flags", 0)],
         (800, 120, 900)),
        # The pool's water: a body that senses "upgrade" (the player, which
        # senses what the zone is; the creatures do not) and wades in is told
        # "water", and "normal" when it climbs out.
        ("water_zone", "hatas", "pool",
         [("erzekelo", ""), ("belepes_uzenet", "water"), ("kilepes_uzenet", "normal"), ("select", "upgrade"),
          ("mikor_hat", 0), ("follow", ""), ("hato_object", ""), ("belepes_jelzo", ""), ("kilepes_jelzo", ""),
          ("tovabbkapcsolas", "")],
         (1120, 40, 160), {"boundary": (-160, -40, -160, 160, 40, 160)}),
        # A wind across the court toward its east wall: bodies that sense
        # "stream" are pushed at 300 per second squared.
        ("court_wind", "erohatas", "court",
         [("erzekelo", ""), ("irany", "wind_to"), ("gyorsulas", 300), ("sebesseg_maximum", 0), ("flags", 1),
          ("select", "stream"), ("mikor_hat", 0), ("follow", ""), ("hato_object", ""), ("tovabbkapcsolas", "")],
         (480, 80, 480), {"boundary": (-140, -80, -140, 140, 80, 140)}),
        ("wind_to", "mover", "court", [], (640, 80, 480)),
        # The creatures: a lanternhead walks the library, a longtail hovers
        # in the shrine, a szunyog in the vault, a longtailson walks the
        # machine room (walkers at their bottom sphere's height). None starts
        # in a room next to the hall, so the player is not met at the start.
        ("lanternhead_library", "enemy", "library", enemy_lines("lanternhead"), (540, 61, 760)),
        ("longtail_shrine", "enemy", "shrine", enemy_lines("longtail"), (800, 140, 760)),
        ("szunyog_vault", "enemy", "vault", enemy_lines("szunyog"), (800, 140, 480)),
        ("longtailson_machine", "enemy", "machine", enemy_lines("longtailson"), (1120, 61, 500)),
        # Door 4 (shut at the start) opens while the player stands before it
        # in the stair room and shuts when the player leaves.
        ("door4_trigger", "hatas", "stair",
         [("erzekelo", ""), ("belepes_uzenet", ""), ("kilepes_uzenet", ""), ("select", "upgrade"), ("mikor_hat", 0),
          ("follow", ""), ("hato_object", ""), ("belepes_jelzo", "door4_win"), ("kilepes_jelzo", "door4_close"),
          ("tovabbkapcsolas", "")],
         (260, 40, 800), {"boundary": (-60, -40, -80, 60, 40, 80)}),
        # An upgrade of every kind, in room corners off the doors' ways; the
        # rocket sphere rides the annex's lift on an offset mover that keeps
        # its place 40 above the platform.
        ("upgrade_red", "upgrade", "entry", upgrade_lines(0), (270, 40, 270)),
        ("upgrade_green", "upgrade", "machine", upgrade_lines(1), (1240, 40, 600)),
        ("upgrade_yellow", "upgrade", "gallery", upgrade_lines(2), (900, 40, 50)),
        ("upgrade_flame", "upgrade", "vault", upgrade_lines(3), (680, 40, 600)),
        ("lift_seat", "offset_mover", "annex", [("follow", "lift")], (576, 49, -128)),
        ("upgrade_rocket", "upgrade", "annex", upgrade_lines(4, "lift_seat"), (576, 49, -128)),
        ("upgrade_dark", "upgrade", "library", upgrade_lines(5), (600, 40, 680)),
        # The deep pool's ceiling drips: a drop every 0.6 to 1.4 s falls
        # toward the island and ends where it lands.
        ("drip", "generator", "pool_deep",
         generator_lines({"ciklusidö": "0.6 0.8", "müködésidö": "2", "object": "drop",
                          "gyorsulás_irány": "drip_floor 0", "gyorsulás_sebesség": "600", "ütközés_fizika": "1 0 1",
                          "flags": 64}),
         (1120, 206, -120), {"radius": 3}),
        ("drip_floor", "mover", "pool_deep", [], (1120, 40, -80)),
        # A spark fountain on the lamp room's crate (set up by the chain
        # "fountain_setup"), which a locker holds while no window shows its
        # place, and a lens flare on the red lamp.
        ("fountain", "effect", "lamp_room", effect_lines("generator"), (1130, 64, 920), {"radius": 4}),
        ("fountain_at", "mover", "lamp_room", [], (1130, 64, 920)),
        ("fountain_up", "mover", "lamp_room", [], (1130, 200, 920)),
        ("fountain_fall", "mover", "lamp_room", [], (1130, 1, 920)),
        ("fountain_locker", "locker", "lamp_room", [("cél", "fountain"), ("láthatóság", 1), ("follow", "")],
         (1130, 100, 920), {"radius": 80}),
        ("lamp_flare", "effect", "lamp_room", effect_lines("lens flare"), (1018, 170, 728)),
    ],
    # Moving parts: a box carried by a "mover" or a "rotator" of the same
    # name (low, high corners), and movers that stay at its stops (offsets
    # from the box's middle). The lift platform in the annex rises while door
    # 1 stands open and comes down when the door shuts. It collides and holds
    # what stands on it (flags 3), so it carries the player up; it hangs 1
    # above the floor, which it would otherwise meet at the bottom stop
    # (the meeting breaks its way down short of the stop).
    "moving": [
        {"name": "lift", "kind": "mover", "room": "annex", "low": (544, 1, -160), "high": (608, 9, -96),
         "texture": "metal", "stops": [("lift_bottom", (0, 0, 0)), ("lift_top", (0, 120, 0))], "flags": 3},
    ],
    # Logic elements, outside the scene's list: (helper, arguments...), one
    # helper of project.Project each; a target ("texture", NAME) is that
    # texture's chunk.
    "logic": [
        # The lift: "on" sends it up in 3 seconds, "off" down.
        ("set_element", "lift_up", "hall", "lift", "move_to lift_top 3", 0, "lift_down"),
        ("set_element", "lift_down", "hall", "lift", "move_to lift_bottom 3", 1),
        # Door 1 opens and closes every 4 seconds with a sound, and the lift
        # follows it; every opening counts up a calculator, which opens door 2
        # on even counts and shuts it on odd ones.
        ("delay", "d1", "hall", "door1_win door_snd count_up d2 lift_up", 4.0),
        ("delay", "d2", "hall", "door1_close", 4.0),
        ("set_element", "door1_close", "hall", "door1_win lift_up", "off", 0, "door_snd d1"),
        ("set_element", "count_up", "machine", "door_count", "calculate # + 1", 0, "door_count"),
        ("calculator", "door_count", "machine", "door2_win", "door2_shut", "# % 2 == 0"),
        ("set_element", "door2_shut", "machine", "door2_win", "off"),
        # The lamp room's red and blue lamps take turns every 2 seconds, and
        # door 3 follows: the commands go through a chain of selectors.
        ("selector", "sel_red", "lamp_room", "lamp_red", "red", "sel_blue"),
        ("selector", "sel_blue", "lamp_room", "lamp_blue", "blue", "sel_door"),
        ("selector", "sel_door", "lamp_room", "door3_win", "door"),
        ("delay", "l1", "lamp_room", "swap_a_1", 2.0),
        ("delay", "l2", "lamp_room", "swap_b_1", 2.0),
        ("chain", "swap_a", "lamp_room", "sel_red", ["red off", "blue on", "door off"], "l2"),
        ("chain", "swap_b", "lamp_room", "sel_red", ["red on", "blue off", "door on"], "l1"),
        # Animated textures.
        ("chain", "anim_water", "pool", ("texture", "water"), ["offset_speed 16 8"]),
        ("chain", "anim_swirl", "shrine", ("texture", "swirl"), ["rotate_origo 32 32", "rotate_speed 45"]),
        ("chain", "anim_ripple", "pool_deep", ("texture", "ripple"),
         ["rotate_origo 32 32", "rotate_depend 12 0", "wave 3 90 1", "rotate_speed 90"]),
        ("chain", "anim_hazard", "machine", ("texture", "hazard"), ["offset_speed 0 24 2"]),
        ("set_element", "flash_on", "machine", "lamp_flash", "process_flash 0.5 0.1"),
        ("set_element", "door4_close", "stair", "door4_win", "off"),
        # The fountain: sparks every 50 to 100 ms from its mover, thrown up at
        # 250 per second in a cone of 30 degrees, pulled down at 500 per
        # second squared, fading out within 1 to 1.5 s.
        ("chain", "fountain_setup", "lamp_room", "fountain",
         ["position fountain_at", "object spark", "sphere 4", "timer 0.05 0.05", "speed 250 50 fountain_up 30",
          "process timer 1 0.5", "process accelerate 500 fountain_fall", "process transparency_down", "on"]),
        ("chain", "flare_setup", "lamp_room", "lamp_flare", ["set_object flare_disc on", "create dl_red"]),
    ],
    # "goto level1.vesk/start" switches the start chunk on: it sends its
    # message to the scene device and passes "on" to the units after it.
    "start": ("environment sky 1.0", "anim_water_1 anim_swirl_1 anim_ripple_1 anim_hazard_1 flash_on d1 l1 ambient door4_close "
                               "fountain_setup_1 flare_setup_1"),
}

LEVEL2 = {
    "file": "level2.vesk",
    "title": "the crypt",
    "ambient": (0.2, 0.26, 0.2),
    "rooms": {
        "crypt_gate": {"box": ((-128, 0, 0), (256, 192, 256))},
        "crypt_nave": {"box": ((0, 0, 256), (256, 256, 768))},
        "crypt_apse": {"box": ((-192, 0, 448), (0, 224, 640))},
    },
    "surfaces": {"floor": "crypt_tiles", "wall": "moss_stone", "ceiling": "moss_stone"},
    "windows": [
        ("crypt_gate", "crypt_nave", "w_gate_nave", (160, 176)),
        ("crypt_nave", "crypt_apse", "w_nave_apse", (160, 176)),
    ],
    "doors": {"gate_win": "w_gate_nave"},
    "pieces": [
        ("nave_pillar_1", "crypt_nave", (16, 0, 360), (48, 256, 392), "bone", 64),
        ("nave_pillar_2", "crypt_nave", (208, 0, 360), (240, 256, 392), "bone", 64),
        ("nave_pillar_3", "crypt_nave", (16, 0, 640), (48, 256, 672), "bone", 64),
        ("nave_pillar_4", "crypt_nave", (208, 0, 640), (240, 256, 672), "bone", 64),
        ("sarcophagus", "crypt_apse", (-186, 0, 500), (-126, 50, 590), "bone", 64),
        ("sarcophagus_lid", "crypt_apse", (-190, 50, 494), (-122, 60, 596), "moss_stone", 64),
    ],
    "lights": [
        ("l_gate", "crypt_gate", (128, 160, 128), 320, (120, 255, 120), 0.8, True, True),
        ("l_nave", "crypt_nave", (128, 220, 512), 420, (160, 120, 255), 0.9, True, True),
        ("l_apse", "crypt_apse", (-96, 190, 544), 260, (255, 160, 90), 0.8, True, True),
    ],
    "dynamic_lights": [
        ("dl_candle", "crypt_apse", (-156, 80, 545), 220, (255, 170, 60), 1.2, True),
    ],
    # A view from the gate through its door along the nave.
    "markers": [
        ("view_gate", "crypt_gate", (128, 100, 40)),
        ("view_gate_look", "crypt_gate", (128, 100, 140)),
        ("player_start", "crypt_gate", (128, 61, 80)),
        ("player_look", "crypt_gate", (128, 61, 200)),
        ("checkpoint_nave_at", "crypt_nave", (128, 61, 300)),
        ("checkpoint_nave_look", "crypt_nave", (128, 61, 500)),
    ],
    # A checkpoint inside the nave; the apse's far end takes the player back
    # to the menu (the chain that the title's end runs).
    "checkpoints": [("checkpoint_nave", "crypt_nave", (128, 60, 330), (100, 60, 60), "checkpoint_nave_at",
                     "checkpoint_nave_look")],
    # The exit lies north of the sarcophagus (x -160..-90, z 590..630): a
    # bottom sphere of 60 reaches it from beside the sarcophagus, but neither
    # from the nave through the window nor from just inside it.
    "exits": [("exit_to_menu", "crypt_apse", (-125, 60, 610), (35, 60, 20), "game.vesk/menu", "on")],
    "device_room": "crypt_gate",
    "elements": [
        ("candle", "simple_light", "crypt_apse", [("light", "dl_candle"), ("follow", ""), ("flags", 0)],
         (-156, 80, 545)),
        ("ambient", "sound", "crypt_nave", [("hang_neve", "ambient"), ("flags", 0)], (128, 100, 512)),
        # A lanternhead and a longtail in the nave, a longtailson guarding the apse.
        ("lanternhead_nave", "enemy", "crypt_nave", enemy_lines("lanternhead"), (128, 61, 460)),
        ("longtail_nave", "enemy", "crypt_nave", enemy_lines("longtail"), (128, 150, 700)),
        ("longtailson_apse", "enemy", "crypt_apse", enemy_lines("longtailson"), (-80, 61, 544)),
    ],
    # A door panel that slides 160 along x across the gate window while the
    # gate is shut, and a leaf beside the nave's way that turns across it.
    "moving": [
        {"name": "gate_door", "kind": "mover", "room": "crypt_gate", "low": (-112, 0, 240), "high": (48, 176, 250),
         "texture": "wood", "stops": [("gate_door_shut", (160, 0, 0))]},
        {"name": "turngate", "kind": "rotator", "room": "crypt_nave", "low": (56, 0, 300), "high": (64, 128, 380),
         "texture": "moss_stone"},
    ],
    "logic": [
        # "off" shuts the door panel (1 second) and turns the leaf 90 degrees
        # (2 seconds); "on" opens them again.
        ("set_element", "door_slide_shut", "crypt_gate", "gate_door", "move_to gate_door_shut 1", 1, "door_slide_open"),
        ("set_element", "door_slide_open", "crypt_gate", "gate_door", "move_back 1", 0),
        ("set_element", "leaf_shut", "crypt_nave", "turngate", "rotate_to 0 90 0 2", 1, "leaf_open"),
        ("set_element", "leaf_open", "crypt_nave", "turngate", "rotate_to 0 0 0 2", 0),
        # The gate closes 6 seconds after the level starts and opens 3 seconds later.
        ("delay", "gate_timer", "crypt_gate", "gate_close", 6.0),
        ("set_element", "gate_close", "crypt_gate", "gate_win door_slide_shut leaf_shut", "off", 0, "gate_reopen"),
        ("delay", "gate_reopen", "crypt_gate", "gate_win door_slide_shut leaf_shut", 3.0),
        ("set_element", "candle_on", "crypt_apse", "candle", "process_flash 0.3 0.05"),
    ],
    "start": ("environment", "candle_on gate_timer ambient"),
}

# The levels in the order of "select level".
LEVELS = [LEVEL1, LEVEL2]

# The option scene: the title room and the menu room (not joined). The
# option menu's panel stands in the world at x -24 to 158, y about -114 to
# 74, z 146 to 148, so the menu room holds that place and its camera looks
# at it along +z.
OPTION = {
    "file": "option.vesk",
    "ambient": (0.36, 0.36, 0.42),
    "rooms": {
        "title_room": {"box": ((1600, -200, -200), (2600, 320, 700)),
                       "surfaces": {"floor": "panel", "wall": "night", "ceiling": "night"}},
        "menu_room": {"box": ((-320, -220, -160), (460, 260, 460)),
                      "surfaces": {"floor": "panel", "wall": "panel", "ceiling": "night"}},
    },
    "title_text": {"text": "vesk", "room": "title_room", "cell": 24, "origin": (1836, 10, 450), "texture": "gold"},
    "subtitle_text": {"text": "demo", "room": "title_room", "cell": 10, "origin": (1985, -80, 440), "texture": "marble"},
    "pieces": [
        ("menu_back_1", "menu_room", (-200, -160, 330), (-140, 200, 390), "marble", 64),
        ("menu_back_2", "menu_room", (280, -160, 330), (340, 200, 390), "marble", 64),
        ("menu_back_3", "menu_room", (-60, -200, 380), (200, -120, 440), "gold", 64),
        ("menu_floor_block", "menu_room", (-260, -220, 200), (420, -190, 300), "marble", 64),
        ("title_plinth", "title_room", (1800, -200, 420), (2400, -100, 520), "marble", 64),
    ],
    "lights": [
        ("l_title_1", "title_room", (1900, 200, 200), 700, (255, 220, 160), 1.2, True, True),
        ("l_title_2", "title_room", (2300, 100, 300), 600, (160, 180, 255), 1.0, True, True),
        ("l_menu_1", "menu_room", (67, 160, 100), 500, (230, 230, 255), 1.0, True, True),
        ("l_menu_2", "menu_room", (-150, 0, 300), 360, (255, 140, 60), 1.0, True, True),
        ("l_menu_3", "menu_room", (300, 0, 300), 360, (80, 160, 255), 1.0, True, True),
    ],
    # Camera places: (name, room, position); the option unit reads their positions.
    "markers": [
        ("cam_title", "title_room", (2100, 60, 0)),
        ("cam_title_look", "title_room", (2100, 60, 100)),
        ("cam_menu", "menu_room", (67, -20, 0)),
        ("cam_menu_look", "menu_room", (67, -20, 100)),
    ],
}

# The menu font: the design height and baseline of the glyphs, and the
# height at which the option unit draws them.
FONT = {"file": "menu.vesk", "prefix": "", "cell": 11.0, "height": 88.0, "baseline": 66.0, "advance": 66.0,
        "projected": 8.0}

# The sounds, made with sox: (id, file, loop, hearing radius, second number, sox synth arguments)
SOUNDS = [
    ("option_step", "sound/option_step.wav", 0, 0.0, 1.0,
     ["synth", "0.06", "sine", "880", "fade", "0", "0.06", "0.03", "vol", "0.4"]),
    ("option_select", "sound/option_select.wav", 0, 0.0, 1.0,
     ["synth", "0.18", "sine", "660:1320", "fade", "0", "0.18", "0.08", "vol", "0.4"]),
    ("door", "sound/door.wav", 0, 600.0, 1.0,
     ["synth", "0.5", "brownnoise", "synth", "0.5", "sine", "amod", "60", "lowpass", "900", "fade", "0.02", "0.5",
      "0.25", "vol", "0.6"]),
    ("ambient", "sound/ambient.wav", 1, 0.0, 1.0,
     ["synth", "2.0", "sine", "60", "tremolo", "0.5", "40", "vol", "0.25"]),
    ("explosion", "sound/explosion.wav", 0, 900.0, 1.0,
     ["synth", "0.8", "brownnoise", "lowpass", "400", "fade", "0", "0.8", "0.7", "vol", "0.9"]),
]

# The player's sounds (the names the player plays): landings, steps,
# jumps, pain, death and the weapons, all heard within 800.


def _hero_sound(sid, synth):
    return (sid, "sound/%s.wav" % sid, 0, 800.0, 1.0, synth)


SOUNDS += [_hero_sound("hero_on_floor_%02d" % i, ["synth", "0.12", "brownnoise", "lowpass", str(300 + 150 * i),
                                                   "fade", "0", "0.12", "0.1", "vol", "0.6"]) for i in range(2)]
SOUNDS += [_hero_sound("hero_step_%02d" % i, ["synth", "0.07", "brownnoise", "lowpass", str(500 + 120 * i),
                                               "fade", "0", "0.07", "0.06", "vol", "0.4"]) for i in range(4)]
SOUNDS += [_hero_sound("hero_jump_%02d" % i, ["synth", "0.2", "sine", "%d:%d" % (200 + 20 * i, 320 + 30 * i),
                                               "fade", "0", "0.2", "0.1", "vol", "0.4"]) for i in range(5)]
SOUNDS += [_hero_sound("hero_pain_%02d" % i, ["synth", "0.3", "sawtooth", "%d:%d" % (320 - 20 * i, 180 - 10 * i),
                                               "fade", "0", "0.3", "0.15", "vol", "0.4"]) for i in range(4)]
SOUNDS += [
    _hero_sound("hero_death", ["synth", "1.2", "sawtooth", "300:60", "fade", "0", "1.2", "0.6", "vol", "0.5"]),
    _hero_sound("hero_weapon_change", ["synth", "0.25", "square", "120:240", "fade", "0", "0.25", "0.1", "vol", "0.3"]),
    _hero_sound("hero_nail", ["synth", "0.08", "square", "900:300", "fade", "0", "0.08", "0.05", "vol", "0.35"]),
    _hero_sound("hero_flame", ["synth", "0.5", "pinknoise", "bandpass", "800", "400", "fade", "0.05", "0.5", "0.1",
                               "vol", "0.5"]),
    _hero_sound("hero_rocket", ["synth", "0.6", "brownnoise", "synth", "0.6", "sine", "amod", "30",
                                "fade", "0", "0.6", "0.4", "vol", "0.7"]),
]
