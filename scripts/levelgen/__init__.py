# The level generator: writes the level scenes (assets/Scenes/Level1 … and the LevelInterface
# they share) and the scene list (scene_list.py) from the game's content files, which it only
# reads:
#   assets/Config/Levels.json  the ladder: per level its scene, finish tag, fast-pass line and
#                              course (ladder.py reads and checks it)
#   assets/Cars/CarN.json      each garage car, the source of the showroom's display models and
#                              the finish view's parade (cars.py)
# One module per thing it builds: course.py (a level's course), interface.py (the camera, car
# selector, heads-up display and finish panel every level includes), showroom.py (the garage),
# menus.py (tuning, levels, settings, rating, links), on widgets.py's interface pieces and
# looks.py's scenery. main.py runs it; nothing runs when a module is imported.
