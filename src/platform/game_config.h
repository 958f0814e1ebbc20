#pragma once
// GameConfig: the game's own configuration values that are neither content nor code: the two
// ad-service game identifiers and the outside web addresses the menus open. They live in
// assets/Config/Game.json (resource path "Config/Game"), loaded once per engine and shared (a
// live reload loads it again when the file changes).
//
//   adService(engine()).initialize(gameConfig(engine()).menuGameId, true);
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/shared_record_store.h"

namespace ts {

// The seven outside pages (https addresses).
struct GameLinks {
    std::string videoChannel;          // the maker's video channel
    std::string moreGames;             // the maker's developer page in the app store
    std::string socialLinksPanel;      // the maker's social page, from the links panel
    std::string socialSettingsPanel;   // another social page, from the settings panel
    std::string privacyLinksPanel;     // the privacy policy, from the links panel
    std::string privacySettingsPanel;  // the privacy policy, from the settings panel
    std::string storePage;             // the game's own page in the app store
};

struct GameConfig {
    std::string primaryGameId;  // ad-service game identifier of the car and the showroom
    std::string menuGameId;     // ad-service game identifier of the cash display and SimpleAds
    GameLinks links;
};

// Reads the configuration from its JSON form. Every fault is one line in `errors` naming the
// JSON path ("/links/storePage: expected an https address"); a faulty value stays empty.
GameConfig parseGameConfig(const nlohmann::json& json, std::vector<std::string>& errors);

class GameConfigStore : public SharedRecordStore<GameConfig> {
  public:
    static constexpr std::string_view kResourcePath = "Config/Game";

  private:
    // Faults are asset errors ("<file>: <path>: <what>"): tools and scripts exit non-zero.
    GameConfig load(EngineContext& engine) override;
};

// The engine's configuration, loaded on first use. The reference stays valid until a tool or
// test replaces the record with GameConfigStore::set.
const GameConfig& gameConfig(EngineContext& engine);

}  // namespace ts
