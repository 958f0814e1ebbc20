// The one-pass reader of plain JSON behind parsePlainJson (declared in resources.h): the same
// trees and value types as nlohmann's parser, several times faster on the scene files.
//
// Index of this file:
// - PlainJsonReader: white space (SSE2 where at hand), literals, values, objects, arrays
// - Strings: plain runs sixteen bytes at a time, escapes, UTF-8 checks
// - Numbers: integers, the short-decimal fast path, from_chars for the rest
// - parsePlainJson
#include "platform/resources.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ts {

namespace {

// Recursive descent over plain JSON. Any failure makes the whole parse give up (ok = false);
// the full parser then reads the text again for its error.
class PlainJsonReader {
  public:
    PlainJsonReader(std::string_view text, std::size_t maxDepth)
        : p_(text.data()), end_(text.data() + text.size()), depthLeft_(maxDepth) {}

    std::optional<nlohmann::json> document() {
        nlohmann::json root;
        skipSpace();
        if (!value(root)) return std::nullopt;
        skipSpace();
        if (p_ != end_) return std::nullopt;
        return root;
    }

  private:
    // Pretty-printed assets are half indentation: a run of space is found sixteen bytes at a
    // time where SSE2 is at hand (always on x86-64), the rest byte by byte.
    void skipSpace() {
#if defined(__SSE2__)
        if (p_ != end_ && static_cast<unsigned char>(*p_) > ' ') return;  // the usual case
        const __m128i space = _mm_set1_epi8(' '), newline = _mm_set1_epi8('\n'),
                      cr = _mm_set1_epi8('\r'), tab = _mm_set1_epi8('\t');
        while (end_ - p_ >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_));
            const __m128i blank =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, space), _mm_cmpeq_epi8(v, newline)),
                             _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, tab)));
            const auto other = ~static_cast<unsigned>(_mm_movemask_epi8(blank)) & 0xFFFFu;
            if (other != 0) {
                p_ += std::countr_zero(other);
                return;
            }
            p_ += 16;
        }
#endif
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }

    bool literal(std::string_view word) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() ||
            std::string_view(p_, word.size()) != word)
            return false;
        p_ += word.size();
        return true;
    }

    bool value(nlohmann::json& out) {
        if (p_ == end_) return false;
        switch (*p_) {
            case '{':
            case '[': {
                if (depthLeft_ == 0) return false;
                --depthLeft_;
                const bool ok = *p_ == '{' ? object(out) : array(out);
                ++depthLeft_;
                return ok;
            }
            case '"': {
                std::string s;
                if (!string(s)) return false;
                out = std::move(s);
                return true;
            }
            case 't':
                out = true;
                return literal("true");
            case 'f':
                out = false;
                return literal("false");
            case 'n':
                out = nullptr;
                return literal("null");
            default:
                return number(out);
        }
    }

    bool object(nlohmann::json& out) {
        ++p_;  // '{'
        out = nlohmann::json::object();
        auto& members = *out.get_ptr<nlohmann::json::object_t*>();
        skipSpace();
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            return true;
        }
        for (;;) {
            skipSpace();
            std::string key;
            if (p_ == end_ || *p_ != '"' || !string(key)) return false;
            skipSpace();
            if (p_ == end_ || *p_ != ':') return false;
            ++p_;
            skipSpace();
            // A repeated key keeps its last value, as the full parser does.
            if (!value(members[std::move(key)])) return false;
            skipSpace();
            if (p_ == end_) return false;
            if (*p_ == '}') {
                ++p_;
                return true;
            }
            if (*p_++ != ',') return false;
        }
    }

    // The items gather on a stack shared by every array of the document and move into one
    // allocation of the right size at the closing bracket: growing each array item by item
    // allocated and moved three times for every [x, y, z] of a scene.
    bool array(nlohmann::json& out) {
        ++p_;  // '['
        out = nlohmann::json::array();
        skipSpace();
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            return true;
        }
        const std::size_t mark = items_.size();
        for (;;) {
            skipSpace();
            // Parsed aside: a nested array grows items_ and would move a slot taken in it.
            nlohmann::json item;
            if (!value(item)) return false;
            items_.push_back(std::move(item));
            skipSpace();
            if (p_ == end_) return false;
            if (*p_ == ']') {
                ++p_;
                const auto first = items_.begin() + static_cast<std::ptrdiff_t>(mark);
                out.get_ptr<nlohmann::json::array_t*>()->assign(
                    std::make_move_iterator(first), std::make_move_iterator(items_.end()));
                items_.erase(first, items_.end());
                return true;
            }
            if (*p_++ != ',') return false;
        }
    }

    static int hexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // The length of the well-formed UTF-8 sequence starting at p (lead byte ≥ 0x80), or 0.
    std::size_t utf8Length(const char* p) const {
        const auto byte = [&](std::size_t i) {
            return p + i < end_ ? static_cast<unsigned char>(p[i]) : 0u;
        };
        const auto cont = [&](std::size_t i) { return (byte(i) & 0xC0u) == 0x80u; };
        const unsigned b0 = byte(0), b1 = byte(1);
        if (b0 >= 0xC2 && b0 <= 0xDF) return cont(1) ? 2 : 0;
        if (b0 >= 0xE0 && b0 <= 0xEF) {
            const bool second = b0 == 0xE0   ? (b1 >= 0xA0 && b1 <= 0xBF)
                                : b0 == 0xED ? (b1 >= 0x80 && b1 <= 0x9F)
                                             : cont(1);
            return second && cont(2) ? 3 : 0;
        }
        if (b0 >= 0xF0 && b0 <= 0xF4) {
            const bool second = b0 == 0xF0   ? (b1 >= 0x90 && b1 <= 0xBF)
                                : b0 == 0xF4 ? (b1 >= 0x80 && b1 <= 0x8F)
                                             : cont(1);
            return second && cont(2) && cont(3) ? 4 : 0;
        }
        return 0;
    }

    bool string(std::string& out) {
        ++p_;  // opening quote
        const char* run = p_;
        for (;;) {
#if defined(__SSE2__)
            // Past the plain bytes sixteen at a time: a quote, a backslash, a control byte or
            // one of UTF-8 (both below 0x20 as signed bytes) ends the block's plain part.
            while (end_ - p_ >= 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_));
                const __m128i special =
                    _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')),
                                              _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))),
                                 _mm_cmplt_epi8(v, _mm_set1_epi8(0x20)));
                const auto at = static_cast<unsigned>(_mm_movemask_epi8(special));
                if (at != 0) {
                    p_ += std::countr_zero(at);
                    break;
                }
                p_ += 16;
            }
#endif
            if (p_ == end_) return false;
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                out.append(run, p_);
                ++p_;
                return true;
            }
            if (c < 0x20) return false;
            if (c >= 0x80) {
                const std::size_t n = utf8Length(p_);
                if (n == 0) return false;
                p_ += n;
                continue;
            }
            if (c != '\\') {
                ++p_;
                continue;
            }
            out.append(run, p_);
            if (++p_ == end_) return false;
            switch (*p_++) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    if (end_ - p_ < 4) return false;
                    unsigned code = 0;
                    for (int i = 0; i < 4; ++i) {
                        const int d = hexDigit(*p_++);
                        if (d < 0) return false;
                        code = code * 16 + static_cast<unsigned>(d);
                    }
                    if (code >= 0xD800 && code <= 0xDFFF) return false;  // pairs: the full parser
                    if (code < 0x80) {
                        out += static_cast<char>(code);
                    } else if (code < 0x800) {
                        out += static_cast<char>(0xC0 | (code >> 6));
                        out += static_cast<char>(0x80 | (code & 0x3F));
                    } else {
                        out += static_cast<char>(0xE0 | (code >> 12));
                        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                        out += static_cast<char>(0x80 | (code & 0x3F));
                    }
                    break;
                }
                default:
                    return false;
            }
            run = p_;
        }
    }

    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?: a negative integer is signed, any other
    // integer unsigned, anything with a fraction or exponent a double.
    bool number(nlohmann::json& out) {
        const char* start = p_;
        const auto digits = [&] {
            const char* from = p_;
            while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
            return p_ - from;
        };
        const bool negative = p_ != end_ && *p_ == '-';
        if (negative) ++p_;
        if (p_ == end_) return false;
        if (*p_ == '0') {
            ++p_;
        } else if (digits() == 0) {
            return false;
        }
        bool integer = true;
        if (p_ != end_ && *p_ == '.') {
            ++p_;
            if (digits() == 0) return false;
            integer = false;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (digits() == 0) return false;
            integer = false;
        }
        if (integer && negative) {
            std::int64_t v = 0;
            const auto r = std::from_chars(start, p_, v);
            if (r.ec != std::errc() || r.ptr != p_) return false;
            out = v;
        } else if (integer) {
            std::uint64_t v = 0;
            const auto r = std::from_chars(start, p_, v);
            if (r.ec != std::errc() || r.ptr != p_) return false;
            out = v;
        } else {
            double v = 0.0;
            if (!shortDecimal(start, p_, v)) {
                const auto r = std::from_chars(start, p_, v);
                if (r.ec != std::errc() || r.ptr != p_ || !std::isfinite(v)) return false;
            }
            out = v;
        }
        return true;
    }

    // A well-formed decimal whose digits make an integer m of at most 2^53 and whose power of
    // ten is within 10^±22: m and the power are both exact doubles, so the one rounded division
    // or multiplication gives the nearest double, as from_chars does. False for anything else.
    static bool shortDecimal(const char* p, const char* end, double& v) {
        constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                     1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        constexpr std::uint64_t kExactLimit = std::uint64_t{1} << 53;
        const bool negative = *p == '-';
        if (negative) ++p;
        std::uint64_t m = 0;
        int digits = 0, scale = 0;
        for (; p != end && *p >= '0' && *p <= '9'; ++p, ++digits)
            m = m * 10 + static_cast<std::uint64_t>(*p - '0');
        if (p != end && *p == '.')
            for (++p; p != end && *p >= '0' && *p <= '9'; ++p, ++digits, --scale)
                m = m * 10 + static_cast<std::uint64_t>(*p - '0');
        if (digits > 19) return false;  // m may have wrapped
        if (p != end) {                 // the exponent
            ++p;
            const bool down = *p == '-';
            if (*p == '+' || *p == '-') ++p;
            if (end - p > 3) return false;
            int e = 0;
            for (; p != end; ++p) e = e * 10 + (*p - '0');
            scale += down ? -e : e;
        }
        if (m > kExactLimit || scale < -22 || scale > 22) return false;
        const auto mantissa = static_cast<double>(m);
        v = scale < 0 ? mantissa / kPow10[-scale] : mantissa * kPow10[scale];
        if (negative) v = -v;
        return true;
    }

    const char* p_;
    const char* end_;
    std::size_t depthLeft_;
    std::vector<nlohmann::json> items_;  // items of the arrays still open, outermost first
};

}  // namespace

std::optional<nlohmann::json> parsePlainJson(std::string_view text, std::size_t maxDepth) {
    return PlainJsonReader(text, maxDepth).document();
}

}  // namespace ts
