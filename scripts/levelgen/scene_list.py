# The scene list, assets/scenes.json: the ladder's scenes first, in ladder order (the game loads
# the level after a fast pass by its place in the list), then every other scene the list already
# names (the vehicle tools' and the engine's test scenes), in their order. A level taken out of
# the ladder keeps its place among the others until its name is taken out of the list too.
import os

from levelgen.refusal import Refusal, read_json, shown

FILE = 'scenes.json'  # inside the assets folder


def build(assets, ladder):
    name = shown(assets, FILE)
    table = read_json(os.path.join(assets, FILE), name)
    names = table.get('scenes') if isinstance(table, dict) else None
    if not isinstance(names, list) or not all(isinstance(n, str) for n in names):
        raise Refusal(name, 'expected {"scenes": [names...]}')
    levels = [row['scene'] for row in ladder]
    return {'scenes': levels + [n for n in names if n not in levels]}
