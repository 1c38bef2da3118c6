#!/usr/bin/env bash
# The program's exit statuses as the README documents them: 0 success, 1 the run or check found
# a failure, 2 a command line it cannot act on or a run that cannot start.
# usage: exit_codes.sh BRAMBLETON_PROGRAM SOURCE_DIR
set -u
program="$1"
source="$2"
failures=0

# expect STATUS TEXT-IN-OUTPUT ARGUMENTS...
expect() {
  local status="$1" text="$2"
  shift 2
  local output
  output="$("$program" "$@" 2>&1)"
  local got=$?
  if [ "$got" -ne "$status" ]; then
    echo "brambleton $*: exit status $got, expected $status" >&2
    echo "$output" | head -5 >&2
    failures=$((failures + 1))
  elif [ -n "$text" ] && ! grep -qF -- "$text" <<<"$output"; then
    echo "brambleton $*: the output lacks \"$text\":" >&2
    echo "$output" | head -5 >&2
    failures=$((failures + 1))
  fi
}

expect 0 "brambleton " --version
expect 0 "check" --help
expect 2 "unknown command \"chek\"; did you mean \"check\"?" chek
expect 2 "run" foo
expect 2 "a command is required"
expect 2 "scenario is required" run
expect 2 "--nope" check --nope
expect 2 "does not exist" check --content "$source/no-such-folder"
expect 2 "" run "$source/no-such-scenario.json"
expect 2 "" schema no-such-kind
expect 0 "" check --content "$source/samples/hello"
# The platform the player reports is one the story knows.
expect 2 "not in {Android,Desktop,Editor}" play --platform Windows --content "$source/samples/hello"
# A viewer file is read before any window or run starts, by play and render alike.
viewer_dir="$(mktemp -d)"
printf '{ "eyeSeparation": 0.064, "k3": 1 }' > "$viewer_dir/viewer.json"
expect 2 "unknown viewer parameter 'k3'" play --vr --viewer "$viewer_dir/viewer.json" --content "$source/samples/hello"
expect 2 "cannot read the viewer file" play --vr --viewer "$viewer_dir/none.json" --content "$source/samples/hello"
expect 2 "unknown viewer parameter 'k3'" render "$source/samples/hello/scenario.json" --content "$source/samples/hello" \
  --out "$viewer_dir/pictures" --vr --viewer "$viewer_dir/viewer.json"
rm -rf "$viewer_dir"

# A run that could never check a step fails before it plays; a language nobody can pick is a
# run that cannot start.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cat > "$work/late.json" <<'JSON'
{ "startScene": "Meadow", "duration": 1, "timeline": [
  { "at": 2, "expect": { "activeScene": "Meadow" } } ] }
JSON
expect 1 "late.json:2:3: /timeline/0: the step at 2 s comes after the run ends" run "$work/late.json" --content "$source/samples/hello" --quiet
expect 1 "could never be evaluated" run "$work/late.json" --content "$source/samples/hello" --quiet
expect 1 "could never be evaluated" render "$work/late.json" --content "$source/samples/hello" --out "$work/pictures" --quiet
expect 1 "could never be evaluated" film "$work/late.json" --content "$source/samples/hello" -o "$work/late.mp4" --quiet
expect 2 "--language Italian: the language Italian cannot be set" run "$source/samples/hello/scenario.json" --content "$source/samples/hello" --language Italian --quiet
expect 1 "could never be evaluated" timeline "$work/late.json" --content "$source/samples/hello" -o "$work/late.svg" --quiet
expect 0 "wrote the timeline" timeline "$source/samples/tutorial/scenario.json" --content "$source/samples/tutorial" -o "$work/tutorial.svg" --quiet
grep -qF "Good morning! Look at the honey pot" "$work/tutorial.svg" 2>/dev/null ||
  { echo "timeline: the tutorial's picture lacks its narration's words" >&2; failures=$((failures + 1)); }
expect 2 "cannot write" timeline "$source/samples/tutorial/scenario.json" --content "$source/samples/tutorial" -o "$work/no-such-folder/t.svg" --quiet
expect 2 "has no language 'Klingon' (it has English, Italian)" run "$source/samples/tutorial/scenario.json" --content "$source/samples/tutorial" --language Klingon --quiet

exit $((failures > 0))
