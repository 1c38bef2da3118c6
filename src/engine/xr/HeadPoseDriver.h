#pragma once
// What a player's head (the desktop window's, the web page's) does in the frame's input step:
// it sets the XR viewer's head pose and turns the main camera, as a phone's XR tracking turns
// the camera it drives: the camera's own rotation when it was first seen, times the head pose.
// A new main camera (after a scene load) is taken with its own rotation. Only while XR runs,
// or while the game does not read the gyroscope: otherwise the game's own camera rig turns the
// view from the gyroscope, and turning the camera too would turn it twice.

#include "engine/core/Ref.h"
#include "engine/math/Quaternion.h"

namespace engine {

class Camera;

class HeadPoseDriver {
public:
    void Apply(const Quaternion& pose);

private:
    Ref<Camera> camera_;
    Quaternion base_ = Quaternion::Identity;
};

}  // namespace engine
