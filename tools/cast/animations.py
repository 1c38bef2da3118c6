"""Animation clips (.anim.json) and animator controllers (.controller.json) for the cast.

Clips are written in the engine's space (left-handed, y up): a node's glTF translation
(x, y, z) is (-x, y, z) there, and Euler angles follow the engine (degrees; +x tips a node's
front down, +y turns it to its right, +z rolls it to its left). Paths are relative to the
character's object, whose child "Model" is the model ("Model/Body/Head"; see the prefabs).
Every rest rotation is zero, so a clip's angles are the pose.
"""
import math

FPS = 30
MODEL = "Model"  # the name of the model's instance below the character's object

# Every trigger any controller reacts to. A story hook may set one trigger on every character
# at once, so each controller declares them all and ignores those it has no state for.
TRIGGERS = ["StartScene01", "Talk", "Walk", "Stop", "Celebrate", "Collapse", "Revive", "StartClapLoop",
            "JumpOut", "Shake", "EarTwitch", "Sing", "Giggle"]


def _num(v):
    v = round(v, 5)
    return int(v) if v == int(v) and abs(v) < 1e6 else v


class Clip:
    def __init__(self, name, length, loop):
        self.name, self.length, self.loop = name, length, loop
        self.curves = {}

    def keys(self, path, prop, keys):
        """keys: (time, value) eased, or (time, value, in, out) with tangents."""
        out = []
        for k in keys:
            out.append([_num(c) for c in k] if len(k) == 4 else [_num(k[0]), _num(k[1])])
        self.curves[(path, prop)] = out

    def wave(self, path, prop, base, amp, cycles=1, phase=0.0, steps=8):
        """base + amp * sin(2 pi (cycles t / length + phase)), sampled with exact slopes, so a
        looping clip joins without a kink."""
        n = steps * cycles
        keys = []
        for i in range(n + 1):
            t = self.length * i / n
            a = 2 * math.pi * (cycles * i / n + phase)
            slope = amp * math.cos(a) * 2 * math.pi * cycles / self.length
            keys.append((t, base + amp * math.sin(a), slope, slope))
        self.keys(path, prop, keys)

    def document(self):
        curves = [{"path": p, "property": prop, "keys": k} for (p, prop), k in sorted(self.curves.items())]
        return {"name": self.name, "length": _num(self.length), "frameRate": FPS, "loop": self.loop,
                "curves": curves}


class Rig:
    """Paths and rest positions (engine space) of a figure's nodes."""

    def __init__(self, figure):
        self.paths, self.rest = {}, {}

        def visit(node, prefix, parent_pivot):
            for child in node.children:
                path = child.name if not prefix else prefix + "/" + child.name
                self.paths[child.name] = path
                t = child.translation
                self.rest[child.name] = (-t[0], t[1], t[2])
                visit(child, path, None)

        visit(figure.root, MODEL, None)

    def has(self, name):
        return name in self.paths

    def p(self, name):
        return self.paths[name]

    def y(self, name):
        return self.rest[name][1]

    def z(self, name):
        return self.rest[name][2]


def idle(rig, length=4.0):
    c = Clip("Idle", length, True)
    c.wave(rig.p("Body"), "localScale.y", 1.0, 0.012, cycles=2)
    c.wave(rig.p("Body"), "localScale.x", 1.0, -0.006, cycles=2)
    c.wave(rig.p("Head"), "localEulerAngles.z", 0.0, 3.0, cycles=1)
    c.wave(rig.p("Head"), "localEulerAngles.x", 0.0, 1.5, cycles=2, phase=0.25)
    # a glance to one side and back: the eyes follow this bone's local z and y
    ez, ey = rig.z("EyeTarget"), rig.y("EyeTarget")
    c.keys(rig.p("EyeTarget"), "localPosition.z", [(0, ez), (1.2, ez), (1.5, ez + 0.0003), (2.4, ez + 0.0003),
                                                    (2.7, ez - 0.0002), (3.4, ez - 0.0002), (3.7, ez), (length, ez)])
    c.keys(rig.p("EyeTarget"), "localPosition.y", [(0, ey), (1.5, ey), (1.8, ey + 0.0015), (2.4, ey + 0.0015),
                                                    (2.7, ey), (length, ey)])
    for arm, s in (("ArmL", 1), ("ArmR", -1)):
        if rig.has(arm):
            c.wave(rig.p(arm), "localEulerAngles.z", 0.0, 2.0 * s, cycles=2)
    for ear, s in (("EarL", 1), ("EarR", -1)):
        if rig.has(ear):
            c.wave(rig.p(ear), "localEulerAngles.x", 0.0, 4.0, cycles=1, phase=0.5 if s > 0 else 0.0)
    if rig.has("Tail"):
        c.wave(rig.p("Tail"), "localEulerAngles.y", 0.0, 8.0, cycles=2)
    for wing, s in (("WingL", 1), ("WingR", -1)):
        if rig.has(wing):
            c.wave(rig.p(wing), "localEulerAngles.z", 0.0, 3.0 * s, cycles=2)
    return c


def talk(rig, length=1.2):
    c = Clip("Talk", length, True)
    c.wave(rig.p("Head"), "localEulerAngles.x", 0.0, 6.0, cycles=2)
    c.wave(rig.p("Head"), "localEulerAngles.z", 0.0, 4.0, cycles=1)
    c.wave(rig.p("Body"), "localPosition.y", rig.y("Body"), 0.008 * rig.y("Head") / 0.5, cycles=2, phase=0.25)
    for arm, s in (("ArmL", 1), ("ArmR", -1)):
        if rig.has(arm):
            c.wave(rig.p(arm), "localEulerAngles.x", -12.0, 10.0 * s, cycles=1)
    for wing, s in (("WingL", 1), ("WingR", -1)):
        if rig.has(wing):
            c.wave(rig.p(wing), "localEulerAngles.z", -10.0 * s, 10.0 * s, cycles=2)
    return c


def walk(rig, length=0.8, carry=False):
    c = Clip("Walk", length, True)
    lift = 0.02 * rig.y("Head") / 0.8
    c.wave(rig.p("Body"), "localPosition.y", rig.y("Body") + lift / 2, lift / 2, cycles=2, phase=0.25)
    c.wave(rig.p("Body"), "localEulerAngles.z", 0.0, 4.0, cycles=1)
    c.wave(rig.p("Body"), "localEulerAngles.y", 0.0, 5.0, cycles=1, phase=0.25)
    c.wave(rig.p("Head"), "localEulerAngles.z", 0.0, -3.0, cycles=1)
    for leg, s in (("LegL", 1), ("LegR", -1)):
        if rig.has(leg):
            c.wave(rig.p(leg), "localEulerAngles.x", 0.0, 24.0 * s, cycles=1)
    for arm, s in (("ArmL", 1), ("ArmR", -1)):
        if rig.has(arm):
            c.wave(rig.p(arm), "localEulerAngles.x", 0.0, (4.0 if carry else 18.0) * -s, cycles=1)
    if rig.has("Tail"):
        c.wave(rig.p("Tail"), "localEulerAngles.y", 0.0, 12.0, cycles=1)
    return c


def celebrate(rig, length=1.0):
    c = Clip("Celebrate", length, True)
    h = 0.12 * rig.y("Head") / 0.8
    up = [(0, 0), (0.15, -h * 0.15), (0.45, h), (0.75, 0.0), (0.85, -h * 0.1), (length, 0)]
    c.keys(rig.p("Body"), "localPosition.y", [(t, rig.y("Body") + v) for t, v in up])
    for leg in ("LegL", "LegR"):
        if rig.has(leg):
            c.keys(rig.p(leg), "localPosition.y", [(t, rig.y(leg) + v) for t, v in up])
    for arm, s in (("ArmL", 1), ("ArmR", -1)):
        if rig.has(arm):
            c.keys(rig.p(arm), "localEulerAngles.z", [(0, -60 * s), (0.45, -140 * s), (0.75, -70 * s), (length, -60 * s)])
            c.keys(rig.p(arm), "localEulerAngles.x", [(0, -20), (length, -20)])
    for wing, s in (("WingL", 1), ("WingR", -1)):
        if rig.has(wing):
            c.wave(rig.p(wing), "localEulerAngles.z", -30 * s, 30 * s, cycles=4)
    c.keys(rig.p("Head"), "localEulerAngles.x", [(0, 0), (0.45, -10), (0.75, 0), (length, 0)])
    return c


def bear_extra(rig):
    clips = []
    # the first scene: the bear wakes up, stretches and yawns, then stands ready with his pot
    c = Clip("StartScene01", 3.0, False)
    for arm, s in (("ArmL", 1), ("ArmR", -1)):
        c.keys(rig.p(arm), "localEulerAngles.z", [(0, 0), (0.8, -120 * s), (1.8, -125 * s), (2.6, 0), (3.0, 0)])
        c.keys(rig.p(arm), "localEulerAngles.x", [(0, 0), (0.8, 20), (1.8, 20), (2.6, 0), (3.0, 0)])
    c.keys(rig.p("Head"), "localEulerAngles.x", [(0, 0), (0.8, -18), (1.8, -20), (2.6, 0), (3.0, 0)])
    c.keys(rig.p("Body"), "localScale.y", [(0, 1), (0.8, 1.05), (1.8, 1.05), (2.6, 0.98), (3.0, 1)])
    clips.append(c)
    # the collapse: a wobble, then down onto his bottom and over onto his back
    collapsed = {"Body.y": 0.15, "Body.x": -28.0, "Head.x": 14.0, "Head.z": 18.0, "Leg.x": -80.0,
                 "Leg.y": 0.13, "Arm.z": -35.0}
    c = Clip("Collapse", 2.0, False)
    c.keys(rig.p("Body"), "localEulerAngles.z", [(0, 0), (0.25, 6), (0.5, -6), (0.75, 3), (1.0, 0), (2.0, 0)])
    c.keys(rig.p("Body"), "localEulerAngles.x", [(0, 0), (0.9, 0), (1.35, 10), (1.8, collapsed["Body.x"] - 4), (2.0, collapsed["Body.x"])])
    c.keys(rig.p("Body"), "localPosition.y", [(0, rig.y("Body")), (0.9, rig.y("Body")), (1.35, collapsed["Body.y"]), (2.0, collapsed["Body.y"])])
    c.keys(rig.p("Head"), "localEulerAngles.x", [(0, 0), (1.3, 8), (2.0, collapsed["Head.x"])])
    c.keys(rig.p("Head"), "localEulerAngles.z", [(0, 0), (1.6, 0), (2.0, collapsed["Head.z"])])
    for leg, s in (("LegL", 1), ("LegR", -1)):
        c.keys(rig.p(leg), "localEulerAngles.x", [(0, 0), (0.9, 0), (1.35, -60), (2.0, collapsed["Leg.x"])])
        c.keys(rig.p(leg), "localPosition.y", [(0, rig.y(leg)), (0.9, rig.y(leg)), (1.35, collapsed["Leg.y"]), (2.0, collapsed["Leg.y"])])
    for arm, s in (("ArmL", 1), ("ArmR", -1)):
        c.keys(rig.p(arm), "localEulerAngles.z", [(0, 0), (0.5, -25 * s), (1.35, -50 * s), (2.0, collapsed["Arm.z"] * s)])
    clips.append(c)

    def hold(name, length, loop, breathe):
        k = Clip(name, length, loop)
        k.keys(rig.p("Body"), "localEulerAngles.x", [(0, collapsed["Body.x"]), (length, collapsed["Body.x"])])
        k.keys(rig.p("Body"), "localPosition.y", [(0, collapsed["Body.y"]), (length, collapsed["Body.y"])])
        k.keys(rig.p("Head"), "localEulerAngles.x", [(0, collapsed["Head.x"]), (length, collapsed["Head.x"])])
        k.keys(rig.p("Head"), "localEulerAngles.z", [(0, collapsed["Head.z"]), (length, collapsed["Head.z"])])
        for leg in ("LegL", "LegR"):
            k.keys(rig.p(leg), "localEulerAngles.x", [(0, collapsed["Leg.x"]), (length, collapsed["Leg.x"])])
            k.keys(rig.p(leg), "localPosition.y", [(0, collapsed["Leg.y"]), (length, collapsed["Leg.y"])])
        for arm, s in (("ArmL", 1), ("ArmR", -1)):
            k.keys(rig.p(arm), "localEulerAngles.z", [(0, collapsed["Arm.z"] * s), (length, collapsed["Arm.z"] * s)])
        if breathe:
            k.wave(rig.p("Body"), "localScale.y", 1.0, 0.02, cycles=1)
        return k

    clips.append(hold("Collapsed", 4.0, True, True))
    # the revival: he sits up, gets back on his feet and gives a happy little hop
    c = Clip("Revival", 2.4, False)
    c.keys(rig.p("Body"), "localEulerAngles.x", [(0, collapsed["Body.x"]), (0.7, -20), (1.3, 0), (2.4, 0)])
    c.keys(rig.p("Body"), "localPosition.y", [(0, collapsed["Body.y"]), (0.7, collapsed["Body.y"] + 0.02), (1.3, rig.y("Body")),
                                              (1.7, rig.y("Body") + 0.08), (2.0, rig.y("Body")), (2.4, rig.y("Body"))])
    c.keys(rig.p("Head"), "localEulerAngles.x", [(0, collapsed["Head.x"]), (1.0, 0), (2.4, 0)])
    c.keys(rig.p("Head"), "localEulerAngles.z", [(0, collapsed["Head.z"]), (1.0, -6), (1.6, 4), (2.4, 0)])
    for leg, s in (("LegL", 1), ("LegR", -1)):
        c.keys(rig.p(leg), "localEulerAngles.x", [(0, collapsed["Leg.x"]), (0.7, -50), (1.3, 0), (2.4, 0)])
        c.keys(rig.p(leg), "localPosition.y", [(0, collapsed["Leg.y"]), (0.7, collapsed["Leg.y"] + 0.02), (1.3, rig.y(leg)),
                                               (1.7, rig.y(leg) + 0.08), (2.0, rig.y(leg)), (2.4, rig.y(leg))])
    for arm, s in (("ArmL", 1), ("ArmR", -1)):
        c.keys(rig.p(arm), "localEulerAngles.z", [(0, collapsed["Arm.z"] * s), (1.3, -30 * s), (1.7, -110 * s), (2.4, 0)])
    clips.append(c)
    return clips


def raccoon_extra(rig):
    clips = []
    ready = {"x": -55.0, "y": 0.0}
    # raise both paws to the chest, ready to clap
    c = Clip("StartClapLoop", 0.8, False)
    for arm, s in (("ArmL", 1), ("ArmR", -1)):
        c.keys(rig.p(arm), "localEulerAngles.x", [(0, 0), (0.6, ready["x"]), (0.8, ready["x"])])
        c.keys(rig.p(arm), "localEulerAngles.y", [(0, 0), (0.6, 0), (0.8, 0)])
    c.keys(rig.p("Head"), "localEulerAngles.x", [(0, 0), (0.4, -8), (0.8, 0)])
    clips.append(c)
    # one clap led by one paw: it swings in to meet the other, which comes a little way too.
    # The paws meet on frame 7 of 15.
    for lead, name in (("ArmL", "LeftClap"), ("ArmR", "RightClap")):
        c = Clip(name, 0.5, True)
        for arm, s in (("ArmL", 1), ("ArmR", -1)):
            swing = 24.0 if arm == lead else 10.0
            c.keys(rig.p(arm), "localEulerAngles.x", [(0, ready["x"]), (0.5, ready["x"])])
            c.keys(rig.p(arm), "localEulerAngles.y", [(0, 0), (7 / FPS, swing * s), (0.5, 0)])
        c.keys(rig.p("Body"), "localEulerAngles.z", [(0, 0), (7 / FPS, 3 if lead == "ArmL" else -3), (0.5, 0)])
        c.keys(rig.p("Head"), "localEulerAngles.x", [(0, 0), (7 / FPS, 6), (0.5, 0)])
        clips.append(c)
    return clips


def fox_extra(rig):
    c = Clip("JumpOut", 1.0, False)
    y = rig.y("Body")
    c.keys(rig.p("Body"), "localPosition.y", [(0, y), (0.15, y - 0.03), (0.45, y + 0.18), (0.75, y), (0.85, y - 0.02), (1.0, y)])
    for leg in ("LegL", "LegR"):
        ly = rig.y(leg)
        c.keys(rig.p(leg), "localPosition.y", [(0, ly), (0.15, ly - 0.03), (0.45, ly + 0.18), (0.75, ly), (0.85, ly - 0.02), (1.0, ly)])
    for arm, s in (("ArmL", 1), ("ArmR", -1)):
        c.keys(rig.p(arm), "localEulerAngles.z", [(0, 0), (0.45, -150 * s), (0.8, -140 * s), (1.0, -30 * s)])
    c.keys(rig.p("Head"), "localEulerAngles.x", [(0, 0), (0.45, -10), (1.0, 0)])
    shake = Clip("Shake", 0.8, False)
    shake.keys(rig.p("Head"), "localEulerAngles.y", [(i * 0.1, (18 if i % 2 else -18) * (1 - i / 8) if 0 < i < 8 else 0) for i in range(9)])
    shake.keys(rig.p("Body"), "localEulerAngles.z", [(i * 0.1, (4 if i % 2 else -4) * (1 - i / 8) if 0 < i < 8 else 0) for i in range(9)])
    return [c, shake]


def rabbit_extra(rig):
    c = Clip("EarTwitch", 0.6, False)
    for ear, s in (("EarL", 1), ("EarR", -1)):
        delay = 0.0 if s > 0 else 0.1
        c.keys(rig.p(ear), "localEulerAngles.z", [(0, 0), (0.08 + delay, -18 * s), (0.16 + delay, 6 * s), (0.26 + delay, -10 * s),
                                                  (0.4 + delay, 0), (0.6, 0)])
    return [c]


def bird_extra(rig):
    c = Clip("Sing", 1.6, False)
    c.keys(rig.p("Head"), "localEulerAngles.x", [(0, 0), (0.2, -25), (0.7, -22), (0.9, 0), (1.0, -25), (1.4, -22), (1.6, 0)])
    for wing, s in (("WingL", 1), ("WingR", -1)):
        c.keys(rig.p(wing), "localEulerAngles.z", [(0, 0), (0.2, -25 * s), (0.35, 0), (0.5, -25 * s), (0.7, 0), (1.6, 0)])
    c.keys(rig.p("Tail"), "localEulerAngles.x", [(0, 0), (0.3, -20), (0.8, 0), (1.2, -20), (1.6, 0)])
    return [c]


def skunk_extra(rig):
    c = Clip("Giggle", 1.2, False)
    y = rig.y("Body")
    c.keys(rig.p("Body"), "localPosition.y", [(i * 0.15, y + (0.015 if i % 2 else 0.0)) for i in range(9)])
    c.keys(rig.p("Tail"), "localEulerAngles.z", [(i * 0.15, (10 if i % 2 else -10) if 0 < i < 8 else 0) for i in range(9)])
    c.keys(rig.p("Head"), "localEulerAngles.z", [(0, 0), (0.3, 10), (0.9, 10), (1.2, 0)])
    return [c]


def clips_for(name, rig):
    clips = [idle(rig), talk(rig), walk(rig, carry=(name == "Bear")), celebrate(rig)]
    extra = {"Bear": bear_extra, "Raccoon": raccoon_extra, "Fox": fox_extra, "Rabbit": rabbit_extra,
             "RedBird": bird_extra, "Skunk": skunk_extra}
    clips += extra[name](rig)
    return clips


def _trigger(name):
    return [{"parameter": name, "mode": "If"}]


def controller_for(name, clips):
    base = "Animations/%s/" % name
    params = [{"name": "SceneIndex", "type": "int", "default": 0}]
    params += [{"name": t, "type": "trigger"} for t in TRIGGERS]
    if name == "Raccoon":
        params.append({"name": "LeftClap", "type": "bool", "default": False})
    names = {c.name for c in clips}

    def state(n, transitions=None, clip=None):
        s = {"name": n, "clip": base + (clip or n)}
        if transitions:
            s["transitions"] = transitions
        return s

    back = [{"to": "Idle", "hasExitTime": True, "exitTime": 1}]
    states = []
    any_state = [{"to": "Idle", "conditions": _trigger("Stop"), "canTransitionToSelf": False},
                 {"to": "Talk", "conditions": _trigger("Talk"), "canTransitionToSelf": False},
                 {"to": "Walk", "conditions": _trigger("Walk"), "canTransitionToSelf": False},
                 {"to": "Celebrate", "conditions": _trigger("Celebrate"), "canTransitionToSelf": False}]
    if name == "Bear":
        # The clap scene (index 3) opens with the bear still asleep from the fright of scene 3.
        states.append(state("Entry", [{"to": "Collapsed", "conditions": [{"parameter": "SceneIndex", "mode": "Equals", "threshold": 3}]},
                                      {"to": "Idle", "hasExitTime": True, "exitTime": 0}], clip="Idle"))
    states += [state("Idle"), state("Talk"), state("Walk"), state("Celebrate")]
    if name == "Bear":
        states += [state("StartScene01", back), state("Collapse", [{"to": "Collapsed", "hasExitTime": True, "exitTime": 1}]),
                   state("Collapsed"), state("Revival", back)]
        any_state += [{"to": "StartScene01", "conditions": _trigger("StartScene01"), "canTransitionToSelf": False},
                      {"to": "Collapse", "conditions": _trigger("Collapse"), "canTransitionToSelf": False},
                      {"to": "Revival", "conditions": _trigger("Revive"), "canTransitionToSelf": False}]
    if name == "Raccoon":
        # The paw that leads the first clap follows "LeftClap".
        states += [state("StartClapLoop", [
            {"to": "LeftClap", "hasExitTime": True, "exitTime": 1, "conditions": [{"parameter": "LeftClap", "mode": "If"}]},
            {"to": "RightClap", "hasExitTime": True, "exitTime": 1, "conditions": [{"parameter": "LeftClap", "mode": "IfNot"}]}]),
            # Once clapping, the paws take turns on their own: the flip of "LeftClap" on a clap's
            # frame can land on two game frames in a row (a 30 fps frame spans one or two at 60),
            # so the turns cannot wait for it.
            state("LeftClap", [{"to": "RightClap", "hasExitTime": True, "exitTime": 0.99}]),
            state("RightClap", [{"to": "LeftClap", "hasExitTime": True, "exitTime": 0.99}])]
        any_state.append({"to": "StartClapLoop", "conditions": _trigger("StartClapLoop"), "canTransitionToSelf": False})
    for extra, trigger in (("JumpOut", "JumpOut"), ("Shake", "Shake"), ("EarTwitch", "EarTwitch"), ("Sing", "Sing"),
                           ("Giggle", "Giggle")):
        if extra in names:
            states.append(state(extra, back))
            any_state.append({"to": extra, "conditions": _trigger(trigger), "canTransitionToSelf": False})
    return {"parameters": params,
            "layers": [{"name": "Base Layer", "defaultState": states[0]["name"], "states": states, "anyState": any_state}]}
