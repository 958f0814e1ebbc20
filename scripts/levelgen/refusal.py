import json
import os

REPO_ASSETS = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..',
                                            'assets'))


class Refusal(Exception):
    # Content the generator will not build from, with where it is and why: main prints
    # "make-level-scenes.py: <where>: <why>" and exits 2, having written nothing.
    def __init__(self, where, why):
        super().__init__('%s: %s' % (where, why))
        self.where = where
        self.why = why


def shown(assets, rel):
    # How messages name the file `rel` of the assets folder `assets`: "assets/<rel>" for the
    # repository's own, the whole path for another.
    if os.path.normpath(os.path.abspath(assets)) == REPO_ASSETS:
        return 'assets/' + rel
    return os.path.join(assets, rel)


def read_json(path, name):
    # The JSON document at `path`; `name` is how messages name the file.
    try:
        with open(path) as f:
            return json.load(f)
    except FileNotFoundError:
        raise Refusal(name, 'no such file') from None
    except json.JSONDecodeError as e:
        raise Refusal('%s:%d:%d' % (name, e.lineno, e.colno), e.msg) from None
