#pragma once
// SharedRecordStore: one record of content (a settings record, a table of surfaces) that every
// instance of a behaviour reads. The record is built the first time anyone asks and then shared
// for the rest of the engine's life; the store is an engine system, so the record lives in the
// engine context, never in a global, and tools and tests can swap it with set().
//
// With live reload the store notes the resource files its load read; when the resources read
// one of them again, it builds the record anew, and keeps the record it has when that build
// reports an error. Behaviours made from then on get the new record; those holding the old one
// keep it (it stays alive) until they go.
//
//   class VTX_SettingsStore : public SharedRecordStore<VTX_Settings> {
//       VTX_Settings load(EngineContext& engine) override;  // resources, parse, fallback
//   };
//   VTX_SettingsStore& store = sharedRecordStore<VTX_SettingsStore>(engine);
#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine.h"
#include "platform/log.h"
#include "platform/resources.h"

namespace ts {

template <class R>
class SharedRecordStore : public EngineSystem {
  public:
    using Record = R;

    // The shared record, built by load() on the first call. Nothing retries the load, so a
    // failure is reported once and its fallback record stays (until a live reload reads one of
    // its files again).
    std::shared_ptr<const Record> get(EngineContext& engine) {
        if (!record_) {
            Resources::ReadTrace trace(engine.resources());
            record_ = std::make_shared<const Record>(load(engine));
            readFiles_ = trace.files();
        }
        return record_;
    }

    // Replaces the shared record (tools and tests that want other content); a live reload
    // leaves it as set.
    void set(std::shared_ptr<const Record> record) {
        record_ = std::move(record);
        readFiles_.clear();
    }

    // Live reload: builds the record again when it was built from any of `files`. A build that
    // reports an error is dropped and the record stays as it was.
    void resourcesReloaded(EngineContext& engine, std::span<const std::string> files) override {
        if (!record_) return;
        const bool read = std::any_of(files.begin(), files.end(), [&](const std::string& f) {
            return std::binary_search(readFiles_.begin(), readFiles_.end(), f);
        });
        if (!read) return;
        Resources::ReadTrace trace(engine.resources());
        Record fresh = load(engine);
        if (trace.errors() > 0) return;
        // The old record stays alive: a behaviour or a caller may still hold a reference to it.
        retired_.push_back(std::move(record_));
        record_ = std::make_shared<const Record>(std::move(fresh));
        readFiles_ = trace.files();
    }

  protected:
    // Builds the record the first get() hands out. It must always give a usable record: when
    // the content is missing or broken, it reports that and falls back.
    virtual Record load(EngineContext& engine) = 0;

    // Reads the JSON resource at `path` and turns it into a record with
    // `parse(const nlohmann::json&, std::vector<std::string>& errors)`, reporting every error line
    // as an asset error against the resource's file. Empty when the resource is missing or
    // malformed; resources().json() has reported that already.
    template <class Parse>
    static std::optional<Record> parseResource(EngineContext& engine, std::string_view path,
                                               Parse&& parse) {
        const nlohmann::json* json = engine.resources().json(path);
        if (!json) return std::nullopt;
        std::vector<std::string> errors;
        std::optional<Record> record(std::forward<Parse>(parse)(*json, errors));
        // Asset errors: they name the file in the assets folder and make tools exit non-zero.
        engine.resources().reportFileErrors(path, ".json", errors);
        return record;
    }

  private:
    std::shared_ptr<const Record> record_;
    std::vector<std::string> readFiles_;  // what load() read, sorted
    std::vector<std::shared_ptr<const Record>> retired_;
};

// The engine's store of that kind, added on first use.
template <class Store>
Store& sharedRecordStore(EngineContext& engine) {
    if (auto* store = engine.system<Store>()) return *store;
    return engine.addSystem<Store>();
}

// A component's own handle on a shared record: fetched from the store on first use and then
// held, so the reads on the physics step neither look the store up nor allocate.
template <class Store>
const typename Store::Record& heldRecord(EngineContext& engine,
                                         std::shared_ptr<const typename Store::Record>& held) {
    if (!held) held = sharedRecordStore<Store>(engine).get(engine);
    return *held;
}

}  // namespace ts
