/*
 * Turns the events a backend pushes into input state that holds still for a frame. Push only
 * queues; OnInput clears what belonged to the last frame, then applies the queue in order to the
 * key, button, mouse, touch and gyroscope fields that the queries read. A touch event that would
 * hide a phase before game code could see it is carried into the next frame, together with that
 * finger's later events. Keys and buttons are never carried.
 */
#include "engine/input/InputModule.h"

#include <algorithm>

#include "engine/log/Log.h"
#include "engine/time/Time.h"

namespace engine {
namespace {

// A tap counts as a repeat of the previous one when it starts this soon after it ended,
// this close to where it ended.
constexpr double kMultiTapSeconds = 0.5;
constexpr float kMultiTapPixels = 40.0f;

bool Contains(const std::vector<int>& ids, int id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

bool IsTouchEvent(InputEvent::Kind kind) {
    return kind == InputEvent::Kind::TouchBegin || kind == InputEvent::Kind::TouchMove ||
           kind == InputEvent::Kind::TouchEnd || kind == InputEvent::Kind::TouchCancel;
}

bool HasEnded(const Touch& touch) {
    return touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled;
}

}  // namespace

void InputModule::Push(const InputEvent& event) {
    pending_.push_back(event);
}

void InputModule::OnInput() {
    const double now = Time::RealTimeExact();
    BeginFrame(now);
    std::vector<InputEvent> batch;
    // Swapping leaves pending_ empty, so a Push made during the loop cannot disturb the batch
    // being walked.
    batch.swap(pending_);
    std::vector<InputEvent> carry;
    std::vector<int> waiting;  // fingers with an event carried over; their later events wait too
    for (const InputEvent& event : batch)
        Apply(event, now, carry, waiting);
    // Anything pushed while the batch ran comes after the carried events.
    carry.insert(carry.end(), pending_.begin(), pending_.end());
    pending_ = std::move(carry);
}

void InputModule::OnApplicationPause(bool paused) {
    if (paused) Push(InputEvent::ReleaseAll());
}

// Clears the one-frame state; held keys, held buttons, the mouse position and the gyroscope
// readings stay as they are.
void InputModule::BeginFrame(double now) {
    keyDown_.reset();
    keyUp_.reset();
    buttonDown_.reset();
    buttonUp_.reset();
    text_.clear();
    mouseDelta_ = Vector2::Zero;
    // Ended touches have been visible for a frame by now. Dropping them before events are applied
    // frees the finger id for a carried TouchBegin.
    std::erase_if(touches_, [](const TrackedTouch& t) { return HasEnded(t.touch); });
    for (TrackedTouch& t : touches_) {
        t.touch.phase = TouchPhase::Stationary;
        t.touch.deltaPosition = Vector2::Zero;
        // Measured before this frame's events set lastChange: a change at 10.00 s and a frame at
        // 10.05 s give 0.05.
        t.touch.deltaTime = static_cast<float>(now - t.lastChange);
        // Deltas are taken from this position, so several moves in one frame add up: x going 10,
        // 15, 20 gives 10, not 5.
        t.framePosition = t.touch.position;
    }
}

void InputModule::Apply(const InputEvent& event, double now, std::vector<InputEvent>& carry,
                        std::vector<int>& waiting) {
    using Kind = InputEvent::Kind;
    if (IsTouchEvent(event.kind)) {
        // The waiting test comes first so that no event overtakes an earlier one of its finger.
        // Begin, end, begin in one batch shows Began in the first frame, Ended in the second and
        // Began again in the third.
        if (Contains(waiting, event.id) || !ApplyTouch(event, now)) {
            carry.push_back(event);
            if (!Contains(waiting, event.id)) waiting.push_back(event.id);
        }
        return;
    }
    const auto key = static_cast<std::size_t>(event.key);
    switch (event.kind) {
        case Kind::KeyDown:
            // The range test must precede the bit test. Ignoring a key already held keeps repeats
            // from setting keyDown_ again.
            if (event.key == KeyCode::None || key >= kKeyCodeCount || keyHeld_.test(key)) return;
            keyHeld_.set(key);
            keyDown_.set(key);
            return;
        case Kind::KeyUp:
            // A press and release in one batch leave both keyDown_ and keyUp_ set while keyHeld_
            // is clear, so a quick tap is still noticed.
            if (key >= kKeyCodeCount || !keyHeld_.test(key)) return;
            keyHeld_.reset(key);
            keyUp_.set(key);
            return;
        case Kind::Text:
            text_ += event.text;
            return;
        case Kind::MouseMove:
            // Movement adds up over the frame while the position keeps the last report: (3, 0)
            // then (2, 1) gives (5, 1).
            mouseDelta_ += event.delta;
            mousePosition_ = event.position;
            return;
        case Kind::MouseButton: {
            if (event.id < 0 || event.id >= kMouseButtonCount) {
                Log::Warning("Input: mouse button " + std::to_string(event.id) +
                             " is not tracked; the backend should send buttons 0 to 7 only");
                return;
            }
            const auto button = static_cast<std::size_t>(event.id);
            // An event that repeats the current state sets no down or up bit.
            if (event.down == buttonHeld_.test(button)) return;
            buttonHeld_.set(button, event.down);
            (event.down ? buttonDown_ : buttonUp_).set(button);
            return;
        }
        case Kind::GyroAttitude:
            attitude_ = event.attitude;
            return;
        case Kind::GyroRate:
            rotationRate_ = event.vector;
            return;
        case Kind::GyroGravity:
            gravity_ = event.vector;
            return;
        case Kind::ReleaseAll:
            ReleaseAll(carry, waiting);
            return;
        default:
            return;
    }
}

// Returns false when the event must wait for the next frame, and true when it is finished with,
// which includes events that are dropped.
bool InputModule::ApplyTouch(const InputEvent& event, double now) {
    using Kind = InputEvent::Kind;
    TrackedTouch* tracked = FindTouch(event.id);
    if (event.kind == Kind::TouchBegin) {
        if (tracked != nullptr) {
            // The same finger ended this frame: its Ended must be seen before it begins again.
            if (HasEnded(tracked->touch)) return false;
            Log::Warning("Input: finger " + std::to_string(event.id) +
                         " began again while down; the backend should end a touch before reusing its id");
            return true;
        }
        TrackedTouch fresh;
        fresh.touch.fingerId = event.id;
        fresh.touch.phase = TouchPhase::Began;
        fresh.touch.position = event.position;
        fresh.framePosition = event.position;
        fresh.lastChange = now;
        // After a tap with count 1 ends at 2.0 s at (100, 100), a begin at 2.3 s at (110, 100) is
        // 0.3 s and 10 pixels away, so its count is 2. Times are those of the frame that applies
        // the event, not of the push.
        const bool repeat = now - lastTapTime_ <= kMultiTapSeconds &&
                            Vector2::Distance(event.position, lastTapPosition_) <= kMultiTapPixels;
        fresh.touch.tapCount = repeat ? lastTapCount_ + 1 : 1;
        touches_.push_back(fresh);
        return true;
    }
    // Moves, ends and cancels of fingers not down (the backend started mid-gesture) mean nothing.
    if (tracked == nullptr || HasEnded(tracked->touch)) return true;
    Touch& touch = tracked->touch;
    if (touch.phase == TouchPhase::Began) {
        // A touch shows Began for a whole frame before it can end, so quick taps are not lost.
        if (event.kind != Kind::TouchMove) return false;
        // The phase stays Began and the delta is left alone; the next BeginFrame takes this
        // position as its base.
        touch.position = event.position;
        return true;
    }
    // TouchCancel carries an empty position, and copying it would make the touch jump to the
    // origin.
    if (event.kind != Kind::TouchCancel) touch.position = event.position;
    touch.deltaPosition = touch.position - tracked->framePosition;
    tracked->lastChange = now;
    switch (event.kind) {
        case Kind::TouchMove:
            touch.phase = TouchPhase::Moved;
            break;
        case Kind::TouchEnd:
            touch.phase = TouchPhase::Ended;
            // Only a proper end is remembered for counting repeats; a canceled touch leaves the
            // last tap as it was.
            lastTapTime_ = now;
            lastTapPosition_ = touch.position;
            lastTapCount_ = touch.tapCount;
            break;
        default:
            touch.phase = TouchPhase::Canceled;
            break;
    }
    return true;
}

void InputModule::ReleaseAll(std::vector<InputEvent>& carry, std::vector<int>& waiting) {
    // Or-ing keeps the releases already noted this frame, and must happen before the held bits are
    // cleared.
    keyUp_ |= keyHeld_;
    keyHeld_.reset();
    buttonUp_ |= buttonHeld_;
    buttonHeld_.reset();
    // Fingers whose events wait for the next frame are let go of there, after those events.
    for (int fingerId : waiting)
        carry.push_back(InputEvent::TouchCancel(fingerId));
    // This runs after the loop over waiting, because it adds fingers to that list which would
    // otherwise be canceled twice.
    for (TrackedTouch& t : touches_) {
        if (HasEnded(t.touch) || Contains(waiting, t.touch.fingerId)) continue;
        // A touch that began this frame keeps showing Began and is canceled in the next one;
        // listing it as waiting holds its later events behind that cancel.
        if (t.touch.phase == TouchPhase::Began) {
            carry.push_back(InputEvent::TouchCancel(t.touch.fingerId));
            waiting.push_back(t.touch.fingerId);
            continue;
        }
        t.touch.phase = TouchPhase::Canceled;
        t.touch.deltaPosition = t.touch.position - t.framePosition;
    }
}

// At most one entry exists per finger, since a touch is added only when this finds none. The
// pointer is good only until touches_ gains or loses entries.
InputModule::TrackedTouch* InputModule::FindTouch(int fingerId) {
    for (TrackedTouch& t : touches_) {
        if (t.touch.fingerId == fingerId) return &t;
    }
    return nullptr;
}

float InputModule::GetAxis(std::string_view name) const {
    if (name == "Mouse X") return mouseDelta_.x;
    if (name == "Mouse Y") return mouseDelta_.y;
    // The insert succeeds only the first time a name is seen, which limits the warning to once per
    // name.
    if (warnedAxes_.insert(std::string(name)).second) {
        Log::Warning("Input axis '" + std::string(name) +
                     "' is not set up; the axes are \"Mouse X\" and \"Mouse Y\"");
    }
    return 0.0f;
}

// The index is a place in the list, not a finger id, and it can shift between frames as ended
// touches are removed; follow a finger by its fingerId.
Touch InputModule::GetTouch(int index) const {
    if (index < 0 || index >= TouchCount()) {
        Log::Warning("Input: touch index " + std::to_string(index) +
                     " is out of range; check TouchCount() first");
        return Touch{};
    }
    return touches_[static_cast<std::size_t>(index)].touch;
}

bool InputModule::Test(const KeyBits& bits, KeyCode key) {
    const auto index = static_cast<std::size_t>(key);
    return index < bits.size() && bits.test(index);
}

// The sign is tested before the cast, which would turn -1 into a huge index.
bool InputModule::TestButton(const ButtonBits& bits, int button) {
    return button >= 0 && button < kMouseButtonCount && bits.test(static_cast<std::size_t>(button));
}

}  // namespace engine
