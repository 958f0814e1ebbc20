/*
 * Builds the one-line text of a run question, with the tuning values written so that different
 * ones stay apart.
 */
#include "menus/measured_runs.h"

#include <cstdio>

namespace ts {

namespace {

std::string number(const std::optional<float>& v) {
    if (!v) return "-";
    char buf[32];
    // Nine significant digits tell any two finite floats apart: 0.25 gives "0.25", 0.1f gives
    // "0.100000001".
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(*v));
    return buf;
}

}  // namespace

std::string RunQuestion::key() const {
    return "car " + std::to_string(car) + " level " + level + " engine " + std::to_string(engine) +
           " boost " + std::to_string(boost) + " earnings " + std::to_string(earnings) +
           " camber " + number(tuning.frontCamber) + " " + number(tuning.rearCamber) + " travel " +
           number(tuning.frontTravel) + " " + number(tuning.rearTravel);
}

}  // namespace ts
