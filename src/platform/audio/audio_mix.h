#pragma once
// How a player's settings and placement turn into what the backend plays: gain,
// pitch (Doppler included), direction and filter strengths. Both backends take
// the same VoiceMix, so the silent backend's mix state is exactly what OpenAL is told.
//
// Meanings (the game's own definitions):
// - Distance attenuation, for a fully positional player (spatial blend 1), is the
//   clamped inverse-distance law: 1 up to the minimum distance, min/d between the
//   two distances, and it stays at min/max beyond the maximum. Distances are first
//   raised to kMinAudibleDistance (1 m): a player authored with sub-metre distances
//   (gear-shift clunk, turbo whine) sits inside the car and is heard at full level.
// - Spatial blend b in [0, 1] mixes 2D and 3D: attenuation = lerp(1, att3D, b), the
//   Doppler level is scaled by b, and b = 0 plays centred (no panning).
// - Doppler level scales the classic Doppler shift (speed of sound 343.3 m/s) of
//   the source and listener velocities along the line between them. The shift is
//   folded into the pitch, so it is per player.
// - Low-pass / high-pass filters: see lowPassGainHF / highPassGainLF.
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace ts {

inline constexpr float kMinAudibleDistance = 1.0f;  // metres
inline constexpr float kSpeedOfSound = 343.3f;      // m/s
// Relative speeds along the line are clamped to this fraction of the speed of
// sound, so the shift stays within [1/3, 3] even for teleports.
inline constexpr float kMaxDopplerSpeedFraction = 0.5f;

// The listener (the player camera), in world space.
struct ListenerState {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 velocity{0.0f};  // m/s
};

// A player's settings and placement for one frame, in world space.
struct VoiceParams {
    float volume = 1.0f;  // 0 … 1
    float pitch = 1.0f;   // playback-rate factor, ≥ 0
    bool loop = false;
    float minDistance = 1.0f;  // metres
    float maxDistance = 500.0f;
    float dopplerLevel = 1.0f;
    float spatialBlend = 0.0f;  // 0 = 2D … 1 = 3D
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};  // m/s
    bool lowPass = false;
    float lowPassCutoff = 5000.0f;  // Hz
    float lowPassQ = 1.0f;
    bool highPass = false;
    float highPassCutoff = 5000.0f;  // Hz
    float highPassQ = 1.0f;
};

// What the backend plays. Gains exclude the master volume (the listener gain).
struct VoiceMix {
    float gain = 0.0f;   // volume × attenuation
    float pitch = 1.0f;  // player pitch × Doppler shift
    bool loop = false;
    float spatialBlend = 0.0f;
    // Source direction in listener space (x right, y up, z forward); unit length,
    // or zero when the source is on the listener.
    glm::vec3 direction{0.0f};
    float distance = 0.0f;        // metres from the listener
    float lowPassGainHF = 1.0f;   // 1 = no low-pass
    float highPassGainLF = 1.0f;  // 1 = no high-pass
    bool lowPass = false;
    bool highPass = false;
};

float distanceAttenuation(float distance, float minDistance, float maxDistance);
// Pitch factor from the Doppler shift; 1 when level is 0 or nothing moves.
float dopplerShift(const glm::vec3& sourcePos, const glm::vec3& sourceVel,
                   const glm::vec3& listenerPos, const glm::vec3& listenerVel, float level);
// Level of a second-order low-pass at the 5 kHz high-frequency reference of the EFX
// low-pass: 1 / sqrt(1 + (5000 / cutoff)^4).
float lowPassGainHF(float cutoffHz);
// Level of a second-order high-pass at the 250 Hz low-frequency reference of the EFX
// high-pass: r^2 / sqrt(1 + r^4) with r = 250 / cutoff.
float highPassGainLF(float cutoffHz);

VoiceMix computeMix(const VoiceParams& params, const ListenerState& listener);
// computeMix(params, listener).pitch alone, for a backend that needs nothing else each frame.
float mixPitch(const VoiceParams& params, const ListenerState& listener);

}  // namespace ts
