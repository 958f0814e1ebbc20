// Resources by path: the assets folder's confinement (symbolic links followed), JSON read from
// files into the cache, and live reload's refresh and read traces (the typed cache is a
// template in the header).
//
// Index of this file:
// - Reading files: FileText, readAll
// - The folder: setRoot, reportError, reportFileErrors, resolve, realFolder, insideRoot, exists
// - JSON: lineAndColumn, json, readJson
// - Live reload: refresh, noteRead, ReadTrace
#include "platform/resources.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/json_text.h"
#include "platform/input_file.h"

namespace ts {

namespace {

// A file's bytes, read into storage that is not zeroed first: a level's scene runs to a few
// hundred kilobytes, and every byte of it is written by the read anyway.
class FileText {
  public:
    std::string_view view() const { return {bytes_.get(), size_}; }
    // Room for `n` more bytes past the end, the bytes kept so far copied over when it grows.
    char* reserveMore(std::size_t n) {
        if (capacity_ - size_ < n) {
            const std::size_t capacity = std::max(size_ + n, 2 * capacity_);
            auto grown = std::make_unique_for_overwrite<char[]>(capacity);
            if (size_ > 0) std::memcpy(grown.get(), bytes_.get(), size_);
            bytes_ = std::move(grown);
            capacity_ = capacity;
        }
        return bytes_.get() + size_;
    }
    void grow(std::size_t n) { size_ += n; }

  private:
    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// The whole file, sized once for the size it had when opened: copying it through a string
// stream grew a buffer by doubling and then copied it whole again.
std::optional<FileText> readAll(InputFile& in) {
    constexpr std::size_t kChunk = 4096;
    FileText text;
    // With a chunk's room to spare, so the read that finds the end copies nothing; what the size
    // did not tell (a file that grew meanwhile) is read on in chunks.
    std::size_t room = static_cast<std::size_t>(in.size()) + kChunk;
    for (;;) {
        const std::ptrdiff_t got = in.read({text.reserveMore(room), room});
        if (got < 0) return std::nullopt;
        if (got == 0) return text;
        text.grow(static_cast<std::size_t>(got));
        room = kChunk;
    }
}

}  // namespace

void Resources::setRoot(std::filesystem::path root) {
    root_ = std::move(root);
    json_.clear();
    typed_.clear();
    realFolders_.clear();
}

void Resources::reportError(std::string_view text) const {
    ++errors_;
    log_.error(text);
    if (errorListener_) errorListener_(text);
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
    if (!insideRoot(rel)) {
        reportError("resource path \"" + std::string(path) +
                    "\" leads out of the assets folder through a symbolic link");
        return std::nullopt;
    }
    return root_ / rel;
}

const std::filesystem::path* Resources::realFolder(const std::filesystem::path& rel) const {
    const std::string key = rel.native();
    if (auto it = realFolders_.find(key); it != realFolders_.end()) return &it->second;
    std::error_code ec;
    std::filesystem::path real =
        std::filesystem::weakly_canonical(rel.empty() ? root_ : root_ / rel, ec);
    if (ec) return nullptr;
    return &realFolders_.emplace(key, std::move(real)).first->second;
}

// A link below the assets folder may point anywhere: compare where the file really is. A file
// that does not exist yet resolves through its nearest existing folder. Where a folder really
// is gets looked up once (each lookup reads every link on the way from "/"), so a file that is
// not a link itself is its folder's real place and its name.
bool Resources::insideRoot(const std::filesystem::path& rel) const {
    const std::filesystem::path* root = realFolder({});
    if (!root) return false;
    std::filesystem::path real;
    std::error_code ec;
    const std::filesystem::path name = rel.filename();
    const auto status = std::filesystem::symlink_status(root_ / rel, ec);
    if (!ec && !std::filesystem::is_symlink(status) && !name.empty() && name != "." &&
        name != "..") {
        const std::filesystem::path* folder = realFolder(rel.parent_path());
        if (!folder) return false;
        real = *folder / name;
    } else {
        real = std::filesystem::weakly_canonical(root_ / rel, ec);
        if (ec) return false;
    }
    auto r = root->begin();
    auto f = real.begin();
    for (; r != root->end() && !r->empty(); ++r, ++f)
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
    return std::filesystem::is_regular_file(root_ / rel, ec) && insideRoot(rel);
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
    if (!traces_.empty()) noteRead(path, ".json");
    if (auto it = json_.find(std::string(path)); it != json_.end()) return it->second.get();
    // A failure is cached too: one error per path.
    return json_.emplace(std::string(path), readJson(path)).first->second.get();
}

std::shared_ptr<const nlohmann::json> Resources::readJson(std::string_view path) {
    std::shared_ptr<const nlohmann::json> result;
    if (auto file = resolve(path, ".json")) {
        std::string why;
        std::optional<InputFile> in = InputFile::open(*file, why);
        std::optional<FileText> read;
        if (in) {
            read = readAll(*in);
            if (!read) why = "read failed";
        }
        if (!read) {
            reportError(file->string() + ": cannot open: " + why + " (resource \"" +
                        std::string(path) + "\")");
        } else {
            const FileText& file_text = *read;
            const std::string_view text = file_text.view();
            if (auto plain = parsePlainJson(text, kMaxJsonDepth))
                return std::make_shared<const nlohmann::json>(std::move(*plain));
            std::size_t deepAt = 0;
            if (jsonNestingDepth(text, kMaxJsonDepth, &deepAt) > kMaxJsonDepth) {
                const auto [line, col] = lineAndColumn(text, deepAt);
                reportError(file->string() + ":" + std::to_string(line) + ":" +
                            std::to_string(col) + ": arrays and objects nest deeper than " +
                            std::to_string(kMaxJsonDepth) + " levels");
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
    return result;
}

// ---------------------------------------------------------------- live reload

namespace {

// "Cars/Car1" + ".json" as a watch names the file.
std::string fileName(std::string_view path, std::string_view extension) {
    return std::filesystem::path(std::string(path) + std::string(extension)).generic_string();
}

}  // namespace

Resources::Refreshed Resources::refresh(const FileChanges& changes) {
    const auto changed = [&](const std::string& file) {
        return changes.everything ||
               std::binary_search(changes.files.begin(), changes.files.end(), file);
    };
    Refreshed out;
    for (auto& [path, tree] : json_) {
        const std::string file = fileName(path, ".json");
        if (!changed(file)) continue;
        if (auto fresh = readJson(path)) {
            tree = std::move(fresh);
            out.replaced.push_back(file);
        } else {
            out.failed.push_back(file);  // the last good tree (or the failure) stays
        }
    }
    for (auto& [key, typed] : typed_) {
        const std::string file = fileName(key.path, typed.extension);
        if (!changed(file)) continue;
        typed.stale = true;
        out.replaced.push_back(file);
    }
    for (auto* list : {&out.replaced, &out.failed}) {
        std::sort(list->begin(), list->end());
        list->erase(std::unique(list->begin(), list->end()), list->end());
    }
    return out;
}

void Resources::noteRead(std::string_view path, std::string_view extension) {
    const std::string file = fileName(path, extension);
    for (ReadTrace* trace : traces_) trace->files_.push_back(file);
}

Resources::ReadTrace::ReadTrace(Resources& resources)
    : resources_(resources), errorsAtStart_(resources.errorCount()) {
    resources_.traces_.push_back(this);
}

Resources::ReadTrace::~ReadTrace() {
    std::erase(resources_.traces_, this);
}

std::vector<std::string> Resources::ReadTrace::files() const {
    std::vector<std::string> files = files_;
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

}  // namespace ts
