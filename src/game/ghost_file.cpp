// The ghost's file: header lines (level, car, finish speed, physics step), each drawn part's path
// and look, then one line of poses per physics step; floats written so they read back exactly.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "game/ghost.h"
#include "platform/mesh/car_body.h"

namespace ts {

namespace {

// The reader compares its first line with this whole text, so any change here makes every ghost
// file already written unreadable.
constexpr const char* kMagic = "trapspeed-ghost 1";
constexpr std::size_t kMaxSamples = GhostTrack::kMaxSamples;
constexpr std::size_t kMaxParts = GhostTrack::kMaxParts;

// Nine significant digits are enough to restore any finite float bit for bit. The leading space
// separates the number from whatever was written before it, so callers add no separators of their
// own.
void addFloat(std::string& out, float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, " %.9g", static_cast<double>(v));
    out += buf;
}

// Takes one word and requires the number to fill it: "1.5" passes, "1.5x" does not. Infinities,
// NaN and magnitudes above 1e7 are refused too, so the callers' range checks only meet finite
// values.
bool parseFloat(std::istringstream& in, float& v) {
    std::string word;
    if (!(in >> word)) return false;
    char* end = nullptr;
    v = std::strtof(word.c_str(), &end);
    return end == word.c_str() + word.size() && std::isfinite(v) && std::abs(v) <= 1e7f;
}

// The guard matters because substr throws when the start lies beyond the end of the line; here a
// short line gives an empty string.
std::string rest(const std::string& line, std::size_t from) {
    return from >= line.size() ? std::string() : line.substr(from);
}

}  // namespace

// The line order is a contract with readGhostTrack: four header lines in a fixed order, the parts,
// the sample count, then the poses. Level and part names run to the end of their line, so they may
// hold spaces but no line break.
std::string writeGhostTrack(const GhostTrack& t) {
    std::string out = std::string(kMagic) + "\n";
    out += "level " + t.level + "\n";
    out += "car " + std::to_string(t.car) + "\n";
    out += "finish";
    addFloat(out, t.finishSpeed);
    out += "\nstep";
    addFloat(out, t.step);
    out += "\n";
    for (std::size_t k = 0; k < t.parts.size(); ++k) {
        out += "part " + t.parts[k] + "\n";
        // A part without a look gets only its "part" line; the reader then gives it a default
        // look, which keeps looks and parts the same length.
        if (k >= t.looks.size()) continue;
        const GhostLook& l = t.looks[k];
        // An empty kind is written as "-" because the reader splits this line at whitespace: with
        // nothing there, the first size number would be taken for the kind.
        out += "look " + (l.kind.empty() ? std::string("-") : l.kind);
        for (float v : {l.size.x, l.size.y, l.size.z, l.radius, l.width}) addFloat(out, v);
        out += ' ';
        out += std::to_string(l.segments);
        for (float v :
             {l.color.r, l.color.g, l.color.b, l.color.a, l.scale.x, l.scale.y, l.scale.z})
            addFloat(out, v);
        // A styled body adds its style and arches; a file without them is a plain body's.
        if (!l.style.empty()) {
            out += ' ';
            out += l.style;
            for (float v : {l.arches.x, l.arches.y, l.arches.z, l.arches.w}) addFloat(out, v);
        }
        out += "\n";
    }
    // The count comes before the poses so that the reader can check it and reserve memory first.
    // samples() divides rounding down, so the poses of an incomplete last sample are not written:
    // 7 poses of 2 parts give 3 samples.
    out += "samples " + std::to_string(t.samples()) + "\n";
    for (std::size_t s = 0; s < t.samples(); ++s) {
        out += "p";
        for (std::size_t k = 0; k < t.parts.size(); ++k) {
            const GhostPose& pose = t.poses[s * t.parts.size() + k];
            addFloat(out, pose.position.x);
            addFloat(out, pose.position.y);
            addFloat(out, pose.position.z);
            // The rotation goes out as w, x, y, z, the order in which the reader hands the four
            // numbers to the glm::quat constructor.
            addFloat(out, pose.rotation.w);
            addFloat(out, pose.rotation.x);
            addFloat(out, pose.rotation.y);
            addFloat(out, pose.rotation.z);
        }
        out += "\n";
    }
    return out;
}

namespace {

// A ghost file's lines, one at a time, and the error naming the line a fault is on.
struct GhostLines {
    std::istringstream in;
    std::string line;
    int lineNo = 0;
    // Borrowed from the caller of readGhostTrack; fail() writes the message through it.
    std::string* error;

    bool fail(const std::string& what) {
        *error = "line " + std::to_string(std::max(lineNo, 1)) + ": " + what;
        return false;
    }
    bool next() {
        if (!std::getline(in, line)) return false;
        ++lineNo;
        // Drops the carriage return of a file saved with Windows line ends; otherwise the first
        // line would not match and the level name would end in an invisible character.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    }
};

// The first lines: the level, the car, the finish speed and the step.
bool readGhostHeader(GhostLines& lines, GhostTrack& t) {
    std::string& line = lines.line;
    auto fail = [&](const std::string& what) { return lines.fail(what); };
    auto next = [&] { return lines.next(); };
    if (!next() || line != kMagic)
        return fail("not a ghost file (the first line must be \"" + std::string(kMagic) + "\")");
    // Reads the next line and accepts it only if it begins with the key and a space, so the header
    // lines must come in exactly the order asked for below.
    auto header = [&](const char* key) {
        if (!next() || line.rfind(std::string(key) + " ", 0) != 0) return false;
        return true;
    };
    if (!header("level")) return fail("expected \"level NAME\"");
    // The 6 is the length of "level " with its space; the offsets 4, 7 and 5 below skip their keys
    // in the same way.
    t.level = rest(line, 6);
    if (!header("car")) return fail("expected \"car NUMBER\"");
    // stoi throws both for text that is not a number and for one too large for an int; either
    // becomes an ordinary line error.
    try {
        t.car = std::stoi(rest(line, 4));
    } catch (...) {
        return fail("expected \"car NUMBER\"");
    }
    {
        if (!header("finish")) return fail("expected \"finish KMH\"");
        std::istringstream w(rest(line, 7));
        if (!parseFloat(w, t.finishSpeed) || t.finishSpeed < 0.0f)
            return fail("expected \"finish KMH\"");
    }
    {
        if (!header("step")) return fail("expected \"step SECONDS\"");
        std::istringstream w(rest(line, 5));
        if (!parseFloat(w, t.step) || !(t.step > 0.0f)) return fail("expected \"step SECONDS\"");
    }
    return true;
}

}  // namespace

bool readGhostTrack(std::string_view text, GhostTrack& t, std::string& error) {
    // Clears what the caller's track held before. After a failure it may be partly filled, so use
    // it only when the result is true.
    t = GhostTrack{};
    GhostLines lines{std::istringstream{std::string(text)}, {}, 0, &error};
    std::string& line = lines.line;
    auto fail = [&](const std::string& what) { return lines.fail(what); };
    auto next = [&] { return lines.next(); };
    if (!readGhostHeader(lines, t)) return false;
    std::size_t samples = 0;
    // Runs until the "samples" line or the end of the text. In the second case samples is still 0
    // and the range check after the loop refuses the file.
    while (next()) {
        if (line.rfind("part ", 0) == 0) {
            if (t.parts.size() >= kMaxParts)
                return fail("more than " + std::to_string(kMaxParts) + " parts");
            t.parts.push_back(rest(line, 5));
            t.looks.emplace_back();
            continue;
        }
        // A look belongs to the part line before it. One that comes before any part falls through
        // to the error below.
        if (line.rfind("look ", 0) == 0 && !t.parts.empty()) {
            std::istringstream w(rest(line, 5));
            GhostLook& l = t.looks.back();
            std::string kind;
            w >> kind;
            l.kind = kind == "-" ? "" : kind;
            bool ok =
                parseFloat(w, l.size.x) && parseFloat(w, l.size.y) && parseFloat(w, l.size.z) &&
                parseFloat(w, l.radius) && parseFloat(w, l.width) &&
                static_cast<bool>(w >> l.segments) && parseFloat(w, l.color.r) &&
                parseFloat(w, l.color.g) && parseFloat(w, l.color.b) && parseFloat(w, l.color.a) &&
                parseFloat(w, l.scale.x) && parseFloat(w, l.scale.y) && parseFloat(w, l.scale.z);
            std::string style;
            // The style is optional: when the line ends after the 13 numbers, the extraction
            // fails, ok stays true and the body is plain. Once a style is present, the kind must
            // be carBody and all four arch numbers must follow.
            if (ok && (w >> style)) {
                l.style = style;
                ok = l.kind == "carBody" && isCarBodyStyle(style) && parseFloat(w, l.arches.x) &&
                     parseFloat(w, l.arches.y) && parseFloat(w, l.arches.z) &&
                     parseFloat(w, l.arches.w) && std::abs(l.arches.x) <= 20.0f &&
                     std::abs(l.arches.y) <= 20.0f && std::abs(l.arches.z) <= 20.0f &&
                     std::abs(l.arches.w) <= 20.0f;
            }
            // A car's part, not a road: small meshes only, so a file cannot ask for a huge one.
            const bool known =
                l.kind.empty() || l.kind == "box" || l.kind == "cylinder" || l.kind == "carBody";
            // Zero is allowed. Scales are passed as absolute values, so a mirrored part with a
            // scale of -1 is accepted.
            const auto small = [](float v) { return v >= 0.0f && v <= 20.0f; };
            ok = ok && known && small(l.size.x) && small(l.size.y) && small(l.size.z) &&
                 small(l.radius) && small(l.width) && l.segments >= 0 && l.segments <= 128 &&
                 small(std::abs(l.scale.x)) && small(std::abs(l.scale.y)) &&
                 small(std::abs(l.scale.z));
            if (!ok)
                return fail(
                    "expected \"look KIND\" and 13 numbers of a car part's mesh, paint "
                    "and scale (and for a styled body its style and 4 numbers of its arches)");
            continue;
        }
        if (line.rfind("samples ", 0) != 0)
            return fail("expected \"part PATH\", \"look ...\" or \"samples N\"");
        try {
            samples = static_cast<std::size_t>(std::stoul(rest(line, 8)));
        } catch (...) {
            return fail("expected \"samples N\"");
        }
        break;
    }
    if (t.parts.empty()) return fail("the track has no parts");
    // Checked before the reserve below, so a count in the file can ask for at most 30000 samples
    // of 64 parts, or 1,920,000 poses.
    if (samples == 0 || samples > kMaxSamples)
        return fail("expected 1 to " + std::to_string(kMaxSamples) + " samples");
    t.poses.reserve(samples * t.parts.size());
    for (std::size_t s = 0; s < samples; ++s) {
        if (!next()) return fail("the file ends after " + std::to_string(s) + " samples");
        std::istringstream w(line);
        std::string tag;
        if (!(w >> tag) || tag != "p") return fail("expected a sample line \"p ...\"");
        // Appending part by part within each sample builds the sample-major order: with 2 parts,
        // part 1 of sample 3 lands at index 3 * 2 + 1 = 7.
        for (std::size_t k = 0; k < t.parts.size(); ++k) {
            GhostPose pose;
            float q[4];
            if (!parseFloat(w, pose.position.x) || !parseFloat(w, pose.position.y) ||
                !parseFloat(w, pose.position.z) || !parseFloat(w, q[0]) || !parseFloat(w, q[1]) ||
                !parseFloat(w, q[2]) || !parseFloat(w, q[3]))
                return fail("expected 7 numbers for each of the " + std::to_string(t.parts.size()) +
                            " parts");
            pose.rotation = glm::quat(q[0], q[1], q[2], q[3]);
            t.poses.push_back(pose);
        }
        std::string extra;
        // A leftover word means the line was written for another number of parts, so its poses
        // could belong to the wrong ones.
        if (w >> extra) return fail("more numbers than the parts take");
    }
    return true;
}

}  // namespace ts
