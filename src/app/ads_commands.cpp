/*
 * Lets a script steer the local ad service and reads the service's state back as JSON. Both entry
 * points look the service up in the engine on each call and keep nothing themselves, so a setting
 * made by a command lives in the service and later dumps read from there. A command is checked in
 * full before it touches the service, so a refused one changes nothing and leaves its reason in
 * the error text.
 */
#include "app/ads_commands.h"

#include <cmath>

#include "app/script_driver.h"
#include "platform/engine.h"
#include "platform/local_ad_service.h"

namespace ts::app {

namespace {

constexpr const char* kUsage =
    "usage: ads ready PLACEMENT|all on|off, ads result [PLACEMENT|all] finished|skipped|failed, "
    "ads length SECONDS, ads close";

std::string_view toString(LocalAdService::Delivery d) {
    switch (d) {
        case LocalAdService::Delivery::Pending:
            return "pending";
        case LocalAdService::Delivery::Delivered:
            return "delivered";
        case LocalAdService::Delivery::Dropped:
            return "dropped";
        case LocalAdService::Delivery::None:
            return "none";
    }
    return "none";
}

}  // namespace

// Each branch tests the word count before it indexes, so a known command with the wrong number of
// words, or "ads ready all maybe", falls through to the usage text. The failing returns use the
// comma operator: the message is assigned, then false is returned.
bool runAdsCommand(EngineContext& engine, const std::vector<std::string>& w, std::string& error) {
    LocalAdService* ads = localAdService(engine);
    if (!ads) return error = "ads: this engine has no local ad service", false;
    const std::string sub = w.size() > 1 ? w[1] : "";
    // A misspelt placement in a script would quietly configure a slot no flow asks for.
    auto unknown = [&](const std::string& placement) {
        // True means refused, with the error already filled in; "all" passes although it need not
        // be a configured placement.
        if (placement == "all" || ads->knows(placement)) return false;
        error = "ads " + sub + ": no placement \"" + placement + "\" (configured:";
        for (const auto& p : ads->placements()) error += " " + p;
        error += ")";
        return true;
    };
    if (sub == "ready" && w.size() == 4 && (w[3] == "on" || w[3] == "off")) {
        if (unknown(w[2])) return false;
        if (w[2] == "all")
            ads->setReadyAll(w[3] == "on");
        else
            ads->setReady(w[2], w[3] == "on");
        return true;
    }
    if (sub == "result" && (w.size() == 3 || w.size() == 4)) {
        // The result is the last word in both forms: "ads result failed" has three words and
        // applies to every placement, while "ads result X failed" sets X alone.
        const auto result = parseAdShowResult(w.back());
        if (!result) return error = "ads result: expected finished, skipped or failed", false;
        if (w.size() == 4 && unknown(w[2])) return false;
        if (w.size() == 3 || w[2] == "all")
            ads->setResultAll(*result);
        else
            ads->setResult(w[2], *result);
        return true;
    }
    if (sub == "length" && w.size() == 3) {
        double s = -1.0;
        // Both ends are accepted, so a length of 0 is valid.
        if (!parseScriptNumber(w[2], s) || s < 0.0 || s > 3600.0)
            return error = "ads length: expected seconds from 0 to 3600", false;
        ads->setVideoSeconds(s);
        return true;
    }
    if (sub == "close" && w.size() == 2) {
        if (!ads->openVideo()) return error = "ads close: no video is open", false;
        ads->closeVideo();
        return true;
    }
    return error = kUsage, false;
}

nlohmann::ordered_json dumpAds(EngineContext& engine) {
    const LocalAdService* ads = localAdService(engine);
    // Becomes a JSON null, not an empty object.
    if (!ads) return nullptr;
    nlohmann::ordered_json d;
    nlohmann::ordered_json inits = nlohmann::ordered_json::array();
    for (const auto& i : ads->initialisations())
        inits.push_back({{"gameId", i.gameId}, {"testMode", i.testMode}, {"frame", i.frame}});
    d["initialisations"] = std::move(inits);
    d["length"] = ads->videoSeconds();
    if (const auto& v = ads->openVideo())
        d["open"] = {{"request", v->request},
                     {"placement", v->placement},
                     {"rewarded", v->rewarded},
                     {"secondsLeft", ads->secondsLeft()}};
    else
        d["open"] = nullptr;
    nlohmann::ordered_json requests = nlohmann::ordered_json::array();
    for (const auto& r : ads->requests()) {
        nlohmann::ordered_json j;
        j["id"] = r.id;
        j["placement"] = r.placement;
        j["frame"] = r.frame;
        // Both arms are built as JSON values so the conditional has one type; a request without a
        // result yet shows null.
        j["result"] = r.result ? nlohmann::ordered_json(std::string(toString(*r.result)))
                               : nlohmann::ordered_json(nullptr);
        j["delivery"] = std::string(toString(r.delivery));
        if (!r.note.empty()) j["note"] = r.note;
        requests.push_back(std::move(j));
    }
    d["requests"] = std::move(requests);
    return d;
}

}  // namespace ts::app
