#include "platform/data_folder.h"

#include <fstream>
#include <sstream>

#include "platform/store/data_location.h"

namespace ts {

bool DataFolder::validName(std::string_view name) {
    if (name.empty()) return false;
    int parts = 0;
    std::size_t start = 0;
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
}  // namespace

std::optional<std::string> DataFolder::read(std::string_view name, std::string& error) const {
    error.clear();
    if (!validName(name)) {
        error = notADataFileName(name);
        return std::nullopt;
    }
    const std::filesystem::path path = root_ / std::string(name);
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return std::nullopt;
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = path.string() + ": not a file";
        return std::nullopt;
    }
    if (std::filesystem::file_size(path, ec) > kMaxBytes) {
        error = path.string() + ": larger than " + std::to_string(kMaxBytes >> 20) + " MiB";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in && !in.eof()) {
        error = path.string() + ": cannot be read";
        return std::nullopt;
    }
    return bytes.str();
}

bool DataFolder::write(std::string_view name, std::string_view bytes, std::string& error) {
    if (!validName(name)) {
        error = notADataFileName(name);
        return false;
    }
    const std::filesystem::path path = root_ / std::string(name);
    if (!createPrivateDirectories(path.parent_path(), error)) return false;
    std::filesystem::path temp = path;
    temp += ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            error = temp.string() + ": cannot be written";
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        error = path.string() + ": " + ec.message();
        std::filesystem::remove(temp, ec);
        return false;
    }
    if (afterWrite_) afterWrite_(name);
    return true;
}

}  // namespace ts
