"""The menu scene (Scenes/Menu.scene.json), written from the table's languages and the sizes of the
generated art, so that a new language gets its overlay button and its art asset in the menu's
list from the same run that draws its pictures.

Layout: one overlay canvas on a 1280 x 720 reference (origin in the centre). Everything a child
needs sits within 960 x 720, so a 4:3 screen cuts nothing off; corner controls are anchored to
their corners. Every text is at least TEXT_MIN canvas pixels (1.5 degrees when the 720 pixels of
the screen span 24 degrees: a phone held at 35-40 cm).
"""

FONT = "Fonts/Comfortaa-Bold"
TEXT_MIN = 46
BROWN = [0.42, 0.259, 0.149, 1]
CREAM = [1, 0.969, 0.886, 1]
DIM = [0.25, 0.16, 0.08, 0.45]
MENU = "#menuCanvas"


def rect(size, pos=(0, 0), anchor=(0.5, 0.5), pivot=(0.5, 0.5), stretch=False):
    if stretch:
        return {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}
    return {"type": "RectTransform", "anchorMin": list(anchor), "anchorMax": list(anchor), "pivot": list(pivot),
            "anchoredPosition": list(pos), "sizeDelta": list(size)}


def obj(oid, name, components, children=None, active=True, scale=None):
    o = {"id": oid, "name": name}
    if not active:
        o["active"] = False
    if scale is not None:
        o["transform"] = {"scale": [scale, scale, scale]}
    o["components"] = components
    if children:
        o["children"] = children
    return o


def image(sprite=None, color=None, raycast=False, preserve=False):
    c = {"type": "Image"}
    if sprite:
        c["sprite"] = sprite
    if color:
        c["color"] = color
    if not raycast:
        c["raycastTarget"] = False
    if preserve:
        c["preserveAspect"] = True
    return c


def text(value, size=TEXT_MIN, color=None, align="MiddleCenter", key=None):
    """A plain UI text in the menu's font; `key` names its language-table row."""
    if size < TEXT_MIN:
        raise ValueError("menu texts stay readable: at least %d canvas pixels, not %d" % (TEXT_MIN, size))
    c = {"type": "Text", "text": value, "font": FONT, "fontSize": size, "color": color or BROWN,
         "alignment": align, "raycastTarget": False, "verticalOverflow": "Overflow"}
    return c


def button(calls, target=None):
    c = {"type": "Button", "onClick": [dict(call) for call in calls]}
    if target:
        c["targetGraphic"] = target
    return c


def call(target, operation, arg=None):
    c = {"call": "%s/%s" % (target, operation)}
    if arg is not None:
        c["arg"] = arg
    return c


LABELS = {}  # label object id -> its language-table key, for wire_labels()


def label(oid, name, key, english, size, pos, width, height=None, align="MiddleCenter", color=None, rich=False):
    """A label showing `key`'s text; `english` is what it shows before its localizer runs."""
    LABELS[oid] = (key, rich)
    lines = max(1, int(height or 0) // int(size * 1.2))
    shown = text(english, size, color, align)
    if rich:  # the VR slider's label: the menu switches its key and redraws it
        shown = {"type": "RichTextLabel", "text": english, "font": FONT, "fontSize": size, "color": shown["color"],
                 "alignment": align, "raycastTarget": False}
    return obj(oid, name, [rect((width, height or size * 1.4 * lines), pos), shown])


def close_button(oid, calls, pos):
    return obj(oid, "Close", [rect((96, 96), pos), image("Art/Menu/CloseButton", raycast=True),
                              button(calls, "#" + oid)])


def popup_card(oid, name, children, size=(900, 460), active=False):
    return obj(oid, name, [rect(size), image("Art/Menu/Panel", raycast=True)], children, active=active)


# The earlier-app tab: shut, only its storybook shows at the left edge; open, the whole tab.
TAB_SHUT_X = -100
TAB_OPEN_X = 240
TAB_SLIDE = 0.35


def earlier_app_animation():
    """The tab's slide clips and their controller, by resource path. Each clip ends by making the
    button take clicks again (the menu makes it non-interactable on every click)."""
    def clip(name, x0, x1):
        return {"name": name, "length": TAB_SLIDE, "loop": False,
                "curves": [{"path": "", "property": "localPosition.x", "keys": [[0, x0], [TAB_SLIDE, x1]]}],
                "events": [{"time": TAB_SLIDE, "operation": "SetInteractable", "arg": True}]}
    controller = {
        "parameters": [{"name": "OpenButton", "type": "trigger"}, {"name": "CloseButton", "type": "trigger"}],
        "layers": [{"name": "Base Layer", "defaultState": "Shut", "states": [
            {"name": "Shut", "transitions": [
                {"to": "OpenButton", "conditions": [{"parameter": "OpenButton", "mode": "If"}]}]},
            {"name": "OpenButton", "clip": "Animations/Menu/OpenButton", "transitions": [
                {"to": "CloseButton", "conditions": [{"parameter": "CloseButton", "mode": "If"}]}]},
            {"name": "CloseButton", "clip": "Animations/Menu/CloseButton", "transitions": [
                {"to": "OpenButton", "conditions": [{"parameter": "OpenButton", "mode": "If"}]}]}]}]}
    return {"Animations/Menu/OpenButton.anim.json": clip("OpenButton", TAB_SHUT_X, TAB_OPEN_X),
            "Animations/Menu/CloseButton.anim.json": clip("CloseButton", TAB_OPEN_X, TAB_SHUT_X),
            "Controllers/Menu/EarlierAppButton.controller.json": controller}


def build(languages, table, art, shared_sizes):
    """art: per language its asset path and the sizes of its pictures; shared_sizes: sizes of the
    pictures every language shares, by name."""
    LABELS.clear()
    LABELS.update({"creditsText": ("CREDITS_LIST_KEY", False), "disclaimerText": ("CREDITS_DISCLAIMER_KEY", False),
                   "creditsTitle": ("CREDITS_TITLE_KEY", False)})
    first = languages[0]
    def t(key):  # a label's text as written, shown until its localizer runs
        return table.get(key, {}).get(first, key).replace("\\n", "\n")
    a = art[first]
    s = shared_sizes
    title_1, title_2 = a["title_1"], a["title_2"]

    # --- the menu proper -------------------------------------------------------------------
    # Each title's rectangle holds the widest and tallest of its pictures in any language; the
    # picture keeps its proportions inside it.
    def room(title):
        return [max(art[lang][title]["size"][i] for lang in languages) for i in (0, 1)]
    titles = [
        obj("title_1", "Title 1", [rect(room("title_1"), title_1["pos"]), image(title_1["sprite"], preserve=True)]),
        obj("title_2", "Title 2", [rect(room("title_2"), title_2["pos"]), image(title_2["sprite"], preserve=True)]),
        obj("title_3", "Title 3", [rect(s["TitleBird"], a["title_3Pos"]), image("Art/Menu/TitleBird")], scale=2),
        obj("title_4", "Title 4", [rect(s["TitleHoneyPot"], a["title_4Pos"]), image("Art/Menu/TitleHoneyPot")], scale=2),
    ]
    start = obj("startButton", "Start Button",
                [rect((380, 180), (0, -75)), image("Art/Menu/PlayButtonBackground", raycast=True),
                 button([], "#startButton")],
                [obj("playButtonContent", "Content", [rect((342, 162), (4, 2)), image(a["play"])])])
    language_button = obj("changeLanguageButton", "Language Button",
                          [rect((300, 94), (-170, -68), anchor=(1, 1)),
                           image("Art/Menu/LanguageButtonBackground", a["color"], raycast=True),
                           button([], "#changeLanguageButton")],
                          [obj("languageButtonContent", "Content", [rect((270, 81)), image(a["language"])])])
    credits_button = obj("creditsButton", "Credits Button",
                         [rect((110, 110), (80, -70), anchor=(0, 1)), image("Art/Menu/CreditsButton", raycast=True),
                          button([], "#creditsButton")])
    # The earlier-app button is a tab that slides out of the left edge: its holder is anchored
    # to the corner, so the slide clips move it in the holder's own space on any screen.
    old_button = obj("oldButtonCanvas", "Earlier App", [rect((480, 170), (0, 0), anchor=(0, 0), pivot=(0, 0)),
                                                         {"type": "PanelGroup"}],
                     [obj("openLinkButton", "Earlier App Button",
                          [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0.5, 0.5],
                            "anchoredPosition": [TAB_SHUT_X, 85], "sizeDelta": [480, 140]},
                           image("Art/Menu/EarlierAppButton", raycast=True), button([], "#openLinkButton"),
                           {"type": "Animator", "controller": "Controllers/Menu/EarlierAppButton"}],
                          [label("earlierAppLabel", "Label", "EARLIER_APP_BUTTON_TEXT_KEY",
                                 t("EARLIER_APP_BUTTON_TEXT_KEY"), TEXT_MIN, (-60, 0), 320, 120)])])
    slider = obj("VRSlider", "VR Slider",
                 [rect((220, 96), (-150, 80), anchor=(1, 0)), {"type": "PanelGroup"},
                  {"type": "Slider", "minValue": 0, "maxValue": 1, "wholeNumbers": True, "value": 1,
                   "targetGraphic": "#sliderButtonImage", "handleRect": "#sliderButtonImage"}],
                 [obj("sliderBarImage", "Bar", [rect((0, 0), stretch=True),
                                                image("Art/Menu/SliderBar", [0.56, 0.83, 0.96, 1], raycast=True)]),
                  obj("handleArea", "Handle Slide Area",
                      [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-96, 0]}],
                      [obj("sliderButtonImage", "Knob",
                           [{"type": "RectTransform", "anchorMin": [1, 0], "anchorMax": [1, 1], "sizeDelta": [96, 0]},
                            image("Art/Menu/SliderKnob", raycast=True)],
                           [obj("sliderButtonContentImage", "Icon", [rect((64, 64)), image("Art/Menu/KnobViewer")])])]),
                  # room for two lines: the longer of the two texts wraps in some languages
                  obj("vrLabelBand", "Label Band", [rect((420, 124), (-330, 0)),
                                                    image("Art/Menu/SliderBar", [1, 0.969, 0.886, 0.9])],
                      [label("vrLabel", "Label", "VRSLIDER_ON_TEXT_KEY", t("VRSLIDER_ON_TEXT_KEY"), TEXT_MIN,
                             (-30, 0), 340, 112, "MiddleRight", rich=True)])])
    menu = [obj("backdrop", "Backdrop", [rect((0, 0), stretch=True), image("Art/Menu/Backdrop")])] + titles + [
        start, language_button, credits_button, old_button, slider]

    # --- the popup panel: popups 1 to 3 and the safety gate share it --------------------------
    ok = lambda oid, key, calls, pos=(0, -150): obj(oid, "Button", [rect((300, 110), pos),
                                                                    image("Art/Menu/OkButton", raycast=True),
                                                                    button(calls, "#" + oid)],
                                                    [label(oid + "Label", "Label", key, t(key), 50, (0, 4), 280, None,
                                                           color=CREAM)])
    popup_1 = popup_card("popup_1", "Popup 1 First Opening", [
        label("popup1Text", "Text", "POPUP_FIRST_OPENING_TEXT_KEY", t("POPUP_FIRST_OPENING_TEXT_KEY"), TEXT_MIN,
              (0, 60), 820, 250),
        ok("popup1Ok", "POPUP_OK_BUTTON_KEY", [])])
    popup_2 = popup_card("popup_2", "Popup 2 Viewer", [
        obj("popup2Picture", "Picture", [rect(s["PhoneIntoViewer"], (-270, 50)), image("Art/Menu/PhoneIntoViewer")]),
        label("popup2Text", "Text", "POPUP_VR_TEXT_KEY", t("POPUP_VR_TEXT_KEY"), TEXT_MIN, (125, 40), 470, 250),
        ok("popup_2Button", "POPUP_READY_BUTTON_KEY", []),
        close_button("popup2Close", [], (395, 175))])
    popup_3 = popup_card("popup_3", "Popup 3 Play", [
        label("popup3Text", "Text", "POPUP_PLAY_TEXT_KEY", t("POPUP_PLAY_TEXT_KEY"), 54, (0, 120), 760, 130),
        obj("popup_3Button", "Play Button", [rect(a["popup_play_size"], (0, -70)), image(a["popup_play"], raycast=True),
                                             button([], "#popup_3Button")]),
        close_button("popup3Close", [], (395, 175))])
    safety = popup_card("safetyPopup", "Safety Popup", [
        label("safetyTitle", "Title", "SAFETY_TITLE_KEY", t("SAFETY_TITLE_KEY"), 54, (0, 160), 700),
        obj("safetyPicture", "Picture", [rect(s["TwoFingerSwipe"], (-300, -40)), image("Art/Menu/TwoFingerSwipe")]),
        label("safetyText", "Text", "SAFETY_POPUP_TEXT_KEY", t("SAFETY_POPUP_TEXT_KEY"), TEXT_MIN, (110, -40), 580, 260),
        close_button("safetyClose", [], (395, 175))])
    popup_panel = obj("popup_CanvasGroup", "Popup Panel",
                      [rect((0, 0), stretch=True), {"type": "PanelGroup", "alpha": 0}],
                      [obj("offScreen", "Off Screen", [rect((0, 0), stretch=True), image(color=DIM, raycast=True),
                                                       button([], "#offScreen")]),
                       popup_1, popup_2, popup_3, safety], active=False)

    # --- the language overlay: one button per table language -----------------------------------
    columns = 1 if len(languages) <= 3 else 2
    rows = (len(languages) + columns - 1) // columns
    card_h = 170 + rows * 120
    buttons = []
    for i, lang in enumerate(languages):
        col, row = i % columns, i // columns
        x = 0 if columns == 1 else (-170 if col == 0 else 170)
        y = card_h / 2 - 150 - row * 120
        oid = "language" + "".join(ch for ch in lang if ch.isalnum())
        buttons.append(obj(oid, lang, [rect((300, 94), (x, y)),
                                       image("Art/Menu/LanguageButtonBackground", art[lang]["color"], raycast=True),
                                       button([], "#" + oid)],
                           [obj(oid + "Name", "Name", [rect((270, 81)), image(art[lang]["language"])])]))
    overlay = obj("languageOverlay", "Language Overlay",
                  [rect((0, 0), stretch=True), {"type": "PanelGroup", "alpha": 0, "interactable": False,
                                                "blocksRaycasts": False}],
                  [obj("languageOffScreen", "Off Screen", [rect((0, 0), stretch=True), image(color=DIM, raycast=True),
                                                           button([], "#languageOffScreen")]),
                   obj("languageCard", "Card", [rect((700, card_h)), image("Art/Menu/PanelLanguage", raycast=True)],
                       [label("languageTitle", "Title", "LANGUAGE_TITLE_KEY", t("LANGUAGE_TITLE_KEY"), 54,
                              (0, card_h / 2 - 60), 600)] + buttons +
                       [close_button("languageClose", [], (300, card_h / 2 - 50))])])

    # --- credits ------------------------------------------------------------------------------
    # A page of its own: scroll views do not clip, so the honey bars above and below the text
    # are drawn after it and frame what scrolls past them.
    bar = lambda oid, top: obj(oid, "Bar", [{"type": "RectTransform", "anchorMin": [0, 1 if top else 0],
                                             "anchorMax": [1, 1 if top else 0], "pivot": [0.5, 1 if top else 0],
                                             "sizeDelta": [0, 130 if top else 50]},
                                            image(color=[0.96, 0.72, 0.24, 1], raycast=True)])
    credits = obj("creditsCanvas", "Credits Panel",
                  [rect((0, 0), stretch=True), {"type": "PanelGroup", "alpha": 0}, image(color=CREAM, raycast=True)],
                  [obj("creditsScroll", "Scroll View",
                       [{"type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [0.5, 1], "pivot": [0.5, 1],
                         "anchoredPosition": [0, -130], "sizeDelta": [900, -180]},
                        image(color=[1, 1, 1, 0.01], raycast=True),
                        {"type": "ScrollRect", "content": "#creditsContent", "horizontal": False,
                         "movementType": "Clamped"}],
                       [obj("creditsContent", "Content",
                            [{"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
                              "sizeDelta": [0, 2800]}],
                            [obj("creditsText", "Credits Text",
                                 [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
                                   "sizeDelta": [-20, -40]},
                                  text(t("CREDITS_LIST_KEY"), TEXT_MIN, align="UpperCenter")]),
                             # (keys of the two credits texts: see wire_labels)
                             obj("disclaimerText", "Disclaimer",
                                 [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
                                   "sizeDelta": [-20, -40]},
                                  text(t("CREDITS_DISCLAIMER_KEY"), TEXT_MIN, align="UpperCenter")],
                                 active=False)])]),
                   bar("creditsTopBar", True), bar("creditsBottomBar", False),
                   obj("creditsTitle", "Title", [{"type": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1],
                                                  "anchoredPosition": [0, -65], "sizeDelta": [600, 90]},
                                                 text(t("CREDITS_TITLE_KEY"), 60)]),
                   obj("disclaimerButton", "Disclaimer Button",
                       [rect((100, 100), (-390, -65), anchor=(0.5, 1)), image("Art/Menu/InfoButton", raycast=True),
                        button([], "#disclaimerButton")]),
                   obj("creditsClose", "Close", [rect((100, 100), (390, -65), anchor=(0.5, 1)),
                                                 image("Art/Menu/CloseButton", raycast=True),
                                                 button([], "#creditsClose")])],
                  active=False)

    # --- the warning for devices without a gyroscope -----------------------------------------
    warning = obj("warningCanvas", "Warning Panel",
                  [rect((0, 0), stretch=True), {"type": "PanelGroup", "alpha": 0}],
                  [obj("warningDim", "Off Screen", [rect((0, 0), stretch=True), image(color=DIM, raycast=True)]),
                   obj("warningCanvasButton", "Card", [rect((900, 460)), image("Art/Menu/Panel", raycast=True),
                                                        button([], "#warningCanvasButton")],
                       [obj("warningPicture", "Picture", [rect(s["NoGyroscope"], (-300, 20)), image("Art/Menu/NoGyroscope")]),
                        label("warningText", "Text", "NO_GYRO_WARNING_KEY", t("NO_GYRO_WARNING_KEY"), TEXT_MIN,
                              (110, 10), 600, 400)])],
                  active=False)

    cover = obj("fadeImageCanvas", "Cover Panel",
                [rect((0, 0), stretch=True), {"type": "PanelGroup", "alpha": 0, "blocksRaycasts": False},
                 image(color=[0, 0, 0, 1])])

    canvas = obj("menuCanvas", "Menu Canvas",
                 [{"type": "RectTransform"}, {"type": "Canvas", "referenceHeight": 720}, {"type": "GraphicRaycaster"},
                  {"type": "AudioSource"}],
                 menu + [popup_panel, overlay, credits, warning, cover])
    return {"objects": [
        obj("camera", "Main Camera", [{"type": "Camera", "tag": "MainCamera", "clearFlags": "SolidColor",
                                       "backgroundColor": [0.55, 0.8, 0.93, 1]}]),
        obj("eventSystem", "Event System", [{"type": "EventSystem"}]),
        obj("firstRun", "First Run Setup", [{"type": "FirstRunSetup"}]),
        obj("xr", "XR Manager", [{"type": "Corvane.Brambleton.XRManager", "sceneToLoadOnClose": "Menu"}]),
        canvas,
    ]}


def by_id(scene_json):
    """Every object of the scene, children included, by its id."""
    index = {}

    def walk(o):
        index[o["id"]] = o
        for c in o.get("children", []):
            walk(c)
    for o in scene_json["objects"]:
        walk(o)
    return index


def wire_menu(scene_json, languages, art):
    """Adds the menu's behaviour to the scene build() wrote: MainMenu with its references,
    the popups' and overlays' hooks, the safety gate and the credits' disclaimer switch. Kept apart
    so the scene can be drawn and checked before the behaviour exists."""
    index = by_id(scene_json)
    menu = "#menuCanvas/Corvane.Brambleton.MainMenu."

    def hook(oid, calls):
        for c in index[oid]["components"]:
            if c["type"] == "Button":
                c["onClick"] = calls
    hook("popup1Ok", [{"call": menu + "ShowPopup_1", "arg": False}, {"call": menu + "SetDefaultLanguage"}])
    for oid in ("offScreen",):
        hook(oid, [{"call": menu + "OffScreenClick"}])
    hook("languageOffScreen", [{"call": menu + "ToggleChangeLanguageMenu"}])
    hook("languageClose", [{"call": menu + "ToggleChangeLanguageMenu"}])
    hook("popup2Close", [{"call": menu + "ShowPopup_2", "arg": False}])
    hook("popup3Close", [{"call": menu + "ShowPopup_3", "arg": False}])
    hook("safetyClose", [{"call": menu + "ShowSafetyPopup", "arg": False}])
    hook("creditsClose", [{"call": menu + "ShowCredits", "arg": False}])
    hook("disclaimerButton", [{"call": "#creditsCanvas/Corvane.Brambleton.CreditsUI.ToggleDisclaimer"}])
    for lang in languages:
        hook("language" + "".join(ch for ch in lang if ch.isalnum()),
             [{"call": menu + "SetLanguage", "arg": lang}, {"call": menu + "ToggleChangeLanguageMenu"}])
    index["safetyPopup"]["components"].append({"type": "Corvane.Brambleton.SafetyPopup"})
    index["creditsCanvas"]["components"].append({"type": "Corvane.Brambleton.CreditsUI",
                                                 "disclaimerGO": "#disclaimerText",
                                                 "creditsTextGO": "#creditsText",
                                                 "scrollRect": "#creditsScroll"})
    first = languages[0]
    index["menuCanvas"]["components"].append({
        "type": "Corvane.Brambleton.MainMenu",
        "startButton": "#startButton", "changeLanguageButton": "#changeLanguageButton",
        "popup_2Button": "#popup_2Button", "popup_3Button": "#popup_3Button",
        "openLinkButton": "#openLinkButton", "creditsButton": "#creditsButton",
        "warningCanvasButton": "#warningCanvasButton", "safetyPopup": "#safetyPopup",
        "VRSlider": "#VRSlider", "warningCanvas": "#warningCanvas", "languageOverlay": "#languageOverlay",
        "creditsCanvas": "#creditsCanvas", "oldButtonCanvas": "#oldButtonCanvas",
        "playButtonImage": "#startButton", "popup_CanvasGroup": "#popup_CanvasGroup",
        "popup_1": "#popup_1", "popup_2": "#popup_2", "popup_3": "#popup_3",
        "oldButtonAnimator": "#openLinkButton", "fadeImageCanvas": "#fadeImageCanvas",
        "sliderBarImage": "#sliderBarImage", "sliderButtonImage": "#sliderButtonImage",
        "sliderButtonContentImage": "#sliderButtonContentImage",
        "sliderBarOnColor": [0.56, 0.83, 0.96, 1], "sliderBarOffColor": [0.66, 0.84, 0.43, 1],
        "sliderButtonOnColor": [1, 1, 1, 1], "sliderButtonOffColor": [1, 0.97, 0.89, 1],
        "sliderOnSprite": "Art/Menu/KnobViewer", "sliderOffSprite": "Art/Menu/KnobHand",
        "title_1": "#title_1", "title_2": "#title_2", "title_3": "#title_3", "title_4": "#title_4",
        "languageButtonImage": "#changeLanguageButton", "languageButtonContent": "#languageButtonContent",
        "playButtonContent": "#playButtonContent", "popupPlayButtonImage": "#popup_3Button",
        "title_1StartingPos": [-2000, art[first]["title_1"]["pos"][1], 0],
        "title_2StartingPos": [2000, art[first]["title_2"]["pos"][1], 0],
        "sceneToLoadVR": "Wood01_Morning", "sceneToLoadNoVR": "Wood01_Morning",
        "localizedLanguagesAssets": [art[lang]["asset"] for lang in languages],
    })
    return scene_json


# The control that leaves each screen: Android's back key presses it while it is the one on top.
BACK_BUTTONS = ("popup1Ok", "popup2Close", "popup3Close", "safetyClose", "languageClose", "creditsClose")


def wire_back_key(scene_json):
    index = by_id(scene_json)
    for oid in BACK_BUTTONS:
        index[oid]["components"].append({"type": "Corvane.Utilities.RaycastAndroidBackBehaviour"})
    return scene_json


def wire_labels(scene_json, menu_fields):
    """Adds a localizer to every label, so each shows its key's text in the current language,
    and the menu music; tells the menu which they are where it has the fields for them."""
    index = by_id(scene_json)
    for oid, (key, rich) in sorted(LABELS.items()):
        kind = "RichTextUILocalize" if rich else "UILocalize"
        index[oid]["components"].append({"type": "Corvane.Utilities.Localization." + kind, "key": key})
    index["menuCanvas"]["children"].insert(0, obj("menuBGM", "Menu Music", [
        {"type": "AudioSource", "clip": "Audio/Music/Menu", "loop": True},
        # the end of the title entrance starts it, where the menu knows its music; else it starts at once
        {"type": "Bgm", "_source": "#menuBGM", "_startOnAwake": "menuBGM" not in menu_fields}]))
    for c in index["menuCanvas"]["components"]:
        if c["type"] == "Corvane.Brambleton.MainMenu":
            for field, value in (("menuBGM", "#menuBGM"), ("vrTextLocalization", "#vrLabel")):
                if field in menu_fields:
                    c[field] = value
    return scene_json
