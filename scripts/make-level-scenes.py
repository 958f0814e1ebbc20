#!/usr/bin/env python3
# Writes the level scenes (assets/Scenes/Level1 … Level6, the shared LevelCourse road and
# LevelInterface camera, car selector and interface) and the game car template Cars/Car1 from
# the vehicle tools' test car. Run it after changing the layout; the JSON is committed.
import json, copy
import os
src=os.path.join(os.path.dirname(os.path.abspath(__file__)), '..') + '/'
track=json.load(open(src+'assets/Scenes/TestTrack.json'))
road=[o for o in track['objects'] if o['name'] in ('Road','Verge')]
# The level's ground is flat: boxes answer the wheels' ray queries far cheaper than the test
# track's triangle meshes. Top faces at the meshes' heights.
for o in road:
    for i,c in enumerate(o['components']):
        if c['type']=='MeshCollider':
            size=[12,1,3000] if o['name']=='Road' else [120,1,3100]
            o['components'][i]={'type':'BoxCollider','size':size,'center':[0,-0.5,0],'material':c['material']}

import sys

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

def level_scene(level, finish_tag, FINISH_Z, nitros):
    END_Z=FINISH_Z+450.0
    objects=[]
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
    shared=[]
    shared.append({'name':'VehicleManager','components':[{'type':'VTX_SceneManager'}]})
    shared.append({'name':'Player Camera','tag':'PlayerCam','position':[0,2.8,-7],'rotation':[12,0,0],
        'components':[{'type':'Camera','fieldOfView':60,'farClip':3500},{'type':'AudioListener'},
                      {'type':'VTX_CameraRig','distance':6.5,'height':2.2}],
        'children':[
            {'name':'Speed Lines','tag':'SpeedEffect','position':[0,0.3,5],'components':[fx((0.9,0.95,1,0.7),0.12)]},
            {'name':'Confetti L','tag':'Confetti1','position':[-2.5,1.5,8],'components':[fx((1,0.85,0.1,1),0.12,False,2.5)]},
            {'name':'Confetti R','tag':'Confetti2','position':[2.5,1.5,8],'components':[fx((1,0.2,0.6,1),0.12,False,2.5)]}]})
    shared.append({'name':'Car Selector','components':[dict({'type':'CarSelector'},**{'Car%d'%n:'Cars/Car1' for n in range(1,11)})]})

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
            track_button('Earnings','EARNINGS','EarningsUpgBut',300)]),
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
    shared.append(canvas)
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
