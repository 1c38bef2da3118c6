#!/usr/bin/env bash
# A language that lacks the clip of one narration entry: `check` names it and fails, and a run in
# that language stops the narration at that entry with the story driver's error (the entry
# before it still plays, the buttons never come).
# usage: missing_language_clip.sh BRAMBLETON_PROGRAM SOURCE_DIR
set -u
program="$1"
source="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

cp -r "$source/content" "$work/content"
rm "$work/content/Audio/S2_FOX_German.ogg"

output="$("$program" check --content "$work/content" 2>&1)"
[ $? -eq 1 ] || fail "check passed a German table without the clip of S2_FOX"
grep -qF 'the voice-over "S2_FOX" has no clip Audio/S2_FOX_German' <<<"$output" ||
  fail "check did not name the missing clip: $output"

cat > "$work/fox.json" <<'JSON'
{ "startScene": "Wood02_Honey", "duration": 20,
  "device": { "systemLanguage": "German", "platform": "Android", "gyroscope": true },
  "timeline": [
    { "at": 19, "expect": { "clipPlayed": "Audio/S2_BEAR_German", "count": 1 } },
    { "at": 19, "expect": { "log": "voice-over entry 'S2_FOX' has no clip", "level": "error", "count": 1 } },
    { "at": 19, "expect": { "active": "next", "equals": false } } ] }
JSON
"$program" run "$work/fox.json" --content "$work/content" --quiet || fail "the German run did not stop at S2_FOX as expected"
# The other languages lose nothing.
cat > "$work/fox-english.json" <<'JSON'
{ "startScene": "Wood02_Honey", "duration": 20,
  "device": { "systemLanguage": "English", "platform": "Android", "gyroscope": true },
  "timeline": [
    { "at": 19, "expect": { "clipPlayed": "Audio/S2_FOX_English", "count": 1 } },
    { "at": 19, "expect": { "active": "next", "equals": true } } ] }
JSON
"$program" run "$work/fox-english.json" --content "$work/content" --quiet >/dev/null ||
  fail "the English narration did not play through"
exit $((failures > 0))
