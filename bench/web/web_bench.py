#!/usr/bin/env python3
"""Benchmarks of the web build (figures in docs/PERFORMANCE.md, "The web build"), in Debian's
headless Chromium on its software rasteriser (SwiftShader):

  weight   the page's files as served, and gzip'd (-9) as a server would send them
  load     navigation to the menu's first frame (median of --runs loads)
  frames   frame times of a story scene at 1280x720, mono and stereo: the animation frame's
           interval, and the engine's step and the renderer's draw inside it
  engine   the whole story headless (content/Scenarios/whole-story.json, no drawing): the page's
           milliseconds per frame against the native program's (`brambleton run --frame-times`)

  bench/web/web_bench.py [--site build/web/site] [--native build/release/brambleton] [--seconds 10]
"""

import argparse
import csv
import gzip
import os
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "..", "tools", "web"))
import cdp  # noqa: E402

source = os.path.normpath(os.path.join(here, "..", ".."))
CLAPS_DIR = "/usr/share/hydrogen/data/drumkits/Gimme A Hand 1.0"
CLAP_FILE = "claps/HandClap-Hard.wav@" + CLAPS_DIR + "/HandClap-Hard.wav"


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(round(p / 100 * (len(values) - 1))))]


def weight(site):
    print("page weight (bytes as served / gzip -9):")
    total = [0, 0]
    for name in ("index.html", "index.js", "index.wasm", "index.data"):
        with open(os.path.join(site, name), "rb") as f:
            data = f.read()
        packed = len(gzip.compress(data, 9))
        total[0] += len(data)
        total[1] += packed
        print(f"  {name:12s} {len(data) / 1024:9.0f} KiB {packed / 1024:9.0f} KiB")
    print(f"  {'all':12s} {total[0] / 1024:9.0f} KiB {total[1] / 1024:9.0f} KiB")


def load(server, runs):
    times = []
    for _ in range(runs):
        with cdp.Browser() as browser:
            started = time.time()
            browser.navigate(server.url + "?trace=1")
            line = browser.wait_console(lambda l: '"scene-loaded"' in l and '"Menu"' in l, 120)
            if line is None:
                raise RuntimeError("the menu never loaded")
            times.append((time.time() - started) * 1000)
    print(f"load to the menu's first frame: median {statistics.median(times):.0f} ms "
          f"(of {runs}: {', '.join(f'{t:.0f}' for t in times)})")


def frames(server, seconds, scene):
    for stereo in (False, True):
        query = {"scene": scene, "size": "1280x720"}
        if stereo:
            query["vr"] = 1
        with cdp.Browser() as browser:
            browser.navigate(server.url + "?" + urllib.parse.urlencode(query))
            browser.wait_console(lambda l: l.startswith("brambleton: '"), 60)
            browser.pump(3)  # the scene built, its textures uploaded
            browser.evaluate("Module.brambleton.takeFrameCosts()")
            intervals = browser.evaluate(
                "new Promise(r => { const t = []; const end = performance.now() + %d;"
                " const f = now => { t.push(now); if (now < end) requestAnimationFrame(f); else r(t); };"
                " requestAnimationFrame(f); })" % int(seconds * 1000))
            costs = browser.evaluate("Module.brambleton.takeFrameCosts()")
        gaps = [b - a for a, b in zip(intervals, intervals[1:])]
        step = [c[0] for c in costs]
        draw = [c[1] for c in costs]
        name = "stereo" if stereo else "mono"
        print(f"frames of {scene} at 1280x720, {name}: {len(gaps)} frames in {seconds:.0f} s; interval median "
              f"{statistics.median(gaps):.1f} ms, 95th {percentile(gaps, 95):.1f} ms; step median "
              f"{statistics.median(step):.2f} ms; draw median {statistics.median(draw):.2f} ms, "
              f"95th {percentile(draw, 95):.2f} ms")


def engine(server, native, content):
    with cdp.Browser() as browser:
        browser.navigate(server.url + "?" + urllib.parse.urlencode(
            [("scenario", "Scenarios/whole-story.json"), ("file", CLAP_FILE)]))
        line = browser.wait_console(lambda l: l.startswith("scenario-time"), 600)
    if line is None:
        raise RuntimeError("the page's run of the whole story did not end")
    parts = line.split()
    web_frames, web_ms = int(parts[1]), float(parts[3])
    with tempfile.TemporaryDirectory() as work:
        times = os.path.join(work, "frames.csv")
        subprocess.run([native, "run", os.path.join(content, "Scenarios", "whole-story.json"), "--content", content,
                        "--frame-times", times, "--quiet"], check=True, capture_output=True)
        with open(times) as f:
            rows = list(csv.DictReader(f))
    native_ms = sum(float(r["ms"]) for r in rows)
    print(f"engine, whole story headless: page {web_ms / web_frames:.3f} ms per frame ({web_frames} frames), "
          f"native {native_ms / len(rows):.3f} ms per frame ({len(rows)} frames); ratio "
          f"{(web_ms / web_frames) / (native_ms / len(rows)):.2f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--site", default=os.path.join(source, "build", "web", "site"))
    parser.add_argument("--native", default=os.path.join(source, "build", "release", "brambleton"))
    parser.add_argument("--content", default=os.path.join(source, "content"))
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--scene", default="Wood01_Morning")
    parser.add_argument("--only", action="append", choices=["weight", "load", "frames", "engine"])
    args = parser.parse_args()
    wanted = args.only or ["weight", "load", "frames", "engine"]
    with tempfile.TemporaryDirectory() as root:
        for name in os.listdir(args.site):
            os.symlink(os.path.join(args.site, name), os.path.join(root, name))
        os.symlink(CLAPS_DIR, os.path.join(root, "claps"))
        with cdp.StaticServer(root) as server:
            if "weight" in wanted:
                weight(args.site)
            if "load" in wanted:
                load(server, args.runs)
            if "frames" in wanted:
                frames(server, args.seconds, args.scene)
            if "engine" in wanted:
                engine(server, args.native, args.content)


if __name__ == "__main__":
    main()
