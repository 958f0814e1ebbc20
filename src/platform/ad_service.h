#pragma once
// AdService: the videos the game offers for rewards, as the game asks for them.
//
// The game initialises the service with a game identifier, asks whether a placement (an ad slot
// such as "rewardedVideo") can show a video now, and shows it with a result handler; a plain
// video of the default placement reports no result. Every reward flow relies on the handler
// contract:
//   - each show request made after a readiness query said yes gets exactly one result;
//   - the result comes on the main thread between frames, after the video has closed, never
//     inside a frame phase or inside another result handler;
//   - a result whose requesting behaviour is gone by then is dropped, never delivered.
// Only Finished grants a reward.
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/component.h"
#include "platform/ref.h"

namespace ts {

class EngineContext;

// Result of a video, as the service hands it to a result handler.
enum class AdShowResult : std::int32_t { Finished = 0, Skipped = 1, Failed = 2 };

struct AdShowOptions {
    std::function<void(AdShowResult)> resultCallback;  // called once, see the contract above
    Ref<Component> requester;  // the behaviour that asked; its result is dropped once it is gone
};

class AdService {
  public:
    virtual ~AdService() = default;
    // May be called many times per run, with either of the game's identifiers.
    virtual void initialize(std::string_view gameId, bool testMode = false) = 0;
    virtual bool isReady(std::string_view placement) = 0;
    virtual void show(std::string_view placement, AdShowOptions options) = 0;
    virtual void showDefault() = 0;  // the default placement; no result is reported
};

// The engine's ad service (a system that implements AdService), or one that is never ready
// when the engine has none.
AdService& adService(EngineContext& engine);

}  // namespace ts
