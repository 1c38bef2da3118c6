"""tools/list-mechanisms on a small content folder: a type counts where an object places it, at any
depth and inside templates, not where a placement only overrides its fields; data assets count by
their file's type; and the run fails on an unused type and on an exemption that has gone stale.

Usage: list_mechanisms_test.py REPOSITORY
"""
import importlib.machinery
import importlib.util
import json
import os
import subprocess
import sys
import tempfile
import unittest

ROOT = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
SCRIPT = os.path.join(ROOT, "tools", "list-mechanisms")
sys.dont_write_bytecode = True
_loader = importlib.machinery.SourceFileLoader("list_mechanisms", SCRIPT)
_spec = importlib.util.spec_from_loader("list_mechanisms", _loader)
mechanisms = importlib.util.module_from_spec(_spec)
_loader.exec_module(mechanisms)


class ListMechanismsTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.content = os.path.join(self.folder.name, "content")
        # Every exempt type is registered here too, or the exemptions would read as stale.
        self.types = {"Components": ["Transform", "Light", "Fox", "Drum", "Owl"] + sorted(mechanisms.EXEMPT),
                      "Data assets": ["Channel"]}
        self.write("Prefabs/Den.prefab.json", {"name": "Den", "children": [
            {"name": "Inside", "children": [{"name": "Tail", "components": [{"type": "Fox"}]}]}]})
        self.write("Scenes/Wood.scene.json", {"objects": [
            {"name": "Sun", "components": [{"type": "Light"}]},
            {"template": "Prefabs/Den", "overrides": [{"type": "Owl", "hoots": 2}]}]})
        self.write("Events/Bell.asset.json", {"type": "Channel"})
        # Scenarios drive runs; what they name is not placed.
        self.write("Scenarios/run.json", {"objects": [{"name": "X", "components": [{"type": "Drum"}]}]})

    def tearDown(self):
        self.folder.cleanup()

    def write(self, path, doc):
        full = os.path.join(self.content, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            json.dump(doc, f)

    def run_tool(self):
        reference = os.path.join(self.folder.name, "COMPONENTS.md")
        with open(reference, "w", encoding="utf-8") as f:
            for section, names in self.types.items():
                f.write(f"## {section}\n\n" + "".join(f"### `{n}`\n\ntext\n\n" for n in names))
            f.write("## Records\n\n### `NotAType`\n")
        return subprocess.run([sys.executable, SCRIPT, "--content", self.content, "--reference", reference],
                              capture_output=True, text=True)

    def test_places_are_found_and_the_unused_types_fail_the_run(self):
        result = self.run_tool()
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        out = result.stdout
        self.assertIn("Fox: Prefabs/Den.prefab.json (Den/Inside/Tail)", out)
        self.assertIn("Light: Scenes/Wood.scene.json (Sun)", out)
        self.assertIn("Channel: Events/Bell.asset.json (the asset)", out)
        unused = out[out.index("unused:"):]
        self.assertIn("Owl (component)", unused, "an override places nothing")
        self.assertIn("Drum (component)", unused, "a scenario places nothing")
        self.assertNotIn("Fox", unused)
        self.assertNotIn("NotAType", out, "records are not placed")

    def test_everything_placed_passes(self):
        self.write("Scenes/Pond.scene.json", {"objects": [
            {"name": "Band", "components": [{"type": "Drum"}, {"type": "Owl"}]}]})
        result = self.run_tool()
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("unused: none", result.stdout)

    def test_stale_exemptions_fail_the_run(self):
        self.write("Scenes/Pond.scene.json", {"objects": [
            {"name": "Band", "components": [{"type": "Drum"}, {"type": "Owl"}, {"type": "DebugCallbacks"}]}]})
        self.types["Components"].remove("Corvane.Utilities.RealTime")
        result = self.run_tool()
        self.assertEqual(result.returncode, 1)
        self.assertIn("DebugCallbacks is exempt but placed in Scenes/Pond.scene.json (Band)", result.stderr)
        self.assertIn("Corvane.Utilities.RealTime names no registered type", result.stderr)


if __name__ == "__main__":
    unittest.main()
