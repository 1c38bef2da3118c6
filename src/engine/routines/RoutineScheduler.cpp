/*
 * Runs coroutines from a table of reusable slots. Start and StartChild place a coroutine in a slot
 * through Adopt and run it to its first wait; the await_suspend functions file that slot under its
 * kind of wait, and ResumeDue or ResumeEndOfFrame later passes it to Resume. A routine that
 * finished, failed or was stopped goes to End, which frees the slot, destroys the coroutine and
 * wakes its parent and waiters. End does not search the wait queues, so their entries are checked
 * with Valid when taken out. Delayed named calls use the same game clock but no slots.
 */
#include "engine/routines/RoutineScheduler.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/reflection/TypeInfo.h"
#include "engine/routines/AsyncOperation.h"
#include "engine/time/Time.h"

namespace engine {
// --- Routine -----------------------------------------------------------------

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = other.handle_;
        other.handle_ = {};
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();  // never started
}

// Returning false lets the parent carry on without suspending, which is how a child that ends in
// its first step costs no wait.
bool Routine::ChildAwaiter::await_suspend(Handle parent) {
    return RoutineScheduler::Current().StartChild(parent.promise().slot, child);
}

bool RoutineHandle::IsRunning() const {
    return Engine::HasCurrent() && RoutineScheduler::Current().IsAlive(slot_, generation_);
}

// Without a current engine the routine counts as ended, so await_suspend, which needs the
// scheduler, is not reached.
bool RoutineHandle::Awaiter::await_ready() const noexcept {
    return !Engine::HasCurrent() || !RoutineScheduler::Current().IsAlive(slot, generation);
}

void RoutineHandle::Awaiter::await_suspend(Routine::Handle waiter) const {
    RoutineScheduler::Current().WaitRoutine(waiter.promise().slot, slot, generation);
}

void NextFrame::await_suspend(Routine::Handle routine) const {
    RoutineScheduler::Current().WaitNextFrame(routine.promise().slot);
}
void EndOfFrame::await_suspend(Routine::Handle routine) const {
    RoutineScheduler::Current().WaitEndOfFrame(routine.promise().slot);
}
void Seconds::await_suspend(Routine::Handle routine) const {
    RoutineScheduler::Current().WaitGameSeconds(routine.promise().slot, seconds);
}
void RealSeconds::await_suspend(Routine::Handle routine) const {
    RoutineScheduler::Current().WaitRealSeconds(routine.promise().slot, seconds);
}
void Until::await_suspend(Routine::Handle routine) {
    RoutineScheduler::Current().WaitUntil(routine.promise().slot, std::move(predicate));
}

void AsyncOperation::Complete() {
    if (state_->done) return;
    state_->done = true;
    state_->progress = 1;
    // `done` is already set and the list moved out before the callbacks run, so a callback that
    // registers another one has it run at once instead of growing the vector being looped over.
    auto callbacks = std::move(state_->completed);
    state_->completed.clear();
    for (auto& callback : callbacks) callback();
}

void AsyncOperation::OnCompleted(std::function<void()> callback) {
    if (!callback) return;
    if (state_->done) {
        callback();
    } else {
        state_->completed.push_back(std::move(callback));
    }
}

void AsyncOperation::Awaiter::await_suspend(Routine::Handle routine) const {
    // The predicate holds its own reference to the state, so the wait stays valid when the
    // AsyncOperation objects are gone. Completion is noticed by polling in ResumeDue, not by a
    // callback.
    std::shared_ptr<State> shared = state;
    RoutineScheduler::Current().WaitUntil(routine.promise().slot, [shared] { return shared->done; });
}

// --- Scheduler ---------------------------------------------------------------

RoutineScheduler::~RoutineScheduler() { StopAll(); }

RoutineScheduler& RoutineScheduler::Current() { return Engine::Current().Routines(); }

// Takes over the coroutine, which End later destroys. A started routine passes its component as
// `owner`; a child passes null and its parent's owner values instead, so both carry the same
// owner.
std::uint32_t RoutineScheduler::Adopt(Routine::Handle handle, const Component* owner, bool hasOwner,
                                      ObjectHandle ownerHandle) {
    std::uint32_t index = 0;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    Slot& slot = slots_[index];
    slot.handle = handle;
    slot.inUse = true;
    slot.running = false;
    slot.stopRequested = false;
    slot.child = 0;
    slot.parent = 0;
    slot.hasOwner = hasOwner || owner != nullptr;
    slot.owner = owner != nullptr ? owner->Handle() : ownerHandle;
    // The awaiters receive only the coroutine handle and find their slot through this index, so it
    // must be set before the first resume.
    handle.promise().slot = index;
    ++live_;
    return index;
}

RoutineHandle RoutineScheduler::Start(Routine routine, const Component* owner) {
    Routine::Handle handle = routine.Release();
    if (!handle) return {};
    const std::uint32_t index = Adopt(handle, owner, false, {});
    // The handle is made before the first step runs: if the routine ends in that step, End raises
    // the generation, and a handle read afterwards would name the slot's next user.
    const RoutineHandle result(index, slots_[index].generation);
    Resume(index);
    return result;
}

// Slot 0 stands for no routine. The generation tells users of one slot apart: a handle to slot 3,
// generation 5 is dead once End has made it 6, even when slot 3 is in use again.
bool RoutineScheduler::IsAlive(std::uint32_t slot, std::uint32_t generation) const {
    return slot != 0 && slot < slots_.size() && slots_[slot].inUse && slots_[slot].generation == generation;
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const { return IsAlive(handle.slot_, handle.generation_); }

void RoutineScheduler::Resume(std::uint32_t index) {
    // A routine in the middle of a step must not be resumed again from within that step.
    if (!slots_[index].inUse || slots_[index].running) return;
    Routine::Handle handle = slots_[index].handle;
    slots_[index].running = true;
    handle.resume();
    Slot& slot = slots_[index];  // the resumed step may have grown the slot table
    slot.running = false;
    if (handle.promise().error) {
        std::string what = "unknown error";
        try {
            std::rethrow_exception(handle.promise().error);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        handle.promise().error = nullptr;
        Log::Error("A routine stopped with an error: " + what, ObjectTable::Resolve(slot.owner));
        End(index, false);
        return;
    }
    // Completion is tested before the stop request, so a routine that stops itself and then
    // returns without another wait still counts as completed, and its waiters continue at once.
    if (handle.done()) {
        End(index, true);
    } else if (slot.stopRequested) {
        End(index, false);
    }
}

// Frees the slot first and wakes others afterwards. `completed` decides how: after a normal end
// the parent and waiters continue inside this call, while after a stop or an error they go to
// `ready_` and continue in a later pass of ResumeDue.
void RoutineScheduler::End(std::uint32_t index, bool completed) {
    Slot& slot = slots_[index];
    // What is needed later is copied out now, because destroying the coroutine runs the
    // destructors of its locals; these may start routines, which can reuse this slot or grow the
    // table and invalidate `slot`.
    const std::uint32_t child = slot.child;
    const std::uint32_t parent = slot.parent;
    std::vector<Ticket> waiters = std::move(slot.waiters);
    Routine::Handle handle = slot.handle;
    slot.waiters.clear();
    slot.inUse = false;
    slot.child = 0;
    slot.parent = 0;
    slot.handle = {};
    // Wrapping past the largest value skips 0, the generation of an empty RoutineHandle.
    if (++slot.generation == 0) slot.generation = 1;
    free_.push_back(index);
    --live_;
    handle.destroy();  // the routine's locals go now

    // A child is left here only when the parent ends while waiting for it. Its parent link is
    // cleared first so that its own End does not try to wake this freed slot.
    if (child != 0 && slots_[child].inUse) {
        slots_[child].parent = 0;
        Stop(RoutineHandle(child, slots_[child].generation));
    }
    if (parent != 0 && slots_[parent].inUse && slots_[parent].child == index) {
        slots_[parent].child = 0;
        if (completed) {
            Resume(parent);
        } else {
            ready_.push_back(TicketOf(parent));
        }
    }
    for (const Ticket& waiter : waiters) {
        // An earlier waiter's step may have stopped this one, so each ticket is checked just
        // before its use.
        if (!Valid(waiter)) continue;
        if (completed) {
            Resume(waiter.slot);
        } else {
            ready_.push_back(waiter);
        }
    }
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    if (!IsAlive(handle.slot_, handle.generation_)) return;
    Slot& slot = slots_[handle.slot_];
    // A coroutine may only be destroyed while suspended, so a running one is marked and Resume
    // ends it after the step.
    if (slot.running) {
        slot.stopRequested = true;  // ends when its current step suspends
        return;
    }
    End(handle.slot_, false);
}

void RoutineScheduler::StopAll() {
    for (std::uint32_t i = 1; i < slots_.size(); ++i) {
        if (slots_[i].inUse && !slots_[i].running) End(i, false);
    }
    // The queues are emptied after the loop because End adds parents and waiters of the stopped
    // routines to `ready_`.
    ready_.clear();
    nextFrame_.clear();
    endOfFrame_.clear();
    gameWaits_.Clear();
    realWaits_.Clear();
    conditions_.clear();
    delayed_.clear();
}

// Runs the child's first step while the parent is still inside its co_await. The two are linked
// only if the child is still alive afterwards; until then the child has no parent, so its End
// cannot resume the parent, which goes on through the false result instead.
bool RoutineScheduler::StartChild(std::uint32_t parent, Routine::Handle child) {
    const Slot& parentSlot = slots_[parent];
    const std::uint32_t index = Adopt(child, nullptr, parentSlot.hasOwner, parentSlot.owner);
    const std::uint32_t generation = slots_[index].generation;
    Resume(index);
    if (!IsAlive(index, generation)) return false;  // ended in its first step: no suspension
    slots_[index].parent = parent;
    slots_[parent].child = index;
    return true;
}

void RoutineScheduler::WaitRoutine(std::uint32_t waiter, std::uint32_t slot, std::uint32_t generation) {
    if (!IsAlive(slot, generation)) {
        // The routine ended between await_ready and here, so no End will come to wake the waiter;
        // it is queued for the next pass instead.
        ready_.push_back(TicketOf(waiter));
        return;
    }
    slots_[slot].waiters.push_back(TicketOf(waiter));
}

void RoutineScheduler::WaitNextFrame(std::uint32_t slot) {
    nextFrame_.push_back(FrameEntry{TicketOf(slot), Time::FrameCount()});
}

void RoutineScheduler::WaitEndOfFrame(std::uint32_t slot) {
    // Once this frame's end-of-frame pass has begun, the wait is stamped for the next: begun in
    // frame 10 after the pass, it carries 11 and ResumeEndOfFrame keeps it until then.
    const std::int64_t frame = Time::FrameCount() + (endOfFramePassed_ ? 1 : 0);
    endOfFrame_.push_back(FrameEntry{TicketOf(slot), frame});
}

void RoutineScheduler::WaitGameSeconds(std::uint32_t slot, double seconds) {
    const double now = Time::GameTimeExact();
    // The rising sequence number records the order in which waits began, for entries that fall due
    // at the same time.
    gameWaits_.Push(TimedEntry{now + seconds, ++sequence_, Time::FrameCount(), TicketOf(slot)}, now);
}

void RoutineScheduler::WaitRealSeconds(std::uint32_t slot, double seconds) {
    const double now = Time::RealTimeExact();
    realWaits_.Push(TimedEntry{now + seconds, ++sequence_, Time::FrameCount(), TicketOf(slot)}, now);
}

// Splits waits by how soon they fall due, so that frequent short waits are sifted through a small
// heap while long ones rest in `far` until ResumeTimed moves them over.
void RoutineScheduler::TimedQueue::Push(const TimedEntry& entry, double now) {
    std::vector<TimedEntry>& heap = entry.due <= now + kNearHorizon ? near : far;
    heap.push_back(entry);
    std::push_heap(heap.begin(), heap.end(), LaterFirst{});
}

void RoutineScheduler::WaitUntil(std::uint32_t slot, std::function<bool()> predicate) {
    conditions_.push_back(ConditionEntry{TicketOf(slot), Time::FrameCount(), std::move(predicate)});
}

void RoutineScheduler::ResumeTimed(TimedQueue& queue, double now, std::int64_t frame) {
    // Everything due by now is in the near heap once the waits nearing their time have moved
    // over; the heaps share one order, so moving keeps equal due times in the order they began.
    std::vector<TimedEntry>& far = queue.far;
    std::vector<TimedEntry>& heap = queue.near;
    while (!far.empty() && far.front().due <= now + kNearHorizon) {
        std::pop_heap(far.begin(), far.end(), LaterFirst{});
        heap.push_back(far.back());
        far.pop_back();
        std::push_heap(heap.begin(), heap.end(), LaterFirst{});
    }
    deferred_.clear();
    // A due time reached up to the clock's tolerance early counts as reached, so a 1 s wait at
    // 60 frames per second resumes in the 60th frame, not the 61st.
    while (!heap.empty() && heap.front().due <= now + Time::kTolerance) {
        std::pop_heap(heap.begin(), heap.end(), LaterFirst{});
        // The entry is copied and removed before the resume, as the resumed step may push a new
        // wait onto this same heap and move its storage.
        const TimedEntry entry = heap.back();
        heap.pop_back();
        if (!Valid(entry.ticket)) continue;
        // Setting these aside also ends the loop: a routine repeating Seconds(0) is due again at
        // once, but its new wait carries this frame's number and is put back only after the loop,
        // to resume in a later frame.
        if (entry.beganFrame >= frame) {
            deferred_.push_back(entry);  // begun this frame: due in a later one
            continue;
        }
        Resume(entry.ticket.slot);
    }
    for (const TimedEntry& entry : deferred_) {
        heap.push_back(entry);
        std::push_heap(heap.begin(), heap.end(), LaterFirst{});
    }
}

// Resumes what is due in a fixed order: woken waiters, next-frame waits, game time, real time,
// conditions, then delayed calls. The lists are swapped into work vectors before they are walked,
// so waits begun by a resumed step land in the live list and cannot disturb the loop.
void RoutineScheduler::ResumeDue() {
    const std::int64_t frame = Time::FrameCount();

    readyWork_.swap(ready_);
    for (const Ticket& t : readyWork_) {
        if (Valid(t)) Resume(t.slot);
    }
    readyWork_.clear();

    nextFrameWork_.swap(nextFrame_);
    nextFrameKept_.clear();
    for (const FrameEntry& entry : nextFrameWork_) {
        if (!Valid(entry.ticket)) continue;
        // A wait begun earlier in this same frame is kept: one stamped 10 is passed over in frame
        // 10 and resumes in frame 11.
        if (entry.frame >= frame) {
            nextFrameKept_.push_back(entry);
        } else {
            Resume(entry.ticket.slot);
        }
    }
    nextFrameWork_.clear();
    // Kept entries go ahead of those added during the loop, so waits resume in the order they
    // began. With none kept, `nextFrame_` already holds just the new ones.
    if (!nextFrameKept_.empty()) {
        nextFrameKept_.insert(nextFrameKept_.end(), nextFrame_.begin(), nextFrame_.end());
        nextFrame_.swap(nextFrameKept_);
    }

    ResumeTimed(gameWaits_, Time::GameTimeExact(), frame);
    ResumeTimed(realWaits_, Time::RealTimeExact(), frame);

    if (!conditions_.empty()) {
        conditionsWork_.swap(conditions_);
        conditionsKept_.clear();
        for (ConditionEntry& entry : conditionsWork_) {
            // This check must come before the predicate is called, since the predicate may refer
            // to locals of a routine that has been destroyed.
            if (!Valid(entry.ticket)) continue;
            // The frame test comes first, so a predicate is not called at all in the frame its
            // wait began.
            if (entry.beganFrame >= frame || !entry.predicate()) {
                conditionsKept_.push_back(std::move(entry));
                continue;
            }
            Resume(entry.ticket.slot);
        }
        conditionsWork_.clear();
        // Waits begun while the conditions were tested come after the ones kept.
        for (ConditionEntry& entry : conditions_) conditionsKept_.push_back(std::move(entry));
        conditions_.clear();
        conditions_.swap(conditionsKept_);
    }

    RunDelayedCalls(Time::GameTimeExact(), frame);
}

void RoutineScheduler::ResumeEndOfFrame() {
    // Set before any routine resumes, so one that loops on EndOfFrame gets the next frame's stamp
    // and is not run twice in this one.
    endOfFramePassed_ = true;
    const std::int64_t frame = Time::FrameCount();
    endOfFrameWork_.swap(endOfFrame_);
    for (const FrameEntry& entry : endOfFrameWork_) {
        if (!Valid(entry.ticket)) continue;
        if (entry.frame > frame) {
            endOfFrame_.push_back(entry);
        } else {
            Resume(entry.ticket.slot);
        }
    }
    endOfFrameWork_.clear();
}

// --- Delayed named calls -------------------------------------------------------

void RoutineScheduler::Invoke(const Component& component, std::string_view operation, float delay) {
    const TypeInfo* type = component.Type();
    const OperationInfo* op = type != nullptr ? type->FindOperation(operation, false) : nullptr;
    if (op == nullptr) {
        Log::Error("Invoke: '" + std::string(operation) + "' is not an operation without arguments of " +
                       (type != nullptr ? type->Name() : std::string("this unregistered type")),
                   &component);
        return;
    }
    delayed_.push_back(DelayedCall{Time::GameTimeExact() + static_cast<double>(delay), ++sequence_,
                                   Time::FrameCount(), component.Handle(), std::string(operation)});
    std::push_heap(delayed_.begin(), delayed_.end(), LaterFirst{});
}

// An empty `operation` matches all queued calls of the component.
void RoutineScheduler::CancelInvoke(const Component& component, std::string_view operation) {
    const auto before = delayed_.size();
    delayed_.erase(std::remove_if(delayed_.begin(), delayed_.end(),
                                  [&](const DelayedCall& call) {
                                      return call.component == component.Handle() &&
                                             (operation.empty() || call.operation == operation);
                                  }),
                   delayed_.end());
    // Removing entries from the middle breaks the heap order that push_heap and pop_heap rely on,
    // so it is rebuilt.
    if (delayed_.size() != before) std::make_heap(delayed_.begin(), delayed_.end(), LaterFirst{});
}

bool RoutineScheduler::IsInvoking(const Component& component, std::string_view operation) const {
    return std::any_of(delayed_.begin(), delayed_.end(), [&](const DelayedCall& call) {
        return call.component == component.Handle() && (operation.empty() || call.operation == operation);
    });
}

void RoutineScheduler::RunDelayedCalls(double now, std::int64_t frame) {
    delayedDeferred_.clear();
    while (!delayed_.empty() && delayed_.front().due <= now + Time::kTolerance) {
        std::pop_heap(delayed_.begin(), delayed_.end(), LaterFirst{});
        // The call is moved out before it is made, because the operation may itself use Invoke or
        // CancelInvoke and change `delayed_`.
        DelayedCall call = std::move(delayed_.back());
        delayed_.pop_back();
        if (call.beganFrame >= frame) {
            delayedDeferred_.push_back(std::move(call));
            continue;
        }
        auto* component = static_cast<Component*>(ObjectTable::Resolve(call.component));
        // The call is dropped, not postponed, when its component is gone or its object is inactive
        // at the due time; activating the object later does not bring it back.
        if (component == nullptr || !component->GetSceneObject().ActiveInHierarchy()) continue;
        if (const OperationInfo* op = component->Type()->FindOperation(call.operation, false)) {
            op->invoke(component, std::any());
        }
    }
    // Put back only after the loop; returned earlier, a call that is due but began this frame
    // would be popped again without end.
    for (DelayedCall& call : delayedDeferred_) {
        delayed_.push_back(std::move(call));
        std::push_heap(delayed_.begin(), delayed_.end(), LaterFirst{});
    }
}

}  // namespace engine
