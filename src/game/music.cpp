/*
 * Mixes two looping players from a single number, runShare, which moves towards 1 while the RunHud
 * reports a run and back towards 0 otherwise. Each frame turns it into two volumes, and a loop
 * whose volume reaches zero is stopped. TurnOn and TurnOff only set the flag and save it through
 * PlayerSwitches; the next onFrame makes the change heard.
 */
#include "game/music.h"

#include <algorithm>

#include "game/player_switches.h"
#include "game/run_hud.h"
#include "platform/audio/audio_player.h"
#include "platform/engine.h"

namespace ts {

namespace {

AudioPlayer* playerOf(const Ref<SceneObject>& o) {
    SceneObject* p = o.get();
    return p ? p->getComponent<AudioPlayer>() : nullptr;
}

void show(const Ref<SceneObject>& o, bool shown) {
    if (SceneObject* p = o.get()) p->setShown(shown);
}

// A loop at `level`: started when it becomes audible, stopped when it falls silent.
void drive(AudioPlayer* player, float level) {
    if (!player) return;
    player->volume = level;
    // Testing isPlaying first means play is called only to start a silent loop, not on every
    // frame.
    if (level > 0.0f && !player->isPlaying())
        player->play();
    else if (level <= 0.0f && player->isPlaying())
        player->stop();
}

}  // namespace

void Music::onFirstFrame() {
    musicOn = PlayerSwitches::of(engine()).on(PlayerSwitch::Music);
    showSwitch();
    const SceneObject* hud = Hud.get();
    const RunHud* run = hud ? hud->getComponent<RunHud>() : nullptr;
    // A scene loaded in the middle of a run (none today) starts on the run's loop.
    runShare = run && run->running ? 1.0f : 0.0f;
}

void Music::onFrame() {
    const SceneObject* hud = Hud.get();
    // Without a Hud object or a RunHud on it, no run is assumed and the menus' loop plays.
    const RunHud* run = hud ? hud->getComponent<RunHud>() : nullptr;
    const float target = run && run->running ? 1.0f : 0.0f;
    // The share to move this frame: 0.06 s of a 1.2 s fade gives 0.05. The lower bound avoids a
    // division by zero, so a fadeSeconds of 0 switches loops almost at once.
    const float step = engine().time().frameDeltaTime / std::max(fadeSeconds, 1e-3f);
    runShare =
        target > runShare ? std::min(target, runShare + step) : std::max(target, runShare - step);
    // Switching off silences both loops without a fade, while runShare keeps following the run, so
    // switching on again resumes at the right mix.
    const float level = musicOn ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    drive(playerOf(MenuLoop), level * (1.0f - runShare));
    drive(playerOf(RunLoop), level * runShare);
}

void Music::showSwitch() {
    show(SwitchOn, !musicOn);
    show(SwitchOff, musicOn);
}

void Music::TurnOn() {
    musicOn = true;
    PlayerSwitches::of(engine()).set(PlayerSwitch::Music, true);
}

void Music::TurnOff() {
    musicOn = false;
    PlayerSwitches::of(engine()).set(PlayerSwitch::Music, false);
}

void Music::describe(TypeBuilder<Music>& t) {
    t.field("MenuLoop", &Music::MenuLoop)
        .field("RunLoop", &Music::RunLoop)
        .field("Hud", &Music::Hud)
        .field("SwitchOn", &Music::SwitchOn)
        .field("SwitchOff", &Music::SwitchOff)
        .field("volume", &Music::volume)
        .field("fadeSeconds", &Music::fadeSeconds)
        .field("musicOn", &Music::musicOn)
        .field("runShare", &Music::runShare)
        .op("TurnOn", &Music::TurnOn)
        .op("TurnOff", &Music::TurnOff);
}

}  // namespace ts
