#pragma once
// What the replay reader and recorder share of the file's layout (docs/replays.md). Private to
// replay.cpp and replay_recorder.cpp.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace ts::app::replay_format {

using Json = nlohmann::ordered_json;
constexpr int kFormat = 1;  // the "trapspeed-replay" number of this layout
// How a replay file begins: its start record's first member.
constexpr std::string_view kStartPrefix = "{\"trapspeed-replay\":";

inline std::string hex32(std::uint32_t v) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", v);
    return buf;
}

inline std::string hexBytes(std::string_view s) {
    std::string out;
    for (unsigned char c : s) {
        char buf[3];
        std::snprintf(buf, sizeof buf, "%02x", c);
        out += buf;
    }
    return out;
}

}  // namespace ts::app::replay_format
