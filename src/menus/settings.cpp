/*
 * Carries out the settings, rating and link buttons of the menus. Settings applies stored choices
 * when created, and its switches then write the engine setting, the mirror field and the store
 * together. RateUs advances a stored counter by one per scene start through a delayed sequence,
 * which RateIT can overrule by changing the mirror. The web buttons fetch their address from
 * menuConfig at each press.
 */
#include "menus/settings.h"

#include "flow/boot.h"
#include "menus/menu_config.h"
#include "platform/engine.h"
#include "platform/store/key_value_store.h"

namespace ts {

namespace {

// Empty references are skipped, so a scene may leave out some of the buttons.
void setShown(const Ref<SceneObject>& object, bool shown) {
    if (object) object->setShown(shown);
}

constexpr int kLowQuality = 0;
constexpr int kHighQuality = 1;

}  // namespace

// ------------------------------------------------------------------ Settings

void Settings::onCreate() {
    EngineContext& e = engine();
    // An absent key reads as 0, which matches neither branch, so quality and buttons stay as the
    // scene has them.
    graphics = e.store().getInt("graphics", 0);
    if (graphics == 1) {
        e.settings().qualityLevel = kLowQuality;
        // The button of the active choice is hidden and the other one offered, so what shows is
        // the switch still available.
        setShown(Low, false);
        setShown(High, true);
    } else if (graphics == 2) {
        e.settings().qualityLevel = kHighQuality;
        setShown(Low, true);
        setShown(High, false);
    }
    audioo = e.store().getInt("audioo", 0);
    if (audioo == 1) {
        e.settings().masterVolume = 1.0f;
        setShown(AudioOFF, true);
        setShown(AudioON, false);
    } else if (audioo == 2) {
        e.settings().masterVolume = 0.0f;
        setShown(AudioOFF, false);
        setShown(AudioON, true);
    }
    // Looked up at creation for Nextlvl, which does nothing when the reference is empty.
    LoadLVL.reset(findBootObject(e));
}

void Settings::Mute() {
    // Engine, mirror and store change together: the first is heard now, the stored 2 is what
    // onCreate applies next time.
    engine().settings().masterVolume = 0.0f;
    audioo = 2;
    engine().store().setInt("audioo", 2);
}

void Settings::Sound() {
    engine().settings().masterVolume = 1.0f;
    audioo = 1;
    engine().store().setInt("audioo", 1);
}

void Settings::LowGraphics() {
    engine().settings().qualityLevel = kLowQuality;
    graphics = 1;
    engine().store().setInt("graphics", 1);
}

void Settings::HighGraphics() {
    engine().settings().qualityLevel = kHighQuality;
    graphics = 2;
    engine().store().setInt("graphics", 2);
}

void Settings::Nextlvl() {
    if (!LoadLVL) return;
    // The boot object may lack the component; the press then has no effect.
    if (auto* boot = LoadLVL->getComponent<LoadLevel>()) boot->NextLVL();
}

void Settings::YTB() {
    engine().openWebAddress(menuConfig(engine()).videoChannel);
}

void Settings::OpenFB() {
    engine().openWebAddress(menuConfig(engine()).socialSettings);
}

void Settings::OpenPrivacyPolicy() {
    engine().openWebAddress(menuConfig(engine()).privacySettings);
}

void Settings::describe(TypeBuilder<Settings>& t) {
    t.field("graphics", &Settings::graphics)
        .field("audioo", &Settings::audioo)
        .field("AudioON", &Settings::AudioON)
        .field("AudioOFF", &Settings::AudioOFF)
        .field("High", &Settings::High)
        .field("Low", &Settings::Low)
        .field("LoadLVL", &Settings::LoadLVL)
        .op("Mute", &Settings::Mute)
        .op("Sound", &Settings::Sound)
        .op("LowGraphics", &Settings::LowGraphics)
        .op("HighGraphics", &Settings::HighGraphics)
        .op("Nextlvl", &Settings::Nextlvl)
        .op("YTB", &Settings::YTB)
        .op("OpenFB", &Settings::OpenFB)
        .op("OpenPrivacyPolicy", &Settings::OpenPrivacyPolicy);
}

// ------------------------------------------------------------------ RateUs

void RateUs::onFirstFrame() {
    rate = engine().store().getInt("rate", 0);
    // Shown once (5), rated (100) and any value no version of the game writes: no prompt.
    if (rate >= 0 && rate < kShownOnce) start(countStart(rate));
}

// Reads of 0 to 3 only count. A read of 4 shows the panel at once, then stores 5 after the wait,
// and from 5 on onFirstFrame starts no sequence. If the scene ends during the wait the store still
// holds 4, so the next start shows the panel again.
Sequence RateUs::countStart(std::int32_t read) {
    if (read == kShownOnce - 1) {
        setShown(RateUSPanel, true);
        setShown(UIButtons, false);
    }
    co_await wait(kCountDelay);
    // A rating pressed during the wait has ended the prompt for good; the count does not undo it.
    if (rate != read) co_return;
    // Counts from the value read at the start, which the check above has just found unchanged.
    rate = read + 1;
    engine().store().setInt("rate", rate);
}

void RateUs::RateIT() {
    setShown(RateUSPanel, false);
    engine().openWebAddress(menuConfig(engine()).gamePage);
    // Set on the press itself, whatever happens to the page. The mirror must change too, because a
    // waiting countStart compares it with its own read and would otherwise store 5 over the 100.
    rate = kRated;
    engine().store().setInt("rate", kRated);
    setShown(UIButtons, true);
}

void RateUs::describe(TypeBuilder<RateUs>& t) {
    t.field("RateUSPanel", &RateUs::RateUSPanel)
        .field("UIButtons", &RateUs::UIButtons)
        .field("rate", &RateUs::rate)
        .op("RateIT", &RateUs::RateIT);
}

// ------------------------------------------------------------------ Links

void Links::YTBLink() {
    // Opens the same address as Settings::YTB.
    engine().openWebAddress(menuConfig(engine()).videoChannel);
}

void Links::MoreGamesGooglePlay() {
    engine().openWebAddress(menuConfig(engine()).moreGames);
}

// Uses socialLinks, while Settings::OpenFB uses socialSettings; the two are configured separately,
// so one cannot stand in for the other.
void Links::FBLink() {
    engine().openWebAddress(menuConfig(engine()).socialLinks);
}

void Links::PrivacyPolicy() {
    engine().openWebAddress(menuConfig(engine()).privacyLinks);
}

void Links::describe(TypeBuilder<Links>& t) {
    t.op("YTBLink", &Links::YTBLink)
        .op("MoreGamesGooglePlay", &Links::MoreGamesGooglePlay)
        .op("FBLink", &Links::FBLink)
        .op("PrivacyPolicy", &Links::PrivacyPolicy);
}

}  // namespace ts
