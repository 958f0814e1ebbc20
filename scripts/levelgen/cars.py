# The garage's cars: assets/Cars/Car1.json, Car2.json … (numbers from 1 without a gap), each a
# car template that is the car's one source, edited by hand: its body, wheels, drivetrain and,
# in its CarCard component, the name and figures its showroom card shows (the game reads those
# from the file itself). The generator only reads them, for what the scenes draw of a car: the
# showroom's display models and the finish view's parade.
import copy
import math
import os
import re

from levelgen.refusal import Refusal, read_json, shown

FOLDER = 'Cars'  # inside the assets folder


def read_cars(assets):
    # {number: template}, Car1 … CarN.
    numbers = []
    for f in os.listdir(os.path.join(assets, FOLDER)):
        m = re.fullmatch(r'Car([1-9][0-9]*)\.json', f)
        if m:
            numbers.append(int(m.group(1)))
    numbers.sort()
    if not numbers:
        raise Refusal(shown(assets, FOLDER), 'no car files (Car1.json, Car2.json …)')
    gap = next((n for i, n in enumerate(numbers, start=1) if n != i), None)
    if gap is not None:
        raise Refusal(shown(assets, '%s/Car%d.json' % (FOLDER, gap)),
                      'car numbers run from 1 without a gap: there is no Car%d.json'
                      % (numbers.index(gap) + 1))
    cars = {}
    for n in numbers:
        name = shown(assets, '%s/Car%d.json' % (FOLDER, n))
        t = read_json(os.path.join(assets, FOLDER, 'Car%d.json' % n), name)
        if not isinstance(t, dict) or t.get('name') != 'Car%d' % n:
            raise Refusal(name, 'the root object is named %r: name it "Car%d" (the game knows a '
                          'car by its object\'s name: its tuning, ghost and dumps)'
                          % (t.get('name') if isinstance(t, dict) else None, n))
        chassis = [ch for ch in t.get('children', []) if ch.get('name') == 'Chassis']
        if not chassis or not footprint_of(chassis[0]):
            raise Refusal(name, 'no "Chassis" with a sized mesh (its body): the showroom sizes '
                          'its stand and room to the bodies')
        cars[n] = t
    return cars


def _meshes(o, base, out):
    # (position of the object, mesh renderer) for every mesh in `o`'s tree, positions summed
    # from `base` (no rotation or scale: the cars' parts carry none).
    at = [base[i] + (o.get('position') or [0, 0, 0])[i] for i in range(3)]
    for c in o.get('components', []):
        if c.get('type') == 'MeshRenderer':
            out.append((at, c))
    for ch in o.get('children', []):
        _meshes(ch, at, out)
    return out


def model_extent(template):
    # Lowest and highest points of a car template's meshes above its origin, m.
    lo, hi = 0.0, 0.0
    for at, c in _meshes(template, [0, 0, 0], []):
        half = c['radius'] if c.get('mesh') == 'cylinder' else c['size'][1] / 2
        lo = min(lo, at[1] - half)
        hi = max(hi, at[1] + half)
    return lo, hi


def footprint_of(chassis):
    # Half the width and half the length of the sized meshes of a car's chassis (its body), m,
    # about the car's centre; None when it has none.
    width = length = None
    for at, c in _meshes(chassis, [0, 0, 0], []):
        if 'size' not in c:
            continue
        w = abs(at[0]) + c['size'][0] / 2
        length_here = abs(at[2]) + c['size'][2] / 2
        width = w if width is None else max(width, w)
        length = length_here if length is None else max(length, length_here)
    return None if width is None else (width, length)


def footprint(template):
    chassis = next(ch for ch in template['children'] if ch.get('name') == 'Chassis')
    return footprint_of(chassis)


def corner_radius(template):
    # m from the car's centre to its body's corners: what its body sweeps as it turns.
    w, length = footprint(template)
    return math.hypot(w, length)


def meshes_only(o):
    # The visible part of a template object: its meshes, in place, and nothing else (no collider,
    # body, controller, wheel, sound or effect); None when nothing below it is drawn.
    kids = [c for c in (meshes_only(ch) for ch in o.get('children', [])) if c]
    comps = [copy.deepcopy(c) for c in o.get('components', []) if c['type'] == 'MeshRenderer']
    if not comps and not kids:
        return None
    r = {'name': o['name']}
    for key in ('position', 'rotation', 'scale'):
        if key in o:
            r[key] = copy.deepcopy(o[key])
    if comps:
        r['components'] = comps
    if kids:
        r['children'] = kids
    return r
