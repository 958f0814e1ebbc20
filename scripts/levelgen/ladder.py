# The level ladder, assets/Config/Levels.json: one row per level in ladder order, read here for
# what the scenes are built from. A row's "course" places everything on its level:
#   finish  distance of the finish line from the start line, m
#   nitros  the nitro pickups' distances from the start line, m
#   runout  metres past the finish to the AI driver's last waypoint; past it the driver brakes
#           to a stop, so the road goes on beyond it for the stop (course.STOPPING)
#   length  the road's length, m, from 50 m behind the start line
#   road, ground  surfaces: ground-material names of "VTX Assets/VTX_GroundMaterials"
#   look    the scenery, a key of looks.LOOKS
# and the row's "finishTag" tags the finish volume (a tag the car's finish handler knows: the
# sixth level reuses the fifth's), "fastPass" is the line the level's card shows, km/h, and
# "nextButtonTag" tags the finish panel's button that leads to the level (none for the first).
# The game reads the same rows; keys this module does not know are left to it.
import os

from levelgen import course
from levelgen.looks import LOOKS
from levelgen.refusal import Refusal, read_json, shown

FILE = 'Config/Levels.json'  # inside the assets folder
MATERIALS = 'VTX Assets/VTX_GroundMaterials.json'


def _number(v):
    return isinstance(v, (int, float)) and not isinstance(v, bool)


def read_ladder(assets):
    # The rows, checked: a row the scenes cannot be built from is refused, naming it.
    name = shown(assets, FILE)
    table = read_json(os.path.join(assets, FILE), name)
    rows = table.get('levels') if isinstance(table, dict) else None
    if not isinstance(rows, list) or not rows:
        raise Refusal(name, 'expected {"levels": [rows...]} with at least one row')
    materials = ground_materials(assets)
    scenes = set()
    finishes = {}
    nexts = {}
    for i, row in enumerate(rows):
        scene = row.get('scene') if isinstance(row, dict) else None
        where = '%s: levels[%d] (%s)' % (name, i, scene if isinstance(scene, str) else 'no scene')

        def refuse(why):
            raise Refusal(where, why)
        if not isinstance(row, dict):
            refuse('expected an object')
        if not isinstance(scene, str) or not scene:
            refuse('"scene" is the level\'s scene name, a string')
        if scene in scenes:
            refuse('scene "%s" comes twice' % scene)
        scenes.add(scene)
        if not isinstance(row.get('finishTag'), str):
            refuse('"finishTag" is the finish volume\'s tag, a string')
        if not _number(row.get('fastPass')):
            refuse('"fastPass" is the fast-pass line, km/h')
        if i > 0 and not isinstance(row.get('nextButtonTag'), str):
            refuse('"nextButtonTag" tags the finish panel\'s button to this level, a string')
        if i > 0 and nexts.setdefault(row['nextButtonTag'], i) != i:
            refuse('next-level button tag "%s" is levels[%d]\'s already'
                   % (row['nextButtonTag'], nexts[row['nextButtonTag']]))
        c = row.get('course')
        if not isinstance(c, dict):
            refuse('"course" is an object')
        for key in ('finish', 'runout', 'length'):
            if not _number(c.get(key)):
                refuse('course "%s" is a number of metres' % key)
        for key in ('road', 'ground'):
            if c.get(key) not in materials:
                refuse('course "%s" %r is not a ground material of "%s" (%s)'
                       % (key, c.get(key), MATERIALS, ', '.join(sorted(materials))))
        if c.get('look') not in LOOKS:
            refuse('look %r is not one of %s' % (c.get('look'), sorted(LOOKS)))
        if not isinstance(c.get('nitros'), list) or not all(_number(z) for z in c['nitros']):
            refuse('course "nitros" is a list of distances, m')
        why = course.problem(c)
        if why:
            refuse(why)
        # A finish volume opens the level after the one it ends, and the game shows a finish for
        # the tags of the levels that have one after them: every level but the last has a tag of
        # its own, and the last carries an earlier level's (Level6 carries Level5's).
        first = finishes.setdefault(row['finishTag'], i)
        last = i == len(rows) - 1
        if first != i and not last:
            refuse('finish tag "%s" is levels[%d]\'s already: only the last level may share one'
                   % (row['finishTag'], first))
        if first == i and last:
            refuse('finish tag "%s" is no earlier level\'s: the game shows a finish only for the '
                   'tag of a level with one after it, so the last level carries an earlier '
                   'level\'s' % row['finishTag'])
    return rows


def ground_materials(assets):
    table = read_json(os.path.join(assets, MATERIALS), shown(assets, MATERIALS))
    return {f.get('groundMaterial') for f in table.get('frictions', []) if isinstance(f, dict)}
