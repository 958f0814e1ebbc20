#include "ads/simple_ads.h"

#include "platform/ad_service.h"
#include "platform/game_config.h"

namespace ts {

void SimpleAds::describe(TypeBuilder<SimpleAds>& t) {
    t.op("ShowVideoAd", &SimpleAds::ShowVideoAd);
}

void SimpleAds::onCreate() {
    adService(engine()).initialize(gameConfig(engine()).menuGameId, true);
}

void SimpleAds::ShowVideoAd() {
    // The service ignores it when nothing is ready; a plain video reports no result.
    adService(engine()).showDefault();
}

}  // namespace ts
