#pragma once
// AxisTurn: angleAxis(degrees, axis) about one fixed axis, kept while the angle stays the same
// bits. Behaviours that turn a part by an angle that changes only now and then (a steer angle, a
// camber) pay the sine and cosine only when it does; the answer is angleAxis's own, bit for bit.
#include <cstdint>
#include <cstring>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "core/math.h"
#include "core/vecmath.h"

namespace ts {

// angleAxis(degrees, axis) for an axis whose length is exactly 1 (kRight, kUp, kForward): the
// same bits without normalising it again, since its length is 1 and x / 1 is x. A turn that
// changes every frame (a wheel's spin) then costs only its sine and cosine.
inline glm::quat turnAboutUnitAxis(float degrees, const glm::vec3& unitAxis) {
    return glm::angleAxis(degToRad(degrees), unitAxis);
}

class AxisTurn {
  public:
    explicit AxisTurn(const glm::vec3& axis) : axis_(axis) {}

    const glm::quat& operator()(float degrees) {
        std::uint32_t bits;
        std::memcpy(&bits, &degrees, sizeof bits);
        if (!known_ || bits != bits_) {
            turn_ = angleAxis(degrees, axis_);
            bits_ = bits;
            known_ = true;
        }
        return turn_;
    }

  private:
    glm::vec3 axis_;
    glm::quat turn_{1.0f, 0.0f, 0.0f, 0.0f};
    std::uint32_t bits_ = 0;
    bool known_ = false;
};

}  // namespace ts
