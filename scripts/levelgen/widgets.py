# The interface's building blocks as scene JSON: rectangles on the 1920 x 1080 reference canvas
# (centre (0, 0), y down), texts, buttons and their click actions, particle effects and boxes.


def ui(name, tag=None, anchor=(0.5, 0.5), pos=(0, 0), size=(300, 100), comps=(), children=(),
       shown=True):
    o = {'name': name}
    if tag:
        o['tag'] = tag
    if not shown:
        o['shown'] = False
    o['components'] = [{'type': 'UiRect', 'anchor': list(anchor), 'position': list(pos),
                        'size': list(size)}] + list(comps)
    if children:
        o['children'] = list(children)
    return o


# A phone's screen (a shorter side under 500 points) scales the canvas by its shorter side, 1080
# reference pixels across it: there a button of FINGER reference pixels is 44 points at a
# 360-point side (48 at 390), a fingertip. The widgets that need another place there carry it
# (on_phone).
FINGER = 132


def on_phone(o, pos=None, size=None, anchor=None):
    # Gives the widget `o` (made by ui) its place on a phone's screen; what is not given stays as
    # on the desktop. Returns `o`.
    r = o['components'][0]
    r['compact'] = True
    r['compactAnchor'] = list(anchor if anchor is not None else r['anchor'])
    r['compactPosition'] = list(pos if pos is not None else r['position'])
    r['compactSize'] = list(size if size is not None else r['size'])
    return o


def text(t, size=48, color=(1, 1, 1, 1)):
    return {'type': 'TextWidget', 'text': t, 'fontSize': size, 'color': list(color)}


BLUE = (0.16, 0.55, 0.95, 1)


def button(label='', color=BLUE, interactable=True):
    b = {'type': 'Button', 'label': label, 'color': list(color)}
    if not interactable:
        b['interactable'] = False
    return b


def act(target, typ, op):
    # One click action: operation `op` of the `typ` component on the object at `target`.
    return {'target': target, 'type': typ, 'op': op}


def bound(label, actions, color=BLUE):
    # A button that runs `actions` when pressed.
    return dict(button(label, color), onClick=list(actions))


def backdrop(color=(0.08, 0.1, 0.2, 0.92)):
    # A panel's background: a button nobody can press.
    return button('', color, False)


def switch(path, panel, bar, op, label='', color=BLUE, extra=()):
    # The components of a button at `path` that opens (op 'Open') or closes ('Close') `panel`,
    # hiding (or showing) `bar` (None: no bar), after the actions `extra`: the button carries
    # the PanelSwitch and binds it by its own path.
    panel_switch = {'type': 'PanelSwitch', 'Panel': panel}
    if bar is not None:
        panel_switch['Bar'] = bar
    return [dict(button(label, color), onClick=list(extra) + [act(path, 'PanelSwitch', op)]),
            panel_switch]


def modal(covers=False, dims=False):
    # A panel that takes every press while it is shown (nothing beneath it can be pressed); with
    # `dims` what lies beneath is darkened, with `covers` not drawn at all.
    m = {'type': 'UiModal'}
    if covers:
        m['covers'] = True
    if dims:
        m['dims'] = True
    return m


def fx(color, size=0.15, loop=True, duration=1.0):
    return {'type': 'ParticleEffect', 'color': list(color), 'size': size, 'loop': loop,
            'duration': duration}


def box(name, at, size, color, shadow=True, extra=()):
    # An object drawn as one box.
    r = {'type': 'MeshRenderer', 'mesh': 'box', 'size': list(size), 'color': list(color) + [1]}
    if not shadow:
        r['castShadow'] = False
    return {'name': name, 'position': list(at), 'components': [r] + list(extra)}
