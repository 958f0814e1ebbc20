// The WAV decoder on any bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/audio/audio_clip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ts::decodeWav(std::span<const std::uint8_t>(data, size), "fuzz.wav");
    return 0;
}
