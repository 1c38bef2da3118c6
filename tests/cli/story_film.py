#!/usr/bin/env python3
"""Films a story scenario and checks the film against the run itself: the film lasts as long as
the story's simulated time (within one film frame), its sound is not silent where a narration
clip plays, and the picture of each scene differs from the one of the scene before.

usage: story_film.py BRAMBLETON SCENARIO CONTENT WORK_DIR [--language NAME]
"""
import json
import re
import subprocess
import sys
from pathlib import Path

FPS = 5
SIZE = "320x180"
SAMPLE = (32, 18)          # pictures are compared at this size, grey, so noise does not count
MIN_PICTURE_CHANGE = 1.0   # mean absolute difference (0..255) between two scenes' pictures
QUIET_DB = -45.0           # a narration stretch whose mean volume is below this is silence


def run(*args, **kwargs):
    return subprocess.run(args, check=True, capture_output=True, **kwargs)


def main():
    program, scenario, content, work = sys.argv[1:5]
    extra = sys.argv[5:]
    work = Path(work)
    work.mkdir(parents=True, exist_ok=True)
    film = work / "story.mp4"
    trace = work / "trace.jsonl"
    # The film's own trace says what the film should hold.
    run(program, "film", scenario, "--content", content, "-o", str(film), "--size", SIZE,
        "--fps", str(FPS), "--trace", str(trace), "--quiet", *extra)
    events = [json.loads(line) for line in trace.read_text().splitlines() if line.strip()]
    failures = []

    story_seconds = max(e["time"] for e in events)
    probe = run("ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", str(film))
    film_seconds = float(probe.stdout.decode().strip())
    if abs(film_seconds - story_seconds) > 1.0 / FPS + 1e-3:
        failures.append(f"the film lasts {film_seconds:.3f} s, the story {story_seconds:.3f} s")

    narration = [e for e in events if e["event"] == "clip-played" and re.match(r"Audio/S\d+_", e["clip"])]
    if not narration:
        failures.append("the run played no narration clip")
    for e in narration:
        start = e["time"] + 0.2
        length = min(float(e.get("length", 1.0)) - 0.3, 1.5)
        if length <= 0.2 or start + length > film_seconds:
            continue
        detect = subprocess.run(["ffmpeg", "-v", "info", "-nostats", "-ss", f"{start:.3f}", "-t", f"{length:.3f}",
                                 "-i", str(film), "-vn", "-af", "volumedetect", "-f", "null", "-"],
                                capture_output=True, text=True)
        match = re.search(r"mean_volume: (-?[0-9.]+|-inf) dB", detect.stderr)
        volume = float(match.group(1)) if match and match.group(1) != "-inf" else float("-inf")
        if volume < QUIET_DB:
            failures.append(f"the film is silent ({volume} dB) at {start:.1f} s, where {e['clip']} plays")

    # The places the story goes to: a single load, or a swap that makes an additive load active.
    loads = [e for e in events if e["event"] == "scene-activated"]
    ends = [e["time"] for e in loads[1:]] + [story_seconds]
    previous = None
    for load, end in zip(loads, ends):
        # Late in the scene: faded in, with its cast on stage.
        at = max(load["time"], end - 1.5)
        raw = run("ffmpeg", "-v", "error", "-ss", f"{at:.3f}", "-i", str(film), "-frames:v", "1",
                  "-vf", f"scale={SAMPLE[0]}:{SAMPLE[1]},format=gray", "-f", "rawvideo", "-").stdout
        if len(raw) != SAMPLE[0] * SAMPLE[1]:
            failures.append(f"no picture of scene {load['scene']} at {at:.1f} s")
            continue
        if previous is not None:
            change = sum(abs(a - b) for a, b in zip(raw, previous[1])) / len(raw)
            if change < MIN_PICTURE_CHANGE:
                failures.append(f"scene {load['scene']} looks like scene {previous[0]} (difference {change:.1f})")
        previous = (load["scene"], raw)

    for failure in failures:
        print("FAILED", failure)
    print(f"{film_seconds:.2f} s of film, {len(narration)} narration clips, {len(loads)} scenes")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
