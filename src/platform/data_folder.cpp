/*
 * Reads, replaces and sets aside small files under one root folder, addressed by slash-separated
 * names. Reading, writing and setting aside each check the name first, then walk to its parent
 * folder one descriptor at a time, and work on the last part relative to that descriptor. The
 * root's descriptor is opened on first need, shared by later calls and closed by the destructor. A
 * file that isn't there is told apart from a failure by the error text: reading one returns
 * nothing and leaves the text empty.
 */
#include "platform/data_folder.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/input_file.h"
#include "platform/store/data_location.h"

namespace ts {

// Accepts one to four parts joined by "/", each 1 to 64 bytes of ASCII letters, digits, "_", "-"
// and ".". No part may start with a dot, which rules out "." and ".." and so any step upwards out
// of the root.
bool DataFolder::validName(std::string_view name) {
    if (name.empty()) return false;
    int parts = 0;
    std::size_t start = 0;
    // The bound includes name.size() so that a trailing slash is caught: for "a/" the second round
    // starts at 2, the size, finds an empty part and refuses the name. A leading or doubled slash
    // gives an empty part in the same way.
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string_view part = name.substr(start, end - start);
        if (part.empty() || part.size() > 64 || part.front() == '.' || ++parts > 4) return false;
        for (char c : part) {
            const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                               (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
            if (!plain) return false;
        }
        start = end + 1;
    }
    return true;
}

namespace {

// Built by appending: g++ 12 at -O3 warns falsely (-Wrestrict) about "literal" + string.
std::string notADataFileName(std::string_view name) {
    return std::string("\"").append(name).append("\" is not a data file name");
}

// Full path for messages and for the name reported back by keepAside; files themselves are opened
// relative to a folder descriptor, not through this string.
std::string joined(const std::filesystem::path& root, std::string_view name) {
    return (root / std::string(name)).string();
}

// Why opening `what` failed, for a message.
std::string openFailure(int err) {
    // Opening a link with both O_DIRECTORY and O_NOFOLLOW can fail with either code, so the two
    // share one message.
    return err == ELOOP || err == ENOTDIR ? "a symbolic link or not a folder, which is not followed"
                                          : std::strerror(err);
}

// A descriptor that closes itself.
struct Fd {
    // Negative means nothing is open, so the result of a failed open can be wrapped directly.
    // Copying is deleted because two owners would close the same number twice.
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// For every folder below the root: a link in the middle of a name is refused rather than followed.
constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

}  // namespace

DataFolder::~DataFolder() {
    if (rootFd_ >= 0) ::close(rootFd_);
}

// Returns the shared root descriptor, which callers must not close. A failed open stores a
// negative value, so the next call tries again. A missing root leaves `error` untouched, which
// openParent relies on.
int DataFolder::rootFd(bool create, std::string& error) const {
    if (rootFd_ >= 0) return rootFd_;
    if (create && !createPrivateDirectories(root_, error)) return -1;
    // The folder itself may be reached through links: --data-dir is the player's to choose.
    rootFd_ = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd_ < 0 && errno != ENOENT) error = root_.string() + ": " + std::strerror(errno);
    return rootFd_;
}

// Opens the folder that holds the last part of `name` and puts that part in `leaf`: "a/b/c" opens
// a, then b inside it, and leaves "c". The caller owns the returned descriptor. On -1 an empty
// `error` means that a folder on the way doesn't exist. Expects a name that validName has
// accepted.
int DataFolder::openParent(std::string_view name, bool create, std::string& leaf,
                           std::string& error) const {
    error.clear();
    const int root = rootFd(create, error);
    if (root < 0) return -1;
    // The walk closes each folder as it leaves it, so it starts from a duplicate; closing the
    // shared root descriptor would break later calls.
    int dir = ::fcntl(root, F_DUPFD_CLOEXEC, 0);
    if (dir < 0) {
        error = root_.string() + ": " + std::strerror(errno);
        return -1;
    }
    std::size_t start = 0;
    for (std::size_t slash; (slash = name.find('/', start)) != std::string_view::npos;
         start = slash + 1) {
        const std::string part(name.substr(start, slash - start));
        int next = ::openat(dir, part.c_str(), kDirFlags);
        if (next < 0 && errno == ENOENT && create) {
            // EEXIST means that something took the name since the open above; the second open then
            // decides whether it is a real folder.
            if (::mkdirat(dir, part.c_str(), 0700) != 0 && errno != EEXIST) {
                error = joined(root_, name.substr(0, slash)) + ": " + std::strerror(errno);
                ::close(dir);
                return -1;
            }
            next = ::openat(dir, part.c_str(), kDirFlags);
        }
        // Kept before close, which may change errno.
        const int err = errno;
        ::close(dir);
        if (next < 0) {
            if (err != ENOENT)
                error = joined(root_, name.substr(0, slash)) + ": " + openFailure(err);
            return -1;
        }
        dir = next;
    }
    leaf = std::string(name.substr(start));
    return dir;
}

std::optional<std::string> DataFolder::read(std::string_view name, std::string& error) const {
    error.clear();
    if (!validName(name)) {
        error = notADataFileName(name);
        return std::nullopt;
    }
    std::string leaf;
    const Fd dir(openParent(name, false, leaf, error));
    if (dir.fd < 0) return std::nullopt;
    const std::string path = joined(root_, name);
    // Like every input file: a FIFO in a ghost's place must not hang the game.
    int failure = 0;
    std::string why;
    std::optional<InputFile> in = InputFile::openAt(dir.fd, leaf, why, &failure);
    if (!in) {
        if (failure == ENOENT) return std::nullopt;
        error = path + ": " +
                (failure == ELOOP ? std::string("a symbolic link, which is not followed") : why);
        return std::nullopt;
    }
    // Refuses early on the reported size; the loop checks again because the file may grow while it
    // is read.
    if (in->size() > kMaxBytes) {
        error = path + ": larger than " + std::to_string(kMaxBytes >> 20) + " MiB";
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(in->size()), '\0');
    std::size_t got = 0;
    for (;;) {
        // Keeps room for at least one byte, so a read of 0 can only mean the end of the file. A
        // 10-byte file fills the buffer, which grows to 4106, and the next read returns 0. The cap
        // of one byte past the limit is enough to notice a file that is too large.
        if (got == bytes.size()) bytes.resize(std::min<std::size_t>(got + 4096, kMaxBytes + 1));
        const std::ptrdiff_t n = in->read({bytes.data() + got, bytes.size() - got});
        if (n < 0) {
            error = path + ": cannot be read (" + std::strerror(errno) + ")";
            return std::nullopt;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
        if (got > kMaxBytes) {
            error = path + ": larger than " + std::to_string(kMaxBytes >> 20) + " MiB";
            return std::nullopt;
        }
    }
    bytes.resize(got);
    return bytes;
}

// Writes a temporary file beside the target and renames it over the old one, so that a failure
// before the rename leaves the previous contents in place.
bool DataFolder::write(std::string_view name, std::string_view bytes, std::string& error) {
    if (!validName(name)) {
        error = notADataFileName(name);
        return false;
    }
    const std::string path = joined(root_, name);
    if (readOnly_) {
        error = path + ": this run saves nothing (another process is using the data folder)";
        return false;
    }
    std::string leaf;
    const Fd dir(openParent(name, true, leaf, error));
    if (dir.fd < 0) {
        // openParent reports a missing folder with an empty message, but a failed write has to say
        // something.
        if (error.empty()) error = path + ": its folder cannot be made";
        return false;
    }
    const std::string temp = leaf + ".new";
    auto makeTemp = [&] {
        return ::openat(dir.fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        0600);
    };
    int out = makeTemp();
    if (out < 0 && errno == EEXIST) {
        // Left by a run that crashed, or planted (a link): removing the name never touches
        // what a link points to. The data folder has one writer, so nobody else is using it.
        ::unlinkat(dir.fd, temp.c_str(), 0);
        out = makeTemp();
    }
    if (out < 0) {
        error = path + ".new: " + std::strerror(errno);
        return false;
    }
    auto fail = [&](const std::string& why) {
        ::unlinkat(dir.fd, temp.c_str(), 0);
        error = path + ".new: " + why;
        return false;
    };
    {
        const Fd file(out);
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::write(file.fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0)
                return fail(std::string("cannot be written (") + std::strerror(errno) + ")");
            done += static_cast<std::size_t>(n);
        }
        // The contents must reach the disk before the rename, or a power cut could leave the final
        // name on an incomplete file.
        if (::fsync(file.fd) != 0)
            return fail(std::string("cannot be written (") + std::strerror(errno) + ")");
    }
    if (::renameat(dir.fd, temp.c_str(), dir.fd, leaf.c_str()) != 0) {
        const int err = errno;
        ::unlinkat(dir.fd, temp.c_str(), 0);
        error = path + ": " + std::strerror(err);
        return false;
    }
    ::fsync(dir.fd);  // the rename itself, before the game says the file is kept
    // Runs only once the new file is under its final name, and gets the name relative to the root.
    if (afterWrite_) afterWrite_(name);
    return true;
}

// Renames a file within its own folder to a stamped ".bad-" name and reports the new full path in
// `movedTo`. Creates no folders; a missing one is an error here, unlike in read.
bool DataFolder::keepAside(std::string_view name, std::string& movedTo, std::string& error) {
    if (!validName(name)) {
        error = notADataFileName(name);
        return false;
    }
    if (readOnly_) {
        error = "this run saves nothing (another process is using the data folder)";
        return false;
    }
    std::string leaf;
    const Fd dir(openParent(name, false, leaf, error));
    if (dir.fd < 0) {
        if (error.empty()) error = joined(root_, name) + ": not there";
        return false;
    }
    const std::string base = leaf + ".bad-" + utcStamp();
    std::string target = base;
    // RENAME_NOREPLACE makes a taken name fail with EEXIST instead of overwriting an earlier copy.
    // The tries run base, base-2, base-3 and so on up to base-101, then give up; any other error
    // stops at once.
    for (int n = 1;; target = base + "-" + std::to_string(++n)) {
        if (::renameat2(dir.fd, leaf.c_str(), dir.fd, target.c_str(), RENAME_NOREPLACE) == 0) break;
        if (errno != EEXIST || n > 100) {
            error = std::strerror(errno);
            return false;
        }
    }
    ::fsync(dir.fd);
    const auto slash = name.rfind('/');
    // `target` is only the last part, so the folders of `name` are put back in front: for "a/b"
    // the prefix is "a/".
    movedTo = joined(
        root_,
        (slash == std::string_view::npos ? std::string() : std::string(name.substr(0, slash + 1))) +
            target);
    return true;
}

}  // namespace ts
