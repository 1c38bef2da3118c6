/*
 * Makes the recorder creatable from prefab text by type name, and its two operations callable by
 * name.
 */
#include "support/Recorder.h"

namespace testsupport {

REGISTER_COMPONENT(Recorder, "Tests.Recorder") {
    type.Field("label", &Recorder::label)
        .Field("lastValue", &Recorder::lastValue)
        .Field("target", &Recorder::target)
        .Operation("Ping", &Recorder::Ping)
        .Operation("SetValue", &Recorder::SetValue);
}

}  // namespace testsupport
