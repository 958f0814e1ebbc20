#pragma once
// An ad service for tests: readiness set by the test, every call recorded, and each accepted show
// request held until the test closes its video with a result.
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/ad_service.h"
#include "platform/engine.h"

namespace ts::ad_testing {

class FakeAdService : public EngineSystem, public AdService {
  public:
    bool ready = true;
    std::vector<std::pair<std::string, bool>> initialized;  // game identifier, test mode
    std::vector<std::string> readinessQueries;
    std::vector<std::string> shown;  // placements of show requests, in order
    int defaultShows = 0;

    void initialize(std::string_view gameId, bool testMode) override {
        initialized.emplace_back(std::string(gameId), testMode);
    }
    bool isReady(std::string_view placement) override {
        readinessQueries.emplace_back(placement);
        return ready;
    }
    void show(std::string_view placement, AdShowOptions options) override {
        shown.emplace_back(placement);
        open_.push_back(std::move(options));
    }
    void showDefault() override { ++defaultShows; }

    std::size_t openVideos() const { return open_.size(); }
    // Closes the oldest open video with `result`, between frames as the service does; a result
    // whose requester is gone is dropped. Returns whether a handler ran.
    bool close(AdShowResult result) {
        if (open_.empty()) return false;
        AdShowOptions options = std::move(open_.front());
        open_.pop_front();
        if (!options.requester || !options.resultCallback) return false;
        options.resultCallback(result);
        return true;
    }

  private:
    std::deque<AdShowOptions> open_;
};

}  // namespace ts::ad_testing
