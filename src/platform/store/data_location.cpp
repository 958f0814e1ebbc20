/*
 * Choosing a path only reads the option and the environment; the disk is untouched until
 * createPrivateDirectories runs, so a caller must create the folder before opening files in it.
 */
#include "platform/store/data_location.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace ts {

std::filesystem::path defaultDataDir(std::string_view dataDirOption) {
    if (!dataDirOption.empty()) return std::filesystem::path(dataDirOption);
    // Relative XDG_DATA_HOME values are invalid and must be ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
        return std::filesystem::path(xdg) / "trapspeed";
    }
    // An empty HOME counts as unset; otherwise the result would be a relative
    // .local/share/trapspeed.
    if (const char* home = std::getenv("HOME"); home && home[0] != '\0') {
        return std::filesystem::path(home) / ".local" / "share" / "trapspeed";
    }
    return std::filesystem::path("trapspeed-data");
}

std::filesystem::path defaultProgressPath(std::string_view dataDirOption) {
    return defaultDataDir(dataDirOption) / "progress.db";
}

bool createPrivateDirectories(const std::filesystem::path& dir, std::string& error) {
    if (dir.empty()) return true;
    std::filesystem::path prefix;
    // For "/a/b" the prefix grows as "/", "/a", "/a/b"; the root is skipped and mkdir runs on the
    // other two, parents first.
    for (const auto& part : dir) {
        prefix /= part;
        if (part == prefix.root_path() || part == prefix.root_directory()) continue;
        // EEXIST also comes back for a plain file, hence the is_directory check after the loop.
        if (::mkdir(prefix.c_str(), 0700) == 0 || errno == EEXIST) continue;
        error = "cannot create folder " + prefix.string() + ": " + std::strerror(errno);
        return false;
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        error = dir.string() + " is not a folder";
        return false;
    }
    return true;
}

std::string utcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    std::array<char, 32> buf{};
    // Sixteen characters plus the terminator, well within the buffer.
    std::strftime(buf.data(), buf.size(), "%Y%m%dT%H%M%SZ", &tm);
    return buf.data();
}

}  // namespace ts
