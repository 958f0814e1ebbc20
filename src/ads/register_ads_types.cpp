/*
 * Binds the name "SimpleAds" to its component type in the registry.
 */
#include "ads/register_ads_types.h"

#include "ads/simple_ads.h"
#include "platform/type_registry.h"

namespace ts {

void registerAdsTypes(TypeRegistry& types) {
    types.add<SimpleAds>("SimpleAds");
}

}  // namespace ts
