#!/usr/bin/env python3
# Prints the ladder as it plays: for every level and car, the finish speed of a fresh car held
# down the course from the start (no upgrades), against the level's fast-pass line. Use it after
# editing the ladder table assets/Config/Levels.json or a car file assets/Cars/CarN.json (and
# running make-level-scenes.py).
#
#   scripts/ladder-speeds.py [--build DIR] [--levels 1,2] [--cars 1,3,5] [--jobs N]
#
# Levels are the rows of the ladder table, in its order; cars the car files. Each run is its own
# `trapspeed play --headless` process on a scratch progress store.
import argparse, concurrent.futures, json, os, re, subprocess, sys, tempfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
ASSETS = os.path.join(ROOT, 'assets')


def ladder():
    # (scene, fast-pass line in km/h: strictly above is a fast pass) per row, in ladder order.
    with open(os.path.join(ASSETS, 'Config', 'Levels.json')) as f:
        return [(row['scene'], row['fastPass']) for row in json.load(f)['levels']]


def car_count():
    # Car1.json … CarN.json: the generator refuses a gap, so the highest number is the count.
    numbers = [int(m.group(1)) for m in (re.fullmatch(r'Car([1-9][0-9]*)\.json', f)
                                         for f in os.listdir(os.path.join(ASSETS, 'Cars'))) if m]
    return max(numbers, default=0)
SCRIPT = '''frames 2
click PlayBut
frames 1
pointer down
wait 90
print /objects/Car{car}/components/VTX_CarControllerV3/caughtspeed
'''


def numbers(text, lo, hi, what):
    try:
        values = [int(v) for v in text.split(',') if v]
    except ValueError:
        sys.exit('ladder-speeds.py: --%s: expected numbers separated by commas' % what)
    if not values or any(v < lo or v > hi for v in values):
        sys.exit('ladder-speeds.py: --%s: each number from %d to %d' % (what, lo, hi))
    return values


def run(binary, scene, car):
    with tempfile.TemporaryDirectory(prefix='ladder-') as data:
        script = os.path.join(data, 'run.txt')
        with open(script, 'w') as f:
            f.write(SCRIPT.format(car=car))
        base = [binary, '--data-dir', data, '--assets', ASSETS]
        set_car = subprocess.run(base + ['store', 'set', '--int', 'carselected', str(car)],
                                 capture_output=True, text=True)
        if set_car.returncode != 0:
            return scene, car, None, set_car.stderr.strip()
        played = subprocess.run(base + ['play', '--headless', '--quiet', '--scene', scene,
                                        '--script', script],
                                capture_output=True, text=True)
        if played.returncode != 0:
            return scene, car, None, played.stderr.strip()
        value = json.loads(played.stdout.strip().split(' ', 1)[1])
        return scene, car, value if isinstance(value, (int, float)) else None, None


def main():
    ap = argparse.ArgumentParser(description='finish speeds of fresh cars on every level')
    ap.add_argument('--build', default=os.path.join(ROOT, 'build'))
    ap.add_argument('--levels', help='levels by number in the ladder (default: all)')
    ap.add_argument('--cars', help='car numbers (default: all)')
    ap.add_argument('--jobs', type=int, default=4)
    args = ap.parse_args()
    rows = ladder()
    cars_there = car_count()
    binary = os.path.join(args.build, 'src', 'app', 'trapspeed')
    if not os.access(binary, os.X_OK):
        sys.exit('ladder-speeds.py: %s: no game binary there (build first)' % binary)
    levels = numbers(args.levels, 1, len(rows), 'levels') if args.levels else list(
        range(1, len(rows) + 1))
    cars = numbers(args.cars, 1, cars_there, 'cars') if args.cars else list(
        range(1, cars_there + 1))
    jobs = [(level, car) for level in levels for car in cars]
    results = {}
    failed = False
    with concurrent.futures.ThreadPoolExecutor(max(1, min(args.jobs, 4))) as pool:
        futures = {pool.submit(run, binary, rows[level - 1][0], car): (level, car)
                   for level, car in jobs}
        for done, future in enumerate(concurrent.futures.as_completed(futures), start=1):
            level, car = futures[future]
            scene, _, speed, error = future.result()
            results[level, car] = speed
            if error:
                failed = True
                sys.stderr.write('%s, car %d: %s\n' % (scene, car, error))
            sys.stderr.write('\r%d/%d runs' % (done, len(jobs)))
    sys.stderr.write('\n')
    print('level  pass >  ' + ''.join('car%-5d' % c for c in cars))
    for level in levels:
        row = []
        for car in cars:
            speed = results[level, car]
            if not speed:  # the run failed, or the car never left the finish volume
                row.append('   -    ')
            else:
                mark = '*' if speed > rows[level - 1][1] else ' '
                row.append('%6.1f%s ' % (speed, mark))
        print('%-6d %4g    %s' % (level, rows[level - 1][1], ''.join(row)))
    print('km/h at the finish, held from the start on a fresh store; * a fast pass '
          '(no run finishes: -)')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
