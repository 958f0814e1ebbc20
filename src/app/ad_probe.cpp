/*
 * Asks the engine's ad service for a video and logs each answer as text, with its fields and
 * operations exposed through the type table. A request that finds the placement not ready leaves
 * no trace.
 */
#include "app/ad_probe.h"

#include "platform/ad_service.h"
#include "platform/engine.h"
#include "platform/local_ad_service.h"

namespace ts::app {

void AdProbe::describe(TypeBuilder<AdProbe>& t) {
    t.field("placement", &AdProbe::placement)
        .field("requests", &AdProbe::requests)
        .field("results", &AdProbe::results)
        .op("Request", &AdProbe::Request)
        .op("DestroySelf", &AdProbe::DestroySelf);
}

void AdProbe::Request() {
    AdService& ads = adService(engine());
    if (!ads.isReady(placement)) return;
    ++requests;
    // The handler captures this object, which also goes along as the requester. The frame is read
    // when the answer arrives, so "120:finished" gives the answer's frame, not the request's.
    ads.show(placement, AdShowOptions{[this](AdShowResult r) {
                                          results.push_back(std::to_string(engine().time().frame) +
                                                            ":" + std::string(toString(r)));
                                      },
                                      Ref<Component>(this)});
}

void AdProbe::DestroySelf() {
    engine().destroy(object());
}

void registerAdProbeTypes(TypeRegistry& types) {
    types.add<AdProbe>("AdProbe");
}

}  // namespace ts::app
