# What the menu panels share. Every panel is a child of the canvas, hidden until its opening
# button (on the pre-run bar) shows it. The buttons carry a PanelSwitch of their own and bind it
# by their own path, so the bar hides while a panel is open and comes back with its Close.
from levelgen.widgets import FINGER, act, bound, button, on_phone, switch, ui

MENUS = 'Menus'          # the object carrying the menus' behaviours
GHOST = 'Canvas/Ghost'
BAR = 'Canvas/Pre-run'
MENU_BAR = BAR + '/MenuBar'


def close_button(panel_path, bar=BAR, pos=(520, -330), label='X', color=(0.8, 0.2, 0.2, 1),
                 phone_pos=None):
    # phone_pos: its place on a phone's screen (default `pos`), where it is a fingertip each way.
    comps = switch(panel_path + '/Close', panel_path, bar, 'Close', label, color)
    x = label == 'X'
    return on_phone(ui('Close', None, (0.5, 0.5), pos, (90, 90) if x else (300, 100), comps),
                    phone_pos, (FINGER, FINGER) if x else (300, FINGER))


def pager(prefix, count, picture, select_op, lock_op, arrows=(460, 0), select_y=230,
          select_h=110, phone_arrows=None, phone_select_y=None):
    # One entry shown at a time: its picture, its select button or lock, and the arrows.
    # prefix: the paging behaviour's type; picture(k): entry k's page; select_op(k), lock_op(k):
    # the actions of its select and unlock buttons (an action or a list of them; lock_op None: a
    # lock that only shows, which no press can work); arrows: the forward arrow's place (the back
    # arrow mirrors it); select_y, select_h: the select row's place and height; phone_arrows,
    # phone_select_y: the same on a phone's screen (default as on the desktop), where the select
    # row is a fingertip tall and the arrows a fingertip wide.
    out = []
    ax, ay = arrows
    px, py = phone_arrows or arrows
    sy = select_y if phone_select_y is None else phone_select_y
    for k in range(1, count + 1):
        out.append(picture(k))
        out.append(on_phone(ui('Select%d' % k, None, (0.5, 0.5), (0, select_y), (360, select_h),
                               [bound('SELECT', [select_op(k)], (0.2, 0.75, 0.3, 1))],
                               shown=(k == 1)), (0, sy), (360, FINGER)))
        if k >= 2:
            if lock_op is None:
                lock = button('LOCKED', (0.45, 0.45, 0.5, 1), interactable=False)
            else:
                acts = lock_op(k)
                lock = bound('UNLOCK (AD)', acts if isinstance(acts, list) else [acts],
                             (0.95, 0.55, 0.12, 1))
            out.append(on_phone(ui('Locked%d' % k, None, (0.5, 0.5), (0, select_y),
                                   (420, select_h), [lock], shown=False), (0, sy), (420, FINGER)))
            out.append(on_phone(ui('Next%d' % k, None, (0.5, 0.5), (ax, ay), (110, 160),
                                   [bound('>', [act(MENUS, prefix, 'Next%dc' % k)])],
                                   shown=(k == 2)), (px, py), (FINGER, 160)))
        if k < count:
            out.append(on_phone(ui('Back%d' % k, None, (0.5, 0.5), (-ax, ay), (110, 160),
                                   [bound('<', [act(MENUS, prefix, 'Back%dc' % k)])],
                                   shown=False), (-px, py), (FINGER, 160)))
    return out


def pager_members(behaviour, path, picture, count):
    # The paging behaviour's members for the pager at `path` (see pager): each entry's picture
    # (`picture` + k), select button and lock, and the arrows. Added to the dict `behaviour`.
    for k in range(1, count + 1):
        behaviour['%s%d' % (picture, k)] = '%s/%s%d' % (path, picture, k)
        behaviour['Select%d' % k] = path + '/Select%d' % k
        if k >= 2:
            behaviour['Locked%d' % k] = path + '/Locked%d' % k
            behaviour['Next%d' % k] = path + '/Next%d' % k
        if k < count:
            behaviour['Back%d' % k] = path + '/Back%d' % k
    return behaviour
