"""Materials and the eye and mouth expression files, as the engine's data assets."""
import textures as tx

ANIMAL_NAMES = ["Bear", "Fox", "Raccoon", "Rabbit", "RedBird", "Skunk"]
EYES_OF = {"Bear": "Iris"}  # the bear's eye slot is its iris material
STANDARD_CELL = {"Bear": (0, 0), "Fox": (1, 0), "Raccoon": (0, 1), "Rabbit": (1, 1), "RedBird": (0, 2),
                 "Skunk": (1, 2)}
CLOSED, HAPPY, DARK_BLUE, ASTONISHED, CLOSED_LIGHT = (0, 3), (1, 3), (0, 4), (1, 4), (1, 5)


def _round(v):
    return round(v, 4) + 0.0


def character(texture="Art/Palette", extra=None):
    floats = {"_GradeValue": 6, "_Emission_Intensity": 1, "_Fresnel": 0, "_Saturation": 1}
    props = {"floats": floats}
    if extra:
        for kind, values in extra.items():
            props.setdefault(kind, {}).update(values)
    return {"type": "Material", "shader": "Brambleton/Character", "mainTexture": texture, "properties": props}


def mouth(front, back=None):
    # The two-sided mouth shader is also the cut-out, graded mouth of every character: with the
    # same image on both sides it does not matter which side the camera is on.
    return {"type": "Material", "shader": "Brambleton/MouthCameraAngleDependant",
            "mainTexture": "Art/Mouths/" + front,
            "properties": {"floats": {"_GradeValue": 6},
                           "textures": {"_BackTex": "Art/Mouths/" + (back or front)},
                           "vectors": {"_ForwardPoint": [0, 0, 0, 1], "_ForwardNormal": [1, 0, 0, 0]}}}


def eyes(offset=(0, 0)):
    return {"type": "Material", "shader": "Brambleton/Eyes", "mainTexture": "Art/Eyes",
            "mainTextureOffset": [offset[0], offset[1]],
            "properties": {"vectors": {"_OffsetLeft": [0, 0, 0, 0], "_OffsetRight": [0, 0, 0, 0]}}}


def materials():
    out = []
    for name in ANIMAL_NAMES:
        out.append((name + "/Body", character()))
        if name == "RedBird":
            out.append((name + "/Beak", character()))
        else:
            for expression in ("Happy", "Sad", "Astonished"):
                back = "Happy" if (name == "Fox" and expression == "Astonished") else None
                out.append((name + "/Mouth" + expression, mouth(expression, back)))
        if name == "Bear":
            out.append(("Bear/Iris", eyes((0, -tx.BEAR_IRIS_OFFSET))))
        else:
            out.append((name + "/Eyes", eyes()))
    out.append(("Props/HoneyPot", character()))
    out.append(("Props/Drum", character()))
    out.append(("Scenery/Bush", character()))
    out.append(("Scenery/BackdropBush", character()))
    out.append(("Scenery/BackdropTree", character()))
    out.append(("Scenery/Tree", character(extra={"colors": {"_DetailColor": [1, 1, 1, 1]},
                                                  "textures": {"_DetailMask": "Art/PaletteDetailMask"}})))
    out.append(("Scenery/Ground", character()))
    out.append(("Scenery/Sky", {"type": "Material", "shader": "Unlit/Texture", "mainTexture": "Art/Sky"}))
    out.append(("NavigationArrow", {"type": "Material", "shader": "Brambleton/Highlight", "color": [1, 1, 1, 1],
                                    "properties": {"floats": {"_Emission_Intensity": 1, "_Fresnel": 0,
                                                              "_Saturation": 1}}}))
    return out


def gltf_materials(figure):
    """The glTF materials of a figure, in first-use order, named after their engine assets.

    They carry a plain colour only: the model loader keeps images inside the model's folder, and
    the game puts the material assets in their place anyway (the prefabs' overrides)."""
    seen = []
    for node in figure.root.walk():
        for p in node.primitives:
            if p.material not in seen:
                seen.append(p.material)
    out = []
    for name in seen:
        entry = {"name": name, "color": (0.8, 0.8, 0.8, 1)}
        if "Mouth" in name:
            entry = {"name": name, "color": (0.36, 0.09, 0.09, 1), "double_sided": True}
        elif name.endswith("/Eyes") or name.endswith("/Iris"):
            entry = {"name": name, "color": (0.1, 0.08, 0.08, 1)}
        elif name.endswith("/Sky"):
            entry = {"name": name, "color": (0.6, 0.78, 0.95, 1), "double_sided": True}
        elif name == "Materials/NavigationButton":
            entry = {"name": name, "color": (1, 0.85, 0.3, 1)}
        elif name == "Materials/NavigationArrow":
            entry = {"name": name, "color": (1, 1, 1, 1)}
        out.append(entry)
    return out


def _expression(name, cell, movement, blink):
    o = tx.cell_offset(*cell)
    return {"expressionID": name, "offset": [_round(o[0]), _round(o[1])], "enableMovement": movement,
            "blinkEnabled": blink is not None, "blinkAnimationID": blink or ""}


def eye_expressions(name):
    items = [_expression("Standard", STANDARD_CELL[name], True, "Blink"),
             # the skunk's black fur needs a light lash line to show the blink
             _expression("Blink", CLOSED_LIGHT if name == "Skunk" else CLOSED, False, None),
             _expression("Happy", HAPPY, False, None),
             _expression("Astonished", ASTONISHED, True, "Blink")]
    if name == "Bear":
        items.append(_expression("DarkBlueEyes", DARK_BLUE, False, None))
    return {"type": "Corvane.Brambleton.EyesExpressionFile", "eyesExpressions": items}


def mouth_expressions(name):
    items = []
    for expression in ("Happy", "Sad", "Astonished"):
        items.append({"Expression": expression, "Material": "Materials/%s/Mouth%s" % (name, expression),
                      "IsBiMouth": name == "Fox" and expression == "Astonished"})
    return {"type": "Corvane.Brambleton.MouthExpressionFile", "mouthExpressions": items}


def expression_files():
    out = []
    for name in ANIMAL_NAMES:
        out.append(("Characters/%s/EyeExpressions" % name, eye_expressions(name)))
        if name in ("Bear", "Fox"):
            out.append(("Characters/%s/MouthExpressions" % name, mouth_expressions(name)))
    return out
