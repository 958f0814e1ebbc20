#pragma once
// What a progress-store key may be, for keys that come from outside the game (the `store`
// command line). The game's own keys are fixed names and car names plus a suffix, all short
// printable text.
#include <cstddef>
#include <string>
#include <string_view>

#include "core/utf8.h"

namespace ts {

inline constexpr std::size_t kMaxStoreKeyBytes = 256;

// Empty when `key` is acceptable; otherwise why it is not, as a phrase ("is empty", ...).
inline std::string storeKeyProblem(std::string_view key) {
    if (key.empty()) return "is empty";
    if (key.size() > kMaxStoreKeyBytes)
        return "is " + std::to_string(key.size()) + " bytes long (at most " +
               std::to_string(kMaxStoreKeyBytes) + ")";
    if (!isValidUtf8(key)) return "is not valid UTF-8 text";
    for (std::size_t i = 0; i < key.size(); ++i) {
        const auto c = static_cast<unsigned char>(key[i]);
        // C0 controls, DEL, and the C1 controls U+0080..U+009F (0xc2 0x80..0x9f in UTF-8).
        const bool c1 =
            c == 0xc2 && i + 1 < key.size() && static_cast<unsigned char>(key[i + 1]) <= 0x9f;
        if (c < 0x20 || c == 0x7f || c1) return "holds a control character";
    }
    return {};
}

}  // namespace ts
