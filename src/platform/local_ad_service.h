#pragma once
// LocalAdService: the game's own ad service. There is no outside ad network: a "video" is a
// panel that covers the game for a set number of game seconds (drawn by the window front-end,
// driven by the script driver headless), and every placement's readiness and result are
// settings, so each reward flow can be driven into each result.
//
// How it keeps the AdService handler contract where a plain service would break the game:
//   - One video is open at a time. A show request made while a video is open, or while an
//     earlier request is still waiting for its answer, is answered Failed: one press can never
//     credit twice, even when a button runs the same reward flow twice.
//   - Results are handed out only in betweenFrames, after the frame's destroys took effect and
//     before the next frame starts; results that arise while results are being handed out (a
//     handler that shows again) wait for the next such point, so a handler never runs inside
//     another handler or inside a frame phase.
//   - A result whose requester is gone by then is dropped with an info line.
//   - A request for a placement that is not ready gets no result at all (isReady said no, so
//     none is owed), and the default placement's plain video reports none either.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ad_service.h"
#include "platform/engine.h"

namespace ts {

// Where the service starts (`trapspeed play --ads on|off|fail|skip`).
enum class AdStartState { On, Off, Fail, Skip };

std::string_view toString(AdShowResult result);
std::optional<AdShowResult> parseAdShowResult(std::string_view text);
std::optional<AdStartState> parseAdStartState(std::string_view text);

class LocalAdService final : public EngineSystem, public AdService {
  public:
    // The placement showDefault() shows.
    static constexpr std::string_view kDefaultPlacement = "defaultVideo";

    struct Initialisation {
        std::string gameId;
        bool testMode = false;
        std::int64_t frame = 0;  // frames run when it was called
    };

    // What became of a request.
    enum class Delivery {
        Pending,    // open, or waiting for the next point between frames
        Delivered,  // its handler was called with `result`
        Dropped,    // its requester was gone before the result could be delivered
        None,       // no handler is owed: the placement was not ready, or a plain video
    };

    struct Request {
        int id = 0;  // 1, 2, … in request order
        std::string placement;
        bool rewarded = true;  // false for the default placement's plain video
        std::int64_t frame = 0;
        std::optional<AdShowResult> result;  // once known
        Delivery delivery = Delivery::Pending;
        std::string note;  // why it ended as it did, when that is not plain
    };

    // The video on screen now.
    struct OpenVideo {
        int request = 0;
        std::string placement;
        bool rewarded = true;
        bool testMode = false;  // the latest initialisation asked for test videos
        double openedAt = 0.0;  // game seconds
        double seconds = 0.0;   // how long it stays open
        std::int64_t openedFrame = 0;
    };

    // The placements the service is configured with: the game's four rewarded placements and
    // the default one. A placement it does not know is never ready, with a warning once per
    // name, so a misspelt placement in a flow shows up here as it would with any service.
    static std::vector<std::string> gamePlacements();

    explicit LocalAdService(EngineContext& engine,
                            std::vector<std::string> placements = gamePlacements());
    bool knows(std::string_view placement) const;
    const std::vector<std::string>& placements() const { return placements_; }

    // --- AdService ---
    void initialize(std::string_view gameId, bool testMode = false) override;
    bool isReady(std::string_view placement) override;
    void show(std::string_view placement, AdShowOptions options) override;
    void showDefault() override;

    // --- settings (start state, script commands, tests) ---
    // Every placement, forgetting what was set for single ones.
    void setReadyAll(bool ready);
    // One placement; one the service does not know yet joins its placements.
    void setReady(std::string_view placement, bool ready);
    // How the coming videos end when their time is up (Failed: they never open).
    void setResultAll(AdShowResult result);
    void setResult(std::string_view placement, AdShowResult result);
    void apply(AdStartState state);
    // Game seconds a video stays open; 0 closes it at the first point between frames after one
    // whole frame under it.
    void setVideoSeconds(double seconds) { videoSeconds_ = seconds < 0.0 ? 0.0 : seconds; }
    double videoSeconds() const { return videoSeconds_; }

    // The player's Close button: the open video ends Skipped (answered between frames).
    void closeVideo();

    // --- read side (the window's panel, the script driver's dump) ---
    const std::vector<Initialisation>& initialisations() const { return initialisations_; }
    const std::vector<Request>& requests() const { return requests_; }
    const std::optional<OpenVideo>& openVideo() const { return open_; }
    // Seconds the open video still runs (0 when none is open).
    double secondsLeft() const;

    void betweenFrames() override;

  private:
    struct Rule {
        std::string placement;
        std::optional<bool> ready;
        std::optional<AdShowResult> result;
    };
    struct Answer {
        int request = 0;
        AdShowResult result = AdShowResult::Failed;
        AdShowOptions options;
        bool hasRequester = false;
    };

    Rule* rule(std::string_view placement);
    AdShowResult resultFor(std::string_view placement) const;
    Request& record(std::string_view placement, bool rewarded);
    void answerLater(Request& request, AdShowResult result, AdShowOptions options,
                     std::string note);
    void closeOpen(AdShowResult result, std::string note);

    EngineContext& engine_;
    std::vector<std::string> placements_;
    std::vector<std::string> warnedUnknown_;
    bool readyAll_ = true;
    AdShowResult resultAll_ = AdShowResult::Finished;
    std::vector<Rule> rules_;
    double videoSeconds_ = 0.0;

    std::vector<Initialisation> initialisations_;
    std::vector<Request> requests_;
    std::optional<OpenVideo> open_;
    std::optional<Answer> openAnswer_;  // the open rewarded video's handler
    std::vector<Answer> answers_;       // results waiting for the next point between frames
    bool delivering_ = false;
};

// The engine's local ad service, or nullptr when another (or none) is installed.
inline LocalAdService* localAdService(EngineContext& engine) {
    return engine.system<LocalAdService>();
}

}  // namespace ts
