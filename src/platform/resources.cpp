#include "platform/resources.h"

#include <fstream>
#include <sstream>

#include "core/json_text.h"

namespace ts {

void Resources::setRoot(std::filesystem::path root) {
    root_ = std::move(root);
    json_.clear();
    typed_.clear();
}

void Resources::reportError(std::string_view text) const {
    ++errors_;
    log_.error(text);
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
    if (!insideRoot(root_ / rel)) {
        reportError("resource path \"" + std::string(path) +
                    "\" leads out of the assets folder through a symbolic link");
        return std::nullopt;
    }
    return root_ / rel;
}

// A link below the assets folder may point anywhere: compare where the file really is. A file
// that does not exist yet resolves through its nearest existing folder.
bool Resources::insideRoot(const std::filesystem::path& file) const {
    std::error_code ec;
    const std::filesystem::path root = std::filesystem::weakly_canonical(root_, ec);
    if (ec) return false;
    const std::filesystem::path real = std::filesystem::weakly_canonical(file, ec);
    if (ec) return false;
    auto r = root.begin();
    auto f = real.begin();
    for (; r != root.end() && !r->empty(); ++r, ++f)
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
    return std::filesystem::is_regular_file(root_ / rel, ec) && insideRoot(root_ / rel);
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
    if (auto it = json_.find(std::string(path)); it != json_.end()) return it->second.get();
    std::shared_ptr<const nlohmann::json> result;
    if (auto file = resolve(path, ".json")) {
        std::ifstream in(*file, std::ios::binary);
        if (!in) {
            reportError(file->string() + ": cannot open (resource \"" + std::string(path) + "\")");
        } else {
            std::stringstream ss;
            ss << in.rdbuf();
            const std::string text = ss.str();
            std::size_t deepAt = 0;
            if (jsonNestingDepth(text, kMaxJsonDepth, &deepAt) > kMaxJsonDepth) {
                const auto [line, col] = lineAndColumn(text, deepAt);
                reportError(file->string() + ":" + std::to_string(line) + ":" +
                            std::to_string(col) + ": arrays and objects nest deeper than " +
                            std::to_string(kMaxJsonDepth) + " levels");
                json_.emplace(std::string(path), nullptr);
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
    json_.emplace(std::string(path), result);
    return result.get();
}

}  // namespace ts
