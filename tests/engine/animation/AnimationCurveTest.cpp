/*
 * Pins down how AnimationCurve evaluates, edits and reads its keys. Curves built in code are
 * sampled against numbers worked out by hand, and edits are checked through the index they return
 * and the order of keys they leave. ReadCurve passes JSON text through the curve's FieldTraits,
 * and both the round trip and the malformed input go through it. A small registered component then
 * shows that a curve can be declared as an ordinary reflected field.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "engine/animation/AnimationCurve.h"
#include "engine/reflection/Registration.h"

using engine::AnimationCurve;
using engine::CurveWrap;
using engine::Json;
using engine::Keyframe;
using testing::HasSubstr;

namespace {

// An infinite out-tangent marks a segment that holds its first value until the next key. The JSON
// form writes it as "step", and the reading test compares against this same constant.
constexpr float kStep = std::numeric_limits<float>::infinity();

// Expected values are worked out by hand from the Hermite basis
//   h00 = 2s^3 - 3s^2 + 1, h10 = s^3 - 2s^2 + s, h01 = -2s^3 + 3s^2, h11 = s^3 - s^2
// with v = h00*v0 + h10*d*out0 + h01*v1 + h11*d*in1, s the position in the segment, d its length.
TEST(AnimationCurveTest, EvaluatesHermiteSegmentsAsWorkedOutByHand) {
    struct Case {
        const char* what;
        AnimationCurve curve;
        float time;
        float expected;
    };
    // Keyframe takes time, value, in-tangent, out-tangent, so the 3 is the slope arriving at time
    // 2. At time 1, s is 0.5 and d is 2: 2 - 0.75 = 1.25.
    const AnimationCurve slopes({Keyframe(0, 0, 0, 0), Keyframe(2, 4, 3, 0)});
    // Keys given only a time and a value have flat tangents, so halfway between the values 1 and 0
    // the curve is at 0.5.
    const AnimationCurve three({Keyframe(0, 0), Keyframe(1, 1), Keyframe(3, 0)});
    const std::vector<Case> cases = {
        // s = 0.5: 0.5*4 + (-0.125)*2*3
        {"midpoint with an arriving slope", slopes, 1.0f, 1.25f},
        // s = 0.25: 0.15625*4 + (-0.046875)*2*3
        {"quarter with an arriving slope", slopes, 0.5f, 0.34375f},
        // The out-tangent 1 over a 4 s segment adds h10*4 = 0.5 at s = 0.5; unscaled it would be 0.125.
        {"tangents scale with the segment length", AnimationCurve({Keyframe(0, 0, 0, 1), Keyframe(4, 0)}),
         2.0f, 0.5f},
        {"the second segment of three keys", three, 2.0f, 0.5f},
        {"a key's own time gives its value", three, 1.0f, 1.0f},
        {"ease in-out at a quarter", AnimationCurve::EaseInOut(0, 0, 1, 10), 0.25f, 1.5625f},
        {"ease in-out at the middle", AnimationCurve::EaseInOut(0, 0, 1, 10), 0.5f, 5.0f},
        {"linear between other times", AnimationCurve::Linear(1, 2, 3, 6), 2.5f, 5.0f},
        {"a step holds the earlier key", AnimationCurve({Keyframe(0, 1, 0, kStep), Keyframe(1, 5)}), 0.99f,
         1.0f},
        {"a step reaches the later key at its time",
         AnimationCurve({Keyframe(0, 1, 0, kStep), Keyframe(1, 5)}), 1.0f, 5.0f},
        {"clamped before the first key", slopes, -3.0f, 0.0f},
        {"clamped after the last key", slopes, 9.0f, 4.0f},
        {"an empty curve", AnimationCurve(), 0.5f, 0.0f},
        {"a single key", AnimationCurve({Keyframe(2, 7)}), -10.0f, 7.0f},
    };
    // Uses EXPECT, so one wrong row does not hide the others; `what` tells which one failed.
    for (const Case& c : cases) {
        EXPECT_NEAR(c.curve.Evaluate(c.time), c.expected, 1e-5f) << c.what;
    }
}

// Slopes of 1 at both ends make the Hermite terms cancel to s itself: h10 + h01 + h11 = s. That is
// why two keys are enough for an exact identity.
TEST(AnimationCurveTest, IdentityCurveMapsEveryInputToItselfAndClampsOutside) {
    const AnimationCurve identity = AnimationCurve::Identity();
    ASSERT_EQ(identity.KeyCount(), 2);
    EXPECT_EQ(identity.Keys()[0], Keyframe(0, 0, 0, 1));
    EXPECT_EQ(identity.Keys()[1], Keyframe(1, 1, 1, 0));
    // Adding 0.05 gathers rounding error, so each result is compared with the t actually used,
    // within a tolerance.
    for (float t = 0.0f; t <= 1.0f; t += 0.05f)
        EXPECT_NEAR(identity.Evaluate(t), t, 1e-6f) << t;
    // Outside the keys the end values come back unchanged, so these comparisons can be exact.
    EXPECT_EQ(identity.Evaluate(-0.5f), 0.0f);
    EXPECT_EQ(identity.Evaluate(1.5f), 1.0f);
}

TEST(AnimationCurveTest, WrapModesRepeatOrMirrorTheKeyedSpan) {
    // Between its keys this curve's value is the time minus 1, which makes the wrapped times below
    // easy to read off.
    AnimationCurve curve = AnimationCurve::Linear(1, 0, 3, 2);  // keyed span 1..3
    curve.SetPostWrap(CurveWrap::Loop);
    // 3.5 is 0.5 past the end, so the loop continues at time 1.5, where the value is 0.5.
    EXPECT_NEAR(curve.Evaluate(3.5f), 0.5f, 1e-5f);
    curve.SetPostWrap(CurveWrap::PingPong);
    // Mirrored, 0.5 past the end is time 2.5, value 1.5. The next line is 2.5 past it: 2 seconds
    // back to time 1, then 0.5 forward to 1.5, value 0.5.
    EXPECT_NEAR(curve.Evaluate(3.5f), 1.5f, 1e-5f);
    EXPECT_NEAR(curve.Evaluate(5.5f), 0.5f, 1e-5f);
    curve.SetPreWrap(CurveWrap::Loop);
    // 0.5 before the start loops round to time 2.5, value 1.5. The post-wrap is still PingPong
    // here, so the two sides work independently.
    EXPECT_NEAR(curve.Evaluate(0.5f), 1.5f, 1e-5f);
    EXPECT_EQ(curve.Evaluate(2.0f), 1.0f);  // inside the keys nothing changes
}

TEST(AnimationCurveTest, KeysStayInTimeOrderAndTimesStayUnique) {
    AnimationCurve curve({Keyframe(2, 20), Keyframe(0, 0), Keyframe(2, 99)});
    ASSERT_EQ(curve.KeyCount(), 2);
    EXPECT_EQ(curve.Keys()[1].value, 20.0f);  // the first key given for a time wins
    // AddKey returns the index where the key landed, here between 0 and 2, and -1 when the time is
    // already taken.
    EXPECT_EQ(curve.AddKey(1, 10), 1);
    EXPECT_EQ(curve.AddKey(1, 11), -1);
    // Moving a key in time can change its index: the key from time 0 goes behind 1 and 2 and ends
    // at index 2.
    EXPECT_EQ(curve.MoveKey(0, Keyframe(3, 30)), 2);
    EXPECT_EQ(curve.Keys().front().time, 1.0f);
    // The refused move must leave the key where it was, so three keys remain.
    EXPECT_EQ(curve.MoveKey(0, Keyframe(2, 0)), -1);  // 2 is taken
    EXPECT_EQ(curve.KeyCount(), 3);
    // Index 7 is out of range and must be ignored. Removing index 0 then drops the key at time 1
    // and leaves those at 2 and 3.
    curve.RemoveKey(7);
    curve.RemoveKey(0);
    EXPECT_EQ(curve.StartTime(), 2.0f);
    EXPECT_EQ(curve.EndTime(), 3.0f);
}

// The text must be valid JSON; only its shape is judged by the curve's reader. `error` is
// overwritten on success as well, so a caller can reuse the string.
bool ReadCurve(const std::string& text, AnimationCurve& out, std::string& error) {
    engine::ReadContext ctx("test.json");
    const bool ok = engine::FieldTraits<AnimationCurve>::Read(Json::parse(text), out, ctx);
    error = ctx.Error();
    return ok;
}

TEST(AnimationCurveTest, ReadsEveryKeyFormAndWritesItBack) {
    AnimationCurve curve;
    std::string error;
    // Covers the three key forms: a pair, a list of four with both tangents, and an object. A
    // tangent that is left out reads as 0.
    ASSERT_TRUE(
        ReadCurve(R"({ "keys": [[0, 1], [1, 2, 0.5, "step"], { "time": 2, "value": 3, "inTangent": -1 }],
                             "postWrap": "PingPong" })",
                  curve, error))
        << error;
    EXPECT_EQ(curve.Keys()[0], Keyframe(0, 1, 0, 0));
    EXPECT_EQ(curve.Keys()[1].inTangent, 0.5f);
    EXPECT_EQ(curve.Keys()[1].outTangent, kStep);
    EXPECT_EQ(curve.Keys()[2], Keyframe(2, 3, -1, 0));
    EXPECT_EQ(curve.PostWrap(), CurveWrap::PingPong);

    AnimationCurve again;
    // Goes through text on purpose: JSON has no number for infinity, so equality here also shows
    // that the step tangent survives writing.
    ASSERT_TRUE(ReadCurve(engine::FieldTraits<AnimationCurve>::Write(curve).dump(), again, error)) << error;
    EXPECT_EQ(again, curve);
}

TEST(AnimationCurveTest, RefusesMalformedCurvesNamingThePlace) {
    struct Case {
        const char* json;
        const char* error;
    };
    // Each message is matched in part, most with the path to the fault. Two keys at one time are
    // refused here, whereas the constructor quietly keeps the first.
    const std::vector<Case> cases = {
        {R"([[0, 1]])", "a curve is { \"keys\""},
        {R"({ "keys": [[0, 1], [0, 2]] })", "/keys/1: keys go in increasing time order"},
        {R"({ "keys": [[0, 1, 2]] })", "/keys/0: a key is [time, value]"},
        {R"({ "keys": [[0, "a"]] })", "/keys/0/1: expected a number"},
        {R"({ "keys": [[0, 1, "flat", 0]] })", "/keys/0/2: a tangent is a number or \"step\""},
        {R"({ "keys": [{ "time": 0 }] })", "a key needs \"time\" and \"value\""},
        {R"({ "keys": [{ "time": 0, "value": 1, "slope": 2 }] })", "unknown key \"slope\" of a keyframe"},
        {R"({ "keys": [], "postWrap": "Bounce" })",
         "/postWrap: a wrap mode is \"Clamp\", \"Loop\" or \"PingPong\""},
        {R"({ "keys": [], "wrap": "Loop" })", "/wrap: unknown key \"wrap\" of a curve"},
    };
    for (const Case& c : cases) {
        // Starts from a curve that is not empty, so a reader that cleared or half filled its
        // target before failing would be noticed.
        AnimationCurve curve = AnimationCurve::Identity();
        std::string error;
        EXPECT_FALSE(ReadCurve(c.json, curve, error)) << c.json;
        EXPECT_THAT(error, HasSubstr(c.error)) << c.json;
        EXPECT_EQ(curve, AnimationCurve::Identity()) << "a failed read leaves the field alone: " << c.json;
    }
}

// Components author curves like any other field.
class CurveHolder : public engine::Component {
    // Makes the type known to reflection; REGISTER_COMPONENT below adds its name and field.
    REFLECTED_TYPE(CurveHolder);

public:
    AnimationCurve curve = AnimationCurve::Identity();
};

// The quoted name is the key the registry is searched with below, so the two must match exactly.
REGISTER_COMPONENT(CurveHolder, "Tests.CurveHolder") {
    type.Field("curve", &CurveHolder::curve);
}

TEST(AnimationCurveTest, IsAnAuthoredFieldKind) {
    const engine::TypeInfo* type = engine::TypeRegistry::Find("Tests.CurveHolder");
    ASSERT_NE(type, nullptr);
    // FindField looks for the registered name of the field, not for the C++ member, although both
    // are "curve" here.
    const engine::FieldInfo* field = type->FindField("curve");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->typeName, "AnimationCurve");
    // Only the keys are required by the schema, so a curve may be authored without its wrap modes.
    EXPECT_EQ(field->schema()["required"], Json::array({"keys"}));
}

}  // namespace
