// Replays: what a run depends on (build identity, assets digest), how it ends (finish watch,
// state hash, the run line), reading a replay file and playing it back. Recording is in
// replay_recorder.cpp.
//
//   fnv1a64, hex64, buildIdentity, assetsDigest   what a run depends on
//   FinishWatch, canonicalState, stateHash, runLine   how it ended
//   readStart, readRecord, readCappedLine, readReplay, replayRefusal   reading a file
//   playRecords   feeding the records back, checking ad results on the way
#include "app/replay.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cstdio>
#include <fstream>
#include <istream>
#include <ostream>

#include <nlohmann/json.hpp>

#include "app/ads_commands.h"
#include "app/replay_format.h"
#include "core/utf8.h"
#include "game/car_controller.h"
#include "platform/engine.h"
#include "platform/input_file.h"
#include "platform/local_ad_service.h"
#include "platform/physics/physics.h"
#include "platform/store/key_value_store.h"
#include "platform/widgets.h"

#ifndef TS_VERSION
// Used when the build passes no TS_VERSION. Builds made that way share this version text, so
// replayRefusal can tell them apart only by the build string.
#define TS_VERSION "unknown"
#endif
#ifndef TS_BUILD_FLAGS
#define TS_BUILD_FLAGS ""
#endif

namespace ts::app {

namespace {

using replay_format::hex32;
using replay_format::hexBytes;
using replay_format::Json;
using replay_format::kFormat;

// Turns pairs of hex digits back into raw bytes: "4142" becomes "AB". An odd number of digits is
// refused before `out` is touched, but a refusal further on leaves in `out` the bytes decoded so
// far, so use `out` only after true.
bool unhexBytes(const std::string& hex, std::string& out) {
    if (hex.size() % 2 != 0) return false;
    out.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned v = 0;
        if (std::sscanf(hex.c_str() + i, "%2x", &v) != 1) return false;
        out += static_cast<char>(v);
    }
    return true;
}

// Writes the bit pattern rather than a decimal, so two states give the same text only if their
// floats agree to the last bit. 0.0 and -0.0 therefore differ here, though == calls them equal.
void addFloat(std::string& out, float v) {
    out += hex32(std::bit_cast<std::uint32_t>(v));
    out += ' ';
}
void addVec(std::string& out, const glm::vec3& v) {
    addFloat(out, v.x);
    addFloat(out, v.y);
    addFloat(out, v.z);
}

}  // namespace

// FNV-1a: xor the byte in first, then multiply by the 64-bit FNV prime, wrapping on overflow. The
// running hash is a parameter, so calls can be chained: hashing "ab" and then "c" from that result
// equals hashing "abc". assetsDigest relies on this to read files in pieces.
std::uint64_t fnv1a64(std::string_view bytes, std::uint64_t hash) {
    // Must be unsigned: a signed char of 0x80 or more would be sign-extended in the xor and flip
    // the upper bits of the hash too, giving other digests on platforms where char is signed.
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

std::string hex64(std::uint64_t value) {
    // 16 digits and the terminating zero. Leading zeros are kept, so 255 gives "00000000000000ff"
    // and every result has the same length.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(value));
    return buf;
}

// The simulation's revision, raised by every change that moves its results (a trigger's test, a
// rounding in the wheel solve): a replay recorded before such a change would play to another
// finish, so it is refused as one from another build.
constexpr int kSimulationRevision = 3;

// Builds the two strings that replayRefusal compares for exact equality. Whatever can change a
// floating-point result belongs in `build`, since anything added there makes replays from builds
// without it unplayable. On x86-64 with plain arithmetic the string ends like "x86_64 eval0 sim3",
// before any flags.
BuildIdentity buildIdentity() {
    BuildIdentity id;
    id.version = TS_VERSION;
#if defined(__clang__)
    // Clang is tested first because it defines __GNUC__ as well and would otherwise be reported as
    // gcc.
    id.build = "clang " __clang_version__;
#elif defined(__GNUC__)
    id.build = "gcc " __VERSION__;
#else
    id.build = "unknown compiler";
#endif
#if defined(__x86_64__)
    id.build += " x86_64";
#elif defined(__aarch64__)
    id.build += " aarch64";
#endif
    // What the compiler itself says of the arithmetic it emits, next to the flags given.
#if defined(__FAST_MATH__)
    id.build += " fast-math";
#endif
#if defined(__FMA__)
    // A fused multiply-add rounds once where a separate multiply and add round twice, so the last
    // bit of a result can differ, and over many physics steps so can the finish.
    id.build += " fma";
#endif
#if defined(__AVX2__)
    id.build += " avx2";
#endif
    // FLT_EVAL_METHOD tells in which precision intermediate results are held: 0 is the type's own,
    // 2 is long double. The same source can round differently under each.
    id.build += " eval" + std::to_string(FLT_EVAL_METHOD);
    id.build += " sim" + std::to_string(kSimulationRevision);
    if (const std::string flags = TS_BUILD_FLAGS; !flags.empty()) id.build += " " + flags;
    return id;
}

// Hashes the path and contents of the regular files below `root` into one value. Paths are taken
// relative to `root`, so the same assets give the same digest wherever the folder lies.
std::string assetsDigest(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        // generic_string gives forward slashes on every platform, which both the prefix test below
        // and the hashed path need.
        const std::string rel = fs::relative(it->path(), root, ec).generic_string();
        // Only a Scripts folder directly under `root` is left out, as rfind from position 0
        // matches just the start: "Scripts/a.txt" is skipped, "Cars/Scripts/a.txt" is counted.
        if (rel.rfind("Scripts/", 0) == 0) continue;
        files.push_back(rel);
    }
    // Directory iteration has no specified order and the hash depends on order, so without the
    // sort equal folders could give different digests.
    std::sort(files.begin(), files.end());
    std::uint64_t h = kFnvOffset;
    std::vector<char> buffer(1 << 16);
    for (const auto& rel : files) {
        h = fnv1a64(rel, h);
        // The zero byte marks where the path ends. Without it a file "a" holding "bc" and a file
        // "ab" holding "c" would feed the same bytes. The length is given explicitly because a
        // string_view made from the bare literal would stop at the zero and be empty.
        h = fnv1a64(std::string_view("\0", 1), h);
        std::string why;
        std::optional<InputFile> in = InputFile::open(root / rel, why);
        for (std::ptrdiff_t got = 0; in && (got = in->read(buffer)) > 0;)
            h = fnv1a64(std::string_view(buffer.data(), static_cast<std::size_t>(got)), h);
    }
    return hex64(h);
}

// Detects a finish by polling: a change in a car's `caughtspeed` since the previous call is taken
// as a line crossed, and the new value is appended to `speeds_`. It has to run after each frame,
// as playRecords does, because it sees only the value that stands when it is called.
void FinishWatch::observe(EngineContext& engine) {
    // Drops entries whose Ref no longer holds a car, so the list does not keep growing as cars
    // come and go.
    cars_.erase(std::remove_if(cars_.begin(), cars_.end(), [](const Seen& s) { return !s.car; }),
                cars_.end());
    for (VTX_CarControllerV3* car : engine.findComponents<VTX_CarControllerV3>(true)) {
        if (!car->useGameLayer) continue;
        // Compared as bits because a NaN is unequal to itself: with a float comparison it would
        // count as a new finish on every call.
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(car->caughtspeed);
        auto it = std::find_if(cars_.begin(), cars_.end(),
                               [car](const Seen& s) { return s.car.get() == car; });
        if (it == cars_.end()) {
            // A car seen for the first time has not crossed a line yet: its value is the
            // starting one.
            cars_.push_back({Ref<Component>(car), bits});
            continue;
        }
        if (it->bits != bits) {
            it->bits = bits;
            speeds_.push_back(car->caughtspeed);
        }
    }
}

// Writes the state as text for stateHash. The order of bodies and store entries is part of the
// text, so the hash is comparable only between runs that list them in the same order. Changing
// anything in this layout changes every state hash.
std::string canonicalState(EngineContext& engine) {
    std::string s = "frame " + std::to_string(engine.time().frame) + "\ntime ";
    s += hex64(std::bit_cast<std::uint64_t>(engine.time().time));
    s += "\nscene " + engine.activeSceneName() + "\n";
    for (RigidBody* body : engine.findComponents<RigidBody>(true)) {
        // A destroyed body may still be listed by the engine; it is no longer part of the state.
        if (body->destroyed()) continue;
        s += "body " + body->object().path() + " ";
        addVec(s, body->object().position());
        const glm::quat q = body->object().rotation();
        addFloat(s, q.w);
        addFloat(s, q.x);
        addFloat(s, q.y);
        addFloat(s, q.z);
        // A body out of the world has no velocities to speak of.
        if (body->isActive()) {
            addVec(s, body->velocity());
            addVec(s, body->angularVelocity());
        }
        s += "\n";
    }
    for (const StoreEntry& e : engine.store().entries()) {
        // The "i" or "f" keeps the value types apart: the integer 1 is written as "i 1", while the
        // float 1.0 is written as "f" and its bits, 3f800000.
        s += "store " + hexBytes(e.key) + " ";
        if (e.type == ValueType::Int)
            s += "i " + std::to_string(e.i);
        else
            s += "f " + hex32(std::bit_cast<std::uint32_t>(e.f));
        s += "\n";
    }
    return s;
}

std::string stateHash(EngineContext& engine) {
    return hex64(fnv1a64(canonicalState(engine)));
}

// With no speeds the line reads "run: finish none, state <hash>"; with 212.5 and 198 it reads
// "run: finish 212.5 198 km/h, state <hash>".
std::string runLine(const std::vector<float>& speeds, const std::string& hash) {
    std::string line = "run: finish ";
    if (speeds.empty()) line += "none";
    for (std::size_t i = 0; i < speeds.size(); ++i) {
        char buf[32];
        // Nine significant digits are enough to get any float back exactly, so two different
        // speeds never print alike.
        std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(speeds[i]));
        if (i) line += ' ';
        line += buf;
    }
    if (!speeds.empty()) line += " km/h";
    return line + ", state " + hash;
}

// --- reading ---

namespace {

// Thrown by the parsing helpers with the message only. readReplay catches it and puts the path and
// line number in front, so the helpers need not know where they are in the file.
struct LineError {
    std::string what;
};

// One line of `in` without its '\n'; false at the end of the input. A line of more than `max`
// bytes sets `tooLong` and is read no further, so a file without line ends (or endless input)
// costs `max` bytes, not all of memory.
bool readCappedLine(std::istream& in, std::string& line, std::size_t max, bool& tooLong) {
    // Reads from the stream buffer directly, so the stream's eof and fail flags are not set and
    // the return value alone tells the end. A last line without '\n' is still returned, through
    // `any`. The '\n' test comes before the length test: with `max` 4, "abcd\n" is a whole line,
    // and "abcde" is too long at the 'e'.
    line.clear();
    tooLong = false;
    std::streambuf* buffer = in.rdbuf();
    bool any = false;
    for (int c; (c = buffer->sbumpc()) != std::char_traits<char>::eof();) {
        any = true;
        if (c == '\n') return true;
        if (line.size() == max) {
            tooLong = true;
            return true;
        }
        line.push_back(static_cast<char>(c));
    }
    return any;
}

// Fetches a required member and checks its type. The presence check must come first, since [] on a
// const object needs the key to exist. Asking for number_float accepts any number, so "f": 0
// passes as well as 0.0; asking for number_unsigned refuses -1 and 1.0. The result refers into `j`
// and lives only as long as it does.
const Json& member(const Json& j, const char* name, Json::value_t type, const char* expected) {
    if (!j.contains(name)) throw LineError{std::string("\"") + name + "\" is missing"};
    const Json& v = j[name];
    const bool numberOk = type == Json::value_t::number_float && v.is_number();
    const bool uintOk = type == Json::value_t::number_unsigned && v.is_number_unsigned();
    if (v.type() != type && !numberOk && !uintOk)
        throw LineError{std::string("\"") + name + "\" must be " + expected};
    return v;
}
std::string text(const Json& j, const char* name) {
    return member(j, name, Json::value_t::string, "a string").get<std::string>();
}
bool flag(const Json& j, const char* name) {
    return member(j, name, Json::value_t::boolean, "true or false").get<bool>();
}
double number(const Json& j, const char* name) {
    return member(j, name, Json::value_t::number_float, "a number").get<double>();
}

// Reads the bit pattern of a float. Checking for exactly eight hex digits first means stoul cannot
// throw and the value fits 32 bits: "3f800000" becomes 0x3f800000, which readStart turns into
// 1.0f.
std::uint32_t bitsOf(const std::string& hex) {
    if (hex.size() != 8 || hex.find_first_not_of("0123456789abcdef") != std::string::npos)
        throw LineError{"\"bits\" must be 8 lower-case hex digits"};
    return static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16));
}

// Fills `s` from the first record. The format number is checked before any other field, so a file
// of another format is reported as such and not as one with a missing member.
void readStart(const Json& j, ReplayStart& s) {
    if (!j.is_object() || !j.contains("trapspeed-replay"))
        throw LineError{
            "not a replay file: the first line must be its start record "
            "{\"trapspeed-replay\": 1, ...}"};
    const Json& format =
        member(j, "trapspeed-replay", Json::value_t::number_unsigned, "a format number");
    if (format.get<std::uint64_t>() != kFormat)
        throw LineError{"replay format " + format.dump() + " is not the one this build reads (" +
                        std::to_string(kFormat) + ")"};
    s.build.version = text(j, "version");
    s.build.build = text(j, "build");
    s.assets = text(j, "assets");
    s.seed =
        member(j, "seed", Json::value_t::number_unsigned, "a whole number").get<std::uint64_t>();
    s.scene = text(j, "scene");
    s.ads = text(j, "ads");
    // Parsed here only to check it; the start record keeps the word itself.
    if (!parseAdStartState(s.ads)) throw LineError{"\"ads\" must be on, off, fail or skip"};
    s.adSeconds = number(j, "adSeconds");
    // Written as a negated range so that NaN, for which every comparison is false, is refused too.
    if (!(s.adSeconds >= 0.0 && s.adSeconds <= 3600.0))
        throw LineError{"\"adSeconds\" must be from 0 to 3600"};
    const Json& store = member(j, "store", Json::value_t::array, "an array");
    for (const Json& e : store) {
        if (!e.is_object()) throw LineError{"\"store\" holds objects {\"key\", \"int\"|\"bits\"}"};
        StoreEntry entry;
        if (e.contains("keyHex")) {
            if (!unhexBytes(text(e, "keyHex"), entry.key))
                throw LineError{"\"keyHex\" must be pairs of hex digits"};
        } else {
            entry.key = text(e, "key");
        }
        if (e.contains("int")) {
            const Json& v = e["int"];
            if (!v.is_number_integer() || v.get<std::int64_t>() < INT32_MIN ||
                v.get<std::int64_t>() > INT32_MAX)
                throw LineError{"\"int\" of \"" + entry.key + "\" must be a 32-bit integer"};
            entry.type = ValueType::Int;
            entry.i = static_cast<std::int32_t>(v.get<std::int64_t>());
        } else {
            entry.type = ValueType::Float;
            // Floats are stored as bits, not decimals, so the run starts from exactly the recorded
            // value.
            entry.f = std::bit_cast<float>(bitsOf(text(e, "bits")));
        }
        s.store.push_back(std::move(entry));
    }
}

// The first key found, in the order tested here, decides the kind; members a kind does not use are
// ignored. A new kind needs a key that no record tested earlier also carries, and a case in
// playRecords.
ReplayRecord readRecord(const Json& j) {
    if (!j.is_object()) throw LineError{"a record must be a JSON object"};
    ReplayRecord r;
    using K = ReplayRecord::Kind;
    if (j.contains("f")) {
        r.kind = K::Frame;
        r.dt = number(j, "f");
        if (!(r.dt >= 0.0 && r.dt <= 3600.0))
            throw LineError{"a frame's \"f\" must be seconds from 0 to 3600"};
    } else if (j.contains("key")) {
        r.kind = K::Key;
        r.name = text(j, "key");
        r.down = flag(j, "down");
    } else if (j.contains("pointer")) {
        r.kind = K::Pointer;
        r.down = flag(j, "pointer");
    } else if (j.contains("axis")) {
        r.kind = K::Axis;
        r.name = text(j, "axis");
        // With "clear" present `value` stays empty, and playRecords then removes the override. An
        // axis set to 0 is a different thing: it has a value and holds the axis at 0.
        if (!j.contains("clear")) {
            const double v = number(j, "value");
            if (!(v >= -1.0 && v <= 1.0)) throw LineError{"an axis \"value\" must be in -1 … 1"};
            r.value = static_cast<float>(v);
        }
    } else if (j.contains("click")) {
        r.kind = K::Click;
        r.name = text(j, "click");
    } else if (j.contains("call")) {
        r.kind = K::Call;
        r.name = text(j, "call");
        r.detail = text(j, "op");
    } else if (j.contains("load")) {
        r.kind = K::Load;
        r.name = text(j, "load");
    } else if (j.contains("ads")) {
        r.kind = K::Ads;
        const Json& w = member(j, "ads", Json::value_t::array, "an array of words");
        for (const Json& word : w) {
            if (!word.is_string()) throw LineError{"\"ads\" must be an array of words"};
            r.words.push_back(word.get<std::string>());
        }
        // The emptiness test must come first, as front() on an empty vector is undefined. The
        // leading "ads" stays in `words`, and runAdsCommand is given it along with the rest.
        if (r.words.empty() || r.words.front() != "ads")
            throw LineError{"\"ads\" must be an ads command, starting with \"ads\""};
    } else if (j.contains("adClose")) {
        r.kind = K::AdClose;
    } else if (j.contains("ad")) {
        r.kind = K::AdResult;
        r.id = static_cast<int>(member(j, "ad", Json::value_t::number_unsigned, "a request number")
                                    .get<std::uint64_t>());
        r.name = text(j, "placement");
        r.detail = text(j, "result");
    } else if (j.contains("end")) {
        r.kind = K::End;
        r.name = text(j, "end");
    } else {
        throw LineError{"unknown record " + j.dump() + " (see docs/replays.md)"};
    }
    return r;
}

}  // namespace

// Reads the whole file before anything is played, so a bad last line stops the replay before its
// first frame. On false, `error` says where and why, and `file` may hold the records read up to
// that point, so it must not be played.
bool readReplay(const std::filesystem::path& path, ReplayFile& file, std::string& error) {
    file = ReplayFile{};
    file.path = path.string();
    std::string why;
    std::optional<InputFile> opened = InputFile::open(path, why);
    if (!opened) {
        error = path.string() + ": cannot open the replay file: " + why;
        return false;
    }
    std::istream& in = opened->stream();
    std::string line;
    int lineNo = 0, lastRecord = 0;
    bool haveStart = false, ended = false, tooLong = false;
    while (readCappedLine(in, line, kMaxReplayLine, tooLong)) {
        ++lineNo;
        if (tooLong) {
            error = path.string() + ":" + std::to_string(lineNo) + ": the line is longer than " +
                    std::to_string(kMaxReplayLine) + " bytes";
            return false;
        }
        // Accepts files with CRLF line ends. The '\r' still counts towards the length limit.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Blank lines are skipped but counted, so reported line numbers match a text editor. They
        // are also the only thing allowed after the end record.
        if (line.empty()) continue;
        lastRecord = lineNo;
        try {
            if (ended) throw LineError{"a record after the end record"};
            if (!isValidUtf8(line)) throw LineError{"the line is not UTF-8 text"};
            Json j;
            try {
                j = Json::parse(line);
            } catch (const Json::exception& e) {
                throw LineError{std::string("malformed JSON (") + e.what() + ")"};
            }
            if (!haveStart) {
                readStart(j, file.start);
                haveStart = true;
                // The start record is not added to `records`, so playRecords sees only what
                // follows it.
                continue;
            }
            ReplayRecord r = readRecord(j);
            // Kept so that playRecords can name the line where a run diverges.
            r.line = lineNo;
            ended = r.kind == ReplayRecord::Kind::End;
            file.records.push_back(std::move(r));
        } catch (const LineError& e) {
            error = path.string() + ":" + std::to_string(lineNo) + ": " + e.what;
            return false;
        } catch (const Json::exception& e) {
            error = path.string() + ":" + std::to_string(lineNo) + ": " + e.what();
            return false;
        }
    }
    if (!haveStart) {
        error = path.string() + ":1: the replay file is empty (no start record)";
        return false;
    }
    // Cut short (the recording process killed, the file truncated): what it holds may play to
    // the end without a word, and nothing could tell it did not go as recorded.
    if (!ended) {
        error = path.string() + ":" + std::to_string(lastRecord) +
                ": the replay ends without its end record (the recording was cut short), so "
                "it is not played";
        return false;
    }
    return true;
}

// Returns the reason not to play the file, or an empty string if it may be played. The build is
// compared before the assets, so when both differ only the build is named.
std::string replayRefusal(const ReplayFile& file, const std::string& assetsDigestHere) {
    const BuildIdentity here = buildIdentity();
    const BuildIdentity& there = file.start.build;
    if (there.version != here.version || there.build != here.build)
        return file.path + ": recorded by trapspeed " + there.version + " (" + there.build +
               "), this is trapspeed " + here.version + " (" + here.build +
               "): a replay plays back only on the build that recorded it";
    if (file.start.assets != assetsDigestHere)
        return file.path + ": recorded with other assets (digest " + file.start.assets +
               ", this assets folder is " + assetsDigestHere +
               "): a replay plays back only on the assets it was recorded with";
    return {};
}

// --- playing back ---

int playRecords(EngineContext& engine, const ReplayFile& file,
                const std::function<void(double)>& frame, FinishWatch& finishes, std::ostream& err,
                const std::function<bool()>& stop) {
    using K = ReplayRecord::Kind;
    // How many ad results have been checked, which is also the index of the next request to
    // compare: the first "ad" record is held against requests()[0], the second against
    // requests()[1].
    std::size_t adsChecked = 0;
    auto diverged = [&](const ReplayRecord& r, const std::string& what) {
        err << file.path << ":" << r.line << ": the replay went another way: " << what << "\n";
        return 1;
    };
    for (const ReplayRecord& r : file.records) {
        switch (r.kind) {
            case K::Frame:
                // Records between two frames are applied at once and so act on the next frame run.
                // Moving a record across a frame record changes the run.
                frame(r.dt);
                finishes.observe(engine);
                // Asked only after a whole frame. 130 sets a stopped run apart from a diverged one
                // (1) and one played to its end (0).
                if (stop && stop()) return 130;
                break;
            case K::Key:
                engine.input().setKey(r.name, r.down);
                break;
            case K::Pointer:
                engine.input().setPointer(r.down);
                break;
            case K::Axis:
                // Tests whether a value is present, not whether it is non-zero, so a recorded 0 is
                // set as an override.
                if (r.value)
                    engine.input().setAxisOverride(r.name, *r.value);
                else
                    engine.input().clearAxisOverride(r.name);
                break;
            case K::Click: {
                Button* hit = nullptr;
                // The button must be clickable now, not merely exist: a hidden or disabled one
                // means the run has diverged. If several match the path, the last one found is
                // clicked.
                for (Button* b : engine.findComponents<Button>(false))
                    if (b->isActive() && b->interactable && b->object().path() == r.name) hit = b;
                if (!hit) return diverged(r, "no shown button \"" + r.name + "\" to press");
                hit->click();
                break;
            }
            case K::Call: {
                SceneObject* o = engine.find(r.name);
                // Splits at the first dot: "EngineProbe.LoadNext" gives type "EngineProbe" and
                // operation "LoadNext". Without a dot the type is empty and the whole text is the
                // operation.
                const auto dot = r.detail.find('.');
                const std::string type = dot == std::string::npos ? "" : r.detail.substr(0, dot);
                const std::string op =
                    dot == std::string::npos ? r.detail : r.detail.substr(dot + 1);
                if (!o || !engine.callOperation(*o, type, op))
                    return diverged(r, "no shown \"" + r.name + "\" with " + r.detail);
                break;
            }
            case K::Load:
                if (!engine.loadScene(r.name)) return diverged(r, "no scene \"" + r.name + "\"");
                break;
            case K::Ads: {
                std::string why;
                if (!runAdsCommand(engine, r.words, why)) return diverged(r, why);
                break;
            }
            case K::AdClose:
                // Without a local ad service this record does nothing and is not counted as a
                // divergence.
                if (LocalAdService* ads = localAdService(engine)) ads->closeVideo();
                break;
            case K::AdResult: {
                const LocalAdService* ads = localAdService(engine);
                // This record feeds nothing in; it checks that the game's own request got the same
                // answer. The request must exist and already be answered at this point, so a
                // result that comes some frames later than recorded is a divergence too.
                const auto* req = ads && adsChecked < ads->requests().size()
                                      ? &ads->requests()[adsChecked]
                                      : nullptr;
                if (!req || !req->result)
                    return diverged(r, "the ad request " + std::to_string(r.id) +
                                           " was answered in the recording and not here");
                const std::string got = std::string(toString(*req->result));
                if (req->id != r.id || req->placement != r.name || got != r.detail)
                    return diverged(r, "ad request " + std::to_string(r.id) + " (" + r.name +
                                           ") ended " + r.detail + " in the recording, here " +
                                           std::to_string(req->id) + " (" + req->placement +
                                           ") ended " + got);
                ++adsChecked;
                break;
            }
            case K::End:
                // Nothing to apply: readReplay accepts an end record only as the last one, so the
                // loop finishes here.
                break;
        }
    }
    return 0;
}

}  // namespace ts::app
