"""The menu scene as tools/make-menu-art writes it, for tables of other sizes than the bundled
one: a new language column must give the language its overlay button (picking that language)
and its art asset in the menu's list, and every label must name a key the table has.

Usage: menu_scene_test.py REPOSITORY
"""
import csv
import os
import sys
import unittest

ROOT = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "tools", "menu"))
import scene  # noqa: E402


def bundled_table():
    with open(os.path.join(ROOT, "content", "Localization", "Language.csv"), newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    languages = rows[0][1:]
    return languages, {row[0]: dict(zip(languages, row[1:])) for row in rows[1:] if row}


def art_for(languages):
    """What the drawing part of the generator reports, with made-up sizes."""
    art = {}
    for i, lang in enumerate(languages):
        art[lang] = {
            "title_1": {"sprite": "Art/Menu/%s/Title1" % lang, "size": [800 + i, 200], "pos": [0, 185]},
            "title_2": {"sprite": "Art/Menu/%s/Title2" % lang, "size": [400 + 50 * i, 160], "pos": [0, 70]},
            "title_3Pos": [-300, 70], "title_4Pos": [300, 70],
            "play": "Art/Menu/%s/PlayButton" % lang, "popup_play": "Art/Menu/%s/PopupPlayButton" % lang,
            "popup_play_size": [440, 170], "language": "Art/Menu/%s/LanguageButton" % lang,
            "color": [0.5, 0.5, 0.5, 1], "asset": "Menu/Localized Menu %s" % lang,
        }
    return art


SHARED = {"TitleBird": [64, 64], "TitleHoneyPot": [64, 64], "PhoneIntoViewer": [320, 200],
          "TwoFingerSwipe": [260, 220], "NoGyroscope": [220, 220]}


def build(languages, table):
    art = art_for(languages)
    menu = scene.build(languages, table, art, SHARED)
    menu = scene.wire_menu(menu, languages, art)
    menu = scene.wire_labels(menu, {"menuBGM", "vrTextLocalization"})
    return scene.wire_back_key(menu), scene.by_id(menu)


class MenuSceneTest(unittest.TestCase):
    def test_every_language_gets_its_button_and_its_asset_in_table_order(self):
        _, table = bundled_table()
        for languages in (["English", "Italian"], ["English", "Italian", "Deutsch"],
                          ["English", "Italian", "Deutsch", "Français"]):
            with self.subTest(languages=languages):
                menu, objects = build(languages, table)
                card = objects["languageCard"]
                buttons = [c for c in card["children"] if c["name"] in languages]
                self.assertEqual([b["name"] for b in buttons], languages)
                for b in buttons:
                    clicks = [c for c in b["components"] if c["type"] == "Button"][0]["onClick"]
                    self.assertEqual(clicks[0], {"call": "#menuCanvas/Corvane.Brambleton.MainMenu.SetLanguage",
                                                 "arg": b["name"]})
                    self.assertEqual(clicks[1]["call"], "#menuCanvas/Corvane.Brambleton.MainMenu.ToggleChangeLanguageMenu")
                main = [c for c in objects["menuCanvas"]["components"] if c["type"] == "Corvane.Brambleton.MainMenu"][0]
                self.assertEqual(main["localizedLanguagesAssets"], ["Menu/Localized Menu %s" % l for l in languages])
                # the buttons stay on the card, side by side from four languages on
                height = [c for c in card["components"] if c["type"] == "RectTransform"][0]["sizeDelta"][1]
                for b in buttons:
                    x, y = [c for c in b["components"] if c["type"] == "RectTransform"][0]["anchoredPosition"]
                    self.assertLess(abs(y) + 47, height / 2)
                    self.assertEqual(x == 0, len(languages) <= 3)

    def test_titles_have_room_for_the_widest_picture_of_any_language(self):
        _, table = bundled_table()
        languages = ["English", "Italian", "Deutsch"]
        _, objects = build(languages, table)
        rect = [c for c in objects["title_2"]["components"] if c["type"] == "RectTransform"][0]
        self.assertEqual(rect["sizeDelta"], [500, 160])
        image = [c for c in objects["title_2"]["components"] if c["type"] == "Image"][0]
        self.assertTrue(image["preserveAspect"])

    def test_every_label_names_a_key_of_the_table_and_each_screen_has_its_back_control(self):
        languages, table = bundled_table()
        _, objects = build(languages, table)
        for oid, (key, _) in sorted(scene.LABELS.items()):
            with self.subTest(label=oid):
                self.assertIn(key, table)
                kinds = [c["type"] for c in objects[oid]["components"]]
                self.assertTrue(any(k.startswith("Corvane.Utilities.Localization.") for k in kinds))
        for oid in scene.BACK_BUTTONS:
            kinds = [c["type"] for c in objects[oid]["components"]]
            self.assertIn("Button", kinds, oid)
            self.assertIn("Corvane.Utilities.RaycastAndroidBackBehaviour", kinds, oid)

    def test_a_text_below_the_readable_size_is_refused(self):
        with self.assertRaises(ValueError):
            scene.text("tiny", scene.TEXT_MIN - 1)


if __name__ == "__main__":
    unittest.main()
