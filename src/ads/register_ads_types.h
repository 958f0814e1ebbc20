#pragma once
// Registers the advertising behaviours with their field tables.
namespace ts {

class TypeRegistry;

// "SimpleAds".
void registerAdsTypes(TypeRegistry& types);

}  // namespace ts
