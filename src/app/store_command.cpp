#include "app/store_command.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

#include "platform/store/data_folder_lock.h"
#include "platform/store/sqlite_store.h"
#include "platform/store/store_key.h"

namespace ts::app {

namespace {

struct StoreCommandState {
    const AppOptions* options = nullptr;
    int* exitCode = nullptr;
    std::ostream* out = nullptr;
    std::ostream* err = nullptr;
    std::mutex errMutex;  // the store's writer thread may report too
    int storeErrors = 0;  // lines the store reported; guarded by errMutex

    std::string key;
    std::string value;
    bool asInt = false;
    bool asFloat = false;
    bool yes = false;
};

// Shortest text that reads back as the same float; always recognisable as a float.
std::string floatText(float v) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, res.ptr);
    // to_chars writes 810.0f as "810", which would look like an int, so ".0" is added. The letters
    // in the set catch exponents such as "1e+20", and also "inf" and "nan", which stay as they
    // are.
    if (s.find_first_of(".enia") == std::string::npos) s += ".0";
    return s;
}

// The whole text must be one decimal number in range: "12x" stops before the end and "2147483648"
// overflows, and both give nullopt. Unlike parseFloat(), it takes no leading '+'.
std::optional<int32_t> parseInt(const std::string& text) {
    int32_t v = 0;
    const char* end = text.data() + text.size();
    const auto res = std::from_chars(text.data(), end, v);
    if (text.empty() || res.ec != std::errc() || res.ptr != end) return std::nullopt;
    return v;
}

std::optional<float> parseFloat(const std::string& text) {
    float v = 0.0f;
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (!text.empty() && *begin == '+') ++begin;  // from_chars takes no '+'
    const auto res = std::from_chars(begin, end, v);
    // A lone "+" leaves an empty range once the sign is skipped, so the range is tested here and
    // not the text.
    if (begin == end || res.ec != std::errc() || res.ptr != end) return std::nullopt;
    return v;
}

// A store and the data folder's lock, held while the store is open.
struct OpenedStore {
    DataFolderLock lock;
    std::unique_ptr<SqliteProgressStore> store;
    SqliteProgressStore* operator->() const { return store.get(); }
    SqliteProgressStore& operator*() const { return *store; }
};

// A tool that writes waits this long for another tool to finish (not for a game, which holds
// the folder for its whole run).
constexpr std::chrono::milliseconds kToolLockWait{1500};

std::unique_ptr<SqliteProgressStore> makeStore(StoreCommandState& s, StoreAccess access) {
    const auto path = resolveDataDir(*s.options) / "progress.db";
    return std::make_unique<SqliteProgressStore>(
        path,
        [&s](std::string_view message) {
            std::lock_guard lock(s.errMutex);
            ++s.storeErrors;
            *s.err << "error: " << message << '\n';
        },
        access);
}

// For `list` and `get`: beside a running game the saved values are read without touching the
// file (the game may not have saved its last few changes yet, which is said).
OpenedStore openForReading(StoreCommandState& s, const char* command) {
    OpenedStore o;
    o.lock = DataFolderLock::take(resolveDataDir(*s.options), DataFolderLock::Kind::Reader);
    const bool busy = o.lock.outcome() == DataFolderLock::Outcome::Busy;
    if (busy)
        *s.err << "store " << command << ": " << o.lock.problem()
               << "; it may not have saved its latest changes yet\n";
    o.store = makeStore(s, busy ? StoreAccess::ReadOnly : StoreAccess::ReadWrite);
    return o;
}

// For `set` and `reset`: only with the folder to themselves. Nothing when it is not; the line
// saying why is written.
std::optional<OpenedStore> openForWriting(StoreCommandState& s, const char* command) {
    OpenedStore o;
    o.lock =
        DataFolderLock::take(resolveDataDir(*s.options), DataFolderLock::Kind::Tool, kToolLockWait);
    if (!o.lock.held()) {
        *s.err << "store " << command << ": " << o.lock.problem() << "; nothing was saved\n";
        *s.exitCode = 1;
        return std::nullopt;
    }
    o.store = makeStore(s, StoreAccess::ReadWrite);
    return o;
}

// Keys come from the shell; refuse what the game could never use or print.
bool checkKey(StoreCommandState& s, const char* command) {
    const std::string problem = storeKeyProblem(s.key);
    if (problem.empty()) return true;
    *s.err << "store " << command << ": the key " << problem << " (a key is 1 to "
           << kMaxStoreKeyBytes << " bytes of UTF-8 text without control characters)\n";
    *s.exitCode = 2;
    return false;
}

// A database that is there but could not be read must not look like an empty one.
bool checkRead(StoreCommandState& s, const SqliteProgressStore& store, const char* command) {
    if (store.savedProgressRead()) return true;
    *s.err << "store " << command << ": the saved progress in " << store.path().string()
           << " could not be read\n";
    *s.exitCode = 1;
    return false;
}

// Closes the store, which tries once more what a flush could not save, and says what happened:
// after close() nothing more is written, so "saved" and "nothing was saved" are both final.
bool closeAndCheckSaved(StoreCommandState& s, SqliteProgressStore& store, const char* command) {
    const bool saved = store.close();
    std::lock_guard lock(s.errMutex);
    if (!saved) {
        *s.err << "store " << command << ": nothing was saved to " << store.path().string() << '\n';
        *s.exitCode = 1;
        return false;
    }
    // The errors above were a try that failed; the last one did not.
    if (s.storeErrors > 0)
        *s.err << "store " << command << ": saved to " << store.path().string()
               << " on a later try\n";
    return true;
}

void runList(StoreCommandState& s) {
    auto store = openForReading(s, "list");
    if (!checkRead(s, *store, "list")) return;
    nlohmann::json list = nlohmann::json::array();
    for (const StoreEntry& e : store->entries()) {
        nlohmann::json item;
        item["key"] = e.key;
        if (e.type == ValueType::Int) {
            item["type"] = "int";
            item["value"] = e.i;
        } else {
            item["type"] = "float";
            // Through the shortest float text, so 0.1f lists as 0.1 and reads back as 0.1f.
            // JSON has no NaN or infinity: those list as null.
            if (std::isfinite(e.f)) {
                item["value"] = std::strtod(floatText(e.f).c_str(), nullptr);
            } else {
                item["value"] = nullptr;
            }
        }
        list.push_back(std::move(item));
    }
    // Keys written by other tools may hold any bytes: print bad UTF-8 as U+FFFD, never abort.
    *s.out << list.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    *s.exitCode = 0;
}

void runGet(StoreCommandState& s) {
    if (!checkKey(s, "get")) return;
    auto store = openForReading(s, "get");
    if (!checkRead(s, *store, "get")) return;
    for (const StoreEntry& e : store->entries()) {
        if (e.key != s.key) continue;
        *s.out << (e.type == ValueType::Int ? std::to_string(e.i) : floatText(e.f)) << '\n';
        *s.exitCode = 0;
        return;
    }
    *s.err << "no value stored for key \"" << s.key << "\"\n";
    *s.exitCode = 1;
}

void runSet(StoreCommandState& s) {
    if (!checkKey(s, "set")) return;
    if (s.asInt == s.asFloat) {
        *s.err << "store set: give exactly one of --int or --float\n";
        *s.exitCode = 2;
        return;
    }
    std::optional<int32_t> i;
    std::optional<float> f;
    if (s.asInt) {
        i = parseInt(s.value);
    } else {
        f = parseFloat(s.value);
    }
    if (!i && !f) {
        *s.err << "store set: \"" << s.value << "\" is not "
               << (s.asInt ? "a 32-bit integer" : "a number") << '\n';
        *s.exitCode = 2;
        return;
    }
    auto store = openForWriting(s, "set");
    if (!store) return;
    if (i) {
        (*store)->setInt(s.key, *i);
    } else {
        (*store)->setFloat(s.key, *f);
    }
    (*store)->flush();
    if (!closeAndCheckSaved(s, **store, "set")) return;
    *s.exitCode = 0;
}

void runReset(StoreCommandState& s) {
    if (!s.yes) {
        *s.err << "store reset removes all saved progress; run it again with --yes to do it\n";
        *s.exitCode = 2;
        return;
    }
    auto store = openForWriting(s, "reset");
    if (!store) return;
    (*store)->clear();
    if (!closeAndCheckSaved(s, **store, "reset")) return;
    *s.exitCode = 0;
}

}  // namespace

void addStoreCommand(CLI::App& app, const AppOptions& options, int& exitCode) {
    addStoreCommand(app, options, exitCode, std::cout, std::cerr);
}

void addStoreCommand(CLI::App& app, const AppOptions& options, int& exitCode, std::ostream& out,
                     std::ostream& err) {
    // Each callback copies this pointer, which keeps the state alive after this function returns
    // and for as long as `app` holds the callbacks.
    auto state = std::make_shared<StoreCommandState>();
    state->options = &options;
    state->exitCode = &exitCode;
    state->out = &out;
    state->err = &err;

    CLI::App* store = app.add_subcommand("store", "Show or edit the saved progress");
    // Exactly one subcommand must be given, so `get` and `set` can share the key field.
    store->require_subcommand(1);

    CLI::App* list = store->add_subcommand("list", "Print every saved value as JSON");
    list->callback([state] { runList(*state); });

    CLI::App* get = store->add_subcommand("get", "Print the value of one key");
    get->add_option("key", state->key, "Key (case-sensitive)")->required();
    get->callback([state] { runGet(*state); });

    CLI::App* set = store->add_subcommand("set", "Store a value under a key");
    set->add_option("key", state->key, "Key (case-sensitive)")->required();
    set->add_option("value", state->value, "Value")->required();
    set->add_flag("--int", state->asInt, "Store as a 32-bit integer");
    set->add_flag("--float", state->asFloat, "Store as a 32-bit float");
    set->callback([state] { runSet(*state); });

    CLI::App* reset = store->add_subcommand("reset", "Remove all saved progress");
    reset->add_flag("--yes", state->yes, "Confirm");
    reset->callback([state] { runReset(*state); });
}

}  // namespace ts::app
