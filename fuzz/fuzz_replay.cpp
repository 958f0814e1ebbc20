// A replay file, which players may pass around: the input as the file, read the way
// `play --replay` reads it, then checked against this build as a replay is before it plays.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/replay.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("fuzz_replay_" + std::to_string(::getpid()));
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    ts::app::ReplayFile replay;
    std::string error;
    if (ts::app::readReplay(file, replay, error)) {
        (void)ts::app::replayRefusal(replay, "0000000000000000");
    } else if (error.find(file.string()) == std::string::npos) {
        __builtin_trap();  // a refused file is always named in the message
    }
    return 0;
}
