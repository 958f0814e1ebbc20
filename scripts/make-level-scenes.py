#!/usr/bin/env python3
# Writes the level scenes (assets/Scenes/Level1 … and the LevelInterface they share) and the scene
# list from the ladder table assets/Config/Levels.json and the car files assets/Cars/CarN.json:
# the package levelgen/ beside this script (levelgen/main.py says how to run it).
import os
import sys

sys.dont_write_bytecode = True  # run from the source tree: leave no caches in it
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from levelgen.main import main  # noqa: E402

if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
