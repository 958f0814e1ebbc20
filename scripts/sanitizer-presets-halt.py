#!/usr/bin/env python3
"""Every build preset that turns on the undefined-behaviour sanitizer stops at the first report.

A report that only prints scrolls by in a test log and the test still passes; CI's sanitizer
build halts on it, and so must every preset a developer builds with. For each configure preset
(in CMakePresets.json, with what it inherits) whose CMAKE_CXX_FLAGS ask for -fsanitize=...
undefined, a program with one signed overflow is built with exactly those flags by the preset's
compiler and run with no UBSAN_OPTIONS set: it must end with a failure status, not carry on.

    scripts/sanitizer-presets-halt.py [CMakePresets.json]

Exit 0 when every such preset halts, 1 naming each that does not, 77 (skipped) when no
compiler here can build with the sanitizers.
"""
import json
import os
import shlex
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PROGRAM = r'''
#include <climits>
#include <cstdio>
int main(int argc, char**) {
    int x = INT_MAX;
    x += argc;  // overflows: undefined behaviour the sanitizer reports
    std::printf("carried on with %d\n", x);
    return 0;
}
'''


def preset_variables(presets, name):
    """The cache variables of configure preset `name`, inherited ones first."""
    by_name = {p['name']: p for p in presets}
    variables = {}
    preset = by_name[name]
    parents = preset.get('inherits', [])
    for parent in [parents] if isinstance(parents, str) else parents:
        variables.update(preset_variables(presets, parent))
    variables.update(preset.get('cacheVariables', {}))
    return variables


def asks_for_ubsan(flags):
    for flag in flags:
        if flag.startswith('-fsanitize=') and 'undefined' in flag[len('-fsanitize='):].split(','):
            return True
    return False


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, 'CMakePresets.json')
    with open(path) as f:
        presets = json.load(f).get('configurePresets', [])
    env = {k: v for k, v in os.environ.items() if k != 'UBSAN_OPTIONS'}
    checked, failed, built = 0, [], False
    with tempfile.TemporaryDirectory(prefix='ubsan-presets-') as tmp:
        source = os.path.join(tmp, 'overflow.cpp')
        with open(source, 'w') as f:
            f.write(PROGRAM)
        for preset in presets:
            if preset.get('hidden'):
                continue
            variables = preset_variables(presets, preset['name'])
            flags = shlex.split(str(variables.get('CMAKE_CXX_FLAGS', '')))
            if not asks_for_ubsan(flags):
                continue
            checked += 1
            compiler = str(variables.get('CMAKE_CXX_COMPILER', 'c++'))
            exe = os.path.join(tmp, preset['name'])
            compiled = subprocess.run([compiler, *flags, '-O0', source, '-o', exe],
                                      capture_output=True, text=True)
            if compiled.returncode != 0:
                print('%s: %s cannot build with its flags here: %s' %
                      (preset['name'], compiler, compiled.stderr.strip()[:300]))
                continue
            built = True
            ran = subprocess.run([exe], capture_output=True, text=True, env=env)
            reported = 'runtime error' in ran.stderr
            if not reported:
                failed.append('%s: the sanitizer reported nothing (%s)' %
                              (preset['name'], ran.stderr.strip()[:200]))
            elif ran.returncode == 0:
                failed.append('%s: reported undefined behaviour and carried on (exit 0); '
                              'add -fno-sanitize-recover=undefined to its CMAKE_CXX_FLAGS' %
                              preset['name'])
    if checked == 0:
        print('no preset turns the undefined-behaviour sanitizer on')
        return 1
    if not built:
        print('skipped: no compiler here builds with the sanitizers')
        return 77
    for line in failed:
        print(line)
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
