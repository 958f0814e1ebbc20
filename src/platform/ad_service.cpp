#include "platform/ad_service.h"

#include "platform/engine.h"

namespace ts {

namespace {

// Stands in when no service is installed: nothing is ever ready, so no reward flow starts.
class NoAdService final : public AdService {
  public:
    void initialize(std::string_view, bool) override {}
    bool isReady(std::string_view) override { return false; }
    // Only a request made after a yes from isReady is owed a result, and this never says yes.
    void show(std::string_view, AdShowOptions) override {}
    void showDefault() override {}
};

}  // namespace

AdService& adService(EngineContext& engine) {
    if (AdService* service = engine.system<AdService>()) return *service;
    static NoAdService none;  // stateless
    return none;
}

}  // namespace ts
