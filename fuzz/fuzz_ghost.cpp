// A best run's ghost file from the data folder: the input as the file's text, read the way the
// game reads it, then the meshes it asks for built as the ghost builds them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "game/ghost.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ts::GhostTrack track;
    std::string error;
    if (ts::readGhostTrack(text, track, error)) {
        // What was read must write back and read again to the same track.
        const std::string again = ts::writeGhostTrack(track);
        ts::GhostTrack second;
        if (!ts::readGhostTrack(again, second, error)) __builtin_trap();
        if (second.samples() != track.samples() || second.parts != track.parts) __builtin_trap();
    }
    return 0;
}
