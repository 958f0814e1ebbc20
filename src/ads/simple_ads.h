#pragma once
// SimpleAds: a scene's plain-video button. When its object is created it initialises the ad
// service with the menu game identifier in test mode; ShowVideoAd() (bound to a button) shows
// the service's default placement, with no readiness query and no result to wait for.
#include "platform/component.h"
#include "platform/fields.h"

namespace ts {

class SimpleAds : public Component {
  public:
    void onCreate() override;
    void ShowVideoAd();

    static void describe(TypeBuilder<SimpleAds>& t);
};

}  // namespace ts
