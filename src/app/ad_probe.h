#pragma once
// AdProbe: a diagnostic reward flow for test scenes. Request() runs the same steps as the
// game's rewarded operations (readiness query, then a show request with a result handler and
// itself as the requester) and writes every result it is handed into `results`, so a scripted
// run can show in its dump what each flow would have been told, and when.
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/type_registry.h"

namespace ts::app {

class AdProbe : public Component {
  public:
    // Authored
    std::string placement = "rewardedVideo";
    // Recorded
    int requests = 0;                  // show requests made (readiness said yes)
    std::vector<std::string> results;  // "<frame>:<result>" per result handed over

    void Request();
    void DestroySelf();

    static void describe(TypeBuilder<AdProbe>& t);
};

void registerAdProbeTypes(TypeRegistry& types);

}  // namespace ts::app
