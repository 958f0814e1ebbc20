#pragma once
// VTX_Skidmarks: the scene's skid-mark renderer, shared by every wheel of every car.
//
// Marks live in a ring buffer of fixed capacity (reserved at creation, so laying marks never
// allocates); when it is full the oldest mark is overwritten. A mark joined to the previous mark
// of its strip carries the ground quad between the two, which the front-end draws (it finds this
// component as a SkidMarkSource). The first mark of a strip carries an empty quad.
//
// Units: world metres; intensity 0 … 1 (the wheel passes its smoothed slip, clamped here for the
// quad's alpha).
#include <cstdint>
#include <span>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/component.h"
#include "platform/fields.h"
#include "platform/visual_sources.h"

namespace ts {

// Final: the wheels look for it across the whole scene, and a final type is found by its
// dynamic type alone.
class VTX_Skidmarks final : public Component, public SkidMarkSource {
  public:
    // Authored.
    std::int32_t maxMarks = 2048;  // ring capacity (at least 2)
    float markWidth = 0.3f;        // metres across a strip
    float groundOffset = 0.02f;    // metres the quads float above the ground along the normal

    struct Mark {
        glm::vec3 pos{0.0f};
        glm::vec3 normal{0.0f, 1.0f, 0.0f};
        float intensity = 0.0f;
        std::int32_t lastIndex = -1;  // the previous mark of the strip, -1 for a strip start
        glm::vec3 left{0.0f};         // edge points of the strip at this mark
        glm::vec3 right{0.0f};
    };

    // Adds a mark at `pos` facing `normal`, joined to mark `lastIndex` of the same strip (-1
    // starts a new strip), and returns the index to pass as `lastIndex` next time. Indices are
    // slots of the ring: a strip must come back before `maxMarks` marks have been laid since its
    // last one (every wheel lays at most one mark per physics step, so this holds for any
    // capacity above the number of wheels in the scene). An index outside the ring starts a new
    // strip.
    std::int32_t AddSkidMark(const glm::vec3& pos, const glm::vec3& normal, float intensity,
                             std::int32_t lastIndex);

    // Marks in slot order (not age order); at most maxMarks.
    std::span<const Mark> marks() const { return marks_; }
    std::size_t markCount() const { return marks_.size(); }
    std::int64_t marksLaid() const { return laid_; }  // every mark ever added
    void clear();

    // SkidMarkSource: one quad per slot, same order as marks().
    std::span<const SkidQuad> skidQuads() const override { return quads_; }

    void onCreate() override;
    static void describe(TypeBuilder<VTX_Skidmarks>& t);

  private:
    std::int32_t capacity() const { return maxMarks < 2 ? 2 : maxMarks; }

    std::vector<Mark> marks_;
    std::vector<SkidQuad> quads_;
    std::int32_t next_ = 0;  // slot the next mark goes to
    std::int64_t laid_ = 0;
};

}  // namespace ts
