/*
 * Builds the menus' set of configuration values from the game's configuration on each call,
 * keeping nothing between calls, so the caller owns the strings it gets.
 */
#include "menus/menu_config.h"

#include "platform/game_config.h"

namespace ts {

MenuConfig menuConfig(EngineContext& engine) {
    // The menus' view of the game's configuration asset (Config/Game).
    const GameConfig& config = gameConfig(engine);
    // Designated initialisers must stay in the order in which MenuConfig declares its members.
    return MenuConfig{
        .primaryGameId = config.primaryGameId,
        .videoChannel = config.links.videoChannel,
        .moreGames = config.links.moreGames,
        .socialLinks = config.links.socialLinksPanel,
        .socialSettings = config.links.socialSettingsPanel,
        .privacyLinks = config.links.privacyLinksPanel,
        .privacySettings = config.links.privacySettingsPanel,
        .gamePage = config.links.storePage,
    };
}

}  // namespace ts
