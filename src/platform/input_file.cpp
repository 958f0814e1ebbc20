/*
 * Turns a path, a name in an open folder, or standard input into an owned descriptor with a size
 * taken from fstat, then reads it by position, in sequence or as an istream. Both public openers
 * end in the private openAt, and each factory gives the descriptor to an Impl before checking it,
 * so an early return closes it. Sequential reads and the stream share the descriptor's offset,
 * while readAt uses pread and leaves that offset alone.
 */
#include "platform/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <streambuf>

namespace ts {

namespace {

// What a path that is not a regular file is, for the refusal.
const char* kindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "something else";
}

// A signal can interrupt a read before any byte arrives; only that case loops. Short counts, 0 at
// the end and other errors go to the caller.
ssize_t readRetrying(int fd, char* out, std::size_t n) {
    for (;;) {
        const ssize_t got = ::read(fd, out, n);
        if (got >= 0 || errno != EINTR) return got;
    }
}

// Reads the descriptor in 64 KiB steps for std::istream users.
class FdStreamBuf : public std::streambuf {
  public:
    explicit FdStreamBuf(int fd) : fd_(fd) {}

  protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        const ssize_t got = readRetrying(fd_, buffer_, sizeof buffer_);
        // A failed read ends the stream just as the end of the file does.
        if (got <= 0) return traits_type::eof();
        // The readable range stops at what arrived: after a 10-byte read, the eleventh character
        // calls underflow again.
        setg(buffer_, buffer_, buffer_ + got);
        return traits_type::to_int_type(*gptr());
    }

  private:
    int fd_;
    char buffer_[1 << 16];
};

}  // namespace

struct InputFile::Impl {
    int fd = -1;
    std::uint64_t size = 0;
    std::unique_ptr<FdStreamBuf> buffer;
    // Declared after the buffer it points to, so it is destroyed first.
    std::unique_ptr<std::istream> stream;

    ~Impl() {
        if (fd >= 0) ::close(fd);
    }
};

// A moved-from InputFile holds a null impl_, so it may only be destroyed or assigned to.
InputFile::InputFile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
InputFile::InputFile(InputFile&&) noexcept = default;
InputFile& InputFile::operator=(InputFile&&) noexcept = default;
InputFile::~InputFile() = default;

std::optional<InputFile> InputFile::open(const std::filesystem::path& path, std::string& error,
                                         int* errorNumber) {
    // AT_FDCWD resolves a relative path from the working directory; symbolic links are followed
    // here.
    return openAt(AT_FDCWD, path.string(), error, errorNumber, false);
}

std::optional<InputFile> InputFile::openAt(int dirFd, const std::string& name, std::string& error,
                                           int* errorNumber) {
    return openAt(dirFd, name, error, errorNumber, true);
}

std::optional<InputFile> InputFile::openAt(int dirFd, const std::string& name, std::string& error,
                                           int* errorNumber, bool noFollow) {
    error.clear();
    if (errorNumber) *errorNumber = 0;
    // O_NONBLOCK: opening a FIFO for reading returns at once instead of waiting for a writer.
    const int fd =
        ::openat(dirFd, name.c_str(),
                 O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (noFollow ? O_NOFOLLOW : 0));
    if (fd < 0) {
        // Taken before strerror, which may itself change errno.
        if (errorNumber) *errorNumber = errno;
        error = std::strerror(errno);
        return std::nullopt;
    }
    auto impl = std::make_unique<Impl>();
    impl->fd = fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        if (errorNumber) *errorNumber = errno;
        error = std::strerror(errno);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        error = std::string(kindOf(st.st_mode)) + ", not a regular file";
        return std::nullopt;
    }
    // A regular file never blocks; reads then behave as on any descriptor.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    impl->size = static_cast<std::uint64_t>(st.st_size);
    return InputFile(std::move(impl));
}

std::optional<InputFile> InputFile::standardInput(std::string& error) {
    error.clear();
    // A descriptor of its own, so the file's end leaves the process's standard input open.
    const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    // The copy is numbered 3 or higher, so it never takes a standard descriptor's place. It shares
    // its offset with the original, so reading here advances both.
    if (fd < 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    auto impl = std::make_unique<Impl>();
    impl->fd = fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    if (S_ISDIR(st.st_mode)) {
        error = "a folder, not a file";
        return std::nullopt;
    }
    // For a pipe or terminal 0 means the length is unknown, not that there is no input.
    impl->size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
    return InputFile(std::move(impl));
}

std::uint64_t InputFile::size() const {
    return impl_->size;
}

bool InputFile::readAt(std::uint64_t offset, std::span<char> out) const {
    std::size_t done = 0;
    while (done < out.size()) {
        // pread may return less than asked: for 100 bytes with 60 delivered, the next pass asks
        // for 40 at offset + 60. On false, `out` may be partly filled.
        const ssize_t got = ::pread(impl_->fd, out.data() + done, out.size() - done,
                                    static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

std::ptrdiff_t InputFile::read(std::span<char> out) {
    return readRetrying(impl_->fd, out.data(), out.size());
}

std::istream& InputFile::stream() {
    // Built once, so later calls keep the same read-ahead and end-of-file state.
    if (!impl_->stream) {
        impl_->buffer = std::make_unique<FdStreamBuf>(impl_->fd);
        impl_->stream = std::make_unique<std::istream>(impl_->buffer.get());
    }
    return *impl_->stream;
}

}  // namespace ts
