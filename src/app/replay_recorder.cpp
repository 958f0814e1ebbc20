// Recording a run: where a recording may be written, and the recorder that writes it through a
// temporary file renamed at the end (playing back and reading are in replay.cpp).
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

#include "app/replay.h"
#include "app/replay_format.h"
#include "core/utf8.h"
#include "platform/engine.h"
#include "platform/local_ad_service.h"

namespace ts::app {

using replay_format::hex32;
using replay_format::hexBytes;
using replay_format::Json;
using replay_format::kFormat;

namespace {

// A regular file (not followed through a link) that begins as a replay file does.
bool isReplayFile(const std::filesystem::path& path) {
    // O_NONBLOCK keeps the open from waiting when the path is a FIFO with no writer, and
    // O_NOFOLLOW makes it fail on a link, so a link counts as no replay file whatever it points
    // to.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    char head[32] = {};
    // The type is asked of the open descriptor, so what is judged here is the same file that is
    // read next.
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // The prefix is 20 bytes, which fits `head`. A shorter file gives a smaller count and fails
    // the comparison below.
    const ssize_t got = regular ? ::read(fd, head, replay_format::kStartPrefix.size()) : -1;
    ::close(fd);
    return got == static_cast<ssize_t>(replay_format::kStartPrefix.size()) &&
           std::string_view(head, static_cast<std::size_t>(got)) == replay_format::kStartPrefix;
}

// True when `path` is `folder` or lies below it, by file identity: a link or another spelling
// of either path does not hide it.
bool liesIn(const std::filesystem::path& path, const std::filesystem::path& folder) {
    struct stat f {};
    // An unset or absent folder contains nothing, so the guard does not apply.
    if (folder.empty() || ::stat(folder.c_str(), &f) != 0) return false;
    std::error_code ec;
    // canonical() needs an existing path, which is why recordTargetProblem passes the target's
    // folder and not the target, which may be new. From /a/b/c the loop compares /a/b/c, /a/b, /a
    // and /.
    for (std::filesystem::path p = std::filesystem::canonical(path, ec); !ec && !p.empty();
         p = p.parent_path()) {
        struct stat s {};
        if (::stat(p.c_str(), &s) == 0 && s.st_dev == f.st_dev && s.st_ino == f.st_ino) return true;
        // The root is its own parent; without this the climb would never end.
        if (p == p.parent_path()) break;
    }
    return false;
}

// stat() follows links, so a link to an input counts as that input. False when either path does
// not exist, so a new target matches nothing.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    struct stat x {
    }, y{};
    return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev &&
           x.st_ino == y.st_ino;
}

}  // namespace

// The folder is tested first because the liesIn checks can only resolve one that exists.
std::string recordTargetProblem(const std::filesystem::path& target, const RecordGuard& guard) {
    std::error_code ec;
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    if (!std::filesystem::is_directory(folder, ec))
        return "its folder " + folder.string() + " does not exist";
    for (const auto& input : guard.inputs)
        if (!input.empty() && sameFile(target, input))
            return "it is " + input.string() + ", which this run reads";
    if (liesIn(folder, guard.dataDir))
        return "it lies in the data folder " + guard.dataDir.string() +
               ", which holds the saved progress";
    if (liesIn(folder, guard.assetsDir))
        return "it lies in the assets folder " + guard.assetsDir.string();
    // symlink_status looks at the link itself, so even a dangling link counts as existing and is
    // then turned down by isReplayFile.
    if (std::filesystem::exists(std::filesystem::symlink_status(target, ec)) &&
        !isReplayFile(target))
        return "it exists and is not a replay file (a recording replaces only an earlier "
               "recording)";
    return {};
}

ReplayRecorder::ReplayRecorder(const std::filesystem::path& path) : path_(path) {
    // Beside the target, so the rename at the end stays within one file system.
    const std::string base = path.string() + ".recording-" + std::to_string(::getpid()) + "-";
    int fd = -1;
    // The process id separates recorders of different processes, and `n` steps past names already
    // taken. Only EEXIST is worth another try; a missing permission, say, would fail for the next
    // name too.
    for (int n = 1; fd < 0 && n <= 100; ++n) {
        temp_ = base + std::to_string(n);
        fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0 || (out_ = ::fdopen(fd, "wb")) == nullptr) {
        // Saved at once, since close() and unlink() may change errno.
        const int err = errno;
        if (fd >= 0) ::close(fd);
        if (fd >= 0) ::unlink(temp_.c_str());
        // After 100 taken names temp_ holds a file this recorder did not create; clearing it keeps
        // the destructor from deleting that file.
        temp_.clear();
        error_ = "cannot write the replay file \"" + path.string() + "\": " + std::strerror(err);
        return;
    }
    ok_ = true;
}

ReplayRecorder::~ReplayRecorder() {
    // Another recorder may have been set since; only this one's own registration is taken back.
    if (engine_ && engine_->input().recorder() == this) engine_->input().setRecorder(nullptr);
    if (out_) std::fclose(out_);
    // A run that ended before its recording did leaves nothing half written behind.
    if (!temp_.empty()) ::unlink(temp_.c_str());
}

// Keeps the first error, the one nearest the cause; later failures do not overwrite it.
void ReplayRecorder::fail(std::string error) {
    if (!ok_) return;
    ok_ = false;
    error_ = std::move(error);
}

void ReplayRecorder::write(const std::string& jsonLine) {
    if (!out_) return;
    if (std::fwrite(jsonLine.data(), 1, jsonLine.size(), out_) != jsonLine.size() ||
        std::fputc('\n', out_) == EOF)
        fail("the replay file could not be written to the end");
}

void ReplayRecorder::start(EngineContext& engine, const ReplayStart& s) {
    engine_ = &engine;
    Json j;
    // Must stay the first member: the ordered JSON type keeps insertion order, and isReplayFile
    // recognizes a recording by these opening bytes.
    j["trapspeed-replay"] = kFormat;
    j["version"] = s.build.version;
    j["build"] = s.build.build;
    j["assets"] = s.assets;
    j["seed"] = s.seed;
    j["scene"] = s.scene;
    j["ads"] = s.ads;
    j["adSeconds"] = s.adSeconds;
    Json store = Json::array();
    for (const StoreEntry& e : s.store) {
        Json v;
        // Keys another tool wrote may not be UTF-8; JSON text must be.
        if (isValidUtf8(e.key))
            v["key"] = e.key;
        else
            v["keyHex"] = hexBytes(e.key);
        // Floats go in as bit patterns, so 1.5 is stored as "3fc00000" beside a readable 1.5. NaN
        // and infinity have no JSON number and get the bits alone.
        if (e.type == ValueType::Int) {
            v["int"] = e.i;
        } else {
            v["bits"] = hex32(std::bit_cast<std::uint32_t>(e.f));  // exact, NaN too
            if (std::isfinite(e.f)) v["float"] = e.f;              // for the reader
        }
        store.push_back(std::move(v));
    }
    j["store"] = std::move(store);
    const std::string line = j.dump();
    // A file the reader would refuse is no recording.
    if (line.size() > kMaxReplayLine) {
        // Returning here leaves the recorder unregistered and ok_ false, so finish() will not
        // commit and the destructor removes the temporary file.
        fail("the store holds too much to record (" + std::to_string(line.size()) +
             " bytes of start record, a replay line holds at most " +
             std::to_string(kMaxReplayLine) + ")");
        return;
    }
    write(line);
    // Registered last, so no input record can come before the start record.
    engine.input().setRecorder(this);
}

void ReplayRecorder::writeAdResults() {
    const LocalAdService* ads = engine_ ? localAdService(*engine_) : nullptr;
    if (!ads) return;
    const auto& requests = ads->requests();
    // In id order: a result is reported once every earlier request has one.
    while (adsReported_ < requests.size() && requests[adsReported_].result) {
        const auto& r = requests[adsReported_++];
        write(
            Json{{"ad", r.id}, {"placement", r.placement}, {"result", toString(*r.result)}}.dump());
    }
}

void ReplayRecorder::frameStarts(double dt) {
    // What happened since the previous frame is collected first, so ad results stand in the file
    // before the frame record that follows them.
    finishes_.observe(*engine_);
    writeAdResults();
    write(Json{{"f", dt}}.dump());
}

void ReplayRecorder::finish(const std::string& line) {
    if (!engine_) return;
    // No further frameStarts() will pick up what the last frame brought, so it is gathered here,
    // ahead of the end record.
    finishes_.observe(*engine_);
    writeAdResults();
    write(Json{{"end", line}}.dump());
    if (engine_->input().recorder() == this) engine_->input().setRecorder(nullptr);
    // The outcome of commit() reaches the caller through ok() and error().
    if (ok_) commit();
}

bool ReplayRecorder::commit() {
    // Taking the stream out of out_ keeps the destructor from closing it a second time.
    std::FILE* out = std::exchange(out_, nullptr);
    // fflush hands the buffered bytes to the system and fsync puts them on disk, so the rename
    // never gives the final name to data not yet stored.
    const bool written = std::fflush(out) == 0 && ::fsync(::fileno(out)) == 0;
    if (std::fclose(out) != 0 || !written) {
        fail("the replay file could not be written to the end");
        return false;
    }
    // Checked again: the target may have become another file while the run went on.
    std::error_code ec;
    const bool exists = std::filesystem::exists(std::filesystem::symlink_status(path_, ec));
    if (exists && !isReplayFile(path_)) {
        fail(path_.string() +
             " became another file during the run, which a recording does not "
             "replace; the recording is left in " +
             temp_.string());
        // Forgetting the name keeps the destructor from deleting the finished recording that the
        // error message points to.
        temp_.clear();
        return false;
    }
    // RENAME_NOREPLACE: a file that appeared since the check above is not replaced either.
    const int rc =
        exists ? ::rename(temp_.c_str(), path_.c_str())
               : ::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, path_.c_str(), RENAME_NOREPLACE);
    if (rc != 0) {
        fail("cannot write the replay file \"" + path_.string() + "\": " + std::strerror(errno) +
             "; the recording is left in " + temp_.string());
        temp_.clear();
        return false;
    }
    // The temporary name is gone after the rename, so nothing is left for the destructor to
    // remove.
    temp_.clear();
    return true;
}

void ReplayRecorder::key(std::string_view key, bool down) {
    write(Json{{"key", std::string(key)}, {"down", down}}.dump());
}
void ReplayRecorder::pointer(bool down) {
    write(Json{{"pointer", down}}.dump());
}
// A null `value` means the override was cleared. A float widens exactly to the JSON double, so
// 0.1f is written as 0.10000000149011612 and narrows back to the same float.
void ReplayRecorder::axisOverride(std::string_view axis, const float* value) {
    Json j{{"axis", std::string(axis)}};
    if (value)
        j["value"] = *value;
    else
        j["clear"] = true;
    write(j.dump());
}
void ReplayRecorder::click(std::string_view path) {
    write(Json{{"click", std::string(path)}}.dump());
}
void ReplayRecorder::adClosed() {
    write(Json{{"adClose", true}}.dump());
}
// The script driver calls this after the load has succeeded, so an unknown scene leaves no record.
void ReplayRecorder::sceneLoad(std::string_view scene) {
    write(Json{{"load", std::string(scene)}}.dump());
}
// `words` includes the leading "ads". The driver leaves out "close", which arrives through
// adClosed() instead.
void ReplayRecorder::adsCommand(const std::vector<std::string>& words) {
    write(Json{{"ads", words}}.dump());
}
// `operation` is kept whole, as "Type.Operation", not in the split form the driver hands to the
// engine.
void ReplayRecorder::call(std::string_view path, std::string_view operation) {
    write(Json{{"call", std::string(path)}, {"op", std::string(operation)}}.dump());
}

}  // namespace ts::app
