# The showroom ("Canvas/Garage"): a frame around a window onto the world. The 3D scene is drawn
# before the interface, so each page's display model stands in the world in front of the
# pre-run camera (the car stands still before Play, and the camera rig settles behind it), and
# the panel leaves the middle open for it, the whole width between its title bar on top and the
# name, figures and select button below (the arrows stand over the view at its sides). Each page
# "CarK" carries a ShowroomCard, which writes car K's name and figures from its car file when
# the scene is created; the display model is built here from the same file.
import math

from levelgen import course
from levelgen.cars import corner_radius, footprint, meshes_only, model_extent
from levelgen.panels import MENUS, close_button, pager, pager_members
from levelgen.refusal import Refusal
from levelgen.widgets import FINGER, act, backdrop, box, on_phone, switch, text, ui

GARAGE = 'Canvas/Garage'
TUNING = 'Canvas/Tuning'
GARAGE_SIZE = (1200, 820)
SHOWROOM_WINDOW = ((0, -70), (1200, 440))  # the open middle: centre, size
# The pre-run view every level shares: the player camera's rig behind the spawn (VTX_CameraRig's
# distance and height from the interface; the look-at height is the rig's default).
RIG_LOOK_AT = 0.8
SHOWROOM_DISTANCE = 2.6  # m from the camera to the stand's centre, through the window's centre
SHOWROOM_SCALE = 0.32    # the model to its car: the turning 4.8 m car and its stand fit the window
STAND_HEIGHT = 0.25      # m at the car's size
MODEL_HEIGHT = 1.85      # m at the car's size: a taller car (a van) is shown smaller, so its roof
                         # stays under the panel's title bar
SHOWROOM_TURN = 0.005    # Rotate's rotatespeed: 0.9 degrees a frame, 45 degrees/s at 50 frames/s
SHOWROOM_YAW = -140.0    # degrees: each page opens on its car's front three-quarters


def prerun_view(camera):
    # The settled pre-run camera: position, forward, up (world), tan of half its vertical view.
    rig = next(c for c in camera['components'] if c['type'] == 'VTX_CameraRig')
    cam = next(c for c in camera['components'] if c['type'] == 'Camera')
    spawn = course.SPAWN
    at = (spawn[0], spawn[1] + rig['height'], spawn[2] - rig['distance'])
    look = (spawn[0], spawn[1] + RIG_LOOK_AT, spawn[2])
    d = [look[i] - at[i] for i in range(3)]
    n = math.sqrt(sum(x * x for x in d))
    f = [x / n for x in d]
    up = [0.0, f[2], -f[1]]  # the rig looks straight down the road: no yaw, no roll
    return at, f, up, math.tan(math.radians(cam['fieldOfView']) / 2)


def stand_place(view, first_car):
    # Where the stand's centre goes: along the ray through the window's centre, lowered so the
    # car and its stand together sit in the middle (the stand's near edge, nearer the camera,
    # reaches further down the picture than its far edge up).
    at, f, up, t = view
    ndc_y = -SHOWROOM_WINDOW[0][1] / (1080 / 2)
    ray = [f[i] + up[i] * ndc_y * t for i in range(3)]
    n = math.sqrt(sum(x * x for x in ray))
    centre = [at[i] + ray[i] / n * SHOWROOM_DISTANCE for i in range(3)]
    lo, hi = model_extent(first_car)
    centre[1] -= (hi - lo) / 4 * SHOWROOM_SCALE
    return [round(x, 4) for x in centre]


def stand_radius(cars):
    # m at the car's size: the stand clears the corners of the largest body as it turns.
    return round(max(corner_radius(t) for t in cars.values()) + 0.1, 3)


def display_model(template, place, radius):
    # A car on its stand: the plinth (a wheel-shaped cylinder stood on its end) and the car's
    # meshes above it, turned by Rotate every frame while its page is shown.
    lo, hi = model_extent(template)
    fit = min(1.0, MODEL_HEIGHT / (hi - lo))
    model = meshes_only(template)
    model['name'] = 'Model'
    model['position'] = [0, round(STAND_HEIGHT / 2 - lo * fit, 4), 0]
    if fit < 1.0:
        model['scale'] = [round(fit, 4)] * 3
    model['rotation'] = [0, SHOWROOM_YAW, 0]
    model.setdefault('components', []).append({'type': 'Rotate', 'rotatespeed': SHOWROOM_TURN})
    plinth = {'name': 'Plinth', 'rotation': [0, 0, 90], 'components': [
        {'type': 'MeshRenderer', 'mesh': 'cylinder', 'radius': radius, 'width': STAND_HEIGHT,
         'segments': 48, 'color': [0.78, 0.8, 0.84, 1]}]}
    return {'name': 'Stand', 'position': place, 'scale': [SHOWROOM_SCALE] * 3,
            'children': [plinth, model]}


def showroom_room(place, view, cars, radius):
    # The room behind the stands, shared by every page: a floor under the stand and a wall
    # behind it, wide and tall enough to fill the window, so the view shows the car on its stand
    # and not the level's own car standing a few metres further on (the wall stands short of
    # its tail).
    at, f, up, t = view
    floor_y = place[1] - STAND_HEIGHT / 2 * SHOWROOM_SCALE
    wall_z = place[2] + radius * SHOWROOM_SCALE + 0.25
    tail = course.SPAWN[2] - max(footprint(t)[1] for t in cars.values())
    if wall_z + 0.05 > tail - 0.2:
        raise Refusal('the showroom', 'its wall (z %.2f) would reach the tail of the longest car '
                      'standing at the spawn (z %.2f): move the stand nearer the camera '
                      '(SHOWROOM_DISTANCE) or make the models smaller (SHOWROOM_SCALE)'
                      % (wall_z, tail))
    floor_z0 = at[2] + 0.5

    def r(v):
        return round(v, 4)
    return {'name': 'Showroom', 'children': [
        box('Floor', (place[0], r(floor_y - 0.025), r((floor_z0 + wall_z) / 2)),
            (8, 0.05, r(wall_z - floor_z0)), (0.3, 0.31, 0.35), False),
        box('Wall', (place[0], r(floor_y + 2.0), r(wall_z)), (8, 4.2, 0.1), (0.13, 0.15, 0.22),
            False)]}


# The bottom bar, top to bottom: the car's name, its facts, its measured figures, then the
# select (or unlock) row with the tuning button at its left.
NAME_Y, FACTS_Y, STATS_Y, SELECT_Y = 190, 238, 276, 348
SELECT_H = 88
# On a phone's screen: the panel's width (a portrait screen's), and the select row lower, a
# fingertip tall.
PHONE_WIDTH, PHONE_SELECT_Y = 1060, 362
# The unlock's messages, over the top of the view.
MESSAGE_Y = -232
MESSAGES = ('Unlocked', 'Not Unlocked')


def car_card(k, template, place, radius):
    # A page of the showroom: the car's display model in the window, and below it its name
    # (drawn in its paint), its facts and its measured figures, which the page's ShowroomCard
    # writes from the car's file and a measured run; on the driven car's page it also shows the
    # garage's tuning button.
    page = GARAGE + '/Car%d' % k
    card = {'type': 'ShowroomCard', 'car': 'Cars/Car%d' % k, 'Name': page + '/Name',
            'Facts': page + '/Facts', 'Stats': page + '/Stats', 'Tune': GARAGE + '/Tune'}
    return ui('Car%d' % k, None, (0.5, 0.5), SHOWROOM_WINDOW[0], SHOWROOM_WINDOW[1], [card],
              [ui('Name', None, (0.5, 0.5), (0, NAME_Y), (900, 60), [text('', 56)]),
               on_phone(ui('Facts', None, (0.5, 0.5), (0, FACTS_Y), (1100, 36),
                           [text('', 30, (0.85, 0.88, 0.95, 1))]), size=(PHONE_WIDTH - 20, 36)),
               on_phone(ui('Stats', None, (0.5, 0.5), (0, STATS_Y), (1100, 36),
                           [text('', 30, (1, 0.9, 0.3, 1))]), size=(PHONE_WIDTH - 20, 36)),
               display_model(template, place, radius)],
              shown=(k == 1))


def message(name, label, size, colour, count):
    # One of the unlock's messages: up for three seconds or until the page turns, and never
    # beside the other one.
    rival = GARAGE + '/' + next(m for m in MESSAGES if m != name)
    notice = {'type': 'Notice', 'seconds': 3.0, 'rivals': [rival],
              'pages': [GARAGE + '/Car%d' % k for k in range(1, count + 1)]}
    # On a dark plate of its own: it stands over the view, where a tall car's roof may be.
    return ui(name, None, (0.5, 0.5), (0, MESSAGE_Y), (820, 66),
              [backdrop((0.05, 0.06, 0.12, 0.9)), text(label, size, colour), notice], shown=False)


def unlock_press(k):
    # An unlock press takes the last message away first, so the video's answer brings a fresh
    # one for its full time.
    return [act(GARAGE + '/' + m, 'Notice', 'Close') for m in MESSAGES] + \
        [act(MENUS, 'SelectCarPanel', 'Unlock%d' % k)]


def garage_frame():
    # The panel's backdrop above and below the window, drawn first.
    (cx, cy), (w, h) = SHOWROOM_WINDOW
    W, H = GARAGE_SIZE
    top = cy - h / 2
    bottom = cy + h / 2
    # (On a phone's screen narrower, the lower one reaching under the lower select row.)
    low = PHONE_SELECT_Y + FINGER / 2 + 10
    return [on_phone(ui('Frame Top', None, (0.5, 0.5), (0, (-H / 2 + top) / 2), (W, top + H / 2),
                        [backdrop()]), size=(PHONE_WIDTH, top + H / 2)),
            on_phone(ui('Frame Bottom', None, (0.5, 0.5), (0, (bottom + H / 2) / 2),
                        (W, H / 2 - bottom), [backdrop()]),
                     (0, (bottom + low) / 2), (PHONE_WIDTH, low - bottom))]


def garage(camera, cars):
    # The garage panel, for the player camera object `camera` and the car templates by number.
    view = prerun_view(camera)
    place = stand_place(view, cars[1])
    radius = stand_radius(cars)
    pages = pager('SelectCarPanel', len(cars), lambda k: car_card(k, cars[k], place, radius),
                  lambda k: act('Car Selector', 'CarSelector', 'Select%d' % k), unlock_press,
                  arrows=(SHOWROOM_WINDOW[1][0] / 2 - 90, SHOWROOM_WINDOW[0][1]),
                  select_y=SELECT_Y, select_h=SELECT_H,
                  phone_arrows=(PHONE_WIDTH / 2 - 80, SHOWROOM_WINDOW[0][1]),
                  phone_select_y=PHONE_SELECT_Y)
    return on_phone(ui('Garage', None, (0.5, 0.5), (0, 0), GARAGE_SIZE, [],
              [showroom_room(place, view, cars, radius)] + garage_frame() +
              [ui('Heading', None, (0.5, 0.5), (0, -350), (800, 70),
                  [text('GARAGE', 64, (1, 0.85, 0.2, 1))])] + pages +
              [message('Unlocked', 'CAR UNLOCKED!', 44, (0.5, 1, 0.5, 1), len(cars)),
               message('Not Unlocked', 'WATCH THE WHOLE VIDEO TO UNLOCK', 36, (1, 0.55, 0.45, 1),
                       len(cars)),
               # shown by the driven car's card only
               on_phone(ui('Tune', None, (0.5, 0.5), (-445, SELECT_Y), (210, 76),
                           switch(GARAGE + '/Tune', TUNING, GARAGE, 'Open', 'TUNING'),
                           shown=False), (-395, PHONE_SELECT_Y), (230, FINGER)),
               close_button(GARAGE, pos=(530, -350),
                            phone_pos=(PHONE_WIDTH / 2 - 70, -350))], shown=False),
        size=(PHONE_WIDTH, GARAGE_SIZE[1]))


def panel_fields(count):
    # SelectCarPanel's members: each page's model, select button, lock and arrows.
    return pager_members({'type': 'SelectCarPanel', 'OnSuccess': GARAGE + '/Unlocked',
                          'OnFailed': GARAGE + '/Not Unlocked'}, GARAGE, 'Car', count)
