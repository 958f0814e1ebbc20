#pragma once
// Opening a file the game reads: an asset (scene, template, WAV), a script, a replay.
//
// Only a regular file is opened. A FIFO in place of one would block open() until a writer
// comes, for ever, and no signal ends a blocked open() (the SIGTERM watch only sets a flag); a
// device or a folder would block a read or give endless bytes. So the file is opened without
// blocking, checked with fstat, and only then read, and the refusal says what the path is.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace ts {

class InputFile {
  public:
    // The regular file at `path`, opened for reading; nullopt with `error` set to why not ("a
    // FIFO, not a regular file", or the system's reason such as "No such file or directory").
    // The error does not repeat the path: callers put it in front, as their messages do.
    // `errorNumber`, when given, gets the system's errno of a failed open (0 for a refusal), so
    // a caller can tell a missing file from another fault.
    static std::optional<InputFile> open(const std::filesystem::path& path, std::string& error,
                                         int* errorNumber = nullptr);
    // The same for `name` in the folder `dirFd` is open on, without following a symbolic link
    // (ELOOP), as the data folder opens its files.
    static std::optional<InputFile> openAt(int dirFd, const std::string& name, std::string& error,
                                           int* errorNumber = nullptr);
    // The process's standard input as it is (a file, a pipe a tool writes into, a terminal): it is
    // open already, so nothing waits for a writer to come. Not a folder.
    static std::optional<InputFile> standardInput(std::string& error);

    InputFile(InputFile&&) noexcept;
    InputFile& operator=(InputFile&&) noexcept;
    ~InputFile();

    // Bytes in the file when it was opened.
    std::uint64_t size() const;
    // Reads exactly `out.size()` bytes from `offset`; false when the file has fewer or a read
    // fails. Leaves the place of read() and stream() where it is.
    bool readAt(std::uint64_t offset, std::span<char> out) const;
    // Reads up to `out.size()` bytes from the current place: the count read, 0 at the end, -1
    // when the read fails.
    std::ptrdiff_t read(std::span<char> out);
    // The file as a stream from the current place, for readers that go line by line. It reads
    // ahead, so use either it or read() on one file.
    std::istream& stream();

  private:
    static std::optional<InputFile> openAt(int dirFd, const std::string& name, std::string& error,
                                           int* errorNumber, bool noFollow);
    struct Impl;
    explicit InputFile(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace ts
