#pragma once
// The last few seconds of telemetry, for the overlay's plots: fixed-size rings, so
// recording a frame never allocates.
#include <array>
#include <cstddef>

#include "platform/visual_sources.h"

namespace ts::render {

class TelemetryHistory {
  public:
    static constexpr std::size_t kCapacity = 600;  // samples (10 s at 60 frames/s)
    enum Channel { Speed, Rpm, Gear, Throttle, Clutch, Slip, ChannelCount };

    void push(const TelemetrySample& s);
    void clear() { count_ = 0, next_ = 0; }
    std::size_t size() const { return count_; }
    // Ring storage of a channel and the index of its oldest sample (ImGui's
    // values_offset); only the first size() entries are meaningful once full.
    const float* data(Channel c) const { return values_[c].data(); }
    std::size_t offset() const { return count_ < kCapacity ? 0 : next_; }
    // The i-th oldest sample of a channel.
    float at(Channel c, std::size_t i) const;
    float latest(Channel c) const { return count_ ? at(c, count_ - 1) : 0.0f; }

  private:
    std::array<std::array<float, kCapacity>, ChannelCount> values_{};
    std::size_t count_ = 0;
    std::size_t next_ = 0;
};

}  // namespace ts::render
