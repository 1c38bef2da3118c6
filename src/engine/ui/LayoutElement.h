#pragma once
// Sizes a UI object asks a layout for: minimum, preferred and flexible width and height. A value
// below 0 means "not set" (the default for all of them).

#include "engine/core/Component.h"
#include "engine/reflection/Registration.h"

namespace engine {

class LayoutElement final : public Component {
    REFLECTED_TYPE(LayoutElement);

public:
    bool IgnoreLayout() const { return ignoreLayout_; }
    void SetIgnoreLayout(bool ignore) { ignoreLayout_ = ignore; }
    float MinWidth() const { return minWidth_; }
    void SetMinWidth(float v) { minWidth_ = v; }
    float MinHeight() const { return minHeight_; }
    void SetMinHeight(float v) { minHeight_ = v; }
    float PreferredWidth() const { return preferredWidth_; }
    void SetPreferredWidth(float v) { preferredWidth_ = v; }
    float PreferredHeight() const { return preferredHeight_; }
    void SetPreferredHeight(float v) { preferredHeight_ = v; }
    float FlexibleWidth() const { return flexibleWidth_; }
    void SetFlexibleWidth(float v) { flexibleWidth_ = v; }
    float FlexibleHeight() const { return flexibleHeight_; }
    void SetFlexibleHeight(float v) { flexibleHeight_ = v; }
    // Among several layout elements on one object, the highest priority's values count.
    int LayoutPriority() const { return layoutPriority_; }
    void SetLayoutPriority(int priority) { layoutPriority_ = priority; }

private:
    bool ignoreLayout_ = false;
    float minWidth_ = -1;
    float minHeight_ = -1;
    float preferredWidth_ = -1;
    float preferredHeight_ = -1;
    float flexibleWidth_ = -1;
    float flexibleHeight_ = -1;
    int layoutPriority_ = 1;
};

}  // namespace engine
