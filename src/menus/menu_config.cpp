#include "menus/menu_config.h"

namespace ts {

MenuConfig menuConfig(EngineContext& /*engine*/) {
    // Stand-ins until the shared configuration asset is read here (through the engine's
    // resources); every address must stay https, the only scheme the web opener accepts.
    return MenuConfig{
        .primaryGameId = "1000001",
        .videoChannel = "https://example.com/trapspeed/video-channel",
        .moreGames = "https://example.com/trapspeed/more-games",
        .socialLinks = "https://example.com/trapspeed/social",
        .socialSettings = "https://example.com/trapspeed/social-settings",
        .privacyLinks = "https://example.com/trapspeed/privacy",
        .privacySettings = "https://example.com/trapspeed/privacy-settings",
        .gamePage = "https://example.com/trapspeed/store-page",
    };
}

}  // namespace ts
