#!/usr/bin/env python3
# Prints the ladder as it plays: for every level and car, the finish speed of a fresh car held
# down the course from the start (no upgrades), against the level's fast-pass threshold. Use it
# after editing the LEVELS or CARS table of make-level-scenes.py (and running that script).
#
#   scripts/ladder-speeds.py [--build DIR] [--levels 1,2] [--cars 1,3,5] [--jobs N]
#
# Each run is its own `trapspeed play --headless` process on a scratch progress store.
import argparse, concurrent.futures, json, os, subprocess, sys, tempfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
THRESHOLDS = (210, 250, 285, 310, 340, 340)  # km/h, strictly above is a fast pass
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


def run(binary, level, car):
    with tempfile.TemporaryDirectory(prefix='ladder-') as data:
        script = os.path.join(data, 'run.txt')
        with open(script, 'w') as f:
            f.write(SCRIPT.format(car=car))
        base = [binary, '--data-dir', data, '--assets', os.path.join(ROOT, 'assets')]
        set_car = subprocess.run(base + ['store', 'set', '--int', 'carselected', str(car)],
                                 capture_output=True, text=True)
        if set_car.returncode != 0:
            return level, car, None, set_car.stderr.strip()
        played = subprocess.run(base + ['play', '--headless', '--quiet', '--scene',
                                        'Level%d' % level, '--script', script],
                                capture_output=True, text=True)
        if played.returncode != 0:
            return level, car, None, played.stderr.strip()
        value = json.loads(played.stdout.strip().split(' ', 1)[1])
        return level, car, value if isinstance(value, (int, float)) else None, None


def main():
    ap = argparse.ArgumentParser(description='finish speeds of fresh cars on every level')
    ap.add_argument('--build', default=os.path.join(ROOT, 'build'))
    ap.add_argument('--levels', default='1,2,3,4,5,6')
    ap.add_argument('--cars', default='1,2,3,4,5,6,7,8,9,10')
    ap.add_argument('--jobs', type=int, default=4)
    args = ap.parse_args()
    binary = os.path.join(args.build, 'src', 'app', 'trapspeed')
    if not os.access(binary, os.X_OK):
        sys.exit('ladder-speeds.py: %s: no game binary there (build first)' % binary)
    levels = numbers(args.levels, 1, 6, 'levels')
    cars = numbers(args.cars, 1, 10, 'cars')
    jobs = [(level, car) for level in levels for car in cars]
    results = {}
    failed = False
    with concurrent.futures.ThreadPoolExecutor(max(1, min(args.jobs, 4))) as pool:
        futures = [pool.submit(run, binary, level, car) for level, car in jobs]
        for done, future in enumerate(concurrent.futures.as_completed(futures), start=1):
            level, car, speed, error = future.result()
            results[level, car] = speed
            if error:
                failed = True
                sys.stderr.write('Level%d, car %d: %s\n' % (level, car, error))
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
                mark = '*' if speed > THRESHOLDS[level - 1] else ' '
                row.append('%6.1f%s ' % (speed, mark))
        print('%-6d %4d    %s' % (level, THRESHOLDS[level - 1], ''.join(row)))
    print('km/h at the finish, held from the start on a fresh store; * a fast pass '
          '(no run finishes: -)')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
