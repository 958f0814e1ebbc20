/*
 * Turns a voice's settings and the listener's placement into the gain, pitch, direction and filter
 * gains a backend applies. computeMix() builds the whole mix, while mixPitch() gives the pitch
 * alone for callers that only move a clip position. The functions keep no state, so equal inputs
 * give equal results.
 */
#include "platform/audio/audio_mix.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace ts {

float distanceAttenuation(float distance, float minDistance, float maxDistance) {
    const float lo = std::max(minDistance, kMinAudibleDistance);
    // std::clamp needs lo <= hi, so a maximum below the minimum is raised to it. Past the maximum
    // the gain stays at lo / hi and does not drop to zero.
    const float hi = std::max(maxDistance, lo);
    const float d = std::clamp(distance, lo, hi);
    return lo / d;
}

float dopplerShift(const glm::vec3& sourcePos, const glm::vec3& sourceVel,
                   const glm::vec3& listenerPos, const glm::vec3& listenerVel, float level) {
    if (level <= 0.0f) return 1.0f;
    const glm::vec3 toListener = listenerPos - sourcePos;
    const float dist = glm::length(toListener);
    // At almost the same point there is no usable direction to divide out.
    if (dist < 1e-4f) return 1.0f;
    const glm::vec3 u = toListener / dist;
    const float limit = kSpeedOfSound * kMaxDopplerSpeedFraction;
    // Positive: the source moves towards the listener / the listener away from it.
    const float vs = std::clamp(glm::dot(sourceVel, u) * level, -limit, limit);
    const float vl = std::clamp(glm::dot(listenerVel, u) * level, -limit, limit);
    return (kSpeedOfSound - vl) / (kSpeedOfSound - vs);
}

float lowPassGainHF(float cutoffHz) {
    if (cutoffHz <= 0.0f) return 0.0f;
    // At a cutoff of 5000 Hz, r is 1 and the gain is about 0.71.
    const float r = 5000.0f / cutoffHz;
    return 1.0f / std::sqrt(1.0f + r * r * r * r);
}

float highPassGainLF(float cutoffHz) {
    if (cutoffHz <= 0.0f) return 1.0f;
    const float r = 250.0f / cutoffHz;
    const float r2 = r * r;
    return std::min(1.0f, r2 / std::sqrt(1.0f + r2 * r2));
}

float mixPitch(const VoiceParams& p, const ListenerState& listener) {
    const float blend = std::clamp(p.spatialBlend, 0.0f, 1.0f);
    // Scaling by the blend leaves a voice with blend 0 without any Doppler shift.
    const float shift = dopplerShift(p.position, p.velocity, listener.position, listener.velocity,
                                     p.dopplerLevel * blend);
    return std::max(p.pitch, 0.0f) * shift;
}

VoiceMix computeMix(const VoiceParams& p, const ListenerState& listener) {
    VoiceMix m;
    const float blend = std::clamp(p.spatialBlend, 0.0f, 1.0f);
    const glm::vec3 rel = glm::inverse(listener.rotation) * (p.position - listener.position);
    m.distance = glm::length(rel);
    m.direction = m.distance > 1e-4f ? rel / m.distance : glm::vec3(0.0f);
    const float att = distanceAttenuation(m.distance, p.minDistance, p.maxDistance);
    // Blends from no attenuation to full: att 0.2 at blend 0.5 gives a factor of 0.6.
    m.gain = std::clamp(p.volume, 0.0f, 1.0f) * (1.0f + (att - 1.0f) * blend);
    m.pitch = mixPitch(p, listener);
    m.loop = p.loop;
    m.spatialBlend = blend;
    m.lowPass = p.lowPass;
    m.highPass = p.highPass;
    m.lowPassGainHF = p.lowPass ? lowPassGainHF(p.lowPassCutoff) : 1.0f;
    m.highPassGainLF = p.highPass ? highPassGainLF(p.highPassCutoff) : 1.0f;
    return m;
}

}  // namespace ts
