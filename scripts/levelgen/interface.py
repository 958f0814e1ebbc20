# LevelInterface, the scene every level includes: the scene manager, the player camera with
# its speed lines and confetti, the car selector with the garage's car templates, and the
# canvas: cash, the pre-run bar with the play buttons, the three upgrade tracks and the menu
# bar, the finish panel with a next-level button per level after the first, and the menus.
from levelgen import menus
from levelgen.widgets import button, fx, text, ui


def player_camera():
    return {'name': 'Player Camera', 'tag': 'PlayerCam', 'position': [0, 2.8, -7],
            'rotation': [12, 0, 0],
            'components': [{'type': 'Camera', 'fieldOfView': 60, 'farClip': 3500},
                           {'type': 'AudioListener'},
                           {'type': 'VTX_CameraRig', 'distance': 6.5, 'height': 2.2},
                           {'type': 'ClipAnimation', 'clips': ['CamAnim']}],
            'children': [
        {'name': 'Speed Lines', 'tag': 'SpeedEffect', 'position': [0, 0.3, 5],
         'components': [fx((0.9, 0.95, 1, 0.7), 0.12)]},
        {'name': 'Confetti L', 'tag': 'Confetti1', 'position': [-2.5, 1.5, 8],
         'components': [fx((1, 0.85, 0.1, 1), 0.12, False, 2.5)]},
        {'name': 'Confetti R', 'tag': 'Confetti2', 'position': [2.5, 1.5, 8],
         'components': [fx((1, 0.2, 0.6, 1), 0.12, False, 2.5)]}]}


def car_selector(cars):
    selector = {'type': 'CarSelector'}
    for n in sorted(cars):
        selector['Car%d' % n] = 'Cars/Car%d' % n
    return {'name': 'Car Selector', 'components': [selector]}


def track_button(prefix, title, clip, x):
    # An upgrade track's button (prefix: Engine/Boost/Earnings): its title, level, price and
    # free offer.
    by = -125
    return ui(prefix + 'UpgradeBut', prefix + 'UpgradeBut', (0.5, 1), (x, by), (380, 190),
              [button('', (0.95, 0.55, 0.12, 1)), {'type': 'ClipAnimation', 'clips': [clip]}],
              [ui('Title', None, (0.5, 1), (x, by - 55), (360, 50), [text(title, 40)]),
               ui('Level', prefix + 'Level', (0.5, 1), (x, by), (360, 44),
                  [text('LEVEL 0', 34, (1, 0.95, 0.7, 1))]),
               ui('Price', prefix + 'UpgradePrice', (0.5, 1), (x, by + 55), (360, 50),
                  [text('0$', 44, (0.75, 1, 0.6, 1))]),
               ui('Free', prefix + 'UpgFree', (0.5, 1), (x, by + 55), (300, 50),
                  [text('FREE  (AD)', 38, (0.5, 1, 1, 1))])])


def pre_run_bar():
    return ui('Pre-run', 'UIButtons', (0.5, 0.5), (0, 0), (10, 10), [], [
        ui('Play', 'PlayBut', (0.5, 1), (-110, -345), (460, 130),
           [button('PLAY', (0.2, 0.8, 0.3, 1))]),
        ui('Play 2', 'PlayButdoi', (0.5, 1), (300, -345), (300, 110),
           [button('GO!', (0.2, 0.65, 0.3, 1))]),
        track_button('Engine', 'ENGINE', 'EngineUpgBut', -520),
        track_button('Boost', 'NITRO', 'BoostUpgradeBut', -110),
        track_button('Earnings', 'EARNINGS', 'EarningsUpgBut', 300)] + menus.menu_bar())


PALE = (0.8, 0.85, 1, 1)
GOLD = (1, 0.9, 0.3, 1)


def line(name, tag, y, height, label_size, value_size, label_color, value_color=(1, 1, 1, 1)):
    # A row of the finish panel: its label on the left, the value the car writes (found by its
    # tag) on the right.
    return [ui(name + ' Label', None, (0.5, 0.5), (-180, y), (360, height),
               [text(name.upper(), label_size, label_color)]),
            ui(name, tag, (0.5, 0.5), (180, y), (360, height), [text('0', value_size, value_color)])]


def finish_panel(ladder):
    # One next-level button per level after the first, tagged as its row says: a fast pass
    # shows the one of the level it opens.
    nexts = [ui('Next %d' % k, row['nextButtonTag'], (0.5, 0.5), (-200, 130), (360, 120),
                [button('NEXT LEVEL', (0.15, 0.55, 0.95, 1))])
             for k, row in enumerate(ladder, start=1) if k >= 2]
    return ui('Finish Panel', 'FinishPanel', (0.5, 0.5), (0, -30), (940, 600),
              [button('', (0.08, 0.1, 0.2, 0.88), False),
               {'type': 'AnimatorController', 'controller': 'FinishPanelEntry'},
               {'type': 'UiEntryAnimation', 'offset': [0, -900], 'duration': 0.4}], [
        ui('Heading', None, (0.5, 0.5), (0, -270), (800, 70),
           [text('FINISH!', 64, (1, 0.85, 0.2, 1))]),
        ui('Speed', 'FinishSpeed', (0.5, 0.5), (0, -195), (800, 80), [text('0 km/h', 72)]),
        *line('Reward', 'RewardText', -120, 50, 36, 44, PALE),
        *line('Bonus', 'BonusText', -65, 50, 36, 44, PALE),
        *line('Total', 'CollectText', -5, 60, 40, 54, GOLD, GOLD),
        ui('Collect', 'CollectCoinsButton', (0.5, 0.5), (-200, 130), (360, 120),
           [button('COLLECT', (0.2, 0.75, 0.3, 1))]),
        ui('Collect x4', 'CollectRewardedButton', (0.5, 0.5), (200, 130), (360, 120),
           [button('', (0.95, 0.45, 0.1, 1)), {'type': 'ClipAnimation', 'clips': ['RewBut']}], [
            ui('Label', None, (0.5, 0.5), (200, 105), (340, 50), [text('COLLECT x4', 36)]),
            ui('Amount', 'RewardedText', (0.5, 0.5), (200, 155), (340, 50),
               [text('0', 40, (1, 1, 0.6, 1))])])] + nexts)


def build(ladder, cars):
    # The objects of LevelInterface, for the ladder's rows and the car templates by number.
    camera = player_camera()
    canvas = {'name': 'Canvas', 'children': [
        ui('Cash', 'CashText', (1, 0), (-230, 60), (420, 80), [text('0 $', 60, (1, 0.9, 0.3, 1))]),
        pre_run_bar(),
        finish_panel(ladder)] + menus.panels(camera, ladder, cars)}
    return [{'name': 'VehicleManager', 'components': [{'type': 'VTX_SceneManager'}]},
            camera, car_selector(cars), canvas, menus.behaviours(ladder, cars)]
