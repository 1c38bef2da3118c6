#!/usr/bin/env bash
# Runs the desktop player as a person would, in a virtual X display (Xvfb, Mesa's software
# OpenGL) with SDL's disk audio driver, so the window, sound and microphone paths are the
# real ones without hardware. Usage: play.sh CASE BRAMBLETON CONTENT
#   story        five seconds of the start scene: sound in the output file, Escape, then close
#   vr           the viewer's view, in Italian, with a viewer file: its close key and its on-screen X
#                raise the close notification; the narration is the Italian one
#   vr-close     a two-scene folder: the viewer's close control fades the scene to black, leaves VR
#                and loads the scene to load on close (CONTENT is ignored)
#   clap         the clap scene hears hand claps from the input file and completes
#   no-display   no X display: a clear error, exit 2
#   no-gl        OpenGL below 3.3: a clear error, exit 2
#   no-audio     no sound device and no microphone: plays silently, exits cleanly
#   codes        the frame-rate code typed in the window, then Space, shows the frame-rate display
set -euo pipefail

case_name="$1"
brambleton="$2"
content="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Mesa and X keep allocations for the life of the process; only our own leaks matter here.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
claps="/usr/share/hydrogen/data/drumkits/Gimme A Hand 1.0/HandClap-Hard.wav"

fail() { echo "FAILED ($case_name): $*" >&2; [ -f "$work/log" ] && cat "$work/log" >&2; exit 1; }

# Peak of a raw 32-bit float stereo 48 kHz file, as sox measures it.
peak() { sox -t f32 -r 48000 -c 2 "$1" -n stat 2>&1 | awk '/Maximum amplitude/ { print $3 }'; }

# Runs a command in a fresh virtual display and returns the command's own exit status (xvfb-run's
# own status also reports trouble tidying up its display, which is no concern of the player's).
in_x() {
  rm -f "$work/status"
  xvfb-run -a -s "-screen 0 1280x720x24" sh -c '"$@"; echo $? > "$0"' "$work/status" "$@" || true
  [ -f "$work/status" ] || { echo "the virtual display did not start" >&2; return 1; }
  return "$(cat "$work/status")"
}

case "$case_name" in
  story)
    cat > "$work/script.json" <<'JSON'
{ "steps": [ { "at": 1.0, "type": "hello" }, { "at": 2.0, "turn": [20, 5] },
             { "at": 2.5, "focus": false }, { "at": 3.0, "focus": true },
             { "at": 4.0, "key": "Escape" }, { "at": 5.0, "close": true } ] }
JSON
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/out.raw" SDL_DISKAUDIOFILEIN="$work/none.raw" \
      in_x "$brambleton" play --content "$content" --scene Wood01_Morning --data-dir "$work/data" \
      --script "$work/script.json" --trace "$work/trace.jsonl" > "$work/log" 2>&1 || fail "the player exited with $?"
    grep -q '"event":"scene-loaded".*"scene":"Wood01_Morning"' "$work/trace.jsonl" || fail "the start scene did not load"
    grep -q '"event":"clip-played".*S1_INTRO_English' "$work/trace.jsonl" || fail "the narration did not start"
    grep -q '"event":"application-paused".*"paused":true' "$work/trace.jsonl" || fail "losing the focus did not pause"
    grep -q '"event":"application-paused".*"paused":false' "$work/trace.jsonl" || fail "the focus did not resume"
    grep -q '"event":"run-ended"' "$work/trace.jsonl" || fail "the run did not end cleanly"
    grep -q 'closed after' "$work/log" || fail "no closing report"
    [ -s "$work/out.raw" ] || fail "no sound was written"
    level="$(peak "$work/out.raw")"
    awk -v p="$level" 'BEGIN { exit !(p > 0.05) }' || fail "the sound output is silent (peak $level)"
    ;;
  vr)
    cat > "$work/script.json" <<'JSON'
{ "steps": [ { "at": 1.0, "closeViewer": true }, { "at": 1.5, "click": [640, 20] }, { "at": 3.0, "close": true } ] }
JSON
    echo '{ "eyeSeparation": 0.07, "k1": 0.25 }' > "$work/viewer.json"
    SDL_AUDIODRIVER=dummy in_x "$brambleton" play --content "$content" --scene Wood01_Morning --vr --viewer "$work/viewer.json" --size 1280x720 \
      --language Italian --data-dir "$work/data" --script "$work/script.json" --trace "$work/trace.jsonl" \
      > "$work/log" 2>&1 || fail "the player exited with $?"
    grep -q "in the viewer (eyes 70 mm apart, 60 degrees each, lens 0.25 0.55" "$work/log" || fail "the viewer file was not used"
    grep -q '"event":"xr-started"' "$work/trace.jsonl" || fail "XR did not start with the viewer"
    [ "$(grep -c '"event":"xr-close-pressed"' "$work/trace.jsonl")" -eq 2 ] || fail "the close control was not pressed twice"
    grep -q '"event":"clip-played".*S1_INTRO_Italian' "$work/trace.jsonl" || fail "the narration is not Italian"
    ;;
  vr-close)
    cat > "$work/script.json" <<'JSON'
{ "steps": [ { "at": 1.5, "closeViewer": true }, { "at": 5.0, "close": true } ] }
JSON
    SDL_AUDIODRIVER=dummy in_x "$brambleton" play --content "$(dirname "$0")/vr-close" --scene Viewer --vr --size 640x360 \
      --data-dir "$work/data" --script "$work/script.json" --trace "$work/trace.jsonl" \
      > "$work/log" 2>&1 || fail "the player exited with $?"
    grep -q "in the viewer (" "$work/log" || fail "the player did not show the viewer's view"
    # In game seconds: the close, VR stopping only once the 1.5 s fade has run, then the load.
    python3 - "$work/trace.jsonl" <<'PY' || fail "the close did not fade, leave VR and load the scene to load on close"
import json, sys
events = [json.loads(line) for line in open(sys.argv[1])]
def first(name, after=-1.0, scene=None):
    return next((e["time"] for e in events if e["event"] == name and e["time"] > after
                 and (scene is None or e.get("scene") == scene)), None)
started = first("xr-started")
pressed = first("xr-close-pressed")
stopped = first("xr-stopped", pressed) if pressed is not None else None
loaded = first("scene-loaded", scene="AfterTheViewer")
print(f"started {started}, close pressed {pressed}, VR stopped {stopped}, scene loaded {loaded}", file=sys.stderr)
sys.exit(0 if None not in (started, pressed, stopped, loaded) and stopped - pressed >= 1.4 and loaded >= stopped else 1)
PY
    grep -q '"event":"run-ended"' "$work/trace.jsonl" || fail "the run did not end cleanly"
    ;;
  clap)
    # Silence, then four hard claps 0.65 s apart, as the device's raw mono float input: the clap
    # listener hears every sample once however few frames a loaded build draws. One of them may
    # fall on one of the raccoon's own claps, which the listener leaves out as the app's sound.
    sox -n -r 48000 -c 1 "$work/silence.wav" trim 0 0.35
    sox "$claps" -r 48000 -c 1 "$work/clap.wav" trim 0 0.3
    sox "$work/silence.wav" "$work/clap.wav" "$work/silence.wav" "$work/clap.wav" "$work/silence.wav" \
      "$work/clap.wav" "$work/silence.wav" "$work/clap.wav" "$work/silence.wav" -t f32 "$work/in.raw"
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/out.raw" SDL_DISKAUDIOFILEIN="$work/in.raw" \
      in_x "$brambleton" play --content "$content" --scene Wood04_Clap --data-dir "$work/data" --quit-after 9 --size 640x360 \
      --trace "$work/trace.jsonl" > "$work/log" 2>&1 || fail "the player exited with $?"
    grep -q '"event":"clip-played".*S4_CLAP_English' "$work/trace.jsonl" || fail "nobody was asked to clap"
    grep -q '"firstTimeClapScene"' "$work/data/settings.json" || fail "the claps were not heard"
    ;;
  no-display)
    code=0
    env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
      "$brambleton" play --content "$content" --data-dir "$work/data" --quit-after 1 > "$work/log" 2>&1 || code=$?
    [ "$code" -eq 2 ] || fail "expected exit 2, got $code"
    grep -q "no display to open a window on" "$work/log" || fail "no clear message"
    ;;
  no-gl)
    code=0
    MESA_GL_VERSION_OVERRIDE=2.1 MESA_GLSL_VERSION_OVERRIDE=120 SDL_AUDIODRIVER=dummy \
      in_x "$brambleton" play --content "$content" --data-dir "$work/data" --quit-after 1 > "$work/log" 2>&1 || code=$?
    [ "$code" -eq 2 ] || fail "expected exit 2, got $code"
    grep -q "OpenGL 3.3" "$work/log" || fail "no clear message"
    ;;
  no-audio)
    SDL_AUDIODRIVER=no-such-driver in_x "$brambleton" play --content "$content" --scene Wood04_Clap \
      --data-dir "$work/data" --quit-after 2 > "$work/log" 2>&1 || fail "the player exited with $?"
    grep -q "No sound" "$work/log" || fail "no warning about the missing sound device"
    ;;
  codes)
    cat > "$work/script.json" <<'JSON'
{ "steps": [ { "at": 1.0, "type": "pine" }, { "at": 1.3, "type": "crest" }, { "at": 1.5, "key": "Space" },
             { "at": 3.0, "close": true } ] }
JSON
    SDL_AUDIODRIVER=dummy in_x "$brambleton" play --content "$content" --data-dir "$work/data" --size 640x360 \
      --script "$work/script.json" --trace "$work/trace.jsonl" > "$work/log" 2>&1 || fail "the player exited with $?"
    grep -q '"event":"scene-loaded".*"scene":"Menu"' "$work/trace.jsonl" || fail "the start scene did not load"
    grep -q '"event":"scene-loaded".*"scene":"FpsHUD"' "$work/trace.jsonl" || fail "the typed code did not show the display"
    ;;
  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
echo "passed: $case_name"
