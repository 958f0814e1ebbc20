#!/usr/bin/env python3
# Writes the level scenes (assets/Scenes/Level1 … Level6, each with its own course, and the shared
# LevelInterface camera, car selector and interface) and the game's car templates Cars/Car1 …
# Car10 from the vehicle tools' test car. Run it after changing the layout; the JSON is committed.
#
# `make-level-scenes.py --check` writes nothing: it builds the same files in a scratch folder and
# exits 1, naming them, when any differs from the committed one (the tests run it, so a table
# edited without running the script, or JSON edited by hand, is caught).
import json, copy
import os, sys, tempfile, filecmp
src=os.path.join(os.path.dirname(os.path.abspath(__file__)), '..') + '/'
CHECK='--check' in sys.argv[1:]
out=(tempfile.mkdtemp(prefix='level-scenes-')+'/') if CHECK else src
if CHECK:
    import atexit, shutil
    atexit.register(shutil.rmtree, out, True)  # also when a row is refused
written=[]
def dump(value, path, indent):
    # path: inside assets/, e.g. 'Scenes/Level1.json'
    full=out+'assets/'+path
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full,'w') as f:
        json.dump(value, f, indent=indent)
    written.append(path)

# --- the ladder ---
# One row per level. Everything placed on a course is computed from its row, so balancing the
# game means editing this table (and the CARS table below) and running the script again.
#   finish  distance of the finish line from the start line, m
#   nitros  the nitro pickups' distances from the start line, m
#   runout  metres past the finish to the AI driver's last waypoint; past it the driver brakes
#           to a stop, so the road goes on beyond it for the stop (see STOPPING)
#   length  the road's length, m, from 50 m behind the start line
#   road, ground  surfaces: ground-material names of "VTX Assets/VTX_GroundMaterials"
#   look    the scenery, a key of LOOKS
# The finish tags are the ones the car's finish handler knows: the sixth level has none of its
# own and reuses the fifth's. Level1 is what the run tests and the balance are measured on (a
# fresh Car1 held down it crosses at about 209 km/h, and passes after one engine upgrade: its
# finish is short, with one pickup): change it knowingly. Car1 is all a player who watches no
# video ever drives and upgrades add little speed (10 N·m a step), so the later levels are what
# lifts it to their lines: levels 2 to 5 carry 2, 6, 8 and 11 pickups and the fifth runs to
# 1500 m, so a held-down Car1 passes each a few upgrades after the one before and the fifth
# after some thirty runs (`trapspeed balance`).
LEVELS=[
    dict(tag='Finish1', finish=735,  runout=450, length=3000, road='Asphalt', ground='Grass', look='meadow',
         nitros=(150,)),
    dict(tag='Finish2', finish=1100, runout=450, length=2500, road='Asphalt', ground='Sand',  look='desert',
         nitros=(250,600)),
    dict(tag='Finish3', finish=1250, runout=450, length=2900, road='Snow',    ground='Snow',  look='snow',
         nitros=(200,400,600,800,1000,1150)),
    dict(tag='Finish4', finish=1300, runout=450, length=3200, road='Dirt',    ground='Dirt',  look='canyon',
         nitros=(150,300,450,600,750,900,1050,1200)),
    dict(tag='Finish5', finish=1500, runout=450, length=3500, road='Asphalt', ground='Grass', look='night',
         nitros=(150,300,450,600,750,900,1000,1100,1200,1300,1450)),
    dict(tag='Finish5', finish=1350, runout=450, length=3800, road='Asphalt', ground='Dirt',  look='volcano',
         nitros=(150,400,650,900,1100,1250)),
]
THRESHOLDS=(210,250,285,310,340,340)  # the speed each level's fast pass asks for, km/h
ROAD_BEHIND=50.0   # m of road behind the start line
ROAD_WIDTH=12.0    # m
STOPPING=800.0     # m of road past the last waypoint: a car brakes at about 8.5 m/s², so
                   # 350 km/h stops in some 560 m
DAMAGE_LAYER=8     # the layer of roadside objects a car can hit and be dented by

# The ten cars of the garage. Car1 is the tools' test car with its row below; the run tests and
# the level balance are measured on it, and being the only car without a video it has to reach
# the fifth level's 340 km/h: all-wheel drive and 360 km/h, heavy enough that the light cars
# beat it early and the fast ones once upgraded. The others differ in body
# proportions, colour, mass, gearing, drivetrain and top speed; every car drives on the game's
# 800 N·m until its first engine upgrade, so these are what sets them apart. All-wheel drive
# puts the engine's whole torque on each of the four wheels, twice what a two-wheel drive gets,
# so the garage trades mass against top speed on all-wheel-drive cars: the light ones (2 … 4)
# reach their top speed early and win the first levels and low upgrade levels, the heavy fast
# ones (7, 9, 10) need engine upgrades and win the later levels; car 6 (front) and car 8 (rear)
# keep the two-wheel drives in the lineup, at 700 kg, their fastest mass on the long levels
# (much lighter, the driven wheels lose grip; heavier, two wheels pull too little). `trapspeed balance` (docs/balance.md) shows where each car wins.
CARS=[
    dict(color=(0.78,0.1,0.08),  body=(1.8,1.05,4.4),  mass=1650, gears=6, shift=0.85, drive='AWD', maxspeed=360),
    dict(color=(0.1,0.35,0.85),  body=(1.75,1.2,4.0),  mass=1000, gears=5, shift=0.85, drive='AWD', maxspeed=280),
    dict(color=(0.95,0.8,0.1),   body=(1.85,0.95,4.5), mass=1200, gears=5, shift=0.85, drive='AWD', maxspeed=280),
    dict(color=(0.1,0.7,0.3),    body=(1.9,1.3,4.3),   mass=1400, gears=5, shift=0.85, drive='AWD', maxspeed=300),
    dict(color=(0.95,0.95,0.95), body=(1.8,1.0,4.6),   mass=1600, gears=6, shift=0.85, drive='AWD', maxspeed=340),
    dict(color=(0.55,0.15,0.75), body=(1.7,1.1,3.9),   mass=700, gears=6, shift=0.85, drive='FWD', maxspeed=340),
    dict(color=(0.95,0.45,0.1),  body=(1.95,0.9,4.7),  mass=1700, gears=6, shift=0.85, drive='AWD', maxspeed=380),
    dict(color=(0.15,0.15,0.18), body=(1.85,1.0,4.5),  mass=700, gears=7, shift=0.85, drive='RWD', maxspeed=420),
    dict(color=(0.3,0.85,0.9),   body=(1.8,0.98,4.4),  mass=1800, gears=7, shift=0.85, drive='AWD', maxspeed=440),
    dict(color=(0.85,0.75,0.6),  body=(2.0,0.92,4.8),  mass=1800, gears=7, shift=0.85, drive='AWD', maxspeed=460),
]
# The roadside props, each a few boxes: name, offset from the prop's foot, size, colour.
def part(name, at, size, color):
    return dict(name=name, at=at, size=size, color=color)
TREE=[part('Trunk',(0,1.5,0),(0.5,3,0.5),(0.4,0.26,0.13)), part('Crown',(0,4,0),(3,3,3),(0.15,0.45,0.15))]
CACTUS=[part('Stem',(0,2,0),(0.7,4,0.7),(0.3,0.55,0.25)), part('Arm',(0.7,2.4,0),(1.2,0.5,0.5),(0.3,0.55,0.25))]
SNOW_POLE=[part('Pole',(0,1.5,0),(0.2,3,0.2),(0.9,0.15,0.1)), part('Drift',(0,0.3,0),(2.5,0.6,2),(0.95,0.96,1))]
ROCK=[part('Rock',(0,1,0),(3,2,2.5),(0.5,0.38,0.3)), part('Pebble',(1.8,0.4,1),(1,0.8,1),(0.55,0.42,0.33))]
LAMP=[part('Mast',(0,3,0),(0.25,6,0.25),(0.6,0.6,0.65)), part('Light',(-0.8,6,0),(1.6,0.3,0.5),(1,0.95,0.6))]
PILLAR=[part('Pillar',(0,3,0),(1.5,6,1.5),(0.25,0.08,0.08)), part('Flame',(0,6.4,0),(0.9,0.8,0.9),(1,0.45,0.1))]
# The scenery of each look: ground, road and sky colours, what lines the road and how often, and
# the hills on the horizon.
#   ground, road, sky  colours (the sky is the player camera's clear colour)
#   prop, spacing, offset  the roadside prop, metres between props, metres from the centre line
#   hills  colour of the distant hills (drawn only)
LOOKS=dict(
    meadow=dict(ground=(0.28,0.5,0.22), road=(0.22,0.22,0.24), sky=(0.45,0.65,0.9), hills=(0.2,0.38,0.25), prop=TREE, spacing=45, offset=14),
    desert=dict(ground=(0.78,0.68,0.42), road=(0.3,0.28,0.26), sky=(0.95,0.75,0.45), hills=(0.7,0.5,0.32), prop=CACTUS, spacing=60, offset=15),
    snow=dict(ground=(0.85,0.88,0.92), road=(0.62,0.66,0.72), sky=(0.75,0.82,0.9), hills=(0.9,0.93,0.97), prop=SNOW_POLE, spacing=30, offset=8),
    canyon=dict(ground=(0.42,0.32,0.25), road=(0.55,0.42,0.3), sky=(0.95,0.5,0.3), hills=(0.6,0.3,0.2), prop=ROCK, spacing=70, offset=17),
    night=dict(ground=(0.16,0.18,0.24), road=(0.1,0.1,0.12), sky=(0.05,0.05,0.2), hills=(0.08,0.08,0.14), prop=LAMP, spacing=40, offset=8),
    volcano=dict(ground=(0.35,0.12,0.1), road=(0.15,0.13,0.13), sky=(0.4,0.05,0.05), hills=(0.22,0.06,0.05), prop=PILLAR, spacing=50, offset=12),
)

def ui(name, tag=None, anchor=(0.5,0.5), pos=(0,0), size=(300,100), comps=(), children=(), shown=True):
    o={'name':name}
    if tag: o['tag']=tag
    if not shown: o['shown']=False
    o['components']=[{'type':'UiRect','anchor':list(anchor),'position':list(pos),'size':list(size)}]+list(comps)
    if children: o['children']=list(children)
    return o
def text(t, size=48, color=(1,1,1,1)):
    return {'type':'TextWidget','text':t,'fontSize':size,'color':list(color)}
def button(label='', color=(0.16,0.55,0.95,1), interactable=True):
    b={'type':'Button','label':label,'color':list(color)}
    if not interactable: b['interactable']=False
    return b
def fx(color, size=0.15, loop=True, duration=1.0):
    return {'type':'ParticleEffect','color':list(color),'size':size,'loop':loop,'duration':duration}

# --- the menus: garage, tuning, level selector, settings, rating, links ---
# Every panel is a child of the canvas, hidden until its opening button (on the pre-run bar)
# shows it. The buttons carry a PanelSwitch of their own and bind it by their own path, so the
# bar hides while a panel is open and comes back with its Close.
MENUS='Menus'
GHOST='Canvas/Ghost'
BAR='Canvas/Pre-run'
def act(target, typ, op):
    return {'target':target,'type':typ,'op':op}
def switch(path, panel, bar, op, extra=()):
    # a button at `path` that opens (or closes) `panel`, hiding (or showing) `bar`
    return [dict(button_comp(), onClick=list(extra)+[act(path,'PanelSwitch',op)]),
            {'type':'PanelSwitch','Panel':panel,'Bar':bar}]
def button_comp(label='', color=(0.16,0.55,0.95,1)):
    return button(label,color)
def bound(label, actions, color=(0.16,0.55,0.95,1)):
    return dict(button(label,color), onClick=list(actions))
def backdrop(color=(0.08,0.1,0.2,0.92)):
    return button('',color,False)

MENU_BAR=BAR+'/MenuBar'
# The tuning panel's settings: object name, label, TuningStep setting, step, minimum, maximum.
# Cambers in degrees, travels in metres (never below the 0.05 m floor the tuning keeps).
TUNING=(('Front Camber','FRONT CAMBER','FrontCamber',0.5,-5.0,5.0),
        ('Rear Camber','REAR CAMBER','RearCamber',0.5,-5.0,5.0),
        ('Front Travel','FRONT TRAVEL','FrontSuspensionsDistance',0.02,0.05,0.4),
        ('Rear Travel','REAR TRAVEL','RearSuspensionsDistance',0.02,0.05,0.4))
def menu_bar():
    # The four menu buttons in a group of their own: the rating prompt hides this group only,
    # since hiding the whole pre-run bar at the start would hide it from the speed hold's
    # first-frame lookup (it finds the bar by its tag among shown objects).
    out=[]
    for i,(tag,label,panel) in enumerate((('OpenGarage','GARAGE','Canvas/Garage'),
            ('OpenLevels','LEVELS','Canvas/Levels'),('OpenSettings','SETTINGS','Canvas/Settings'),
            ('OpenLinks','MORE','Canvas/Links'))):
        name=label.capitalize()
        comps=switch(MENU_BAR+'/'+name, panel, BAR, 'Open')
        comps[0]['label']=label
        out.append(ui(name, tag, (0,1), (170,-420+i*95), (280,80), comps))
    return [ui('MenuBar', None, (0.5,0.5), (0,0), (10,10), [], out)]

def close_button(panel_path, bar=BAR, pos=(520,-330), label='X'):
    comps=switch(panel_path+'/Close', panel_path, bar, 'Close')
    comps[0]['label']=label
    comps[0]['color']=[0.8,0.2,0.2,1]
    return ui('Close', None, (0.5,0.5), pos, (90,90) if label=='X' else (300,100), comps)

def pager(prefix, count, first_page_name, picture, select_op, lock_op, arrows=(460,0), select_y=230):
    # One entry shown at a time: its picture, its select button or lock, and the arrows.
    # arrows: the forward arrow's place (the back arrow mirrors it); select_y: the select row's.
    out=[]
    ax,ay=arrows
    for k in range(1,count+1):
        out.append(picture(k))
        out.append(ui('Select%d'%k, None, (0.5,0.5), (0,select_y), (360,110),
            [bound('SELECT',[select_op(k)],(0.2,0.75,0.3,1))], shown=(k==1)))
        if k>=2:
            out.append(ui('Locked%d'%k, None, (0.5,0.5), (0,select_y), (420,110),
                [bound('LOCKED' if lock_op is None else 'UNLOCK (AD)', [] if lock_op is None else [lock_op(k)],
                       (0.45,0.45,0.5,1) if lock_op is None else (0.95,0.55,0.12,1))], shown=False))
            out.append(ui('Next%d'%k, None, (0.5,0.5), (ax,ay), (110,160),
                [bound('>',[act(MENUS,prefix,'Next%dc'%k)])], shown=(k==2)))
        if k<count:
            out.append(ui('Back%d'%k, None, (0.5,0.5), (-ax,ay), (110,160),
                [bound('<',[act(MENUS,prefix,'Back%dc'%k)])], shown=False))
    return out

# --- the showroom ---
# The garage is a frame around a window onto the world: the 3D scene is drawn before the
# interface, so each page's display model stands in the world in front of the pre-run camera
# (the car stands still before Play, and the camera rig settles behind it), and the panel
# leaves the middle open for it, the whole width between its title bar on top and the name, top
# speed and select button below (the arrows stand over the view at its sides). Canvas units: 1920 x 1080, centre (0, 0), y down.
GARAGE_SIZE=(1200,820)
SHOWROOM_WINDOW=((0,-70),(1200,440))  # the open middle: centre, size
# The pre-run view every level shares: its course's SpawnPoint (where the car stands) and the
# player camera's rig behind it (VTX_CameraRig's distance, height and look-at height; the
# look-at height is the rig's default). A level whose spawn moved is refused at the bottom.
SHOWROOM_SPAWN=(0.0,0.6,0.0)
RIG_LOOK_AT=0.8
SHOWROOM_DISTANCE=2.6  # m from the camera to the stand's centre, through the window's centre
SHOWROOM_SCALE=0.32    # the model to its car: the turning 4.8 m car and its stand fit the window
STAND_HEIGHT=0.25      # m at the car's size
SHOWROOM_TURN=0.005    # Rotate's rotatespeed: 0.9 degrees a frame, 45 degrees/s at 50 frames/s
SHOWROOM_YAW=-140.0    # degrees: each page opens on its car's front three-quarters

def prerun_view(camera):
    # The settled pre-run camera: position, forward, up (world), tan of half its vertical view.
    import math
    rig=next(c for c in camera['components'] if c['type']=='VTX_CameraRig')
    cam=next(c for c in camera['components'] if c['type']=='Camera')
    at=(SHOWROOM_SPAWN[0], SHOWROOM_SPAWN[1]+rig['height'], SHOWROOM_SPAWN[2]-rig['distance'])
    look=(SHOWROOM_SPAWN[0], SHOWROOM_SPAWN[1]+RIG_LOOK_AT, SHOWROOM_SPAWN[2])
    d=[look[i]-at[i] for i in range(3)]
    n=math.sqrt(sum(x*x for x in d))
    f=[x/n for x in d]
    up=[0.0, f[2], -f[1]]  # the rig looks straight down the road: no yaw, no roll
    return at, f, up, math.tan(math.radians(cam['fieldOfView'])/2)

def model_extent(template):
    # Lowest and highest points of a car template's meshes above its origin, m.
    lo,hi=0.0,0.0
    def walk(o, base):
        nonlocal lo,hi
        y=base+(o.get('position') or [0,0,0])[1]
        for c in o.get('components',[]):
            if c['type']!='MeshRenderer': continue
            half=c['radius'] if c.get('mesh')=='cylinder' else c['size'][1]/2
            lo=min(lo,y-half); hi=max(hi,y+half)
        for ch in o.get('children',[]): walk(ch, y)
    walk(template, 0.0)
    return lo,hi

def meshes_only(o):
    # The visible part of a template object: its meshes, in place, and nothing else (no collider,
    # body, controller, wheel, sound or effect); None when nothing below it is drawn.
    kids=[c for c in (meshes_only(ch) for ch in o.get('children',[])) if c]
    comps=[copy.deepcopy(c) for c in o.get('components',[]) if c['type']=='MeshRenderer']
    if not comps and not kids: return None
    r={'name':o['name']}
    for key in ('position','rotation','scale'):
        if key in o: r[key]=copy.deepcopy(o[key])
    if comps: r['components']=comps
    if kids: r['children']=kids
    return r

def stand_place(view):
    # Where the stand's centre goes: along the ray through the window's centre, lowered so the
    # car and its stand together sit in the middle (the stand's near edge, nearer the camera,
    # reaches further down the picture than its far edge up).
    import math
    at,f,up,t=view
    ndc_y=-SHOWROOM_WINDOW[0][1]/(1080/2)
    ray=[f[i]+up[i]*ndc_y*t for i in range(3)]
    n=math.sqrt(sum(x*x for x in ray))
    centre=[at[i]+ray[i]/n*SHOWROOM_DISTANCE for i in range(3)]
    lo,hi=model_extent(CAR_TEMPLATES[1])
    centre[1]-=(hi-lo)/4*SHOWROOM_SCALE
    return [round(x,4) for x in centre]

def stand_radius():
    # m at the car's size: the stand clears the corners of the largest body as it turns.
    import math
    return round(max(math.hypot(c['body'][0],c['body'][2])/2 for c in CARS)+0.1,3)

def display_model(k, place):
    # Car k on its stand: the plinth (a wheel-shaped cylinder stood on its end) and the car's
    # meshes above it, turned by Rotate every frame while its page is shown.
    template=CAR_TEMPLATES[k]
    lo,_=model_extent(template)
    model=meshes_only(template)
    model['name']='Model'
    model['position']=[0,round(STAND_HEIGHT/2-lo,4),0]
    model['rotation']=[0,SHOWROOM_YAW,0]
    model.setdefault('components',[]).append({'type':'Rotate','rotatespeed':SHOWROOM_TURN})
    plinth={'name':'Plinth','rotation':[0,0,90],'components':[
        {'type':'MeshRenderer','mesh':'cylinder','radius':stand_radius(),'width':STAND_HEIGHT,
         'segments':48,'color':[0.78,0.8,0.84,1]}]}
    return {'name':'Stand','position':place,'scale':[SHOWROOM_SCALE]*3,'children':[plinth,model]}

def showroom_room(place, view):
    # The room behind the stands, shared by every page: a floor under the stand and a wall
    # behind it, wide and tall enough to fill the window, so the view shows the car on its stand
    # and not the level's own car standing a few metres further on (the wall stands short of
    # its tail).
    at,f,up,t=view
    floor_y=place[1]-STAND_HEIGHT/2*SHOWROOM_SCALE
    wall_z=place[2]+stand_radius()*SHOWROOM_SCALE+0.25
    tail=SHOWROOM_SPAWN[2]-max(c['body'][2] for c in CARS)/2
    if wall_z+0.05>tail-0.2:
        sys.stderr.write('make-level-scenes.py: the showroom wall (z %.2f) would reach the tail of the '
                         'longest car standing at the spawn (z %.2f): move the stand nearer the camera '
                         '(SHOWROOM_DISTANCE) or make the models smaller (SHOWROOM_SCALE)\n'%(wall_z,tail))
        sys.exit(2)
    floor_z0=at[2]+0.5
    r=lambda v: round(v,4)
    return {'name':'Showroom','children':[
        box('Floor',(place[0],r(floor_y-0.025),r((floor_z0+wall_z)/2)),(8,0.05,r(wall_z-floor_z0)),(0.3,0.31,0.35),False),
        box('Wall',(place[0],r(floor_y+2.0),r(wall_z)),(8,4.2,0.1),(0.13,0.15,0.22),False)]}

def check_showroom_spawn(level, objects):
    # The garage is shared by every level and placed for one pre-run view: a course that puts
    # the car elsewhere would leave the display models off the window.
    spawn=next(o for o in objects if o.get('tag')=='SpawnPoint')
    if [float(x) for x in spawn['position']]!=list(SHOWROOM_SPAWN):
        sys.stderr.write('make-level-scenes.py: Level%d: SpawnPoint %s is not where the showroom '
                         'is placed for (SHOWROOM_SPAWN %s)\n'%(level,spawn['position'],SHOWROOM_SPAWN))
        sys.exit(2)

def car_card(k, place=None):
    # A page of the showroom: the car's display model in the window, its name in its paint and
    # its top speed below.
    cardef=CARS[k-1]
    return ui('Car%d'%k, None, (0.5,0.5), SHOWROOM_WINDOW[0], SHOWROOM_WINDOW[1], [],
        [ui('Name',None,(0.5,0.5),(0,178),(680,64),[text('CAR %d'%k,60,tuple(cardef['color'])+(1,))]),
         ui('Stats',None,(0.5,0.5),(0,224),(1000,44),
            [text('TOP SPEED %d KM/H   %s  %d GEARS  %d KG'%(cardef['maxspeed'],cardef['drive'],cardef['gears'],cardef['mass']),34)]),
         display_model(k, place)],
        shown=(k==1))

def garage_frame():
    # The panel's backdrop above and below the window, drawn first.
    (cx,cy),(w,h)=SHOWROOM_WINDOW
    W,H=GARAGE_SIZE
    top=cy-h/2; bottom=cy+h/2
    parts=[]
    parts.append(ui('Frame Top',None,(0.5,0.5),(0,(-H/2+top)/2),(W,top+H/2),[backdrop()]))
    parts.append(ui('Frame Bottom',None,(0.5,0.5),(0,(bottom+H/2)/2),(W,H/2-bottom),[backdrop()]))
    return parts

def level_card(k):
    return ui('LevelImg%d'%k, None, (0.5,0.5), (0,-40), (700,360),
        [button('',tuple(LOOKS[LEVELS[k-1]['look']]['ground'])+(1,),False)],
        [ui('Number',None,(0.5,0.5),(0,-100),(680,90),[text('LEVEL %d'%k,80)]),
         ui('Threshold',None,(0.5,0.5),(0,60),(680,60),[text('%d km/h'%THRESHOLDS[k-1],54,(1,0.9,0.3,1))])],
        shown=(k==1))

def menus(interface_objects):
    garage='Canvas/Garage'
    tuning='Canvas/Tuning'
    view=prerun_view(next(o for o in interface_objects if o.get('tag')=='PlayerCam'))
    place=stand_place(view)
    g=ui('Garage', None, (0.5,0.5), (0,0), GARAGE_SIZE, [],
        [showroom_room(place, view)]+garage_frame()+
        [ui('Heading',None,(0.5,0.5),(0,-350),(800,70),[text('GARAGE',64,(1,0.85,0.2,1))])]+
        pager('SelectCarPanel', 10, 'Car1', lambda k: car_card(k, place),
              lambda k: act('Car Selector','CarSelector','Select%d'%k),
              lambda k: act(MENUS,'SelectCarPanel','Unlock%d'%k),
              arrows=(SHOWROOM_WINDOW[1][0]/2-90,SHOWROOM_WINDOW[0][1]), select_y=304)+
        [ui('Unlocked',None,(0.5,0.5),(0,382),(700,50),[text('CAR UNLOCKED!',40,(0.5,1,0.5,1))],shown=False),
         ui('Not Unlocked',None,(0.5,0.5),(0,382),(700,50),[text('WATCH THE WHOLE VIDEO TO UNLOCK',32,(1,0.5,0.4,1))],shown=False),
         ui('Tune',None,(0.5,0.5),(-430,372),(240,64),switch(garage+'/Tune',tuning,garage,'Open')),
         close_button(garage, pos=(530,-350))], shown=False)
    g['children'][-2]['components'][1]['label']='TUNING'
    # One row per setting: its name, -, the car's current value, +. Each press steps the value
    # (TuningStep) and saves the car's four values (SaveStats), so they come back in every level.
    def tuning_row(i, name, label, setting, step, lo, hi):
        path=tuning+'/'+name
        y=-200+i*85
        stepper={'type':'TuningStep','setting':setting,'step':step,'minimum':lo,'maximum':hi,'Label':path+'/Value'}
        def press(op):
            return [act(path,'TuningStep',op),act(MENUS,'SaveStats','Saves')]
        return ui(name,None,(0.5,0.5),(0,y),(820,76),[stepper],[
            ui('Name',None,(0.5,0.5),(-230,y),(360,60),[text(label,36)]),
            ui('Minus',None,(0.5,0.5),(60,y),(90,70),[bound('-',press('Decrease'))]),
            ui('Value',None,(0.5,0.5),(210,y),(200,60),[text('--',38,(1,0.9,0.3,1))]),
            ui('Plus',None,(0.5,0.5),(360,y),(90,70),[bound('+',press('Increase'))])])
    t=ui('Tuning', None, (0.5,0.5), (0,0), (900,760), [backdrop()],
        [ui('Heading',None,(0.5,0.5),(0,-320),(800,70),[text('TUNING',64,(1,0.85,0.2,1))]),
         ui('Note',None,(0.5,0.5),(0,-260),(820,50),[text('CAMBER AND SUSPENSION TRAVEL, PER CAR',34)])]+
        [tuning_row(i,*r) for i,r in enumerate(TUNING)]+
        [ui('Load',None,(0.5,0.5),(-200,170),(340,100),[bound('LOAD',[act(MENUS,'LoadStats','Loadtuning')])]),
         ui('Save',None,(0.5,0.5),(200,170),(340,100),[bound('SAVE',[act(MENUS,'SaveStats','Saves')],(0.2,0.75,0.3,1))]),
         close_button(tuning, garage, (0,290), 'BACK')], shown=False)
    lv=ui('Levels', None, (0.5,0.5), (0,0), (1200,820), [backdrop()],
        [ui('Heading',None,(0.5,0.5),(0,-340),(800,70),[text('LEVELS',64,(1,0.85,0.2,1))])]+
        pager('LevelSelector', 6, 'LevelImg1', level_card,
              lambda k: act(MENUS,'LevelSelector','LoadLVL%d'%k), None)+
        # the selector's forward arrows run to 9 in its field table; the scene has six levels
        [close_button('Canvas/Levels')], shown=False)
    st='Canvas/Settings'
    def toggle(name, label, op, show, pos, shown, target=(MENUS,'Settings')):
        comps=switch(st+'/'+name, st+'/'+show, st+'/'+name, 'Open', [act(target[0],target[1],op)])
        comps[0]['label']=label
        return ui(name,None,(0.5,0.5),pos,(380,100),comps,shown=shown)
    se=ui('Settings', None, (0.5,0.5), (0,0), (1000,700), [backdrop()],
        [ui('Heading',None,(0.5,0.5),(0,-280),(800,70),[text('SETTINGS',64,(1,0.85,0.2,1))]),
         ui('Sound Label',None,(0.5,0.5),(-220,-140),(300,60),[text('SOUND',44)]),
         toggle('AudioOFF','SOUND ON','Mute','AudioON',(200,-140),True),
         toggle('AudioON','MUTED','Sound','AudioOFF',(200,-140),False),
         ui('Graphics Label',None,(0.5,0.5),(-220,-10),(300,60),[text('GRAPHICS',44)]),
         toggle('Low','HIGH','LowGraphics','High',(200,-10),True),
         toggle('High','LOW','HighGraphics','Low',(200,-10),False),
         # the ghost of the level's best run: its switch lives in the data folder, not the store
         ui('Ghost Label',None,(0.5,0.5),(-220,120),(300,60),[text('GHOST CAR',44)]),
         toggle('GhostOFF','GHOST ON','HideGhost','GhostON',(200,120),True,(GHOST,'Ghost')),
         toggle('GhostON','GHOST OFF','ShowGhost','GhostOFF',(200,120),False,(GHOST,'Ghost')),
         ui('Home',None,(0.5,0.5),(-250,250),(380,100),
            [bound('FIRST LEVEL',[act(MENUS,'Settings','Nextlvl'),act(MENUS,'LevelSelector','LoadLVL1')])]),
         ui('Privacy',None,(0.5,0.5),(250,250),(380,100),
            [bound('PRIVACY POLICY',[act(MENUS,'Settings','OpenPrivacyPolicy')])]),
         close_button(st,BAR,(440,-280))], shown=False)
    rate=ui('RatePanel', None, (0.5,0.5), (0,0), (900,520), [backdrop()],
        [ui('Heading',None,(0.5,0.5),(0,-170),(800,70),[text('ENJOYING TRAP SPEED?',56,(1,0.85,0.2,1))]),
         ui('Rate',None,(0.5,0.5),(-200,80),(340,110),[bound('RATE US',[act(MENUS,'RateUs','RateIT')],(0.2,0.75,0.3,1))]),
         close_button('Canvas/RatePanel',MENU_BAR,(200,80),'LATER')], shown=False)
    li='Canvas/Links'
    lk=ui('Links', None, (0.5,0.5), (0,0), (900,640), [backdrop()],
        [ui('Heading',None,(0.5,0.5),(0,-250),(800,70),[text('MORE',64,(1,0.85,0.2,1))])]+
        [ui(n,None,(0.5,0.5),(0,-130+i*100),(520,86),[bound(l,[act(MENUS,'Links',op)])])
         for i,(n,l,op) in enumerate((('Video','VIDEOS','YTBLink'),('More Games','MORE GAMES','MoreGamesGooglePlay'),
                                      ('Page','FOLLOW US','FBLink'),('Privacy','PRIVACY POLICY','PrivacyPolicy')))]+
        [close_button(li,BAR,(390,-250))], shown=False)
    # the ghost car of the best run, drawn only; it sets its switch's buttons and the finish
    # panel's ghost speed itself
    gh={'name':'Ghost','components':[{'type':'Ghost','GhostOn':st+'/GhostON','GhostOff':st+'/GhostOFF',
        'FinishPanel':'Canvas/Finish Panel','speedAt':[330,-195]}]}
    return [g,t,lv,se,rate,lk,gh]

def menu_behaviours():
    sc='Canvas/Garage'
    panel={'type':'SelectCarPanel','OnSuccess':sc+'/Unlocked','OnFailed':sc+'/Not Unlocked'}
    for k in range(1,11):
        panel['Car%d'%k]=sc+'/Car%d'%k
        panel['Select%d'%k]=sc+'/Select%d'%k
        if k>=2: panel['Locked%d'%k]=sc+'/Locked%d'%k; panel['Next%d'%k]=sc+'/Next%d'%k
        if k<10: panel['Back%d'%k]=sc+'/Back%d'%k
    lv='Canvas/Levels'
    sel={'type':'LevelSelector'}
    for k in range(1,7):
        sel['LevelImg%d'%k]=lv+'/LevelImg%d'%k
        sel['Select%d'%k]=lv+'/Select%d'%k
        if k>=2: sel['Locked%d'%k]=lv+'/Locked%d'%k; sel['Next%d'%k]=lv+'/Next%d'%k
        if k<6: sel['Back%d'%k]=lv+'/Back%d'%k
    st='Canvas/Settings'
    return {'name':MENUS,'components':[panel,sel,
        {'type':'Settings','AudioON':st+'/AudioON','AudioOFF':st+'/AudioOFF','High':st+'/High','Low':st+'/Low'},
        {'type':'RateUs','RateUSPanel':'Canvas/RatePanel','UIButtons':MENU_BAR},
        {'type':'Links'},{'type':'LoadStats'},{'type':'SaveStats'}]}

def box(name, at, size, color, shadow=True, extra=()):
    r={'type':'MeshRenderer','mesh':'box','size':list(size),'color':list(color)+[1]}
    if not shadow: r['castShadow']=False
    return {'name':name,'position':list(at),'components':[r]+list(extra)}

def check_row(level, row):
    # A row that cannot be driven as written is refused here rather than found on the course.
    where='LEVELS[%d] (Level%d)'%(level-1,level)
    def refuse(why):
        sys.stderr.write('make-level-scenes.py: %s: %s\n'%(where,why))
        sys.exit(2)
    if row['look'] not in LOOKS: refuse('look %r is not one of %s'%(row['look'],sorted(LOOKS)))
    if not row['finish']>600: refuse('the finish must lie beyond the 600 m waypoint')
    if not all(0<z<row['finish'] for z in row['nitros']): refuse('nitro pickups lie between start and finish')
    end=row['finish']+row['runout']
    if row['length']-ROAD_BEHIND<end+STOPPING:
        refuse('%g m of road leaves less than %g m past the last waypoint (%g m from the start)'%(row['length'],STOPPING,end))

LINE=(0.92,0.92,0.86)  # road paint
DASH=(4.0,12.0)        # centre-line dash length and spacing, m

def markings(row, look):
    # Paint on the road: a dashed centre line and two edge lines, thin boxes just above the road
    # surface (drawn only), so the eye reads the lane and its speed.
    length=float(row['length'])
    mid=length/2-ROAD_BEHIND
    edge=ROAD_WIDTH/2-0.35
    paint={'name':'Road Markings','children':[
        box('Edge L',(-edge,0.004,mid),(0.15,0.008,length),LINE,False),
        box('Edge R',(edge,0.004,mid),(0.15,0.008,length),LINE,False)]}
    z=-ROAD_BEHIND+DASH[1]/2
    i=0
    while z<length-ROAD_BEHIND-DASH[0]:
        paint['children'].append(box('Dash %d'%i,(0,0.004,z),(0.15,0.008,DASH[0]),LINE,False))
        z+=DASH[1]; i+=1
    return [paint]

def horizon(row, look):
    # Ground to the horizon and hills along it, drawn only: the colliding verge is 120 m wide, so
    # beyond it a wider plane a little lower carries the ground on to where the sky begins.
    length=float(row['length'])
    mid=length/2-ROAD_BEHIND
    far=tuple(c*0.85 for c in look['ground'])
    out=[{'name':'Horizon','position':[0,-0.15,mid],'components':[
        {'type':'MeshRenderer','mesh':'plane','size':[7000,0,length+7000],'color':list(far)+[1],'castShadow':False}]}]
    hills={'name':'Hills','children':[]}
    count=int(length//250)+4
    for i in range(count):
        for side in (-1,1):
            z=-400+i*(length+800)/count+(i*53%90)
            x=side*(1000+(i*211+(side+1)*97)%1200)
            w=300+(i*97)%400; h=40+(i*61+(side+1)*29)%110
            hills['children'].append(box('Hill %d%s'%(i,'L' if side<0 else 'R'),(x,h/2-1,z),(w,h,w*0.8),look['hills'],False))
    out.append(hills)
    return out

def knockover(name, at, size, color, mass):
    # A prop the physics holds still (kinematic) until the player's car reaches it: its trigger
    # ("Reach") is a little wider than the prop and runs REACH_AHEAD along the road each way, and
    # Disablerigidbody hands the prop to the physics when the car enters, a few steps before the
    # car arrives, so the car knocks over a prop that is free. On the damage layer: hitting it
    # dents the car.
    return {'name':name,'layer':DAMAGE_LAYER,'position':list(at),'components':[
        {'type':'RigidBody','mass':mass,'isKinematic':True},
        {'type':'BoxCollider','size':list(size),'center':[0,size[1]/2,0]},
        {'type':'Disablerigidbody'}],'children':[
        {'name':'Body','position':[0,size[1]/2,0],'components':[
            {'type':'MeshRenderer','mesh':'box','size':list(size),'color':list(color)+[1]}]},
        {'name':'Stripe','position':[0,size[1]*0.7,0],'components':[
            {'type':'MeshRenderer','mesh':'box','size':[size[0]*1.05,size[1]*0.15,size[2]*1.05],'color':[0.95,0.95,0.95,1]}]},
        {'name':'Reach','position':[0,1,0],'components':[
            {'type':'BoxCollider','isTrigger':True,'size':[size[0]+2.5,2,size[2]+2*REACH_AHEAD]}]}]}

CONE=((0.5,0.9,0.5),(1.0,0.45,0.05),4.0)    # size m, colour, mass kg
BARREL=((0.7,1.2,0.7),(0.85,0.15,0.1),15.0)
CRATE=((2.0,2.0,2.6),(0.62,0.45,0.25),25.0)  # deeper than a fast car moves in a step
BARRIER_AFTER=140.0  # m past the last waypoint: the car has braked for some 2 s by then
REACH_AHEAD=8.0     # m: four physics steps of a car at 400 km/h
KNOCK_EVERY=150.0   # m between the cones along the road edges
KNOCK_CLEAR=15.0    # m kept clear of every trigger volume on the course

def knockovers(row):
    # Cones along both road edges up to the finish, 1.5 m out on the verge (the car keeps to the
    # centre line, so it never reaches them), and a barrier of crates across the road past the
    # last waypoint, where the car brakes, and ploughs through it.
    finish=float(row['finish']); end=finish+row['runout']
    triggers=list(row['nitros'])+[finish, finish+CUE_AFTER]
    out=[]
    x=ROAD_WIDTH/2+1.5
    z=100.0
    k=0
    while z<finish-KNOCK_CLEAR:
        if all(abs(z-t)>=KNOCK_CLEAR for t in triggers):
            for side in (-1,1):
                out.append(knockover('Cone %d%s'%(k,'L' if side<0 else 'R'),(side*x,0,z),*CONE))
            k+=1
        z+=KNOCK_EVERY
    # The barrier: crates as wide as a car and taller than it, so the car on its line meets one
    # squarely. A car moves a metre or more per physics step here and the physics sweeps
    # nothing, so the first contact is found with the car already inside the prop and the prop
    # is pushed out along the shallowest way: a prop lower or narrower than the car would be
    # pressed into the ground or aside, and only one it is deep inside across and up and down is
    # thrown ahead. Crates deeper along the road than the car moves in one step meet it before
    # it is in them deeper across than along, wherever the barrier stands (1.2 m deep crates
    # let the car shoulder through at some placements, depending on where the steps fell).
    # Barrels flank it.
    for i,bx in enumerate((-2.2,0.0,2.2)):
        out.append(knockover('Crate %d'%(i+1),(bx,0,end+BARRIER_AFTER),*CRATE))
    for i,bx in enumerate((-4.8,4.8)):
        out.append(knockover('Barrel %d'%(i+1),(bx,0,end+BARRIER_AFTER),*BARREL))
    return [{'name':'Knock-overs','children':out}]

CUE_AFTER=10.0  # m past the finish line: the volume that hands the view to the finish view

PARADE=((5,'SelfActivate',150.0),(9,'ActivateAICars',165.0))  # car number, switch, m past the end
PARADE_X=12.0       # m right of the centre line: the parade drives on the verge, off the road
PARADE_SPEED=40.0   # km/h: the AI driver's limit for the parade

def parade_car(number, switch, at, route):
    # A garage car parked with its controller off, driven by its own AI driver along its own
    # route once `switch` (ActivateAICars or SelfActivate) turns the controller on: that happens
    # on the switch's first frame, which comes when the finish view is shown. No game layer, no
    # speed hold, not tagged "Player": it is scenery, not the player's car.
    c=copy.deepcopy(CAR_TEMPLATES[number])
    name='Parade Car %d'%number
    prefix='Finish View/'+name+'/'
    inner=set()
    def collect(o,pre):
        for ch in o.get('children',[]):
            inner.add(pre+ch['name']); collect(ch,pre+ch['name']+'/')
    collect(c,'')
    c['children']=[ch for ch in c['children'] if not ch['name'].startswith('Nitro Flame')]
    # References inside a template are paths from its root; in a scene they are from the scene's.
    def rebase(v):
        if isinstance(v,list): return [rebase(x) for x in v]
        return prefix+v if isinstance(v,str) and v in inner else v
    def walk(o):
        for comp in o.get('components',[]):
            for k in list(comp):
                comp[k]=rebase(comp[k])
        for ch in o.get('children',[]): walk(ch)
    walk(c)
    c['name']=name
    c.pop('tag',None)
    c['position']=list(at)
    c['rotation']=[0,180,0]
    comps=[]
    for comp in c['components']:
        if comp['type'] in ('HoldSpeed','AudioPlayer'): continue
        if comp['type']=='VTX_CarControllerV3':
            comp=dict(comp,enabled=False,useGameLayer=False)
        if comp['type']=='VTX_AICarController':
            comp=dict(comp,waypoints=route,maximumSpeed=PARADE_SPEED)
        comps.append(comp)
    c['components']=comps+[{'type':switch}]
    return c

def finish_camera(row, look):
    # Past the finish the view goes to the finish view: a camera up beside the road just past the
    # line, looking down the run-out as the car brakes to a stop, and a parade of two garage cars
    # that comes up the verge towards it once the view comes on. The volume just
    # past the line plays the player camera's "CamAnim" and 1 s later hides the player camera and
    # shows the finish view (tag "PlayerCam2"); the view has its own confetti, which plays then.
    finish=float(row['finish']); end=finish+row['runout']
    import math
    at=(-12.0,5.0,finish+40.0)
    look_at=(6.0,0.0,end+100.0)
    dx,dy,dz=(look_at[i]-at[i] for i in range(3))
    yaw=math.degrees(math.atan2(dx,dz))
    pitch=math.degrees(math.atan2(-dy,math.hypot(dx,dz)))
    lens={'name':'Lens','position':list(at),'rotation':[round(pitch,3),round(yaw,3),0],
         'components':[{'type':'Camera','fieldOfView':50,'farClip':3500,'clearColor':list(look['sky'])+[1]},
                       {'type':'AudioListener'}],
         'children':[
            {'name':'Confetti L','position':[-2.5,1.5,8],'components':[dict(fx((1,0.85,0.1,1),0.12,False,2.5),playOnEnable=True)]},
            {'name':'Confetti R','position':[2.5,1.5,8],'components':[dict(fx((1,0.2,0.6,1),0.12,False,2.5),playOnEnable=True)]}]}
    start=end+PARADE[0][2]
    route={'name':'Parade Route','children':[
        {'name':'P%d'%i,'position':[PARADE_X,0,z]} for i,z in enumerate((start+30.0,(start+finish)/2,finish+70.0))]}
    cars=[parade_car(n,switch,(PARADE_X,0.6,end+past),'Finish View/Parade Route') for n,switch,past in PARADE]
    view={'name':'Finish View','tag':'PlayerCam2','children':[lens,route]+cars}
    # The cue comes first: its first frame hides the view before anything in the view has had
    # one, so the parade's switches wait for the hand-over.
    cue={'name':'Camera Cue','position':[0,2,finish+CUE_AFTER],'components':[
        {'type':'BoxCollider','isTrigger':True,'size':[14,6,2]},
        {'type':'ActivateCamAnim'}]}
    return [cue,view]

def course(level, row):
    check_row(level, row)
    FINISH_Z=float(row['finish'])
    END_Z=FINISH_Z+row['runout']
    length=float(row['length'])
    mid=length/2-ROAD_BEHIND  # the road's centre, m from the start line
    look=LOOKS[row['look']]
    objects=[]
    # The road: one box whose top face is the driving surface (a box answers the wheels' ray
    # queries far cheaper than a triangle mesh).
    objects.append({'name':'Road','position':[0,0,mid],'components':[
        {'type':'MeshRenderer','mesh':'road','size':[ROAD_WIDTH,0,length],'color':list(look['road'])+[1],'castShadow':False},
        {'type':'BoxCollider','size':[ROAD_WIDTH,1,length],'center':[0,-0.5,0],'material':row['road']}]})
    # The ground either side, in the level's colour: one flat plane 50 m longer than the road at
    # each end, a box under it answering the wheels like the road's, 2 cm below the road.
    objects.append({'name':'Verge','position':[0,-0.02,mid],'components':[
        {'type':'MeshRenderer','mesh':'plane','size':[120,0,length+100],'color':list(look['ground'])+[1],'castShadow':False},
        {'type':'BoxCollider','size':[120,1,length+100],'center':[0,-0.5,0],'material':row['ground']}]})
    objects.append({'name':'Sky','components':[{'type':'SkyTint','color':list(look['sky'])+[1]}]})
    # What lines the road, both sides, to the run-out: drawn only, nothing to collide with.
    props={'name':'Roadside','children':[]}
    for i,z in enumerate(range(20,int(END_Z)+10,look['spacing'])):
        for side in (-1,1):
            x=side*(look['offset']+(i*7%5))
            props['children'].append({'name':'Prop %d%s'%(i,'L' if side<0 else 'R'),'position':[x,0,z],
                'children':[{'name':p['name'],'position':list(p['at']),'components':[
                    {'type':'MeshRenderer','mesh':'box','size':list(p['size']),'color':list(p['color'])+[1]}]}
                    for p in look['prop']]})
    objects.append(props)
    # A spinning beacon beside the start.
    objects.append({'name':'Start Beacon','position':[-9,2.5,12],'components':[
        {'type':'MeshRenderer','mesh':'box','size':[1.2,1.2,1.2],'color':[1,0.8,0.1,1]},
        {'type':'Rotate','rotatespeed':0.01}]})
    # Finish gate: a white line on the road and two posts with a banner.
    objects.append({'name':'Finish Line','position':[0,0.01,FINISH_Z],'components':[
        {'type':'MeshRenderer','mesh':'box','size':[12,0.02,1.5],'color':[0.95,0.95,0.95,1],'castShadow':False}]})
    objects.append({'name':'Finish Gate','position':[0,0,FINISH_Z],'children':[
        {'name':'Post L','position':[-7,3,0],'components':[{'type':'MeshRenderer','mesh':'box','size':[0.4,6,0.4],'color':[0.9,0.9,0.9,1]}]},
        {'name':'Post R','position':[7,3,0],'components':[{'type':'MeshRenderer','mesh':'box','size':[0.4,6,0.4],'color':[0.9,0.9,0.9,1]}]},
        {'name':'Banner','position':[0,6.2,0],'components':[{'type':'MeshRenderer','mesh':'box','size':[14.4,1.2,0.3],'color':[0.85,0.1,0.1,1]}]}]+
        # Striped towers either side, tall enough to show where the line is from a kilometre out.
        [box('Tower %s %d'%('L' if side<0 else 'R',k),(side*9.5,3+6*k,0),(1.5,6,1.5),
             (0.9,0.1,0.1) if k%2==0 else (0.95,0.95,0.95))
         for side in (-1,1) for k in range(4)]})
    objects.append({'name':'Finish Volume','tag':row['tag'],'position':[0,2,FINISH_Z],'components':[
        {'type':'BoxCollider','isTrigger':True,'size':[14,6,2]}]})
    # Nitro pickups along the straight.
    for i,z in enumerate(row['nitros']):
        objects.append({'name':'Nitro %d'%(i+1),'tag':'NitroObj','position':[0,1,float(z)],'components':[
            {'type':'BoxCollider','isTrigger':True,'size':[12,3,2]}],'children':[
            {'name':'Pad','position':[0,-0.98,0],'components':[{'type':'MeshRenderer','mesh':'box','size':[10,0.03,2.5],'color':[0.1,0.75,1.0,1],'castShadow':False}]},
            # a sign spinning beside the pad (drawn only: turning the volume itself would move it)
            {'name':'Sign','position':[ROAD_WIDTH/2+1.5,2.5,0],'rotation':[0,45,0],'components':[
                {'type':'MeshRenderer','mesh':'box','size':[1.4,1.4,0.25],'color':[0.1,0.75,1.0,1]},
                {'type':'Rotate','rotatespeed':0.02}]}]})
    # The course's centre line and run-out.
    objects.append({'name':'Course','tag':'Waypoints','children':[
        {'name':'W%d'%i,'position':[0,0,z]} for i,z in enumerate((0.0,300.0,600.0,FINISH_Z,FINISH_Z+200.0,END_Z))]})
    objects.append({'name':'SpawnPoint','tag':'SpawnPoint','position':[0,0.6,0]})
    objects+=markings(row, look)+horizon(row, look)+knockovers(row)+finish_camera(row, look)
    if level==1:
        # The boot object: persistent, it sends the player on to the level they reached.
        objects.append({'name':'LoadLevel','tag':'LoadLevel','components':[{'type':'LoadLevel'}]})
    return objects

def interface():
    shared=[]
    shared.append({'name':'VehicleManager','components':[{'type':'VTX_SceneManager'}]})
    shared.append({'name':'Player Camera','tag':'PlayerCam','position':[0,2.8,-7],'rotation':[12,0,0],
        'components':[{'type':'Camera','fieldOfView':60,'farClip':3500},{'type':'AudioListener'},
                      {'type':'VTX_CameraRig','distance':6.5,'height':2.2},
                      {'type':'ClipAnimation','clips':['CamAnim']}],
        'children':[
            {'name':'Speed Lines','tag':'SpeedEffect','position':[0,0.3,5],'components':[fx((0.9,0.95,1,0.7),0.12)]},
            {'name':'Confetti L','tag':'Confetti1','position':[-2.5,1.5,8],'components':[fx((1,0.85,0.1,1),0.12,False,2.5)]},
            {'name':'Confetti R','tag':'Confetti2','position':[2.5,1.5,8],'components':[fx((1,0.2,0.6,1),0.12,False,2.5)]}]})
    shared.append({'name':'Car Selector','components':[dict({'type':'CarSelector'},**{'Car%d'%n:'Cars/Car%d'%n for n in range(1,11)})]})

    # --- the interface (1920 x 1080 reference canvas) ---
    def track_button(prefix, title, clip, x):
        # prefix: Engine/Boost/Earnings
        by=-125
        return ui(prefix+'UpgradeBut', prefix+'UpgradeBut', (0.5,1), (x,by), (380,190),
            [button('',(0.95,0.55,0.12,1)), {'type':'ClipAnimation','clips':[clip]}],
            [ui('Title', None, (0.5,1), (x,by-55), (360,50), [text(title,40)]),
             ui('Level', prefix+'Level', (0.5,1), (x,by), (360,44), [text('LEVEL 0',34,(1,0.95,0.7,1))]),
             ui('Price', prefix+'UpgradePrice', (0.5,1), (x,by+55), (360,50), [text('0$',44,(0.75,1,0.6,1))]),
             ui('Free', prefix+'UpgFree', (0.5,1), (x,by+55), (300,50), [text('FREE  (AD)',38,(0.5,1,1,1))])])
    canvas={'name':'Canvas','children':[
        ui('Cash','CashText',(1,0),(-230,60),(420,80),[text('0 $',60,(1,0.9,0.3,1))]),
        ui('Pre-run','UIButtons',(0.5,0.5),(0,0),(10,10),[],[
            ui('Play','PlayBut',(0.5,1),(-110,-345),(460,130),[button('PLAY',(0.2,0.8,0.3,1))]),
            ui('Play 2','PlayButdoi',(0.5,1),(300,-345),(300,110),[button('GO!',(0.2,0.65,0.3,1))]),
            track_button('Engine','ENGINE','EngineUpgBut',-520),
            track_button('Boost','NITRO','BoostUpgradeBut',-110),
            track_button('Earnings','EARNINGS','EarningsUpgBut',300)]+menu_bar()),
        ui('Finish Panel','FinishPanel',(0.5,0.5),(0,-30),(940,600),
            [button('',(0.08,0.1,0.2,0.88),False),{'type':'AnimatorController','controller':'FinishPanelEntry'},{'type':'UiEntryAnimation','offset':[0,-900],'duration':0.4}],[
            ui('Heading',None,(0.5,0.5),(0,-270),(800,70),[text('FINISH!',64,(1,0.85,0.2,1))]),
            ui('Speed','FinishSpeed',(0.5,0.5),(0,-195),(800,80),[text('0 km/h',72)]),
            ui('Reward Label',None,(0.5,0.5),(-180,-120),(360,50),[text('REWARD',36,(0.8,0.85,1,1))]),
            ui('Reward','RewardText',(0.5,0.5),(180,-120),(360,50),[text('0',44)]),
            ui('Bonus Label',None,(0.5,0.5),(-180,-65),(360,50),[text('BONUS',36,(0.8,0.85,1,1))]),
            ui('Bonus','BonusText',(0.5,0.5),(180,-65),(360,50),[text('0',44)]),
            ui('Total Label',None,(0.5,0.5),(-180,-5),(360,60),[text('TOTAL',40,(1,0.9,0.3,1))]),
            ui('Total','CollectText',(0.5,0.5),(180,-5),(360,60),[text('0',54,(1,0.9,0.3,1))]),
            ui('Collect','CollectCoinsButton',(0.5,0.5),(-200,130),(360,120),[button('COLLECT',(0.2,0.75,0.3,1))]),
            ui('Collect x4','CollectRewardedButton',(0.5,0.5),(200,130),(360,120),
                [button('',(0.95,0.45,0.1,1)),{'type':'ClipAnimation','clips':['RewBut']}],[
                ui('Label',None,(0.5,0.5),(200,105),(340,50),[text('COLLECT x4',36)]),
                ui('Amount','RewardedText',(0.5,0.5),(200,155),(340,50),[text('0',40,(1,1,0.6,1))])]),
            ui('Next 2','nextdoi',(0.5,0.5),(-200,130),(360,120),[button('NEXT LEVEL',(0.15,0.55,0.95,1))]),
            ui('Next 3','nexttrei',(0.5,0.5),(-200,130),(360,120),[button('NEXT LEVEL',(0.15,0.55,0.95,1))]),
            ui('Next 4','nextpatru',(0.5,0.5),(-200,130),(360,120),[button('NEXT LEVEL',(0.15,0.55,0.95,1))]),
            ui('Next 5','nextcinci',(0.5,0.5),(-200,130),(360,120),[button('NEXT LEVEL',(0.15,0.55,0.95,1))]),
            ui('Next 6','nextsase',(0.5,0.5),(-200,130),(360,120),[button('NEXT LEVEL',(0.15,0.55,0.95,1))])])]}
    canvas['children']+=menus(shared)
    shared.append(canvas)
    shared.append(menu_behaviours())
    return shared


def controller_values(cardef):
    # the controller members a row of CARS sets
    v={'_wheelTypeChoise':cardef['drive'],'maxspeed':cardef['maxspeed'],
       'totalGears':cardef['gears'],'gearShiftingThreshold':cardef['shift']}
    if 'bias' in cardef: v['biasedWheelTorque']=cardef['bias']
    v.update(cardef.get('controller',{}))  # any other controller member the row sets
    return v

car=json.load(open(src+'assets/Cars/TestCar.json'))
car['name']='Car1'
# Car1 takes its row of CARS like the others: with every car on 800 N·m until its first engine
# upgrade, a fresh Car1 held down Level1 crosses the line a little under the level's 210 km/h,
# so the first upgrades make the fast pass.
for c in car['components']:
    if c['type']=='RigidBody': c['mass']=CARS[0]['mass']
for c in car['components']:
    if c['type']=='VTX_CarControllerV3':
        c.pop('useGameLayer',None)
        c.update(controller_values(CARS[0]))
car['components']+= [
    {'type':'VTX_AICarController','maximumSpeed':100},
    {'type':'HoldSpeed'},
    {'type':'AudioPlayer','clip':'Audio/nos','loop':True,'volume':0.8,'spatialBlend':0}]
car['children']+= [
    {'name':'Nitro Flame L','tag':'NitroExh1','position':[-0.45,0.25,-2.25],'components':[fx((0.3,0.6,1,1),0.22)]},
    {'name':'Nitro Flame R','tag':'NitroExh2','position':[0.45,0.25,-2.25],'components':[fx((0.3,0.6,1,1),0.22)]}]
dump(car, 'Cars/Car1.json', 2)
CAR_TEMPLATES={1:car}

# Cars 2 … 10: Car1 with its own body (the box's proportions, the collider following it), paint,
# mass, gearing, drivetrain and top speed.
def find(o, name):
    return next(c for c in o['children'] if c['name']==name)
base_body=CARS[0]['body']
for n,cardef in enumerate(CARS[1:], start=2):
    c=copy.deepcopy(car)
    c['name']='Car%d'%n
    for comp in c['components']:
        if comp['type']=='RigidBody': comp['mass']=cardef['mass']
        if comp['type']=='BoxCollider':
            comp['size']=[round(comp['size'][i]*cardef['body'][i]/base_body[i],3) for i in range(3)]
        if comp['type']=='VTX_CarControllerV3':
            comp.update(controller_values(cardef))
    body=find(find(c,'Chassis'),'Body')
    for comp in body['components']:
        if comp['type']=='MeshRenderer':
            comp['size']=list(cardef['body'])
            comp['color']=list(cardef['color'])+[1]
    dump(c, 'Cars/Car%d.json'%n, 2)
    CAR_TEMPLATES[n]=c

dump({'objects':interface()}, 'Scenes/LevelInterface.json', 1)
for level,row in enumerate(LEVELS, start=1):
    objects=course(level,row)
    check_showroom_spawn(level, objects)
    dump({'include':['LevelInterface'],'objects':objects}, 'Scenes/Level%d.json'%level, 1)

if CHECK:
    stale=[p for p in written if not os.path.exists(src+'assets/'+p)
           or not filecmp.cmp(out+'assets/'+p, src+'assets/'+p, shallow=False)]
    for p in stale:
        print('assets/%s: differs from what scripts/make-level-scenes.py writes; run the script and commit both'%p)
    sys.exit(1 if stale else 0)
