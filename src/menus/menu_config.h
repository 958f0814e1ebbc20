#pragma once
// The configuration values the menus read: the ad service's primary game identifier and the
// seven outside web addresses.
//
// They come from the game's configuration asset (Config/Game, see platform/game_config.h),
// named as the menus use them.
#include <string>

namespace ts {

class EngineContext;

struct MenuConfig {
    std::string primaryGameId;    // ad service game identifier, 7 decimal digits (showroom)
    std::string videoChannel;     // the maker's video channel: Links.YTBLink, Settings.YTB
    std::string moreGames;        // the maker's developer page in the app store
    std::string socialLinks;      // the maker's social page, links panel
    std::string socialSettings;   // the maker's social page, settings panel (another page)
    std::string privacyLinks;     // the privacy policy, links panel
    std::string privacySettings;  // the privacy policy, settings panel (another page)
    std::string gamePage;         // the game's own page in the app store (rating prompt)
};

MenuConfig menuConfig(EngineContext& engine);

}  // namespace ts
