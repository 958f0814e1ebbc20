#include "platform/resources.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/json_text.h"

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

// A file's bytes, read into storage that is not zeroed first: a level's scene runs to a few
// hundred kilobytes, and every byte of it is written by the read anyway.
class FileText {
  public:
    std::string_view view() const { return {bytes_.get(), size_}; }
    // Room for `n` more bytes past the end, the bytes kept so far copied over when it grows.
    char* reserveMore(std::size_t n) {
        if (capacity_ - size_ < n) {
            const std::size_t capacity = std::max(size_ + n, 2 * capacity_);
            auto grown = std::make_unique_for_overwrite<char[]>(capacity);
            if (size_ > 0) std::memcpy(grown.get(), bytes_.get(), size_);
            bytes_ = std::move(grown);
            capacity_ = capacity;
        }
        return bytes_.get() + size_;
    }
    void grow(std::size_t n) { size_ += n; }

  private:
    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// The rest of the stream, sized once for a file whose size is known: copying it through a
// string stream grew a buffer by doubling and then copied it whole again.
FileText readAll(std::ifstream& in) {
    constexpr std::size_t kChunk = 4096;
    FileText text;
    const std::streampos start = in.tellg();
    if (in.seekg(0, std::ios::end)) {
        const std::streampos end = in.tellg();
        in.seekg(start);
        if (start >= 0 && end > start) {
            // With a chunk's room to spare, so the read that finds the end copies nothing.
            const auto size = static_cast<std::size_t>(end - start);
            in.read(text.reserveMore(size + kChunk), static_cast<std::streamsize>(size));
            text.grow(static_cast<std::size_t>(in.gcount()));
        }
    }
    in.clear();
    // Whatever the size did not tell (a file that grew meanwhile, a stream without one).
    while (in.read(text.reserveMore(kChunk), kChunk) || in.gcount() > 0)
        text.grow(static_cast<std::size_t>(in.gcount()));
    return text;
}

}  // namespace

std::optional<nlohmann::json> parsePlainJson(std::string_view text, std::size_t maxDepth) {
    return PlainJsonReader(text, maxDepth).document();
}

void Resources::setRoot(std::filesystem::path root) {
    root_ = std::move(root);
    json_.clear();
    typed_.clear();
    realFolders_.clear();
}

void Resources::reportError(std::string_view text) const {
    ++errors_;
    log_.error(text);
    if (errorListener_) errorListener_(text);
}

void Resources::reportFileErrors(std::string_view path, std::string_view extension,
                                 const std::vector<std::string>& errors) const {
    const std::string file = (root_ / (std::string(path) + std::string(extension))).string() + ": ";
    for (const std::string& e : errors) reportError(file + e);
}

std::optional<std::filesystem::path> Resources::resolve(std::string_view path,
                                                        std::string_view extension) const {
    const std::filesystem::path rel(std::string(path) + std::string(extension));
    bool bad = path.empty() || rel.is_absolute() || rel.has_root_name() ||
               path.find('\\') != std::string_view::npos;
    for (const auto& part : rel)
        if (part == "..") bad = true;
    if (bad) {
        reportError("resource path \"" + std::string(path) +
                    "\" is not inside the assets folder (absolute paths and \"..\" are refused)");
        return std::nullopt;
    }
    if (!insideRoot(rel)) {
        reportError("resource path \"" + std::string(path) +
                    "\" leads out of the assets folder through a symbolic link");
        return std::nullopt;
    }
    return root_ / rel;
}

const std::filesystem::path* Resources::realFolder(const std::filesystem::path& rel) const {
    const std::string key = rel.native();
    if (auto it = realFolders_.find(key); it != realFolders_.end()) return &it->second;
    std::error_code ec;
    std::filesystem::path real =
        std::filesystem::weakly_canonical(rel.empty() ? root_ : root_ / rel, ec);
    if (ec) return nullptr;
    return &realFolders_.emplace(key, std::move(real)).first->second;
}

// A link below the assets folder may point anywhere: compare where the file really is. A file
// that does not exist yet resolves through its nearest existing folder. Where a folder really
// is gets looked up once (each lookup reads every link on the way from "/"), so a file that is
// not a link itself is its folder's real place and its name.
bool Resources::insideRoot(const std::filesystem::path& rel) const {
    const std::filesystem::path* root = realFolder({});
    if (!root) return false;
    std::filesystem::path real;
    std::error_code ec;
    const std::filesystem::path name = rel.filename();
    const auto status = std::filesystem::symlink_status(root_ / rel, ec);
    if (!ec && !std::filesystem::is_symlink(status) && !name.empty() && name != "." &&
        name != "..") {
        const std::filesystem::path* folder = realFolder(rel.parent_path());
        if (!folder) return false;
        real = *folder / name;
    } else {
        real = std::filesystem::weakly_canonical(root_ / rel, ec);
        if (ec) return false;
    }
    auto r = root->begin();
    auto f = real.begin();
    for (; r != root->end() && !r->empty(); ++r, ++f)
        if (f == real.end() || *f != *r) return false;
    return true;
}

bool Resources::exists(std::string_view path, std::string_view extension) const {
    const std::filesystem::path rel(std::string(path) + std::string(extension));
    if (path.empty() || rel.is_absolute() || rel.has_root_name() ||
        path.find('\\') != std::string_view::npos)
        return false;
    for (const auto& part : rel)
        if (part == "..") return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(root_ / rel, ec) && insideRoot(rel);
}

std::pair<int, int> lineAndColumn(std::string_view text, std::size_t byteOffset) {
    int line = 1, col = 1;
    for (std::size_t i = 0; i < byteOffset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return {line, col};
}

const nlohmann::json* Resources::json(std::string_view path) {
    if (!traces_.empty()) noteRead(path, ".json");
    if (auto it = json_.find(std::string(path)); it != json_.end()) return it->second.get();
    // A failure is cached too: one error per path.
    return json_.emplace(std::string(path), readJson(path)).first->second.get();
}

std::shared_ptr<const nlohmann::json> Resources::readJson(std::string_view path) {
    std::shared_ptr<const nlohmann::json> result;
    if (auto file = resolve(path, ".json")) {
        std::ifstream in(*file, std::ios::binary);
        if (!in) {
            reportError(file->string() + ": cannot open (resource \"" + std::string(path) + "\")");
        } else {
            const FileText file_text = readAll(in);
            const std::string_view text = file_text.view();
            if (auto plain = parsePlainJson(text, kMaxJsonDepth))
                return std::make_shared<const nlohmann::json>(std::move(*plain));
            std::size_t deepAt = 0;
            if (jsonNestingDepth(text, kMaxJsonDepth, &deepAt) > kMaxJsonDepth) {
                const auto [line, col] = lineAndColumn(text, deepAt);
                reportError(file->string() + ":" + std::to_string(line) + ":" +
                            std::to_string(col) + ": arrays and objects nest deeper than " +
                            std::to_string(kMaxJsonDepth) + " levels");
                return nullptr;
            }
            try {
                result = std::make_shared<const nlohmann::json>(nlohmann::json::parse(text));
            } catch (const nlohmann::json::out_of_range& e) {
                // A number too large for a double ("1e400"): the parser names it, not where.
                std::string what = e.what();
                if (auto p = what.find("number overflow"); p != std::string::npos)
                    what = what.substr(p);
                reportError(file->string() + ": number out of range: " + what);
            } catch (const nlohmann::json::parse_error& e) {
                // nlohmann reports the byte just past the fault; point at the last byte read.
                const auto [line, col] = lineAndColumn(text, e.byte > 0 ? e.byte - 1 : 0);
                std::string what = e.what();
                if (auto p = what.find("syntax error"); p != std::string::npos)
                    what = what.substr(p);
                reportError(file->string() + ":" + std::to_string(line) + ":" +
                            std::to_string(col) + ": malformed JSON: " + what);
            } catch (const nlohmann::json::exception& e) {
                reportError(file->string() + ": malformed JSON: " + e.what());
            }
        }
    }
    return result;
}

// ---------------------------------------------------------------- live reload

namespace {

// "Cars/Car1" + ".json" as a watch names the file.
std::string fileName(std::string_view path, std::string_view extension) {
    return std::filesystem::path(std::string(path) + std::string(extension)).generic_string();
}

}  // namespace

Resources::Refreshed Resources::refresh(const FileChanges& changes) {
    const auto changed = [&](const std::string& file) {
        return changes.everything ||
               std::binary_search(changes.files.begin(), changes.files.end(), file);
    };
    Refreshed out;
    for (auto& [path, tree] : json_) {
        const std::string file = fileName(path, ".json");
        if (!changed(file)) continue;
        if (auto fresh = readJson(path)) {
            tree = std::move(fresh);
            out.replaced.push_back(file);
        } else {
            out.failed.push_back(file);  // the last good tree (or the failure) stays
        }
    }
    for (auto& [key, typed] : typed_) {
        const std::string file = fileName(key.path, typed.extension);
        if (!changed(file)) continue;
        typed.stale = true;
        out.replaced.push_back(file);
    }
    for (auto* list : {&out.replaced, &out.failed}) {
        std::sort(list->begin(), list->end());
        list->erase(std::unique(list->begin(), list->end()), list->end());
    }
    return out;
}

void Resources::noteRead(std::string_view path, std::string_view extension) {
    const std::string file = fileName(path, extension);
    for (ReadTrace* trace : traces_) trace->files_.push_back(file);
}

Resources::ReadTrace::ReadTrace(Resources& resources)
    : resources_(resources), errorsAtStart_(resources.errorCount()) {
    resources_.traces_.push_back(this);
}

Resources::ReadTrace::~ReadTrace() {
    std::erase(resources_.traces_, this);
}

std::vector<std::string> Resources::ReadTrace::files() const {
    std::vector<std::string> files = files_;
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

}  // namespace ts
