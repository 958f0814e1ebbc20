#pragma once
// A car whose drivetrain routines are driven one by one: the controller's own engine hooks (set-up,
// frame and physics-step routines) are switched off, so a test calls SetTorqueCurves, Engine,
// Clutch, GearBox, RevLimiter and Inputs itself, with the readings it wants. The engine runs
// frames only to resume the gear-change sequences.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine.h"
#include "vehicle/car_controller.h"
#include "vehicle/vtx_settings.h"
#include "vehicle/wheel_collider.h"

namespace ts::testing {

// The controller without its engine hooks.
class DrivenCar : public VehicleController {
  public:
    void onCreate() override {}
    void onEnable() override {}
    void onFrame() override {}
    void onPhysicsStep() override {}
    void onDestroy() override {}
};

// A wheel component that only carries the rolling speed a test gives it.
class StillWheel : public VTX_WheelCollider {
  public:
    void onCreate() override {}
    void onEnable() override {}
    void onDisable() override {}
    void onFirstFrame() override {}
    void onFrame() override {}
    void onPhysicsStep() override {}
    void onDestroy() override {}
};

class DrivetrainTest : public ::testing::Test {
  protected:
    static constexpr float kDt = 0.02f;  // physics step, s

    DrivetrainTest() {
        std::string dir = (std::filesystem::temp_directory_path() / "ts_drive_XXXXXX").string();
        assets_ = ::mkdtemp(dir.data());
        EngineContext::Config config;
        config.assetsRoot = assets_;
        engine_ = std::make_unique<EngineContext>(config);
        engine_->log().setEchoToStderr(false);

        settings_ = std::make_shared<VTX_Settings>();
        settings_->useAutomaticGear = true;
        settings_->autoReverse = true;
        settings_->useTelemetry = false;
        settings_->controllerType = ControllerType::Keyboard;

        SceneObject& root = engine_->createObject("Car");
        car_ = &root.addComponent<DrivenCar>();
        car_->VTXSettingsInstance = settings_;
        car_->FrontLeftWheelCollider = &wheel(root, "FL");
        car_->FrontRightWheelCollider = &wheel(root, "FR");
        car_->RearLeftWheelCollider = &wheel(root, "RL");
        car_->RearRightWheelCollider = &wheel(root, "RR");
        car_->engineRunning = true;
        car_->fuelInput = 1.0f;
    }
    ~DrivetrainTest() override {
        engine_.reset();
        std::filesystem::remove_all(assets_);
    }

    StillWheel& wheel(SceneObject& root, const char* name) {
        return engine_->createObject(name, &root).addComponent<StillWheel>();
    }
    void setFrontWheels(float kmh) {
        car_->FrontLeftWheelCollider->wheelRPMToSpeed = kmh;
        car_->FrontRightWheelCollider->wheelRPMToSpeed = kmh;
    }
    void setRearWheels(float kmh) {
        car_->RearLeftWheelCollider->wheelRPMToSpeed = kmh;
        car_->RearRightWheelCollider->wheelRPMToSpeed = kmh;
    }

    // Frames of one physics step each; running sequences resume in them.
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine_->frame(kDt);
    }
    // Lets a gear change that started in this frame land.
    void finishGearChange() {
        const int steps = static_cast<int>(car_->gearShiftingDelay / kDt) + 2;
        frames(steps);
        ASSERT_FALSE(car_->changingGear);
    }

    std::filesystem::path assets_;
    std::unique_ptr<EngineContext> engine_;
    std::shared_ptr<VTX_Settings> settings_;
    DrivenCar* car_ = nullptr;
};

}  // namespace ts::testing
