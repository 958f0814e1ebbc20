# A level's own objects, all computed from the "course" of its ladder row (ladder.py): the
# road and verge, the scenery of its look, the finish gate and volume, the nitro pickups, the
# AI driver's waypoints, the spawn point, road paint, the horizon, the knock-over props and the
# finish view with its parade of garage cars.
#
#   problem         why a row's course cannot be driven (the ladder's refusals)
#   build           a level's objects, in file order
#   roadside, finish_gate, nitros   the scenery, the finish and the pickups
#   merged          boxes of one colour as a few merged meshes, one per stretch of road
#   marker_posts, road_wear         what streams past close by: posts along the edges, worn
#                                   streaks and joints on the road
#   markings, horizon               road paint, the ground to the horizon and the hills
#   knockover, knockovers           the props a car knocks over: cones and the run-out barrier
#   parade_car, finish_view         the camera past the line and its parade of garage cars
import copy
import math

from levelgen.looks import LOOKS
from levelgen.widgets import box, fx

ROAD_BEHIND = 50.0  # m of road behind the start line
ROAD_WIDTH = 12.0   # m
STOPPING = 800.0    # m of road past the last waypoint: a car brakes at about 8.5 m/s², so
                    # 350 km/h stops in some 560 m
DAMAGE_LAYER = 8    # the layer of roadside objects a car can hit and be dented by
SPAWN = (0, 0.6, 0)  # where every level's car stands before its run (the showroom is
                         # placed for the view from behind it)


def problem(c):
    # Why a course cannot be driven as written, or None.
    if not c['finish'] > 600:
        return 'the finish must lie beyond the 600 m waypoint'
    if not all(0 < z < c['finish'] for z in c['nitros']):
        return 'nitro pickups lie between start and finish'
    end = c['finish'] + c['runout']
    if c['length'] - ROAD_BEHIND < end + STOPPING:
        return ('%g m of road leaves less than %g m past the last waypoint (%g m from the start)'
                % (c['length'], STOPPING, end))
    return None


def build(row, cars, first):
    # The objects of the level of ladder row `row`; `cars` are the garage's car templates by
    # number, `first` whether it is the first level (which carries the boot object).
    c = row['course']
    finish_z = float(c['finish'])
    end_z = finish_z + c['runout']
    length = float(c['length'])
    mid = length / 2 - ROAD_BEHIND  # the road's centre, m from the start line
    look = LOOKS[c['look']]
    objects = []
    # The road: one box whose top face is the driving surface (a box answers the wheels' ray
    # queries far cheaper than a triangle mesh).
    objects.append({'name': 'Road', 'position': [0, 0, mid], 'components': [
        {'type': 'MeshRenderer', 'mesh': 'road', 'size': [ROAD_WIDTH, 0, length],
         'color': list(look['road']) + [1], 'castShadow': False},
        {'type': 'BoxCollider', 'size': [ROAD_WIDTH, 1, length], 'center': [0, -0.5, 0],
         'material': c['road']}]})
    # The ground either side, in the level's colour: one flat plane 50 m longer than the road at
    # each end, a box under it answering the wheels like the road's, 2 cm below the road.
    objects.append({'name': 'Verge', 'position': [0, -0.02, mid], 'components': [
        {'type': 'MeshRenderer', 'mesh': 'plane', 'size': [120, 0, length + 100],
         'color': list(look['ground']) + [1], 'castShadow': False},
        {'type': 'BoxCollider', 'size': [120, 1, length + 100], 'center': [0, -0.5, 0],
         'material': c['ground']}]})
    objects.append({'name': 'Sky', 'components': [{'type': 'SkyTint',
                                                   'color': list(look['sky']) + [1]}]})
    objects.append(roadside(end_z, look))
    objects += marker_posts(c, look) + road_wear(c, look)
    # A spinning beacon beside the start.
    objects.append({'name': 'Start Beacon', 'position': [-9, 2.5, 12], 'components': [
        {'type': 'MeshRenderer', 'mesh': 'box', 'size': [1.2, 1.2, 1.2], 'color': [1, 0.8, 0.1, 1]},
        {'type': 'Rotate', 'rotatespeed': 0.01}]})
    objects += finish_gate(finish_z, row['finishTag'])
    objects += nitros(c['nitros'])
    # The course's centre line and run-out.
    objects.append({'name': 'Course', 'tag': 'Waypoints', 'children': [
        {'name': 'W%d' % i, 'position': [0, 0, z]}
        for i, z in enumerate((0.0, 300.0, 600.0, finish_z, finish_z + 200.0, end_z))]})
    objects.append({'name': 'SpawnPoint', 'tag': 'SpawnPoint', 'position': list(SPAWN)})
    objects += markings(c) + horizon(c, look) + knockovers(c) + finish_view(c, look, cars)
    if first:
        # The boot object: persistent, it sends the player on to the level they reached.
        objects.append({'name': 'LoadLevel', 'tag': 'LoadLevel',
                        'components': [{'type': 'LoadLevel'}]})
    return objects


def roadside(end_z, look):
    # What lines the road, both sides, to the run-out: drawn only, nothing to collide with. Each
    # part of the look's prop (a trunk, a crown ...) is merged along the road with the same part
    # of the other props.
    parts = [[] for _ in look['prop']]
    for i, z in enumerate(range(20, int(end_z) + 10, look['spacing'])):
        for side in (-1, 1):
            x = side * (look['offset'] + (i * 7 % 5))
            for k, p in enumerate(look['prop']):
                parts[k].append(((x + p['at'][0], p['at'][1], z + p['at'][2]), p['size']))
    children = []
    for p, boxes in zip(look['prop'], parts):
        children += merged(p['name'], boxes, p['color'])
    return {'name': 'Roadside', 'children': children}


POST_EVERY = 10.0   # m between marker posts: five or six a second go by at 200 km/h
POST_OUT = 2.6      # m from the road's edge: clear of the cones (1.5 m) and the nitro signs
POST_CLEAR = 6.0    # m kept clear round the finish gate and the start beacon
WEAR_LENGTHS = (7.0, 12.0, 19.0)  # m: a few lengths the streaks vary between
MERGE_EVERY = 200.0  # m of road each merged mesh of posts or streaks covers


def merged(name, boxes, color, shadow=True):
    # World-placed boxes ((centre, size) pairs) in one colour drawn as a few merged meshes, one
    # object per stretch of MERGE_EVERY m along the road: each is a single draw instead of an
    # object a box, and a stretch behind the camera or beyond the view is still left out. Each
    # stretch's boxes are placed from its own start, so stretches laid out alike share one mesh.
    stretches = {}
    for centre, size in boxes:
        stretches.setdefault(int(centre[2] // MERGE_EVERY), []).append((centre, size))
    out = []
    for k in sorted(stretches):
        z0 = k * MERGE_EVERY
        listed = [[round(cx, 6), round(cy, 6), round(cz - z0, 6)] + [round(v, 6) for v in size]
                  for (cx, cy, cz), size in stretches[k]]
        r = {'type': 'MeshRenderer', 'mesh': 'boxes', 'boxes': listed,
             'color': list(color) + [1]}
        if not shadow:
            r['castShadow'] = False
        out.append({'name': '%s %d' % (name, k), 'position': [0, 0, z0], 'components': [r]})
    return out


def marker_posts(c, look):
    # Posts close along both edges, from the start to the end of the run-out, drawn only (no
    # collider, so the physics and the finish speeds are as without them): what the eye counts
    # going by at speed, the far props alone are too sparse and too far out for that. Each is a
    # post with a reflector near its top, in the look's colours; the reflectors throw no shadow.
    finish = float(c['finish'])
    end = finish + c['runout'] + 100.0
    post, reflector = look['post']
    x = ROAD_WIDTH / 2 + POST_OUT
    posts, reflectors = [], []
    z = POST_EVERY / 2
    while z < end:
        if abs(z - finish) > POST_CLEAR and abs(z - 12.0) > POST_CLEAR:
            for side in (-1, 1):
                posts.append(((side * x, 0.55, z), (0.14, 1.1, 0.14)))
                reflectors.append(((side * x, 0.55 + 0.4, z - 0.08), (0.15, 0.16, 0.02)))
        z += POST_EVERY
    return [{'name': 'Marker Posts', 'children': merged('Posts', posts, post) +
             merged('Reflectors', reflectors, reflector, False)}]


def road_wear(c, look):
    # The road's own surface as it streams past: darker streaks worn along both wheel tracks of
    # the lane and a joint across the road every few dozen metres, thin boxes just above the
    # surface like the paint (drawn only). Their lengths and gaps vary along the road, from a
    # fixed pattern, so the surface reads as moving at any speed rather than strobing.
    finish = float(c['finish'])
    end = finish + c['runout'] + 200.0
    worn = tuple(v * 0.86 for v in look['road'])
    joint = tuple(v * 0.65 for v in look['road'])
    streaks, joints = [], []
    for lane, x in enumerate((-2.6, -0.9, 0.9, 2.6)):
        z = 4.0 + lane * 3.0
        i = 0
        while z < end:
            length = WEAR_LENGTHS[(i * 7 + lane * 3) % len(WEAR_LENGTHS)]
            width = 0.35 if (i + lane) % 3 else 0.5
            streaks.append(((x, 0.003, z + length / 2), (width, 0.006, length)))
            z += length + 4.0 + (i * 13 + lane * 5) % 9
            i += 1
    z = 15.0
    i = 0
    while z < end:
        joints.append(((0, 0.003, z), (ROAD_WIDTH - 0.8, 0.006, 0.12)))
        z += 24.0 + (i * 11) % 10
        i += 1
    return [{'name': 'Road Wear', 'children': merged('Streaks', streaks, worn, False) +
             merged('Joints', joints, joint, False)}]


def finish_gate(finish_z, tag):
    # A white line on the road, two posts with a banner, striped towers either side tall enough
    # to show where the line is from a kilometre out, and the finish volume tagged `tag`.
    def post(name, x):
        return {'name': name, 'position': [x, 3, 0], 'components': [
            {'type': 'MeshRenderer', 'mesh': 'box', 'size': [0.4, 6, 0.4],
             'color': [0.9, 0.9, 0.9, 1]}]}
    towers = [box('Tower %s %d' % ('L' if side < 0 else 'R', k), (side * 9.5, 3 + 6 * k, 0),
                  (1.5, 6, 1.5), (0.9, 0.1, 0.1) if k % 2 == 0 else (0.95, 0.95, 0.95))
              for side in (-1, 1) for k in range(4)]
    return [
        {'name': 'Finish Line', 'position': [0, 0.01, finish_z], 'components': [
            {'type': 'MeshRenderer', 'mesh': 'box', 'size': [12, 0.02, 1.5],
             'color': [0.95, 0.95, 0.95, 1], 'castShadow': False}]},
        {'name': 'Finish Gate', 'position': [0, 0, finish_z], 'children': [
            post('Post L', -7), post('Post R', 7),
            {'name': 'Banner', 'position': [0, 6.2, 0], 'components': [
                {'type': 'MeshRenderer', 'mesh': 'box', 'size': [14.4, 1.2, 0.3],
                 'color': [0.85, 0.1, 0.1, 1]}]}] + towers},
        {'name': 'Finish Volume', 'tag': tag, 'position': [0, 2, finish_z], 'components': [
            {'type': 'BoxCollider', 'isTrigger': True, 'size': [14, 6, 2]}]}]


def nitros(distances):
    # Nitro pickups along the straight: a volume across the road, a pad on it and a sign
    # spinning beside it (drawn only: turning the volume itself would move it).
    out = []
    for i, z in enumerate(distances):
        out.append({'name': 'Nitro %d' % (i + 1), 'tag': 'NitroObj', 'position': [0, 1, float(z)],
                    'components': [{'type': 'BoxCollider', 'isTrigger': True, 'size': [12, 3, 2]}],
                    'children': [
            {'name': 'Pad', 'position': [0, -0.98, 0], 'components': [
                {'type': 'MeshRenderer', 'mesh': 'box', 'size': [10, 0.03, 2.5],
                 'color': [0.1, 0.75, 1.0, 1], 'castShadow': False}]},
            {'name': 'Sign', 'position': [ROAD_WIDTH / 2 + 1.5, 2.5, 0], 'rotation': [0, 45, 0],
             'components': [
                {'type': 'MeshRenderer', 'mesh': 'box', 'size': [1.4, 1.4, 0.25],
                 'color': [0.1, 0.75, 1.0, 1]},
                {'type': 'Rotate', 'rotatespeed': 0.02}]}]})
    return out


LINE = (0.92, 0.92, 0.86)  # road paint
DASH = (4.0, 12.0)         # centre-line dash length and spacing, m


def markings(c):
    # Paint on the road: a dashed centre line and two edge lines, thin boxes just above the road
    # surface (drawn only), so the eye reads the lane and its speed.
    length = float(c['length'])
    mid = length / 2 - ROAD_BEHIND
    edge = ROAD_WIDTH / 2 - 0.35
    dashes = []
    z = -ROAD_BEHIND + DASH[1] / 2
    while z < length - ROAD_BEHIND - DASH[0]:
        dashes.append(((0, 0.004, z), (0.15, 0.008, DASH[0])))
        z += DASH[1]
    paint = {'name': 'Road Markings', 'children': [
        box('Edge L', (-edge, 0.004, mid), (0.15, 0.008, length), LINE, False),
        box('Edge R', (edge, 0.004, mid), (0.15, 0.008, length), LINE, False)] +
        merged('Dashes', dashes, LINE, False)}
    return [paint]


def horizon(c, look):
    # Ground to the horizon and hills along it, drawn only: the colliding verge is 120 m wide, so
    # beyond it a wider plane a little lower carries the ground on to where the sky begins.
    length = float(c['length'])
    mid = length / 2 - ROAD_BEHIND
    far = tuple(v * 0.85 for v in look['ground'])
    out = [{'name': 'Horizon', 'position': [0, -0.15, mid], 'components': [
        {'type': 'MeshRenderer', 'mesh': 'plane', 'size': [7000, 0, length + 7000],
         'color': list(far) + [1], 'castShadow': False}]}]
    hills = {'name': 'Hills', 'children': []}
    count = int(length // 250) + 4
    for i in range(count):
        for side in (-1, 1):
            z = -400 + i * (length + 800) / count + (i * 53 % 90)
            x = side * (1000 + (i * 211 + (side + 1) * 97) % 1200)
            w = 300 + (i * 97) % 400
            h = 40 + (i * 61 + (side + 1) * 29) % 110
            hills['children'].append(box('Hill %d%s' % (i, 'L' if side < 0 else 'R'),
                                         (x, h / 2 - 1, z), (w, h, w * 0.8), look['hills'], False))
    out.append(hills)
    return out


CONE = ((0.5, 0.9, 0.5), (1.0, 0.45, 0.05), 4.0)    # size m, colour, mass kg
BARREL = ((0.7, 1.2, 0.7), (0.85, 0.15, 0.1), 15.0)
CRATE = ((2.0, 2.0, 2.6), (0.62, 0.45, 0.25), 25.0)  # deeper than a fast car moves in a step
BARRIER_AFTER = 140.0  # m past the last waypoint: the car has braked for some 2 s by then
REACH_AHEAD = 8.0      # m: four physics steps of a car at 400 km/h
KNOCK_EVERY = 150.0    # m between the cones along the road edges
KNOCK_CLEAR = 15.0     # m kept clear of every trigger volume on the course
CUE_AFTER = 10.0       # m past the finish line: the volume that hands the view to the finish view


def knockover(name, at, size, color, mass):
    # A prop the physics holds still (kinematic) until the player's car reaches it: its trigger
    # ("Reach") is a little wider than the prop and runs REACH_AHEAD along the road each way, and
    # Disablerigidbody hands the prop to the physics when the car enters, a few steps before the
    # car arrives, so the car knocks over a prop that is free. On the damage layer: hitting it
    # dents the car.
    return {'name': name, 'layer': DAMAGE_LAYER, 'position': list(at), 'components': [
        {'type': 'RigidBody', 'mass': mass, 'isKinematic': True},
        {'type': 'BoxCollider', 'size': list(size), 'center': [0, size[1] / 2, 0]},
        {'type': 'Disablerigidbody'}], 'children': [
        {'name': 'Body', 'position': [0, size[1] / 2, 0], 'components': [
            {'type': 'MeshRenderer', 'mesh': 'box', 'size': list(size),
             'color': list(color) + [1]}]},
        {'name': 'Stripe', 'position': [0, size[1] * 0.7, 0], 'components': [
            {'type': 'MeshRenderer', 'mesh': 'box',
             'size': [size[0] * 1.05, size[1] * 0.15, size[2] * 1.05],
             'color': [0.95, 0.95, 0.95, 1]}]},
        {'name': 'Reach', 'position': [0, 1, 0], 'components': [
            {'type': 'BoxCollider', 'isTrigger': True,
             'size': [size[0] + 2.5, 2, size[2] + 2 * REACH_AHEAD]}]}]}


def knockovers(c):
    # Cones along both road edges up to the finish, 1.5 m out on the verge (the car keeps to the
    # centre line, so it never reaches them), and a barrier of crates across the road past the
    # last waypoint, where the car brakes, and ploughs through it.
    finish = float(c['finish'])
    end = finish + c['runout']
    triggers = list(c['nitros']) + [finish, finish + CUE_AFTER]
    out = []
    x = ROAD_WIDTH / 2 + 1.5
    z = 100.0
    k = 0
    while z < finish - KNOCK_CLEAR:
        if all(abs(z - t) >= KNOCK_CLEAR for t in triggers):
            for side in (-1, 1):
                out.append(knockover('Cone %d%s' % (k, 'L' if side < 0 else 'R'), (side * x, 0, z),
                                     *CONE))
            k += 1
        z += KNOCK_EVERY
    # The barrier: crates as wide as a car and taller than it, so the car on its line meets one
    # squarely. A car moves a metre or more per physics step here and the physics sweeps
    # nothing, so the first contact is found with the car already inside the prop and the prop
    # is pushed out along the shallowest way: a prop lower or narrower than the car would be
    # pressed into the ground or aside, and only one it is deep inside across and up and down is
    # thrown ahead. Crates deeper along the road than the car moves in one step meet it before
    # it is in them deeper across than along, wherever the barrier stands (1.2 m deep crates
    # let the car shoulder through at some placements, depending on where the steps fell).
    # Barrels flank it.
    for i, bx in enumerate((-2.2, 0.0, 2.2)):
        out.append(knockover('Crate %d' % (i + 1), (bx, 0, end + BARRIER_AFTER), *CRATE))
    for i, bx in enumerate((-4.8, 4.8)):
        out.append(knockover('Barrel %d' % (i + 1), (bx, 0, end + BARRIER_AFTER), *BARREL))
    return [{'name': 'Knock-overs', 'children': out}]


# The finish view's parade: car number, the switch that turns its controller on, m past the
# last waypoint.
PARADE = ((5, 'SelfActivate', 150.0), (9, 'ActivateAICars', 165.0))
PARADE_X = 12.0      # m right of the centre line: the parade drives on the verge, off the road
PARADE_SPEED = 40.0  # km/h: the AI driver's limit for the parade
# What of a garage car the parade leaves out: it is scenery, not the player's car.
PARADE_DROPS = ('HoldSpeed', 'AudioPlayer', 'CarCard')


def parade_car(template, number, switch, at, route):
    # A garage car parked with its controller off, driven by its own AI driver along its own
    # route once `switch` (ActivateAICars or SelfActivate) turns the controller on: that happens
    # on the switch's first frame, which comes when the finish view is shown. No game layer, no
    # speed hold, no card, not tagged "Player".
    c = copy.deepcopy(template)
    name = 'Parade Car %d' % number
    prefix = 'Finish View/' + name + '/'
    inner = set()

    def collect(o, pre):
        for ch in o.get('children', []):
            inner.add(pre + ch['name'])
            collect(ch, pre + ch['name'] + '/')
    collect(c, '')
    c['children'] = [ch for ch in c['children'] if not ch['name'].startswith('Nitro Flame')]

    # References inside a template are paths from its root; in a scene they are from the scene's.
    def rebase(v):
        if isinstance(v, list):
            return [rebase(x) for x in v]
        return prefix + v if isinstance(v, str) and v in inner else v

    def walk(o):
        for comp in o.get('components', []):
            for k in list(comp):
                comp[k] = rebase(comp[k])
        for ch in o.get('children', []):
            walk(ch)
    walk(c)
    c['name'] = name
    c.pop('tag', None)
    c['position'] = list(at)
    c['rotation'] = [0, 180, 0]
    comps = []
    for comp in c['components']:
        if comp['type'] in PARADE_DROPS:
            continue
        if comp['type'] == 'VTX_CarControllerV3':
            comp = dict(comp, enabled=False, useGameLayer=False)
        if comp['type'] == 'VTX_AICarController':
            comp = dict(comp, waypoints=route, maximumSpeed=PARADE_SPEED)
        comps.append(comp)
    c['components'] = comps + [{'type': switch}]
    return c


def finish_view(c, look, cars):
    # Past the finish the view goes to the finish view: a camera up beside the road just past the
    # line, looking down the run-out as the car brakes to a stop, and a parade of two garage cars
    # that comes up the verge towards it once the view comes on. The volume just
    # past the line plays the player camera's "CamAnim" and 1 s later hides the player camera and
    # shows the finish view (tag "PlayerCam2"); the view has its own confetti, which plays then.
    finish = float(c['finish'])
    end = finish + c['runout']
    at = (-12.0, 5.0, finish + 40.0)
    look_at = (6.0, 0.0, end + 100.0)
    dx, dy, dz = (look_at[i] - at[i] for i in range(3))
    yaw = math.degrees(math.atan2(dx, dz))
    pitch = math.degrees(math.atan2(-dy, math.hypot(dx, dz)))
    lens = {'name': 'Lens', 'position': list(at), 'rotation': [round(pitch, 3), round(yaw, 3), 0],
            'components': [{'type': 'Camera', 'fieldOfView': 50, 'farClip': 3500,
                            'clearColor': list(look['sky']) + [1]},
                           {'type': 'AudioListener'}],
            'children': [
        {'name': 'Confetti L', 'position': [-2.5, 1.5, 8],
         'components': [dict(fx((1, 0.85, 0.1, 1), 0.12, False, 2.5), playOnEnable=True)]},
        {'name': 'Confetti R', 'position': [2.5, 1.5, 8],
         'components': [dict(fx((1, 0.2, 0.6, 1), 0.12, False, 2.5), playOnEnable=True)]}]}
    start = end + PARADE[0][2]
    route = {'name': 'Parade Route', 'children': [
        {'name': 'P%d' % i, 'position': [PARADE_X, 0, z]}
        for i, z in enumerate((start + 30.0, (start + finish) / 2, finish + 70.0))]}
    parade = [parade_car(cars[n], n, switch, (PARADE_X, 0.6, end + past),
                         'Finish View/Parade Route') for n, switch, past in PARADE]
    view = {'name': 'Finish View', 'tag': 'PlayerCam2', 'children': [lens, route] + parade}
    # The cue comes first: its first frame hides the view before anything in the view has had
    # one, so the parade's switches wait for the hand-over.
    cue = {'name': 'Camera Cue', 'position': [0, 2, finish + CUE_AFTER], 'components': [
        {'type': 'BoxCollider', 'isTrigger': True, 'size': [14, 6, 2]},
        {'type': 'ActivateCamAnim'}]}
    return [cue, view]
