/*
 * Holds the switches in one engine system that loads its file lazily: a scene load only clears
 * fresh_, and the next on() or set() reads the file. on_ has the values, while named_ marks which
 * of them a save writes out.
 */
#include "game/player_switches.h"

#include <sstream>

#include "platform/data_folder.h"

namespace ts {

PlayerSwitches& PlayerSwitches::of(EngineContext& engine) {
    if (PlayerSwitches* s = engine.system<PlayerSwitches>()) return *s;
    return engine.addSystem<PlayerSwitches>(engine);
}

std::string_view PlayerSwitches::name(PlayerSwitch which) {
    switch (which) {
        case PlayerSwitch::Ghost:
            return "ghost";
        case PlayerSwitch::PhotoFinish:
            return "photo-finish";
        case PlayerSwitch::Music:
            return "music";
    }
    return "";
}

bool PlayerSwitches::on(PlayerSwitch which) {
    if (!fresh_) read();
    return on_[index(which)];
}

void PlayerSwitches::read() {
    // Set before the early returns, so a missing folder or unreadable file is not tried again at
    // every on() call, only after the next scene load.
    fresh_ = true;
    DataFolder* folder = dataFolder(engine_);
    if (!folder) return;
    const std::string where = (folder->root() / kFile).string();
    std::string error;
    const auto text = folder->read(kFile, error);
    // Every scene reads the file again; a problem with it is said in the first only.
    auto sayOnce = [&](const std::string& what) {
        if (folder->firstTime(kFile)) engine_.log().warning("settings: " + what);
    };
    if (!text) {
        if (!error.empty()) sayOnce(error + "; the switches keep their values");
        return;
    }
    std::istringstream in(*text);
    int lineNo = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNo;
        // As any editor may leave it: CRLF line ends, spaces around.
        const auto first = line.find_first_not_of(" \t\r");
        // Blank lines are skipped but already counted, so the reported number matches the one an
        // editor shows.
        if (first == std::string::npos) continue;
        line = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
        bool known = false;
        // Casting 0 to kCount − 1 relies on the enumerators running from 0 without gaps; a new
        // switch needs kCount, name() and the initial values of on_ extended together.
        for (int k = 0; k < kCount; ++k) {
            const std::string n(name(static_cast<PlayerSwitch>(k)));
            for (const bool v : {true, false})
                if (line == n + (v ? " on" : " off")) {
                    // A repeated switch takes its last line, and one the file does not mention
                    // keeps the value it had. The match is exact: "music off" counts, "Music off"
                    // does not.
                    on_[static_cast<std::size_t>(k)] = v;
                    named_[static_cast<std::size_t>(k)] = true;
                    known = true;
                }
        }
        if (!known)
            sayOnce(where + ":" + std::to_string(lineNo) +
                    ": not a setting (\"ghost on|off\", \"photo-finish on|off\" or \"music "
                    "on|off\"); the line is ignored");
    }
}

void PlayerSwitches::set(PlayerSwitch which, bool on) {
    // Read first, or the save below would leave out switches that the file names but this scene
    // has not loaded yet.
    if (!fresh_) read();
    on_[index(which)] = on;
    named_[index(which)] = true;
    DataFolder* folder = dataFolder(engine_);
    if (!folder) return;
    std::string text;
    // The text is rebuilt in enum order from the named switches, such as "ghost off" then "music
    // on"; lines that were not recognised are not carried over.
    for (int k = 0; k < kCount; ++k)
        if (named_[static_cast<std::size_t>(k)])
            text += std::string(name(static_cast<PlayerSwitch>(k))) +
                    (on_[static_cast<std::size_t>(k)] ? " on\n" : " off\n");
    std::string error;
    if (!folder->write(kFile, text, error))
        engine_.log().warning("settings: the switches could not be saved: " + error);
}

}  // namespace ts
