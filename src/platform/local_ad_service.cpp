/*
 * Plays the part of a video ad service inside the program, with readiness and outcomes taken from
 * settings. A request is recorded first, then refused, queued for a failure answer, or opened as
 * the single running video. closeOpen ends that video, called by closeVideo or by betweenFrames
 * once its time is up, and queues the answer of a rewarded one. Callbacks run only in
 * betweenFrames, so a caller of show never gets its result inside that call. Requests are only
 * ever appended, which lets answers and the open video refer to them by number.
 */
#include "platform/local_ad_service.h"

#include <algorithm>
#include <utility>

namespace ts {

std::string_view toString(AdShowResult result) {
    switch (result) {
        case AdShowResult::Finished:
            return "finished";
        case AdShowResult::Skipped:
            return "skipped";
        case AdShowResult::Failed:
            return "failed";
    }
    return "failed";
}

// Compares against toString, so the two directions share one set of words. The match is exact,
// including case.
std::optional<AdShowResult> parseAdShowResult(std::string_view text) {
    for (AdShowResult r : {AdShowResult::Finished, AdShowResult::Skipped, AdShowResult::Failed})
        if (text == toString(r)) return r;
    return std::nullopt;
}

std::optional<AdStartState> parseAdStartState(std::string_view text) {
    if (text == "on") return AdStartState::On;
    if (text == "off") return AdStartState::Off;
    if (text == "fail") return AdStartState::Fail;
    if (text == "skip") return AdStartState::Skip;
    return std::nullopt;
}

namespace {

bool isGameIdentifier(std::string_view id) {
    return id.size() == 7 &&
           std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::vector<std::string> LocalAdService::gamePlacements() {
    return {"rewardedVideo", "RewardEngineFree", "RewardBoostFree", "RewardEarningsFree",
            std::string(kDefaultPlacement)};
}

LocalAdService::LocalAdService(EngineContext& engine, std::vector<std::string> placements)
    : engine_(engine), placements_(std::move(placements)) {}

bool LocalAdService::knows(std::string_view placement) const {
    return std::find(placements_.begin(), placements_.end(), placement) != placements_.end();
}

void LocalAdService::initialize(std::string_view gameId, bool testMode) {
    // Either identifier, any number of times: the service only records the calls, so no
    // order of them changes what a later readiness query or request gets.
    if (!isGameIdentifier(gameId))
        engine_.log().warning("ads: game identifier \"" + std::string(gameId) +
                              "\" is not a 7-digit number");
    // A malformed identifier is recorded all the same. The latest entry's testMode decides whether
    // a video opened afterwards is marked as a test.
    initialisations_.push_back({std::string(gameId), testMode, engine_.time().frame});
}

// The pointer leads into rules_ and is good only until that vector changes.
LocalAdService::Rule* LocalAdService::rule(std::string_view placement) {
    for (Rule& r : rules_)
        if (r.placement == placement) return &r;
    return nullptr;
}

bool LocalAdService::isReady(std::string_view placement) {
    if (!knows(placement)) {
        // Readiness may be asked again and again, so each unknown name is warned about once and
        // then remembered.
        if (std::find(warnedUnknown_.begin(), warnedUnknown_.end(), placement) ==
            warnedUnknown_.end()) {
            warnedUnknown_.emplace_back(placement);
            engine_.log().warning("ads: no placement \"" + std::string(placement) +
                                  "\" is configured; it is never ready");
        }
        return false;
    }
    // Readiness is the placement's setting only: an open video does not make a placement
    // unready, so a second request in one press is answered (Failed) instead of vanishing.
    const Rule* r = rule(placement);
    // The placement's own setting wins over the general one: after setReadyAll(false) and
    // setReady("rewardedVideo", true), only "rewardedVideo" is ready. A rule that sets just a
    // result has no readiness and falls back to readyAll_.
    return r && r->ready ? *r->ready : readyAll_;
}

// A rule that sets just readiness is passed over, leaving the general result.
AdShowResult LocalAdService::resultFor(std::string_view placement) const {
    for (const Rule& r : rules_)
        if (r.placement == placement && r.result) return *r.result;
    return resultAll_;
}

// Numbers start at 1, so request n sits at index n - 1; closeOpen and betweenFrames rely on this.
// The returned reference holds only until the next request is recorded.
LocalAdService::Request& LocalAdService::record(std::string_view placement, bool rewarded) {
    Request req;
    req.id = static_cast<int>(requests_.size()) + 1;
    req.placement = std::string(placement);
    req.rewarded = rewarded;
    req.frame = engine_.time().frame;
    requests_.push_back(std::move(req));
    return requests_.back();
}

void LocalAdService::answerLater(Request& request, AdShowResult result, AdShowOptions options,
                                 std::string note) {
    request.result = result;
    request.note = std::move(note);
    // Taken before the move below empties `options`. The flag also keeps the fact that a requester
    // was named, which the handle can no longer tell once that behaviour is gone.
    const bool hasRequester = static_cast<bool>(options.requester);
    answers_.push_back({request.id, result, std::move(options), hasRequester});
}

void LocalAdService::show(std::string_view placement, AdShowOptions options) {
    Request& req = record(placement, true);
    if (!isReady(placement)) {
        // Only a request that a readiness query said yes to is owed a result.
        req.delivery = Delivery::None;
        req.note = "not ready";
        return;
    }
    // A queued answer blocks a new video just as an open one does, so a second request made before
    // the next delivery is answered Failed.
    if (open_ || !answers_.empty()) {
        answerLater(req, AdShowResult::Failed, std::move(options),
                    open_ ? "another video is open" : "another request is waiting for its answer");
        return;
    }
    // A placement set to fail never opens a video; Finished or Skipped is settled when the video
    // closes.
    if (resultFor(placement) == AdShowResult::Failed) {
        answerLater(req, AdShowResult::Failed, std::move(options), "set to fail");
        return;
    }
    const bool hasRequester = static_cast<bool>(options.requester);
    // Finished is only a starting value here, as closeOpen overwrites it with the real outcome.
    openAnswer_ = Answer{req.id, AdShowResult::Finished, std::move(options), hasRequester};
    const bool test = !initialisations_.empty() && initialisations_.back().testMode;
    open_ = OpenVideo{req.id,        req.placement,       true, test, engine_.time().time,
                      videoSeconds_, engine_.time().frame};
}

// Follows the same order of checks as show, but queues no answer, even for a refusal. openAnswer_
// stays empty while the video runs, which is how closeOpen recognises a plain one.
void LocalAdService::showDefault() {
    Request& req = record(kDefaultPlacement, false);
    req.delivery = Delivery::None;  // a plain video reports nothing, whatever becomes of it
    if (!isReady(kDefaultPlacement)) {
        req.note = "not ready";
        return;
    }
    const char* refusal = open_               ? "another video is open"
                          : !answers_.empty() ? "another request is waiting for its answer"
                          : resultFor(kDefaultPlacement) == AdShowResult::Failed ? "set to fail"
                                                                                 : nullptr;
    if (refusal) {
        req.result = AdShowResult::Failed;
        req.note = refusal;
        return;
    }
    const bool test = !initialisations_.empty() && initialisations_.back().testMode;
    open_ = OpenVideo{req.id,        req.placement,       false, test, engine_.time().time,
                      videoSeconds_, engine_.time().frame};
}

void LocalAdService::setReadyAll(bool ready) {
    readyAll_ = ready;
    // Without this reset, placements with a readiness of their own would ignore the new general
    // setting. Their results are kept.
    for (Rule& r : rules_) r.ready.reset();
}

void LocalAdService::setReady(std::string_view placement, bool ready) {
    // isReady turns unknown placements away before it looks at the rules, so the name has to be
    // added for the rule to count.
    if (!knows(placement)) placements_.emplace_back(placement);
    if (Rule* r = rule(placement))
        r->ready = ready;
    else
        rules_.push_back({std::string(placement), ready, std::nullopt});
}

void LocalAdService::setResultAll(AdShowResult result) {
    resultAll_ = result;
    for (Rule& r : rules_) r.result.reset();
}

void LocalAdService::setResult(std::string_view placement, AdShowResult result) {
    if (!knows(placement)) placements_.emplace_back(placement);
    if (Rule* r = rule(placement))
        r->result = result;
    else
        rules_.push_back({std::string(placement), std::nullopt, result});
}

// Drops all single-placement settings. Fail and Skip leave every known placement ready and change
// only the outcome; Off makes them unready. A video already open is not closed, but if it runs to
// its end it takes the result set by then.
void LocalAdService::apply(AdStartState state) {
    rules_.clear();
    readyAll_ = state != AdStartState::Off;
    resultAll_ = state == AdStartState::Fail   ? AdShowResult::Failed
                 : state == AdStartState::Skip ? AdShowResult::Skipped
                                               : AdShowResult::Finished;
}

// Can be 0 while a video is still open, between the end of its time and the betweenFrames call
// that closes it.
double LocalAdService::secondsLeft() const {
    if (!open_) return 0.0;
    const double left = open_->openedAt + open_->seconds - engine_.time().time;
    return left > 0.0 ? left : 0.0;
}

// The recorder hears the call even when no video is open.
void LocalAdService::closeVideo() {
    if (InputRecorder* recorder = engine_.input().recorder()) recorder->adClosed();
    if (open_) closeOpen(AdShowResult::Skipped, "closed by the player");
}

void LocalAdService::closeOpen(AdShowResult result, std::string note) {
    // The request has to be found before open_ is reset, since its number is stored there.
    Request& req = requests_[static_cast<std::size_t>(open_->request - 1)];
    open_.reset();
    if (!openAnswer_) {  // a plain video
        req.result = result;
        req.note = std::move(note);
        return;
    }
    // The answer is moved out and openAnswer_ emptied, so the next plain video is not mistaken for
    // a rewarded one.
    Answer answer = std::move(*openAnswer_);
    openAnswer_.reset();
    answer.result = result;
    req.result = result;
    req.note = std::move(note);
    answers_.push_back(std::move(answer));
}

void LocalAdService::betweenFrames() {
    // A handler that ends up calling this again returns here, so deliveries do not nest.
    if (delivering_) return;
    // A video covers at least one whole frame, and then its length in game seconds.
    if (open_ && engine_.time().frame > open_->openedFrame &&
        engine_.time().time + 1e-9 >= open_->openedAt + open_->seconds)
        closeOpen(resultFor(open_->placement), "");
    if (answers_.empty()) return;
    // Answers that handlers cause wait for the next point between frames.
    std::vector<Answer> due = std::move(answers_);
    answers_.clear();
    delivering_ = true;
    for (Answer& a : due) {
        const auto index = static_cast<std::size_t>(a.request - 1);
        const Component* requester = a.options.requester.get();
        // A result is dropped only if a requester was named and is now gone or destroyed; a
        // request made without one still gets its callback.
        if (a.hasRequester && (!requester || requester->destroyed())) {
            requests_[index].delivery = Delivery::Dropped;
            engine_.log().info("ads: the " + std::string(toString(a.result)) + " result of \"" +
                               requests_[index].placement +
                               "\" was dropped: the behaviour that asked is gone");
            continue;
        }
        // Set before the callback runs, so a handler that looks at the requests finds its own
        // already marked as delivered.
        requests_[index].delivery = a.options.resultCallback ? Delivery::Delivered : Delivery::None;
        // The handler may show again (growing requests_): nothing here is held across it.
        if (a.options.resultCallback) a.options.resultCallback(a.result);
    }
    delivering_ = false;
}

}  // namespace ts
