#pragma once
// TuningPanel: what the tuning panel says around its rows. It names the car it tunes (the car
// being driven: the panel's rows change that car, and the garage offers the panel on that car's
// page only) in the car's paint, and shows what the tuning does to that car's run on this level:
// its finish measured with the tuned values against the same run with the car's own values,
// both measured runs (menus/measured_runs.h) with the player's upgrades. A press on a row saves
// the new values, so the tuned run is asked again as soon as the values it was asked for change.
#include <optional>

#include "menus/measured_runs.h"
#include "platform/component.h"
#include "platform/fields.h"
#include "platform/ref.h"
#include "platform/scene_object.h"

namespace ts {

class TuningPanel : public Component {
  public:
    Ref<SceneObject> CarName;  // text: the tuned car's name
    Ref<SceneObject> Stock;    // text: the run with the car's own values
    Ref<SceneObject> Tuned;    // text: the run with the tuned values, against the stock one

    void onEnable() override;
    void onFrame() override;
    static void describe(TypeBuilder<TuningPanel>& t);

  private:
    void show();

    int car_ = 0;  // the driven car's number, 0: none
    std::optional<RunQuestion> tuned_, stock_;
    std::optional<RunAnswer> tunedAnswer_, stockAnswer_;
};

}  // namespace ts
