#pragma once
// Keeps every started routine and resumes each at the frame step its wait names.
// Time waits sit in heaps ordered by due time, so routines that wait for seconds
// cost nothing per frame until they are due. Each clock has two heaps: waits due
// within kNearHorizon of the clock, and the rest, moved over as their time nears,
// so resuming works on a heap of the few waits about to fall due however many
// long waits there are.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/routines/Routine.h"

namespace engine {

class Component;

class RoutineScheduler {
public:
    RoutineScheduler() = default;
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // The scheduler of the running engine.
    static RoutineScheduler& Current();

    // Runs the routine's first step and keeps the rest; `owner` may be null.
    RoutineHandle Start(Routine routine, const Component* owner);
    // Stops a routine; its locals are destroyed at once, or after its current step when it is
    // the one running. Routines waiting for it continue in the next step 7.
    void Stop(RoutineHandle handle);
    bool IsRunning(RoutineHandle handle) const;
    // Number of routines alive.
    std::size_t Count() const { return live_; }

    // Frame steps, called by the engine.
    void BeginFrame() { endOfFramePassed_ = false; }
    void ResumeDue();         // step 7: next frame, seconds, real seconds, conditions
    void ResumeEndOfFrame();  // step 11
    // Stops everything; used when the engine shuts down.
    void StopAll();

    // Delayed named calls: the operation of a component, after a delay of game time.
    void Invoke(const Component& component, std::string_view operation, float delay);
    void CancelInvoke(const Component& component, std::string_view operation);  // empty name: all
    bool IsInvoking(const Component& component, std::string_view operation) const;

    // Used by the waits.
    void WaitNextFrame(std::uint32_t slot);
    void WaitEndOfFrame(std::uint32_t slot);
    void WaitGameSeconds(std::uint32_t slot, double seconds);
    void WaitRealSeconds(std::uint32_t slot, double seconds);
    void WaitUntil(std::uint32_t slot, std::function<bool()> predicate);
    // Starts `child` as part of `parent`; false when it ended in its first step.
    bool StartChild(std::uint32_t parent, Routine::Handle child);
    // Makes `waiter` continue when the routine (`slot`, `generation`) ends.
    void WaitRoutine(std::uint32_t waiter, std::uint32_t slot, std::uint32_t generation);
    bool IsAlive(std::uint32_t slot, std::uint32_t generation) const;

private:
    struct Ticket {
        std::uint32_t slot = 0;
        std::uint32_t generation = 0;
    };
    struct Slot {
        Routine::Handle handle;
        std::uint32_t generation = 1;
        ObjectHandle owner;
        bool hasOwner = false;
        std::uint32_t child = 0;   // nested routine this one awaits
        std::uint32_t parent = 0;  // routine that awaits this one as nested
        std::vector<Ticket> waiters;
        bool inUse = false;
        bool running = false;
        bool stopRequested = false;
    };
    struct FrameEntry {
        Ticket ticket;
        std::int64_t frame = 0;  // the frame the wait began (next frame) or is due (end of frame)
    };
    struct TimedEntry {
        double due = 0;
        std::uint64_t sequence = 0;
        std::int64_t beganFrame = 0;
        Ticket ticket;
    };
    struct ConditionEntry {
        Ticket ticket;
        std::int64_t beganFrame = 0;
        std::function<bool()> predicate;
    };
    struct DelayedCall {
        double due = 0;
        std::uint64_t sequence = 0;
        std::int64_t beganFrame = 0;
        ObjectHandle component;
        std::string operation;
    };
    // The waits of one clock: due within kNearHorizon of it in `near`, later ones in `far`; both
    // heaps order by due time, then by the order the waits began.
    struct TimedQueue {
        std::vector<TimedEntry> near, far;
        void Push(const TimedEntry& entry, double now);
        void Clear() {
            near.clear();
            far.clear();
        }
    };
    // Wide enough that waits of a few frames never go through the far heap, narrow enough that
    // the near heap holds only what falls due soon.
    static constexpr double kNearHorizon = 1.0;
    struct LaterFirst {
        template <class E>
        bool operator()(const E& a, const E& b) const {
            return a.due != b.due ? a.due > b.due : a.sequence > b.sequence;
        }
    };

    std::uint32_t Adopt(Routine::Handle handle, const Component* owner, bool hasOwner, ObjectHandle ownerHandle);
    Ticket TicketOf(std::uint32_t slot) const { return Ticket{slot, slots_[slot].generation}; }
    bool Valid(Ticket t) const { return IsAlive(t.slot, t.generation); }
    void Resume(std::uint32_t slot);
    void End(std::uint32_t slot, bool completed);
    void ResumeTimed(TimedQueue& queue, double now, std::int64_t frame);
    void RunDelayedCalls(double now, std::int64_t frame);

    std::vector<Slot> slots_ = std::vector<Slot>(1);  // slot 0 is never used
    std::vector<std::uint32_t> free_;
    std::size_t live_ = 0;
    std::vector<Ticket> ready_, readyWork_;
    std::vector<FrameEntry> nextFrame_, nextFrameWork_, nextFrameKept_;
    std::vector<FrameEntry> endOfFrame_, endOfFrameWork_;
    TimedQueue gameWaits_, realWaits_;
    std::vector<TimedEntry> deferred_;
    std::vector<ConditionEntry> conditions_, conditionsWork_, conditionsKept_;
    std::vector<DelayedCall> delayed_;
    std::vector<DelayedCall> delayedDeferred_;
    std::uint64_t sequence_ = 0;
    bool endOfFramePassed_ = false;
};

}  // namespace engine
