# The menus of every level: the menu bar on the pre-run bar, the garage (showroom.py) with its
# tuning panel, the level selector, settings, the rating prompt, the outside links and the ghost
# of the best run, and the "Menus" object carrying their behaviours.
from levelgen.panels import BAR, GHOST, MENU_BAR, MENUS, close_button, pager, pager_members
from levelgen import showroom
from levelgen.looks import LOOKS
from levelgen.widgets import FINGER, act, backdrop, bound, modal, on_phone, switch, text, ui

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
        # On a phone's screen a fingertip tall, starting lower, under the level's line and the
        # progress bar across the top of a portrait screen.
        out.append(on_phone(ui(name, tag, (0, 0), (170, 66 + i * 92), (280, 76),
                               switch(MENU_BAR + '/' + name, panel, BAR, 'Open', label)),
                            (170, 250 + i * 140), (280, FINGER)))
    return [ui('MenuBar', None, (0.5, 0.5), (0, 0), (10, 10), [], out)]


def tuning():
    # The car it tunes by name, then one row per setting: its name and what it changes, -, the
    # car's current value, +. Each press steps the value (TuningStep) and saves the car's four
    # values (SaveStats), so they come back in every level. Under the rows the car's run on this
    # level as tuned against its own values, both measured (TuningPanel).
    panel = showroom.TUNING

    def row(i, name, label, help_text, setting, step, lo, hi):
        # On a phone's screen the rows stand further apart, for steppers a fingertip each way.
        path = panel + '/' + name
        y = -205 + i * 95
        py = -285 + i * 140

        def at(o, dx, w=None, h=None):
            r = o['components'][0]
            return on_phone(o, (dx, py + (r['position'][1] - y)),
                            (w or r['size'][0], h or r['size'][1]))
        stepper = {'type': 'TuningStep', 'setting': setting, 'step': step, 'minimum': lo,
                   'maximum': hi, 'Label': path + '/Value'}

        def press(op):
            return [act(path, 'TuningStep', op), act(MENUS, 'SaveStats', 'Saves')]
        return at(ui(name, None, (0.5, 0.5), (0, y), (920, 86), [stepper], [
            at(ui('Name', None, (0.5, 0.5), (-240, y - 15), (470, 46), [text(label, 34)]), -240),
            at(ui('Help', None, (0.5, 0.5), (-240, y + 21), (470, 28),
                  [text(help_text, 21, (0.8, 0.84, 0.92, 1))]), -240),
            at(ui('Minus', None, (0.5, 0.5), (100, y), (90, 70), [bound('-', press('Decrease'))]),
               100, FINGER, FINGER),
            at(ui('Value', None, (0.5, 0.5), (250, y), (200, 60),
                  [text('--', 38, (1, 0.9, 0.3, 1))]), 250, 160),
            at(ui('Plus', None, (0.5, 0.5), (400, y), (90, 70), [bound('+', press('Increase'))]),
               400, FINGER, FINGER)]), 0, 920, FINGER)
    card = {'type': 'TuningPanel', 'CarName': panel + '/Car', 'Stock': panel + '/Stock',
            'Tuned': panel + '/Tuned'}
    # On a phone's screen the panel takes the whole of the shorter side, LOAD, SAVE and BACK in
    # one row under the figures.
    return on_phone(ui('Tuning', None, (0.5, 0.5), (0, 0), TUNING_SIZE, [backdrop(), card],
              [on_phone(ui('Heading', None, (0.5, 0.5), (0, -350), (800, 70),
                           [text('TUNING', 64, (1, 0.85, 0.2, 1))]), (0, -450)),
               on_phone(ui('Car', None, (0.5, 0.5), (0, -288), (900, 52), [text('', 44)]),
                        (0, -385))] +
              [row(i, *r) for i, r in enumerate(TUNING)] +
              [on_phone(ui('Stock', None, (0.5, 0.5), (0, 148), (960, 36),
                           [text('', 28, (0.85, 0.88, 0.95, 1))]), (0, 225)),
               on_phone(ui('Tuned', None, (0.5, 0.5), (0, 186), (960, 36),
                           [text('', 30, (1, 0.9, 0.3, 1))]), (0, 262)),
               on_phone(ui('Load', None, (0.5, 0.5), (-200, 250), (340, 90),
                           [bound('LOAD', [act(MENUS, 'LoadStats', 'Loadtuning')])]),
                        (-320, 360), (300, FINGER)),
               on_phone(ui('Save', None, (0.5, 0.5), (200, 250), (340, 90),
                           [bound('SAVE', [act(MENUS, 'SaveStats', 'Saves')],
                                  (0.2, 0.75, 0.3, 1))]), (0, 360), (300, FINGER)),
               close_button(panel, showroom.GARAGE, (0, 360), 'BACK', phone_pos=(320, 360))],
              shown=False), (0, -40), (1000, 1000))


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
    # On a phone's screen as wide as a portrait screen, the arrows just outside the card.
    return on_phone(ui('Levels', None, (0.5, 0.5), (0, 0), (1200, 820), [backdrop()],
              [ui('Heading', None, (0.5, 0.5), (0, -340), (800, 70),
                  [text('LEVELS', 64, (1, 0.85, 0.2, 1))])] +
              pager('LevelSelector', len(ladder), lambda k: level_card(k, ladder[k - 1]),
                    lambda k: act(MENUS, 'LevelSelector', 'LoadLVL%d' % k), None,
                    select_y=LEVEL_SELECT_Y, select_h=100, phone_arrows=(470, 0),
                    phone_select_y=LEVEL_SELECT_Y + 4) +
              [close_button(LEVELS, phone_pos=(470, -340))], shown=False), size=(1070, 820))


def settings():
    def toggle(name, label, op, show, y, shown, target=(MENUS, 'Settings')):
        # a switch that runs `op` and swaps itself for its counterpart `show`
        return on_phone(ui(name, None, (0.5, 0.5), (200, y), (380, 72),
                           switch(SETTINGS + '/' + name, SETTINGS + '/' + show,
                                  SETTINGS + '/' + name, 'Open', label,
                                  extra=[act(target[0], target[1], op)]), shown=shown),
                        (200, phone[y]), (380, FINGER))

    def label(name, words, y):
        return on_phone(ui(name, None, (0.5, 0.5), (-220, y), (360, 56), [text(words, 40)]),
                        (-220, phone[y]))
    # On a phone's screen the rows stand further apart, for switches a fingertip tall, and the
    # panel takes the whole of the shorter side.
    rows = (-245, -160, -75, 10, 95)
    phone = dict(zip(rows, (-310, -170, -30, 110, 250)))
    return on_phone(ui('Settings', None, (0.5, 0.5), (0, 0), (1000, 800), [backdrop(), modal()],
              [on_phone(ui('Heading', None, (0.5, 0.5), (0, -330), (800, 70),
                           [text('SETTINGS', 64, (1, 0.85, 0.2, 1))]), (0, -450), (700, 70)),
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
               on_phone(ui('Home', None, (0.5, 0.5), (-250, 250), (380, 96),
                           [bound('FIRST LEVEL', [act(MENUS, 'Settings', 'Nextlvl'),
                                                  act(MENUS, 'LevelSelector', 'LoadLVL1')])]),
                        (-250, 400), (380, FINGER)),
               on_phone(ui('Privacy', None, (0.5, 0.5), (250, 250), (380, 96),
                           [bound('PRIVACY POLICY',
                                  [act(MENUS, 'Settings', 'OpenPrivacyPolicy')])]),
                        (250, 400), (380, FINGER)),
               close_button(SETTINGS, BAR, (440, -330), phone_pos=(436, -450))], shown=False),
        size=(1000, 1060))


def rating():
    # It comes up over the pre-run bar; while it is up nothing beneath it takes a press.
    return ui('RatePanel', None, (0.5, 0.5), (0, 0), (900, 520), [backdrop(), modal(dims=True)],
              [ui('Heading', None, (0.5, 0.5), (0, -170), (800, 70),
                  [text('ENJOYING TRAP SPEED?', 56, (1, 0.85, 0.2, 1))]),
               on_phone(ui('Rate', None, (0.5, 0.5), (-200, 80), (340, 110),
                           [bound('RATE US', [act(MENUS, 'RateUs', 'RateIT')],
                                  (0.2, 0.75, 0.3, 1))]), size=(340, FINGER)),
               close_button('Canvas/RatePanel', MENU_BAR, (200, 80), 'LATER')], shown=False)


def links():
    entries = (('Video', 'VIDEOS', 'YTBLink'), ('More Games', 'MORE GAMES', 'MoreGamesGooglePlay'),
               ('Page', 'FOLLOW US', 'FBLink'), ('Privacy', 'PRIVACY POLICY', 'PrivacyPolicy'))
    # On a phone's screen the entries stand further apart, each a fingertip tall.
    return on_phone(ui('Links', None, (0.5, 0.5), (0, 0), (900, 640), [backdrop(), modal()],
              [on_phone(ui('Heading', None, (0.5, 0.5), (0, -250), (800, 70),
                           [text('MORE', 64, (1, 0.85, 0.2, 1))]), (0, -330), (600, 70))] +
              [on_phone(ui(n, None, (0.5, 0.5), (0, -130 + i * 100), (520, 86),
                           [bound(label, [act(MENUS, 'Links', op)])]),
                        (0, -190 + i * 140), (520, FINGER))
               for i, (n, label, op) in enumerate(entries)] +
              [close_button(LINKS, BAR, (390, -250), phone_pos=(380, -330))], shown=False),
        size=(900, 820))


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
