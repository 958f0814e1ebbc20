# The menus of every level: the menu bar on the pre-run bar, the garage (showroom.py) with its
# tuning panel, the level selector, settings, the rating prompt, the outside links and the ghost
# of the best run, and the "Menus" object carrying their behaviours.
from levelgen.panels import BAR, GHOST, MENU_BAR, MENUS, close_button, pager, pager_members
from levelgen import showroom
from levelgen.looks import LOOKS
from levelgen.widgets import act, backdrop, bound, modal, switch, text, ui

LEVELS = 'Canvas/Levels'
SETTINGS = 'Canvas/Settings'
LINKS = 'Canvas/Links'
# The tuning panel's settings: object name, label, what it changes, TuningStep setting, step,
# minimum, maximum. Cambers in degrees, travels in metres (never below the 0.05 m floor the
# tuning keeps).
TUNING = (('Front Camber', 'FRONT CAMBER', 'LEANS THE FRONT WHEELS IN OR OUT AT THE TOP',
           'FrontCamber', 0.5, -5.0, 5.0),
          ('Rear Camber', 'REAR CAMBER', 'LEANS THE REAR WHEELS IN OR OUT AT THE TOP',
           'RearCamber', 0.5, -5.0, 5.0),
          ('Front Travel', 'FRONT TRAVEL', 'HOW FAR THE FRONT WHEELS MOVE UP AND DOWN',
           'FrontSuspensionsDistance', 0.02, 0.05, 0.4),
          ('Rear Travel', 'REAR TRAVEL', 'HOW FAR THE REAR WHEELS MOVE UP AND DOWN',
           'RearSuspensionsDistance', 0.02, 0.05, 0.4))
TUNING_SIZE = (1000, 820)


def menu_bar():
    # The four menu buttons in a group of their own, down the top left corner, clear of the
    # shop's row along the bottom: the rating prompt hides this group only, since hiding the
    # whole pre-run bar at the start would hide it from the speed hold's first-frame lookup (it
    # finds the bar by its tag among shown objects).
    out = []
    for i, (tag, label, panel) in enumerate((('OpenGarage', 'GARAGE', showroom.GARAGE),
                                             ('OpenLevels', 'LEVELS', LEVELS),
                                             ('OpenSettings', 'SETTINGS', SETTINGS),
                                             ('OpenLinks', 'MORE', LINKS))):
        name = label.capitalize()
        out.append(ui(name, tag, (0, 0), (170, 66 + i * 92), (280, 76),
                      switch(MENU_BAR + '/' + name, panel, BAR, 'Open', label)))
    return [ui('MenuBar', None, (0.5, 0.5), (0, 0), (10, 10), [], out)]


def tuning():
    # The car it tunes by name, then one row per setting: its name and what it changes, -, the
    # car's current value, +. Each press steps the value (TuningStep) and saves the car's four
    # values (SaveStats), so they come back in every level. Under the rows the car's run on this
    # level as tuned against its own values, both measured (TuningPanel).
    panel = showroom.TUNING

    def row(i, name, label, help_text, setting, step, lo, hi):
        path = panel + '/' + name
        y = -205 + i * 95
        stepper = {'type': 'TuningStep', 'setting': setting, 'step': step, 'minimum': lo,
                   'maximum': hi, 'Label': path + '/Value'}

        def press(op):
            return [act(path, 'TuningStep', op), act(MENUS, 'SaveStats', 'Saves')]
        return ui(name, None, (0.5, 0.5), (0, y), (920, 86), [stepper], [
            ui('Name', None, (0.5, 0.5), (-240, y - 15), (470, 46), [text(label, 34)]),
            ui('Help', None, (0.5, 0.5), (-240, y + 21), (470, 28),
               [text(help_text, 21, (0.8, 0.84, 0.92, 1))]),
            ui('Minus', None, (0.5, 0.5), (100, y), (90, 70), [bound('-', press('Decrease'))]),
            ui('Value', None, (0.5, 0.5), (250, y), (200, 60), [text('--', 38, (1, 0.9, 0.3, 1))]),
            ui('Plus', None, (0.5, 0.5), (400, y), (90, 70), [bound('+', press('Increase'))])])
    card = {'type': 'TuningPanel', 'CarName': panel + '/Car', 'Stock': panel + '/Stock',
            'Tuned': panel + '/Tuned'}
    return ui('Tuning', None, (0.5, 0.5), (0, 0), TUNING_SIZE, [backdrop(), card],
              [ui('Heading', None, (0.5, 0.5), (0, -350), (800, 70),
                  [text('TUNING', 64, (1, 0.85, 0.2, 1))]),
               ui('Car', None, (0.5, 0.5), (0, -288), (900, 52), [text('', 44)])] +
              [row(i, *r) for i, r in enumerate(TUNING)] +
              [ui('Stock', None, (0.5, 0.5), (0, 148), (960, 36),
                  [text('', 28, (0.85, 0.88, 0.95, 1))]),
               ui('Tuned', None, (0.5, 0.5), (0, 186), (960, 36), [text('', 30, (1, 0.9, 0.3, 1))]),
               ui('Load', None, (0.5, 0.5), (-200, 250), (340, 90),
                  [bound('LOAD', [act(MENUS, 'LoadStats', 'Loadtuning')])]),
               ui('Save', None, (0.5, 0.5), (200, 250), (340, 90),
                  [bound('SAVE', [act(MENUS, 'SaveStats', 'Saves')], (0.2, 0.75, 0.3, 1))]),
               close_button(panel, showroom.GARAGE, (0, 360), 'BACK')], shown=False)


def km_h(line):
    return '%d km/h' % line if line == int(line) else '%g km/h' % line


# A level card: a frame in the level's colour round its picture (the level's start view, 2:1),
# its number over the picture's sky, and under it the line and the player's best there.
CARD_AT, CARD_SIZE = (0, -45), (800, 520)
PICTURE_AT, PICTURE_SIZE = (0, -105), (770, 385)
LEVEL_SELECT_Y = 280


def level_card(k, row):
    # A page of the level selector; its LevelCard fills the picture, the line and the best each
    # time the page shows.
    page = LEVELS + '/LevelImg%d' % k
    card = {'type': 'LevelCard', 'level': k, 'Picture': page + '/Picture',
            'Threshold': page + '/Threshold', 'Best': page + '/Best'}
    under = PICTURE_AT[1] + PICTURE_SIZE[1] / 2  # the picture's lower edge
    return ui('LevelImg%d' % k, None, (0.5, 0.5), CARD_AT, CARD_SIZE,
              [backdrop(tuple(LOOKS[row['course']['look']]['card']) + (1,)), card],
              [ui('Picture', None, (0.5, 0.5), PICTURE_AT, PICTURE_SIZE,
                  [{'type': 'ScenePicture', 'scene': row['scene']}]),
               ui('Number', None, (0.5, 0.5), (0, PICTURE_AT[1] - 140), (680, 90),
                  [text('LEVEL %d' % k, 72)]),
               ui('Info', None, (0.5, 0.5), (0, under + 56), (770, 100),
                  [backdrop()]),
               ui('Line Label', None, (0.5, 0.5), (-110, under + 32), (420, 44),
                  [text('FAST PASS ABOVE', 32)]),
               ui('Threshold', None, (0.5, 0.5), (170, under + 32), (220, 44),
                  [text(km_h(row['fastPass']), 38, (1, 0.9, 0.3, 1))]),
               ui('Best', None, (0.5, 0.5), (0, under + 78), (760, 40),
                  [text('', 30, (0.85, 0.88, 0.95, 1))])],
              shown=(k == 1))


def levels(ladder):
    return ui('Levels', None, (0.5, 0.5), (0, 0), (1200, 820), [backdrop()],
              [ui('Heading', None, (0.5, 0.5), (0, -340), (800, 70),
                  [text('LEVELS', 64, (1, 0.85, 0.2, 1))])] +
              pager('LevelSelector', len(ladder), lambda k: level_card(k, ladder[k - 1]),
                    lambda k: act(MENUS, 'LevelSelector', 'LoadLVL%d' % k), None,
                    select_y=LEVEL_SELECT_Y, select_h=100) +
              [close_button(LEVELS)], shown=False)


def settings():
    def toggle(name, label, op, show, y, shown, target=(MENUS, 'Settings')):
        # a switch that runs `op` and swaps itself for its counterpart `show`
        return ui(name, None, (0.5, 0.5), (200, y), (380, 72),
                  switch(SETTINGS + '/' + name, SETTINGS + '/' + show, SETTINGS + '/' + name,
                         'Open', label, extra=[act(target[0], target[1], op)]), shown=shown)

    def label(name, words, y):
        return ui(name, None, (0.5, 0.5), (-220, y), (360, 56), [text(words, 40)])
    rows = (-245, -160, -75, 10, 95)
    return ui('Settings', None, (0.5, 0.5), (0, 0), (1000, 800), [backdrop(), modal()],
              [ui('Heading', None, (0.5, 0.5), (0, -330), (800, 70),
                  [text('SETTINGS', 64, (1, 0.85, 0.2, 1))]),
               label('Sound Label', 'SOUND', rows[0]),
               toggle('AudioOFF', 'SOUND ON', 'Mute', 'AudioON', rows[0], True),
               toggle('AudioON', 'MUTED', 'Sound', 'AudioOFF', rows[0], False),
               label('Graphics Label', 'GRAPHICS', rows[1]),
               toggle('Low', 'HIGH', 'LowGraphics', 'High', rows[1], True),
               toggle('High', 'LOW', 'HighGraphics', 'Low', rows[1], False),
               # the ghost of the level's best run, the photo finish and the music: their
               # switches live in the data folder, not the store
               label('Ghost Label', 'GHOST CAR', rows[2]),
               toggle('GhostOFF', 'GHOST ON', 'HideGhost', 'GhostON', rows[2], True,
                      (GHOST, 'Ghost')),
               toggle('GhostON', 'GHOST OFF', 'ShowGhost', 'GhostOFF', rows[2], False,
                      (GHOST, 'Ghost')),
               label('Photo Finish Label', 'PHOTO FINISH', rows[3]),
               toggle('PhotoFinishOFF', 'REPLAY ON', 'TurnOff', 'PhotoFinishON', rows[3], True,
                      ('Photo Finish', 'PhotoFinish')),
               toggle('PhotoFinishON', 'REPLAY OFF', 'TurnOn', 'PhotoFinishOFF', rows[3], False,
                      ('Photo Finish', 'PhotoFinish')),
               label('Music Label', 'MUSIC', rows[4]),
               toggle('MusicOFF', 'MUSIC ON', 'TurnOff', 'MusicON', rows[4], True,
                      ('Music', 'Music')),
               toggle('MusicON', 'MUSIC OFF', 'TurnOn', 'MusicOFF', rows[4], False,
                      ('Music', 'Music')),
               ui('Home', None, (0.5, 0.5), (-250, 250), (380, 96),
                  [bound('FIRST LEVEL', [act(MENUS, 'Settings', 'Nextlvl'),
                                         act(MENUS, 'LevelSelector', 'LoadLVL1')])]),
               ui('Privacy', None, (0.5, 0.5), (250, 250), (380, 96),
                  [bound('PRIVACY POLICY', [act(MENUS, 'Settings', 'OpenPrivacyPolicy')])]),
               close_button(SETTINGS, BAR, (440, -330))], shown=False)


def rating():
    # It comes up over the pre-run bar; while it is up nothing beneath it takes a press.
    return ui('RatePanel', None, (0.5, 0.5), (0, 0), (900, 520), [backdrop(), modal(dims=True)],
              [ui('Heading', None, (0.5, 0.5), (0, -170), (800, 70),
                  [text('ENJOYING TRAP SPEED?', 56, (1, 0.85, 0.2, 1))]),
               ui('Rate', None, (0.5, 0.5), (-200, 80), (340, 110),
                  [bound('RATE US', [act(MENUS, 'RateUs', 'RateIT')], (0.2, 0.75, 0.3, 1))]),
               close_button('Canvas/RatePanel', MENU_BAR, (200, 80), 'LATER')], shown=False)


def links():
    entries = (('Video', 'VIDEOS', 'YTBLink'), ('More Games', 'MORE GAMES', 'MoreGamesGooglePlay'),
               ('Page', 'FOLLOW US', 'FBLink'), ('Privacy', 'PRIVACY POLICY', 'PrivacyPolicy'))
    return ui('Links', None, (0.5, 0.5), (0, 0), (900, 640), [backdrop(), modal()],
              [ui('Heading', None, (0.5, 0.5), (0, -250), (800, 70),
                  [text('MORE', 64, (1, 0.85, 0.2, 1))])] +
              [ui(n, None, (0.5, 0.5), (0, -130 + i * 100), (520, 86),
                  [bound(label, [act(MENUS, 'Links', op)])])
               for i, (n, label, op) in enumerate(entries)] +
              [close_button(LINKS, BAR, (390, -250))], shown=False)


def ghost():
    # the ghost car of the best run, drawn only; it sets its switch's buttons and the finish
    # panel's ghost speed itself
    return {'name': 'Ghost', 'components': [{'type': 'Ghost', 'GhostOn': SETTINGS + '/GhostON',
                                             'GhostOff': SETTINGS + '/GhostOFF',
                                             'FinishPanel': 'Canvas/Finish Panel',
                                             'speedAt': [330, -195]}]}


def panels(camera, ladder, cars):
    # The canvas's menu panels, in drawing order. Each takes every press while it is open.
    out = [showroom.garage(camera, cars), tuning(), levels(ladder), settings(), rating(), links()]
    for panel in out:
        if not any(c['type'] == 'UiModal' for c in panel['components']):
            panel['components'].append(modal())
    return out + [ghost()]


def behaviours(ladder, cars):
    # The "Menus" object: the showroom, the level selector and the other menus' behaviours.
    sel = pager_members({'type': 'LevelSelector'}, LEVELS, 'LevelImg', len(ladder))
    return {'name': MENUS, 'components': [
        showroom.panel_fields(len(cars)), sel,
        {'type': 'Settings', 'AudioON': SETTINGS + '/AudioON', 'AudioOFF': SETTINGS + '/AudioOFF',
         'High': SETTINGS + '/High', 'Low': SETTINGS + '/Low'},
        {'type': 'RateUs', 'RateUSPanel': 'Canvas/RatePanel', 'UIButtons': MENU_BAR},
        {'type': 'Links'}, {'type': 'LoadStats'}, {'type': 'SaveStats'}]}
