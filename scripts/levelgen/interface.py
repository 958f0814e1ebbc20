# LevelInterface, the scene every level includes: the scene manager, the player camera with
# its speed lines, confetti and ears, the car selector with the garage's car templates, the
# photo finish's camera, the music, and the canvas: cash, the run's cues and progress bar, the
# pre-run bar with the start button, the three upgrade tracks and the menu bar, the finish panel
# with a next-level button per level after the first, the photo finish's screen, the ladder's
# ending, the pause, and the menus.
from levelgen import menus
from levelgen.panels import close_button
from levelgen.widgets import FINGER, backdrop, button, fx, modal, on_phone, text, ui

HUD = 'Canvas/Run HUD'
FINISH = 'Canvas/Finish Panel'
PHOTO = 'Canvas/Photo Finish'
ENDING = 'Canvas/Ending'
PAUSE = 'Canvas/Pause'


def player_camera():
    # The chase camera. The car is heard from "Ears", which the rig keeps where the camera closes
    # on rather than where it lags to, so the car sounds as near at speed as standing.
    return {'name': 'Player Camera', 'tag': 'PlayerCam', 'position': [0, 2.8, -7],
            'rotation': [12, 0, 0],
            'components': [{'type': 'Camera', 'fieldOfView': 60, 'farClip': 3500},
                           {'type': 'VTX_CameraRig', 'distance': 6.5, 'height': 2.2,
                            'Ears': 'Player Camera/Ears'},
                           {'type': 'ClipAnimation', 'clips': ['CamAnim']}],
            'children': [
        {'name': 'Ears', 'components': [{'type': 'AudioListener'}]},
        {'name': 'Speed Lines', 'tag': 'SpeedEffect', 'position': [0, 0.3, 5],
         'components': [dict(fx((0.9, 0.95, 1, 0.7), 0.12), style='lines')]},
        {'name': 'Confetti L', 'tag': 'Confetti1', 'position': [-2.5, 1.5, 8],
         'components': [fx((1, 0.85, 0.1, 1), 0.12, False, 2.5)]},
        {'name': 'Confetti R', 'tag': 'Confetti2', 'position': [2.5, 1.5, 8],
         'components': [fx((1, 0.2, 0.6, 1), 0.12, False, 2.5)]}]}


def car_selector(cars):
    selector = {'type': 'CarSelector'}
    for n in sorted(cars):
        selector['Car%d' % n] = 'Cars/Car%d' % n
    return {'name': 'Car Selector', 'components': [selector]}


def track_button(prefix, title, clip, x, phone_x):
    # An upgrade track's button (prefix: Engine/Boost/Earnings): its title, what its next level
    # gives (written by the run's HUD from the upgrade table), its level, price and free offer.
    # On a phone's screen the three stand side by side at `phone_x`, a little narrower, so the
    # row fits across a portrait screen.
    by = -140

    def part(name, tag, dy, w, h, widget):
        return on_phone(ui(name, tag, (0.5, 1), (x, by + dy), (w, h), [widget]),
                        (phone_x, by + dy), (w - 40, h))
    return on_phone(
        ui(prefix + 'UpgradeBut', prefix + 'UpgradeBut', (0.5, 1), (x, by), (380, 230),
           [button('', (0.95, 0.55, 0.12, 1)), {'type': 'ClipAnimation', 'clips': [clip]}],
           [part('Title', None, -78, 360, 48, text(title, 40)),
            part('Gives', None, -34, 360, 38, text('', 30, (0.8, 1, 0.8, 1))),
            part('Level', prefix + 'Level', 10, 360, 40, text('LEVEL 0', 32, (1, 0.95, 0.7, 1))),
            part('Price', prefix + 'UpgradePrice', 62, 360, 50, text('0$', 44, (0.75, 1, 0.6, 1))),
            part('Free', prefix + 'UpgFree', 62, 300, 50, text('FREE  (AD)', 38, (0.5, 1, 1, 1)))]),
        (phone_x, by), (340, 230))


def pre_run_bar():
    # One start button: PLAY. The second play button of the rules ("PlayButdoi", GO!) stays in
    # the scene with its action, as a point under PLAY's centre that takes no room and no press.
    return ui('Pre-run', 'UIButtons', (0.5, 0.5), (0, 0), (10, 10), [], [
        ui('Play', 'PlayBut', (0.5, 1), (0, -360), (520, 140),
           [button('PLAY', (0.2, 0.8, 0.3, 1))]),
        ui('Play 2', 'PlayButdoi', (0.5, 1), (0, -360), (0, 0),
           [button('GO!', (0.2, 0.65, 0.3, 1))]),
        track_button('Engine', 'ENGINE', 'EngineUpgBut', -520, -360),
        track_button('Boost', 'NITRO', 'BoostUpgradeBut', -110, 0),
        track_button('Earnings', 'EARNINGS', 'EarningsUpgBut', 300, 360)] + menus.menu_bar())


def run_hud():
    # What to do and what the goal is: the hold cue from PLAY to the first hold, the level's
    # line before and during the run, and the bar from start to finish with the car and the
    # ghost on it. RunHud shows and fills them (and the finish panel's report, the ending and
    # the pause panel, below).
    hud = {'type': 'RunHud', 'HoldCue': HUD + '/Hold Cue', 'Goal': HUD + '/Goal',
           'Progress': HUD + '/Progress', 'Exact': FINISH + '/Exact',
           'Verdict': FINISH + '/Verdict', 'Best': FINISH + '/Best', 'Ending': ENDING,
           'PausePanel': PAUSE, 'Replay': 'Photo Finish', 'GhostCar': 'Canvas/Ghost'}
    return {'name': 'Run HUD', 'components': [hud], 'children': [
        ui('Goal', None, (0.5, 0), (0, 58), (900, 64), [text('', 50, (1, 0.9, 0.3, 1))]),
        ui('Progress', None, (0.5, 0), (0, 124), (1000, 44), [{'type': 'ProgressBar'}],
           shown=False),
        {'name': 'Hold Cue', 'shown': False, 'children': [
            ui('Hold', None, (0.5, 1), (0, -385), (1100, 90), [text('HOLD TO GO FASTER', 76)]),
            ui('How', None, (0.5, 1), (0, -318), (1100, 44),
               [text('HOLD THE MOUSE BUTTON, SPACE, THE SCREEN OR THE PAD\'S A', 30,
                     (0.85, 0.9, 1, 1))])]}]}


PALE = (0.8, 0.85, 1, 1)
GOLD = (1, 0.9, 0.3, 1)


def line(name, tag, y, height, label_size, value_size, label_color, value_color=(1, 1, 1, 1)):
    # A row of the finish panel: its label on the left, the value the car writes (found by its
    # tag) on the right.
    return [ui(name + ' Label', None, (0.5, 0.5), (-180, y), (360, height),
               [text(name.upper(), label_size, label_color)]),
            ui(name, tag, (0.5, 0.5), (180, y), (360, height), [text('0', value_size, value_color)])]


def finish_panel(ladder):
    # The finish display's texts (speed, reward, bonus, total, four times it), the report beside
    # them (the trap's reading to a tenth, the verdict against the line, the best and the
    # ghost's), and the ways out. One next-level button per level after the first, tagged as its
    # row says: a fast pass shows the one of the level it opens, where COLLECT was.
    # (On a phone's screen the three are a fingertip tall.)
    nexts = [on_phone(ui('Next %d' % k, row['nextButtonTag'], (0.5, 0.5), (-200, 185), (360, 110),
                         [button('NEXT LEVEL', (0.15, 0.55, 0.95, 1))]), size=(360, FINGER))
             for k, row in enumerate(ladder, start=1) if k >= 2]
    return ui('Finish Panel', 'FinishPanel', (0.5, 0.5), (0, -20), (1000, 700),
              [button('', (0.08, 0.1, 0.2, 0.88), False),
               {'type': 'AnimatorController', 'controller': 'FinishPanelEntry'},
               {'type': 'UiEntryAnimation', 'offset': [0, -900], 'duration': 0.4}], [
        ui('Heading', None, (0.5, 0.5), (0, -320), (800, 64),
           [text('FINISH!', 60, (1, 0.85, 0.2, 1))]),
        ui('Speed', 'FinishSpeed', (0.5, 0.5), (0, -250), (800, 80), [text('0 km/h', 72)]),
        ui('Verdict', None, (0.5, 0.5), (0, -186), (940, 52), [text('', 42)]),
        ui('Exact', None, (0.5, 0.5), (-315, -130), (300, 44), [text('', 32, PALE)]),
        ui('Best', None, (0.5, 0.5), (0, -130), (300, 44), [text('', 32, GOLD)]),
        ui('Ghost Speed', None, (0.5, 0.5), (315, -130), (300, 44),
           [text('', 32, (0.7, 0.9, 1, 1))], shown=False),
        *line('Reward', 'RewardText', -65, 48, 34, 42, PALE),
        *line('Bonus', 'BonusText', -15, 48, 34, 42, PALE),
        *line('Total', 'CollectText', 42, 58, 40, 52, GOLD, GOLD),
        on_phone(ui('Collect', 'CollectCoinsButton', (0.5, 0.5), (-200, 185), (360, 110),
                    [button('COLLECT', (0.2, 0.75, 0.3, 1))]), size=(360, FINGER)),
        on_phone(ui('Collect x4', 'CollectRewardedButton', (0.5, 0.5), (200, 185), (360, 110),
                    [button('', (0.95, 0.45, 0.1, 1)),
                     {'type': 'ClipAnimation', 'clips': ['RewBut']}], [
            ui('Label', None, (0.5, 0.5), (200, 162), (340, 46), [text('COLLECT x4', 34)]),
            ui('Amount', 'RewardedText', (0.5, 0.5), (200, 207), (340, 46),
               [text('0', 38, (1, 1, 0.6, 1))])]), size=(360, FINGER))] + nexts)


def photo_finish_screen():
    # What the photo finish shows over its camera's picture: it has the screen while it plays
    # (a covering modal); a press or Esc skips it. The reading comes up as the car breaks the
    # line.
    return ui('Photo Finish', None, (0.5, 0.5), (0, 0), (10, 10), [modal(covers=True)], [
        ui('Title', None, (0.5, 0), (0, 70), (1000, 84), [text('PHOTO FINISH', 68, GOLD)]),
        ui('Note', None, (0.5, 0), (0, 134), (1000, 40),
           [text('\u00bc SPEED   \u00b7   TAP, SPACE OR ESC TO SKIP', 30, PALE)]),
        ui('Plate', None, (0.5, 1), (0, -125), (700, 170), [backdrop((0.05, 0.06, 0.1, 0.7))]),
        ui('Trap', None, (0.5, 1), (0, -178), (600, 40), [text('SPEED TRAP', 32, PALE)]),
        ui('Reading', None, (0.5, 1), (0, -108), (680, 90), [text('---.- km/h', 84, GOLD)])],
        shown=False)


def photo_finish(ladder):
    # The photo finish's camera, set beside the finish line when it plays (a depth above the
    # player camera's), and the behaviour that replays the ghost recorder's poses.
    s = 'Canvas/Settings/'
    return {'name': 'Photo Finish', 'components': [
        {'type': 'PhotoFinish', 'Overlay': PHOTO, 'Reading': PHOTO + '/Reading',
         'Lens': 'Photo Finish/Lens', 'GhostCar': 'Canvas/Ghost', 'SwitchOn': s + 'PhotoFinishON',
         'SwitchOff': s + 'PhotoFinishOFF'}], 'children': [
        {'name': 'Lens', 'shown': False, 'components': [
            {'type': 'Camera', 'fieldOfView': 34, 'farClip': 3500, 'depth': 10}]}]}


def ending(ladder):
    # After the fast pass on the ladder's last level: every level's best speed and the runs it
    # took to pass (RunHud fills them from the records), over the finish panel, whose NEXT LEVEL
    # is still there once this is closed.
    rows = [ui('Heading', None, (0.5, 0.5), (0, -350), (1000, 84),
               [text('LADDER COMPLETE', 76, GOLD)]),
            ui('Note', None, (0.5, 0.5), (0, -286), (1000, 40),
               [text("EVERY LEVEL'S LINE BEATEN", 30, PALE)]),
            ui('Level Head', None, (0.5, 0.5), (-320, -230), (260, 36), [text('LEVEL', 26, PALE)]),
            ui('Best Head', None, (0.5, 0.5), (40, -230), (300, 36), [text('BEST', 26, PALE)]),
            ui('Runs Head', None, (0.5, 0.5), (330, -230), (300, 36),
               [text('RUNS TO PASS', 26, PALE)])]
    n = len(ladder)
    gap = min(62, 380 // max(n, 1))
    for k in range(1, n + 1):
        y = -180 + (k - 1) * gap
        rows.append({'name': 'Level %d' % k, 'children': [
            ui('Name', None, (0.5, 0.5), (-320, y), (260, 48), [text('LEVEL %d' % k, 36)]),
            ui('Best', None, (0.5, 0.5), (40, y), (300, 48), [text('--', 36)]),
            ui('Runs', None, (0.5, 0.5), (330, y), (300, 48), [text('--', 36)])]})
    rows.append(ui('Total', None, (0.5, 0.5), (0, 230), (1000, 52), [text('', 40, GOLD)]))
    rows.append(close_button(ENDING, None, (0, 330), 'CONTINUE', (0.2, 0.75, 0.3, 1)))
    return on_phone(ui('Ending', None, (0.5, 0.5), (0, 0), (1100, 840),
                       [backdrop(), modal(dims=True)], rows, shown=False), size=(1060, 840))


def pause_panel():
    # The run stands still under it (the window shows it when it loses its focus); GO ON or Esc
    # puts it away and the run goes on.
    return ui('Pause', None, (0.5, 0.5), (0, 0), (760, 420), [backdrop(), modal(dims=True)], [
        ui('Heading', None, (0.5, 0.5), (0, -110), (700, 84), [text('PAUSED', 72, GOLD)]),
        ui('Note', None, (0.5, 0.5), (0, -35), (700, 40), [text('THE RUN WAITS FOR YOU', 32)]),
        close_button(PAUSE, None, (0, 100), 'GO ON', (0.2, 0.75, 0.3, 1))], shown=False)


def music():
    # A loop for the menus and one for the run, cross-faded by Music (plain stereo, silent
    # while the sound is muted).
    def loop(name, clip):
        return {'name': name, 'components': [
            {'type': 'AudioPlayer', 'clip': clip, 'loop': True, 'volume': 0, 'spatialBlend': 0,
             'dopplerLevel': 0}]}
    s = 'Canvas/Settings/'
    return {'name': 'Music', 'components': [
        {'type': 'Music', 'MenuLoop': 'Music/Menu Loop', 'RunLoop': 'Music/Run Loop', 'Hud': HUD,
         'SwitchOn': s + 'MusicON', 'SwitchOff': s + 'MusicOFF'}],
        'children': [loop('Menu Loop', 'Audio/music_menu'), loop('Run Loop', 'Audio/music_run')]}


def build(ladder, cars):
    # The objects of LevelInterface, for the ladder's rows and the car templates by number.
    camera = player_camera()
    canvas = {'name': 'Canvas', 'children': [
        # (On a phone's screen under the level's line, which takes the top of a portrait one.)
        on_phone(ui('Cash', 'CashText', (1, 0), (-230, 60), (420, 80),
                    [text('0 $', 60, (1, 0.9, 0.3, 1))]), (-200, 200), (360, 80)),
        run_hud(),
        pre_run_bar(),
        finish_panel(ladder)] + menus.panels(camera, ladder, cars) +
        [photo_finish_screen(), ending(ladder), pause_panel()]}
    return [{'name': 'VehicleManager', 'components': [{'type': 'VTX_SceneManager'}]},
            camera, car_selector(cars), canvas, menus.behaviours(ladder, cars),
            photo_finish(ladder), music()]
