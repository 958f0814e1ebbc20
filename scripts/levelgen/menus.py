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
# The tuning panel's settings: object name, label, TuningStep setting, step, minimum, maximum.
# Cambers in degrees, travels in metres (never below the 0.05 m floor the tuning keeps).
TUNING = (('Front Camber', 'FRONT CAMBER', 'FrontCamber', 0.5, -5.0, 5.0),
          ('Rear Camber', 'REAR CAMBER', 'RearCamber', 0.5, -5.0, 5.0),
          ('Front Travel', 'FRONT TRAVEL', 'FrontSuspensionsDistance', 0.02, 0.05, 0.4),
          ('Rear Travel', 'REAR TRAVEL', 'RearSuspensionsDistance', 0.02, 0.05, 0.4))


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
    # One row per setting: its name, -, the car's current value, +. Each press steps the value
    # (TuningStep) and saves the car's four values (SaveStats), so they come back in every level.
    def row(i, name, label, setting, step, lo, hi):
        path = showroom.TUNING + '/' + name
        y = -200 + i * 85
        stepper = {'type': 'TuningStep', 'setting': setting, 'step': step, 'minimum': lo,
                   'maximum': hi, 'Label': path + '/Value'}

        def press(op):
            return [act(path, 'TuningStep', op), act(MENUS, 'SaveStats', 'Saves')]
        return ui(name, None, (0.5, 0.5), (0, y), (820, 76), [stepper], [
            ui('Name', None, (0.5, 0.5), (-230, y), (360, 60), [text(label, 36)]),
            ui('Minus', None, (0.5, 0.5), (60, y), (90, 70), [bound('-', press('Decrease'))]),
            ui('Value', None, (0.5, 0.5), (210, y), (200, 60), [text('--', 38, (1, 0.9, 0.3, 1))]),
            ui('Plus', None, (0.5, 0.5), (360, y), (90, 70), [bound('+', press('Increase'))])])
    return ui('Tuning', None, (0.5, 0.5), (0, 0), (900, 760), [backdrop()],
              [ui('Heading', None, (0.5, 0.5), (0, -320), (800, 70),
                  [text('TUNING', 64, (1, 0.85, 0.2, 1))]),
               ui('Note', None, (0.5, 0.5), (0, -260), (820, 50),
                  [text('CAMBER AND SUSPENSION TRAVEL, PER CAR', 34)])] +
              [row(i, *r) for i, r in enumerate(TUNING)] +
              [ui('Load', None, (0.5, 0.5), (-200, 170), (340, 100),
                  [bound('LOAD', [act(MENUS, 'LoadStats', 'Loadtuning')])]),
               ui('Save', None, (0.5, 0.5), (200, 170), (340, 100),
                  [bound('SAVE', [act(MENUS, 'SaveStats', 'Saves')], (0.2, 0.75, 0.3, 1))]),
               close_button(showroom.TUNING, showroom.GARAGE, (0, 290), 'BACK')], shown=False)


def km_h(line):
    return '%d km/h' % line if line == int(line) else '%g km/h' % line


def level_card(k, row):
    # A page of the level selector: the level's number on its ground colour, and its line.
    return ui('LevelImg%d' % k, None, (0.5, 0.5), (0, -40), (700, 360),
              [backdrop(tuple(LOOKS[row['course']['look']]['ground']) + (1,))],
              [ui('Number', None, (0.5, 0.5), (0, -100), (680, 90), [text('LEVEL %d' % k, 80)]),
               ui('Threshold', None, (0.5, 0.5), (0, 60), (680, 60),
                  [text(km_h(row['fastPass']), 54, (1, 0.9, 0.3, 1))])],
              shown=(k == 1))


def levels(ladder):
    return ui('Levels', None, (0.5, 0.5), (0, 0), (1200, 820), [backdrop()],
              [ui('Heading', None, (0.5, 0.5), (0, -340), (800, 70),
                  [text('LEVELS', 64, (1, 0.85, 0.2, 1))])] +
              pager('LevelSelector', len(ladder), lambda k: level_card(k, ladder[k - 1]),
                    lambda k: act(MENUS, 'LevelSelector', 'LoadLVL%d' % k), None) +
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
