#!/usr/bin/env python3
"""Validates the bundled content, the samples and the scenarios against the JSON Schema that
`brambleton schema` writes, and makes sure the schema refuses type and field mistakes.

usage: validate_schema.py BRAMBLETON_PROGRAM SOURCE_DIR
"""

import copy
import json
import pathlib
import subprocess
import sys

import jsonschema


def schema_of(program, kind):
    out = subprocess.run([program, "schema", kind], check=True, capture_output=True, text=True).stdout
    schema = json.loads(out)
    jsonschema.Draft202012Validator.check_schema(schema)
    return jsonschema.Draft202012Validator(schema)


def data_asset_types(validator):
    return set(validator.schema["$defs"]["DataAsset"]["properties"]["type"]["enum"])


def kind_of(path, root):
    name = path.name
    relative = path.relative_to(root).as_posix()
    if name.endswith(".scene.json"):
        return "scene"
    if name.endswith(".prefab.json"):
        return "template"
    if name.endswith(".asset.json"):
        return "data-asset"
    if name.endswith(".anim.json"):
        return "animation-clip"
    if name.endswith(".controller.json"):
        return "animator-controller"
    if relative.startswith("Scenarios/") or name == "scenario.json":
        return "scenario"
    return None


def errors(validator, document):
    return sorted(validator.iter_errors(document), key=lambda e: list(e.absolute_path))


def main():
    program, source = sys.argv[1], pathlib.Path(sys.argv[2])
    validators = {}
    failures = []
    checked = 0
    for root in (source / "content", *sorted(p for p in (source / "samples").iterdir() if p.is_dir())):
        for path in sorted(root.rglob("*.json")):
            kind = kind_of(path, root)
            if kind is None:
                continue
            if kind not in validators:
                validators[kind] = schema_of(program, kind)
            document = json.loads(path.read_text())
            # A data asset of a type with no code yet is content waiting for it: `check` warns.
            if kind == "data-asset" and document.get("type") not in data_asset_types(validators[kind]):
                continue
            checked += 1
            for error in errors(validators[kind], document):
                failures.append(f"{path}: /{'/'.join(map(str, error.absolute_path))}: {error.message}")

    # Each broken copy of a valid scene must be refused.
    scene = {"objects": [{"id": "switch", "name": "Switch", "transform": {"position": [0, 0, 1]},
                          "components": [{"type": "Corvane.Utilities.SceneManagement.SceneLoader",
                                          "sceneName": "Pond", "delay": 2, "loadOn": "OnFirstFrame"}]}]}
    validator = validators.setdefault("scene", schema_of(program, "scene"))
    if errors(validator, scene):
        failures.append("the valid fixture scene is refused: " + errors(validator, scene)[0].message)

    def broken(change):
        document = copy.deepcopy(scene)
        change(document)
        return document

    component = lambda d: d["objects"][0]["components"][0]
    mistakes = {
        "unknown type": broken(lambda d: component(d).update(type="Corvane.Utilities.SceneManagement.SceneLoadr")),
        "unknown field": broken(lambda d: component(d).update(dealy=2)),
        "wrong value type": broken(lambda d: component(d).update(delay="two")),
        "unknown enum value": broken(lambda d: component(d).update(loadOn="OnFirstFrme")),
        "unknown object key": broken(lambda d: d["objects"][0].update(colour=[1, 0, 0])),
        "wrong vector": broken(lambda d: d["objects"][0]["transform"].update(position=[0, 1])),
        "components on a template copy": broken(lambda d: d["objects"][0].update(template="Prefabs/X")),
        "hook call without a target": broken(lambda d: component(d).update(onSceneLoaded=[{"call": "Load"}])),
    }
    for name, document in mistakes.items():
        if not errors(validator, document):
            failures.append(f"the schema accepts a scene with this mistake: {name}")

    # A scenario that waits for what happens, and broken copies of it that must be refused.
    scenario = {"startScene": "Pond", "duration": 20, "timeline": [
        {"at": 0, "when": {"active": "next"}, "within": 10, "then": [
            {"at": 1, "look": "next"},
            {"at": 0, "when": {"activeScene": "Pond"}, "then": [{"at": 1, "expect": {"activeScene": "Pond"}}]}]}]}
    validator = validators.setdefault("scenario", schema_of(program, "scenario"))
    if errors(validator, scenario):
        failures.append("the valid fixture scenario is refused: " + errors(validator, scenario)[0].message)

    def broken_scenario(change):
        document = copy.deepcopy(scenario)
        change(document["timeline"][0])
        return document

    waits = {
        "an action beside the condition": broken_scenario(lambda s: s.update(look="next")),
        "a time limit that is no number": broken_scenario(lambda s: s.update(within="ten")),
        "an unknown key": broken_scenario(lambda s: s.update(whithin=10)),
        "a later step without its time": broken_scenario(lambda s: s["then"][0].pop("at")),
    }
    for name, document in waits.items():
        if not errors(validator, document):
            failures.append(f"the schema accepts a scenario with this mistake: {name}")
    mistakes.update(waits)

    for failure in failures:
        print(failure, file=sys.stderr)
    print(f"validate_schema: {checked} files, {len(mistakes)} broken fixtures, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
