#pragma once
// Checks on JSON text before it is parsed. The parser itself copes with any nesting, but
// everything that walks the parsed tree afterwards (printing, comparing, building objects)
// recurses, so input from files and scripts is held to a depth first.
#include <cstddef>
#include <string_view>

namespace ts {

// Nesting a JSON document from an asset or a script may have; real ones stay below 20.
inline constexpr std::size_t kMaxJsonDepth = 256;

// The deepest nesting of arrays and objects in `text`, counting brackets outside strings.
// Stops counting (and returns) as soon as `limit` is exceeded, with the byte offset of the
// bracket that exceeded it in `where`.
constexpr std::size_t jsonNestingDepth(std::string_view text, std::size_t limit = kMaxJsonDepth,
                                       std::size_t* where = nullptr) {
    std::size_t depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) deepest = depth;
            if (deepest > limit) {
                if (where) *where = i;
                return deepest;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

}  // namespace ts
