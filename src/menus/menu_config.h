#pragma once
// The configuration values the menus read: the ad service's primary game identifier and the
// seven outside web addresses.
//
// These values belong to the game's shared configuration asset. Until that asset exists,
// menuConfig() returns stand-ins (a placeholder identifier and addresses on the reserved
// example.com domain). It is the only place that knows them: pointing it at the asset changes no
// caller.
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
