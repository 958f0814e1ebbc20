#pragma once
// UTF-8 checks for text that crosses a trust boundary (command lines, databases written by other
// tools, script files) before it reaches a JSON writer or a key table, and the form in which
// such text is echoed to a terminal.
#include <cstddef>
#include <string>
#include <string_view>

namespace ts {

// The length of the well-formed UTF-8 sequence at `text[i]` and its code point, or 0 when the
// bytes there are not one: a stray continuation byte, a truncated sequence, an overlong form, a
// surrogate, anything above U+10FFFF.
constexpr std::size_t utf8Sequence(std::string_view text, std::size_t i, char32_t& code) {
    const std::size_t n = text.size();
    if (i >= n) return 0;
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
        code = b;
        return 1;
    }
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xbf;  // allowed range of the second byte
    if (b >= 0xc2 && b <= 0xdf) {
        len = 2;
        code = b & 0x1fu;
    } else if (b >= 0xe0 && b <= 0xef) {
        len = 3;
        code = b & 0x0fu;
        if (b == 0xe0) lo = 0xa0;  // overlong
        if (b == 0xed) hi = 0x9f;  // surrogates
    } else if (b >= 0xf0 && b <= 0xf4) {
        len = 4;
        code = b & 0x07u;
        if (b == 0xf0) lo = 0x90;  // overlong
        if (b == 0xf4) hi = 0x8f;  // above U+10FFFF
    } else {
        return 0;
    }
    if (n - i < len) return 0;
    const auto second = static_cast<unsigned char>(text[i + 1]);
    if (second < lo || second > hi) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto c = static_cast<unsigned char>(text[i + k]);
        if (c < 0x80 || c > 0xbf) return 0;
        code = (code << 6) | (c & 0x3fu);
    }
    return len;
}

// True when `text` is well-formed UTF-8 (see utf8Sequence).
constexpr bool isValidUtf8(std::string_view text) {
    char32_t code = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = utf8Sequence(text, i, code);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

// Characters that must not reach a terminal as they are: C0 controls and DEL (they move the
// cursor, clear the screen, start escape sequences), C1 controls, and the bidirectional
// controls that reorder what follows them on the line.
constexpr bool isControlOrBidi(char32_t c) {
    return c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0) || c == 0x061c || c == 0x200e ||
           c == 0x200f || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

// `text` as it may be printed on a terminal: each control or bidirectional character written as
// \xNN (below U+0100) or \uNNNN, each byte that is not UTF-8 as \xNN; the rest unchanged.
inline std::string terminalSafe(std::string_view text) {
    constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t code = 0;
        std::size_t len = utf8Sequence(text, i, code);
        if (len == 0) {
            code = static_cast<unsigned char>(text[i]);
            len = 1;
        } else if (!isControlOrBidi(code)) {
            out.append(text, i, len);
            i += len;
            continue;
        }
        if (code < 0x100) {
            out += "\\x";
        } else {
            out += "\\u";
            out += kHex[(code >> 12) & 0xf];
            out += kHex[(code >> 8) & 0xf];
        }
        out += kHex[(code >> 4) & 0xf];
        out += kHex[code & 0xf];
        i += len;
    }
    return out;
}

}  // namespace ts
