# make-level-scenes.py [--check] [--assets DIR]: writes the level scenes and the scene list from
# the ladder table and the car files of the assets folder (DIR, default the repository's
# assets/). Run it after editing assets/Config/Levels.json or a car's body or wheels; the scenes
# are committed.
#
# --check writes nothing: it builds the same files and exits 1, naming each committed one that
# differs from what it would write (the tests run it, so a table or car edited without running
# the generator, or a scene edited by hand, is caught). Content the scenes cannot be built from
# is refused before anything is written: exit 2 with a line naming the file, the row or car and
# the reason.
import argparse
import json
import os
import sys
import tempfile

from levelgen import course, interface, scene_list
from levelgen.cars import read_cars
from levelgen.ladder import read_ladder
from levelgen.refusal import REPO_ASSETS, Refusal, shown

NAME = 'make-level-scenes.py'


def scenes(assets):
    # {path inside the assets folder: JSON text} of every file the generator writes.
    ladder = read_ladder(assets)
    cars = read_cars(assets)
    for number, _, _ in course.PARADE:
        if number not in cars:
            raise Refusal(shown(assets, 'Cars/Car%d.json' % number),
                          'the finish view\'s parade drives car %d' % number)
    out = {'Scenes/LevelInterface.json': {'objects': interface.build(ladder, cars)}}
    for i, row in enumerate(ladder):
        out['Scenes/%s.json' % row['scene']] = {
            'include': ['LevelInterface'], 'objects': course.build(row, cars, first=(i == 0))}
    files = {path: json.dumps(value, indent=1) for path, value in out.items()}
    files[scene_list.FILE] = json.dumps(scene_list.build(assets, ladder))
    return files


def write(assets, files):
    # Each file replaced whole: a write cut short leaves the old one.
    for path, text in files.items():
        full = os.path.join(assets, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        fd, tmp = tempfile.mkstemp(dir=os.path.dirname(full), prefix='.' + os.path.basename(full))
        try:
            with os.fdopen(fd, 'w') as f:
                f.write(text)
            os.replace(tmp, full)
        except BaseException:
            os.unlink(tmp)
            raise


def stale(assets, files):
    # The files whose committed text differs from `files` (or that are missing).
    out = []
    for path, text in files.items():
        try:
            with open(os.path.join(assets, path)) as f:
                same = f.read() == text
        except FileNotFoundError:
            same = False
        if not same:
            out.append(path)
    return out


def main(argv):
    ap = argparse.ArgumentParser(prog=NAME, description='writes the level scenes from '
                                 'assets/Config/Levels.json and assets/Cars/CarN.json')
    ap.add_argument('--check', action='store_true',
                    help='write nothing; exit 1 naming each committed scene that differs')
    ap.add_argument('--assets', default=REPO_ASSETS,
                    help='the assets folder (default: %(default)s)')
    args = ap.parse_args(argv)
    try:
        files = scenes(args.assets)
    except Refusal as r:
        sys.stderr.write('%s: %s: %s\n' % (NAME, r.where, r.why))
        return 2
    if not args.check:
        write(args.assets, files)
        return 0
    differ = stale(args.assets, files)
    for path in differ:
        print('%s: differs from what scripts/%s writes from the ladder table and the car files; '
              'run the script and commit both' % (shown(args.assets, path), NAME))
    return 1 if differ else 0
