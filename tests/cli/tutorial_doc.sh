#!/usr/bin/env bash
# What docs/AUTHORING.md shows an author is what the program does with samples/tutorial: the
# check of step 5 (the first scene without the second) prints the very line the page quotes, a
# misspelt field gives the message it quotes, and the scenario of step 7 is the sample's.
# usage: tutorial_doc.sh BRAMBLETON_PROGRAM SOURCE_DIR
set -u
program="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"  # absolute: the checks run in another folder
source="$2"
doc="$source/docs/AUTHORING.md"
failures=0
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() {
  echo "$*" >&2
  failures=$((failures + 1))
}

# Step 5: the folder as the author has it before step 6, checked from the folder above it.
cp -r "$source/samples/tutorial" "$work/my-story"
rm "$work/my-story/Scenes/Pond.scene.json" "$work/my-story/scenario.json"
expected="$(grep -m1 '^my-story/Scenes/Meadow.scene.json:' "$doc")"
actual="$(cd "$work" && "$program" check --content my-story 2>/dev/null)"
[ -n "$expected" ] || fail "docs/AUTHORING.md quotes no check line of my-story/Scenes/Meadow.scene.json"
[ "$actual" = "$expected" ] || fail "step 5's check prints
  $actual
but docs/AUTHORING.md shows
  $expected"

# Step 5's misspelt field.
message="$(grep -o '`unknown field "fadeTme"[^`]*`' "$doc" | tr -d '`')"
sed -i 's/"fadeTime"/"fadeTme"/' "$work/my-story/Scenes/Meadow.scene.json"
actual="$(cd "$work" && "$program" check --content my-story 2>/dev/null)"
[ -n "$message" ] || fail "docs/AUTHORING.md quotes no message for the misspelt \"fadeTme\""
grep -qF -- "$message" <<<"$actual" || fail "the misspelt field gives
$actual
but docs/AUTHORING.md shows: $message"

# Step 7: the scenario on the page is the sample's, value for value.
python3 - "$doc" "$source/samples/tutorial/scenario.json" <<'PYTHON' || failures=$((failures + 1))
import json
import re
import sys

doc, sample = sys.argv[1:3]
blocks = re.findall(r"```json\n(.*?)```", open(doc, encoding="utf-8").read(), re.S)
shown = [json.loads(block) for block in blocks if '"startScene"' in block]
if not shown or shown[0] != json.load(open(sample, encoding="utf-8")):
    sys.exit("docs/AUTHORING.md's scenario (step 7) is not samples/tutorial/scenario.json")
PYTHON

exit $((failures > 0))
