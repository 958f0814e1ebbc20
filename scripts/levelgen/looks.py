# The scenery a level's row names by its "look": ground, road and sky colours, what lines the
# road and how often, and the hills on the horizon.
#   ground, road, sky  colours (the sky is the player camera's clear colour)
#   prop, spacing, offset  the roadside prop, metres between props, metres from the centre line
#   hills  colour of the distant hills (drawn only)
#   card  the colour of the level's card in the level selector
#   post   the marker posts close along both road edges, a post every POST_EVERY m so the
#          roadside streams past at 200 km/h: its colour and its reflector's


def part(name, at, size, color):
    # A box of a roadside prop: its offset from the prop's foot, size and colour.
    return dict(name=name, at=at, size=size, color=color)


TREE = [part('Trunk', (0, 1.5, 0), (0.5, 3, 0.5), (0.4, 0.26, 0.13)),
        part('Crown', (0, 4, 0), (3, 3, 3), (0.15, 0.45, 0.15))]
CACTUS = [part('Stem', (0, 2, 0), (0.7, 4, 0.7), (0.3, 0.55, 0.25)),
          part('Arm', (0.7, 2.4, 0), (1.2, 0.5, 0.5), (0.3, 0.55, 0.25))]
SNOW_POLE = [part('Pole', (0, 1.5, 0), (0.2, 3, 0.2), (0.9, 0.15, 0.1)),
             part('Drift', (0, 0.3, 0), (2.5, 0.6, 2), (0.95, 0.96, 1))]
ROCK = [part('Rock', (0, 1, 0), (3, 2, 2.5), (0.5, 0.38, 0.3)),
        part('Pebble', (1.8, 0.4, 1), (1, 0.8, 1), (0.55, 0.42, 0.33))]
LAMP = [part('Mast', (0, 3, 0), (0.25, 6, 0.25), (0.6, 0.6, 0.65)),
        part('Light', (-0.8, 6, 0), (1.6, 0.3, 0.5), (1, 0.95, 0.6))]
PILLAR = [part('Pillar', (0, 3, 0), (1.5, 6, 1.5), (0.25, 0.08, 0.08)),
          part('Flame', (0, 6.4, 0), (0.9, 0.8, 0.9), (1, 0.45, 0.1))]

LOOKS = dict(
    meadow=dict(ground=(0.28, 0.5, 0.22), road=(0.22, 0.22, 0.24), sky=(0.45, 0.65, 0.9),
                hills=(0.2, 0.38, 0.25), card=(0.3, 0.72, 0.28), prop=TREE, spacing=45, offset=14,
                post=((0.92, 0.92, 0.9), (0.9, 0.15, 0.1))),
    desert=dict(ground=(0.78, 0.68, 0.42), road=(0.3, 0.28, 0.26), sky=(0.95, 0.75, 0.45),
                hills=(0.7, 0.5, 0.32), card=(0.95, 0.7, 0.25), prop=CACTUS, spacing=60, offset=15,
                post=((0.45, 0.3, 0.18), (1.0, 0.75, 0.1))),
    snow=dict(ground=(0.85, 0.88, 0.92), road=(0.62, 0.66, 0.72), sky=(0.75, 0.82, 0.9),
              hills=(0.9, 0.93, 0.97), card=(0.5, 0.78, 1.0), prop=SNOW_POLE, spacing=30, offset=8,
              post=((0.15, 0.15, 0.18), (0.95, 0.6, 0.1))),
    canyon=dict(ground=(0.42, 0.32, 0.25), road=(0.55, 0.42, 0.3), sky=(0.95, 0.5, 0.3),
                hills=(0.6, 0.3, 0.2), card=(0.9, 0.45, 0.2), prop=ROCK, spacing=70, offset=17,
                post=((0.85, 0.82, 0.75), (0.2, 0.45, 0.9))),
    night=dict(ground=(0.16, 0.18, 0.24), road=(0.1, 0.1, 0.12), sky=(0.05, 0.05, 0.2),
               hills=(0.08, 0.08, 0.14), card=(0.45, 0.38, 0.95), prop=LAMP, spacing=40, offset=8,
               post=((0.5, 0.52, 0.58), (1.0, 0.95, 0.5))),
    volcano=dict(ground=(0.35, 0.12, 0.1), road=(0.15, 0.13, 0.13), sky=(0.4, 0.05, 0.05),
                 hills=(0.22, 0.06, 0.05), card=(0.92, 0.18, 0.12), prop=PILLAR, spacing=50, offset=12,
                 post=((0.12, 0.1, 0.1), (1.0, 0.45, 0.1))),
)
