#include "platform/store/data_folder_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/store/data_location.h"

namespace ts {

namespace {

constexpr std::string_view kGameNote = "game";

// The writer the lock file names ("4242 game"), when that process still lives: the file keeps
// the last writer's note after it has gone, and readers write none.
struct Holder {
    long pid = 0;  // 0: unknown
    bool game = false;
};

Holder holderOf(int fd) {
    char buf[64] = {};
    const ssize_t got = ::pread(fd, buf, sizeof buf - 1, 0);
    if (got <= 0) return {};
    const std::string_view note(buf, static_cast<std::size_t>(got));
    Holder h;
    const auto [end, ec] = std::from_chars(note.data(), note.data() + note.size(), h.pid);
    if (ec != std::errc() || h.pid <= 0 || ::kill(static_cast<pid_t>(h.pid), 0) != 0) return {};
    h.game = note.substr(static_cast<std::size_t>(end - note.data()))
                 .starts_with(std::string(" ").append(kGameNote));
    return h;
}

}  // namespace

DataFolderLock DataFolderLock::take(const std::filesystem::path& folder, Kind kind,
                                    std::chrono::milliseconds wait) {
    DataFolderLock lock;
    auto unavailable = [&](const std::string& why) {
        lock.outcome_ = Outcome::Unavailable;
        lock.problem_ = "cannot lock the data folder " + folder.string() + ": " + why;
        return std::move(lock);
    };
    std::string error;
    if (!createPrivateDirectories(folder, error)) return unavailable(error);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return unavailable(std::strerror(errno));
    // Inside the folder nothing is followed: a link planted as the lock file is no lock.
    constexpr int kFlags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    int fd = ::openat(dir, kFileName, O_RDWR | O_CREAT | kFlags, 0600);
    // A read-only medium still locks through a file that is already there.
    if (fd < 0 && (errno == EROFS || errno == EACCES))
        fd = ::openat(dir, kFileName, O_RDONLY | kFlags);
    const int openErrno = errno;
    ::close(dir);
    if (fd < 0)
        return unavailable(
            std::string(kFileName) + ": " +
            (openErrno == ELOOP ? "it is a symbolic link" : std::strerror(openErrno)));
    lock.fd_ = fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return unavailable(std::string(kFileName) + " is not a regular file");

    const bool writer = kind != Kind::Reader;
    const int op = (writer ? LOCK_EX : LOCK_SH) | LOCK_NB;
    const auto giveUp = std::chrono::steady_clock::now() + wait;
    while (::flock(fd, op) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return unavailable(std::strerror(errno));
        const Holder holder = holderOf(fd);
        // A game keeps the folder until it ends: waiting for it is no use.
        if (holder.game || std::chrono::steady_clock::now() >= giveUp) {
            lock.outcome_ = Outcome::Busy;
            lock.problem_ = "another trapspeed " +
                            (holder.pid ? "(process " + std::to_string(holder.pid) + ") " : "") +
                            "is using the data folder " + folder.string();
            return lock;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds{20});
    }
    if (writer) {
        const std::string note = std::to_string(::getpid()) + " " +
                                 std::string(kind == Kind::Game ? kGameNote : "tool") + "\n";
        // Only for the messages above: a read-only lock file keeps the last note.
        if (::ftruncate(fd, 0) == 0) {
            const ssize_t wrote = ::pwrite(fd, note.data(), note.size(), 0);
            static_cast<void>(wrote);
        }
    }
    lock.outcome_ = Outcome::Held;
    lock.problem_.clear();
    return lock;
}

DataFolderLock::~DataFolderLock() {
    if (fd_ >= 0) ::close(fd_);  // drops the lock
}

DataFolderLock::DataFolderLock(DataFolderLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      outcome_(std::exchange(other.outcome_, Outcome::Unavailable)),
      problem_(std::move(other.problem_)) {}

DataFolderLock& DataFolderLock::operator=(DataFolderLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        outcome_ = std::exchange(other.outcome_, Outcome::Unavailable);
        problem_ = std::move(other.problem_);
    }
    return *this;
}

}  // namespace ts
