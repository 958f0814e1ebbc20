/*
 * Stores samples as parallel per-channel rings that share one write cursor, and reads them back
 * oldest first.
 */
#include "render/telemetry.h"

namespace ts::render {

void TelemetryHistory::push(const TelemetrySample& s) {
    const float v[ChannelCount] = {s.speed,    s.rpm,    static_cast<float>(s.gear),
                                   s.throttle, s.clutch, s.slip};
    for (int c = 0; c < ChannelCount; ++c) values_[c][next_] = v[c];
    next_ = (next_ + 1) % kCapacity;
    if (count_ < kCapacity) ++count_;
}

float TelemetryHistory::at(Channel c, std::size_t i) const {
    // Until the ring fills, slot 0 is the oldest; after that next_ is: with next_ at 5, i = 599
    // reads slot 4.
    if (count_ < kCapacity) return values_[c][i];
    return values_[c][(next_ + i) % kCapacity];
}

}  // namespace ts::render
