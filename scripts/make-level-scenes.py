#!/usr/bin/env python3
# Writes the level scenes (assets/Scenes/Level1 … Level6, the shared LevelCourse road and
# LevelInterface camera, car selector and interface) and the game's car templates Cars/Car1 …
# Car10 from the vehicle tools' test car. Run it after changing the layout; the JSON is committed.
import json, copy
import os
src=os.path.join(os.path.dirname(os.path.abspath(__file__)), '..') + '/'
track=json.load(open(src+'assets/Scenes/TestTrack.json'))
road=[o for o in track['objects'] if o['name']=='Road']
# The level's ground is flat: boxes answer the wheels' ray queries far cheaper than the test
# track's triangle meshes. Top faces at the meshes' heights.
for o in road:
    for i,c in enumerate(o['components']):
        if c['type']=='MeshCollider':
            size=[12,1,3000] if o['name']=='Road' else [120,1,3100]
            o['components'][i]={'type':'BoxCollider','size':size,'center':[0,-0.5,0],'material':c['material']}

import sys

# The ten cars of the garage. Car1 is the tools' test car made lighter (below) and must stay as
# it is: the run tests and the level balance are measured on it. The others differ in body
# proportions, colour, mass, gearing, drivetrain and top speed; every car drives on the game's
# 800 N·m until its first engine upgrade, so these are what sets them apart.
CARS=[
    dict(color=(0.78,0.1,0.08),  body=(1.8,1.05,4.4),  mass=1150, gears=6, shift=0.85, drive='RWD', maxspeed=240),
    dict(color=(0.1,0.35,0.85),  body=(1.75,1.2,4.0),  mass=1050, gears=5, shift=0.80, drive='FWD', maxspeed=220),
    dict(color=(0.95,0.8,0.1),   body=(1.85,0.95,4.5), mass=1200, gears=6, shift=0.90, drive='RWD', maxspeed=250),
    dict(color=(0.1,0.7,0.3),    body=(1.9,1.3,4.3),   mass=1650, gears=5, shift=0.85, drive='AWD', maxspeed=230),
    dict(color=(0.95,0.95,0.95), body=(1.8,1.0,4.6),   mass=1250, gears=7, shift=0.88, drive='RWD', maxspeed=260),
    dict(color=(0.55,0.15,0.75), body=(1.7,1.1,3.9),   mass=1000, gears=5, shift=0.75, drive='FWD', maxspeed=215),
    dict(color=(0.95,0.45,0.1),  body=(1.95,0.9,4.7),  mass=1700, gears=7, shift=0.92, drive='AWD', maxspeed=270),
    dict(color=(0.15,0.15,0.18), body=(1.85,1.0,4.5),  mass=1750, gears=6, shift=0.87, drive='AWD', maxspeed=255),
    dict(color=(0.3,0.85,0.9),   body=(1.8,0.98,4.4),  mass=1100, gears=6, shift=0.83, drive='RWD', maxspeed=245),
    dict(color=(0.85,0.75,0.6),  body=(2.0,0.92,4.8),  mass=1800, gears=8, shift=0.90, drive='AWD', maxspeed=280),
]
# How each level looks at a glance: ground and sky colours, and what lines the road.
def part(name, at, size, color):
    return dict(name=name, at=at, size=size, color=color)
TREE=[part('Trunk',(0,1.5,0),(0.5,3,0.5),(0.4,0.26,0.13)), part('Crown',(0,4,0),(3,3,3),(0.15,0.45,0.15))]
CACTUS=[part('Stem',(0,2,0),(0.7,4,0.7),(0.3,0.55,0.25)), part('Arm',(0.7,2.4,0),(1.2,0.5,0.5),(0.3,0.55,0.25))]
SNOW_POLE=[part('Pole',(0,1.5,0),(0.2,3,0.2),(0.9,0.15,0.1)), part('Drift',(0,0.3,0),(2.5,0.6,2),(0.95,0.96,1))]
ROCK=[part('Rock',(0,1,0),(3,2,2.5),(0.5,0.38,0.3)), part('Pebble',(1.8,0.4,1),(1,0.8,1),(0.55,0.42,0.33))]
LAMP=[part('Mast',(0,3,0),(0.25,6,0.25),(0.6,0.6,0.65)), part('Light',(-0.8,6,0),(1.6,0.3,0.5),(1,0.95,0.6))]
PILLAR=[part('Pillar',(0,3,0),(1.5,6,1.5),(0.25,0.08,0.08)), part('Flame',(0,6.4,0),(0.9,0.8,0.9),(1,0.45,0.1))]
LOOKS=[
    dict(ground=(0.28,0.5,0.22), sky=(0.45,0.65,0.9), prop=TREE, spacing=45, offset=14),
    dict(ground=(0.78,0.68,0.42), sky=(0.95,0.75,0.45), prop=CACTUS, spacing=60, offset=15),
    dict(ground=(0.85,0.88,0.92), sky=(0.75,0.82,0.9), prop=SNOW_POLE, spacing=30, offset=8),
    dict(ground=(0.42,0.32,0.25), sky=(0.95,0.5,0.3), prop=ROCK, spacing=70, offset=17),
    dict(ground=(0.16,0.18,0.24), sky=(0.05,0.05,0.2), prop=LAMP, spacing=40, offset=8),
    dict(ground=(0.35,0.12,0.1), sky=(0.4,0.05,0.05), prop=PILLAR, spacing=50, offset=12),
]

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
THRESHOLDS=(210,250,285,310,340,340)  # the speed each level's fast pass asks for, km/h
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

def pager(prefix, count, first_page_name, picture, select_op, lock_op):
    # One entry shown at a time: its picture, its select button or lock, and the arrows.
    out=[]
    for k in range(1,count+1):
        out.append(picture(k))
        out.append(ui('Select%d'%k, None, (0.5,0.5), (0,230), (360,110),
            [bound('SELECT',[select_op(k)],(0.2,0.75,0.3,1))], shown=(k==1)))
        if k>=2:
            out.append(ui('Locked%d'%k, None, (0.5,0.5), (0,230), (420,110),
                [bound('LOCKED' if lock_op is None else 'UNLOCK (AD)', [] if lock_op is None else [lock_op(k)],
                       (0.45,0.45,0.5,1) if lock_op is None else (0.95,0.55,0.12,1))], shown=False))
            out.append(ui('Next%d'%k, None, (0.5,0.5), (460,0), (110,160),
                [bound('>',[act(MENUS,prefix,'Next%dc'%k)])], shown=(k==2)))
        if k<count:
            out.append(ui('Back%d'%k, None, (0.5,0.5), (-460,0), (110,160),
                [bound('<',[act(MENUS,prefix,'Back%dc'%k)])], shown=False))
    return out

def car_card(k):
    cardef=CARS[k-1]
    return ui('Car%d'%k, None, (0.5,0.5), (0,-40), (700,360),
        [button('',tuple(cardef['color'][:3])+(1,),False)],
        # The card's backdrop is drawn in the panel's grey, so the name carries the paint.
        [ui('Name',None,(0.5,0.5),(0,-150),(680,70),[text('CAR %d'%k,60,tuple(cardef['color'])+(1,))]),
         ui('Stats',None,(0.5,0.5),(0,120),(680,50),
            [text('%s  %d GEARS  %d KG  %d KM/H'%(cardef['drive'],cardef['gears'],cardef['mass'],cardef['maxspeed']),34)])],
        shown=(k==1))

def level_card(k):
    return ui('LevelImg%d'%k, None, (0.5,0.5), (0,-40), (700,360),
        [button('',tuple(LOOKS[k-1]['ground'])+(1,),False)],
        [ui('Number',None,(0.5,0.5),(0,-100),(680,90),[text('LEVEL %d'%k,80)]),
         ui('Threshold',None,(0.5,0.5),(0,60),(680,60),[text('%d km/h'%THRESHOLDS[k-1],54,(1,0.9,0.3,1))])],
        shown=(k==1))

def menus():
    garage='Canvas/Garage'
    tuning='Canvas/Tuning'
    g=ui('Garage', None, (0.5,0.5), (0,0), (1200,820), [backdrop()],
        [ui('Heading',None,(0.5,0.5),(0,-340),(800,70),[text('GARAGE',64,(1,0.85,0.2,1))])]+
        pager('SelectCarPanel', 10, 'Car1', car_card,
              lambda k: act('Car Selector','CarSelector','Select%d'%k),
              lambda k: act(MENUS,'SelectCarPanel','Unlock%d'%k))+
        [ui('Unlocked',None,(0.5,0.5),(0,330),(700,50),[text('CAR UNLOCKED!',40,(0.5,1,0.5,1))],shown=False),
         ui('Not Unlocked',None,(0.5,0.5),(0,330),(700,50),[text('WATCH THE WHOLE VIDEO TO UNLOCK',36,(1,0.5,0.4,1))],shown=False),
         ui('Tune',None,(0.5,0.5),(-420,330),(260,90),switch(garage+'/Tune',tuning,garage,'Open')),
         close_button(garage)], shown=False)
    g['children'][-2]['components'][1]['label']='TUNING'
    t=ui('Tuning', None, (0.5,0.5), (0,0), (900,600), [backdrop()],
        [ui('Heading',None,(0.5,0.5),(0,-230),(800,70),[text('TUNING',64,(1,0.85,0.2,1))]),
         ui('Note',None,(0.5,0.5),(0,-120),(820,50),[text('CAMBER AND SUSPENSION TRAVEL, PER CAR',34)]),
         ui('Load',None,(0.5,0.5),(-200,40),(340,110),[bound('LOAD',[act(MENUS,'LoadStats','Loadtuning')])]),
         ui('Save',None,(0.5,0.5),(200,40),(340,110),[bound('SAVE',[act(MENUS,'SaveStats','Saves')],(0.2,0.75,0.3,1))]),
         close_button(tuning, garage, (0,200), 'BACK')], shown=False)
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

def level_scene(level, finish_tag, FINISH_Z, nitros):
    END_Z=FINISH_Z+450.0
    objects=[]
    look=LOOKS[level-1]
    # The ground either side, in the level's colour: one flat plane (the test track splits its
    # verge into pieces), a box under it answering the wheels like the road's.
    objects.append({'name':'Verge','position':[0,-0.02,1450],'components':[
        {'type':'MeshRenderer','mesh':'plane','size':[120,0,3100],'color':list(look['ground'])+[1],'castShadow':False},
        {'type':'BoxCollider','size':[120,1,3100],'center':[0,-0.5,0],'material':'Grass'}]})
    objects.append({'name':'Sky','components':[{'type':'SkyTint','color':list(look['sky'])+[1]}]})
    # What lines the road, both sides, to the run-out: drawn only, nothing to collide with.
    props={'name':'Roadside','children':[]}
    for i,z in enumerate(range(20,int(FINISH_Z)+460,look['spacing'])):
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
        {'name':'Banner','position':[0,6.2,0],'components':[{'type':'MeshRenderer','mesh':'box','size':[14.4,1.2,0.3],'color':[0.85,0.1,0.1,1]}]}]})
    objects.append({'name':'Finish Volume','tag':finish_tag,'position':[0,2,FINISH_Z],'components':[
        {'type':'BoxCollider','isTrigger':True,'size':[14,6,2]}]})
    # Nitro pickups along the straight.
    for i,z in enumerate(nitros):
        objects.append({'name':'Nitro %d'%(i+1),'tag':'NitroObj','position':[0,1,z],'components':[
            {'type':'BoxCollider','isTrigger':True,'size':[12,3,2]}],'children':[
            {'name':'Pad','position':[0,-0.98,0],'components':[{'type':'MeshRenderer','mesh':'box','size':[10,0.03,2.5],'color':[0.1,0.75,1.0,1],'castShadow':False}]}]})
    # The course's centre line and run-out.
    objects.append({'name':'Course','tag':'Waypoints','children':[
        {'name':'W%d'%i,'position':[0,0,z]} for i,z in enumerate((0.0,300.0,600.0,FINISH_Z,FINISH_Z+200.0,END_Z))]})
    objects.append({'name':'SpawnPoint','tag':'SpawnPoint','position':[0,0.6,0]})
    if level==1:
        # The boot object: persistent, it sends the player on to the level they reached.
        objects.append({'name':'LoadLevel','tag':'LoadLevel','components':[{'type':'LoadLevel'}]})
    shared=[]
    shared.append({'name':'VehicleManager','components':[{'type':'VTX_SceneManager'}]})
    shared.append({'name':'Player Camera','tag':'PlayerCam','position':[0,2.8,-7],'rotation':[12,0,0],
        'components':[{'type':'Camera','fieldOfView':60,'farClip':3500},{'type':'AudioListener'},
                      {'type':'VTX_CameraRig','distance':6.5,'height':2.2}],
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
    canvas['children']+=menus()
    shared.append(canvas)
    shared.append(menu_behaviours())
    json.dump({'objects':shared}, open(src+'assets/Scenes/LevelInterface.json','w'), indent=1)
    json.dump({'include':['LevelCourse','LevelInterface'],'objects':objects}, open(src+'assets/Scenes/Level%d.json'%level,'w'), indent=1)


json.dump({'objects':road}, open(src+'assets/Scenes/LevelCourse.json','w'), indent=1)
level_scene(1,'Finish1',1200.0,(120.0,240.0,360.0,480.0,600.0,720.0,840.0,960.0,1080.0))
level_scene(2,'Finish2',1100.0,(200.0,450.0,700.0,900.0))
level_scene(3,'Finish3',1300.0,(200.0,450.0,700.0,950.0,1150.0))
level_scene(4,'Finish4',1500.0,(200.0,500.0,800.0,1100.0,1300.0))
level_scene(5,'Finish5',1700.0,(200.0,500.0,800.0,1100.0,1400.0,1550.0))
level_scene(6,'Finish5',1900.0,(200.0,500.0,800.0,1100.0,1400.0,1700.0))
car=json.load(open(src+'assets/Cars/TestCar.json'))
car['name']='Car1'
# Lighter than the tools' test car: with every car on 800 N·m until its first engine upgrade,
# a fresh Car1 held down Level1 crosses the line a little under the level's 210 km/h, so a
# few upgrades and well-taken pickups make the fast pass.
for c in car['components']:
    if c['type']=='RigidBody': c['mass']=1150
for c in car['components']:
    if c['type']=='VTX_CarControllerV3': c.pop('useGameLayer',None)
car['components']+= [
    {'type':'VTX_AICarController','maximumSpeed':100},
    {'type':'HoldSpeed'},
    {'type':'AudioPlayer','clip':'Audio/nos','loop':True,'volume':0.8,'spatialBlend':0}]
car['children']+= [
    {'name':'Nitro Flame L','tag':'NitroExh1','position':[-0.45,0.25,-2.25],'components':[fx((0.3,0.6,1,1),0.22)]},
    {'name':'Nitro Flame R','tag':'NitroExh2','position':[0.45,0.25,-2.25],'components':[fx((0.3,0.6,1,1),0.22)]}]
json.dump(car, open(src+'assets/Cars/Car1.json','w'), indent=2)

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
            comp.update({'_wheelTypeChoise':cardef['drive'],'maxspeed':cardef['maxspeed'],
                         'totalGears':cardef['gears'],'gearShiftingThreshold':cardef['shift']})
    body=find(find(c,'Chassis'),'Body')
    for comp in body['components']:
        if comp['type']=='MeshRenderer':
            comp['size']=list(cardef['body'])
            comp['color']=list(cardef['color'])+[1]
    json.dump(c, open(src+'assets/Cars/Car%d.json'%n,'w'), indent=2)
