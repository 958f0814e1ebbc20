#pragma once
// The player's presentation switches (the ghost car, the photo finish, the music), kept in the
// data folder's "settings.txt", one "<switch> on|off" a line, not in the progress store: they
// change how a run looks and sounds, never what it decides. Read again at every scene load (so
// an edit between scenes shows at the next), written whole when one changes, naming only the
// switches the file already had or the player set. A line it does not know, or a file it cannot
// read, is said once a run (naming the file and the line) and changes nothing. Without a data
// folder (headless tools and tests) the switches start on and live for the run only.
//
//   PlayerSwitches& sw = PlayerSwitches::of(engine);
//   if (sw.on(PlayerSwitch::Music)) ...;
//   sw.set(PlayerSwitch::Ghost, false);
#include <array>
#include <string>
#include <string_view>

#include "platform/engine.h"

namespace ts {

enum class PlayerSwitch { Ghost, PhotoFinish, Music };

class PlayerSwitches final : public EngineSystem {
  public:
    static constexpr const char* kFile = "settings.txt";
    static constexpr int kCount = 3;

    // The engine's switches, added on first use.
    static PlayerSwitches& of(EngineContext& engine);

    explicit PlayerSwitches(EngineContext& engine) : engine_(engine) {}
    bool on(PlayerSwitch which);
    // Sets it and saves the file (when the run has a data folder); a failed save is a warning.
    void set(PlayerSwitch which, bool on);

    // The name in the file ("ghost", "photo-finish", "music").
    static std::string_view name(PlayerSwitch which);

    void sceneReading() override { fresh_ = false; }

  private:
    void read();
    static std::size_t index(PlayerSwitch which) { return static_cast<std::size_t>(which); }

    EngineContext& engine_;
    std::array<bool, kCount> on_{true, true, true};
    std::array<bool, kCount> named_{};  // written back: in the file, or set by the player
    bool fresh_ = false;                // read since the last scene load
};

}  // namespace ts
