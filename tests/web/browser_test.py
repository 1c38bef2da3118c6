#!/usr/bin/env python3
"""The web build in a real browser: Debian's Chromium, headless, on its software rasteriser,
driven over the DevTools protocol (tools/web/cdp.py).

  whole-story  the page runs content/Scenarios/whole-story.json as `brambleton run` does; it
               passes, and its scene loads, narration clips, gaze and claps are the native
               runner's, frame for frame
  gaze         the story scene turns with the device orientation the browser reports (a
               scripted override) until the gaze pointer finds the next button
  viewer       the first tap starts the sound; the page's viewer switch starts the stereo view
               and its close control ends it; the browser's back is the story's back key
  claps        claps played into Chromium's fake microphone are counted by the clap scene;
               a refused microphone shows the page's message and the scene goes on by its fallback
  settings     a language picked in one visit is the stored choice after a reload
  pictures     the canvas at a scenario time, mono and stereo, against `brambleton render`

Exit 0 when every check held, 1 when one failed, 77 (skipped) when emscripten, Chromium, the
web build, the native program or the clap sounds are missing. `--only NAME` runs some checks.
"""

import argparse
import base64
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "web"))
import cdp  # noqa: E402

SKIP = 77
CLAPS_DIR = "/usr/share/hydrogen/data/drumkits/Gimme A Hand 1.0"
CLAP = "HandClap-Hard.wav"
WHOLE_STORY = "Scenarios/whole-story.json"


def trace_lines(console):
    events = []
    for line in console:
        if line.startswith("{") and '"event"' in line:
            try:
                events.append(json.loads(line))
            except json.JSONDecodeError:
                pass
    return events


def summary(events, kinds=("scene-loaded", "clip-played", "gaze-started", "clap-counted", "settings-written")):
    """The events a story's course is made of, as comparable tuples."""
    keep = []
    for e in events:
        if e["event"] not in kinds:
            continue
        detail = e.get("scene") or e.get("clip") or e.get("object") or e.get("key") or ""
        keep.append((e["frame"], e["event"], detail))
    return keep


class Checks:
    def __init__(self, args):
        self.args = args
        self.failures = []
        self.work = tempfile.mkdtemp(prefix="brambleton-web-test-")
        # The page and, beside it, the real claps the scenarios feed their microphone with
        # (read from Debian's package at test time, never copied into the project).
        self.root = os.path.join(self.work, "site")
        os.makedirs(self.root)
        for name in os.listdir(args.site):
            os.symlink(os.path.join(args.site, name), os.path.join(self.root, name))
        os.symlink(CLAPS_DIR, os.path.join(self.root, "claps"))
        self.server = cdp.StaticServer(self.root)

    def close(self):
        self.server.close()
        shutil.rmtree(self.work, ignore_errors=True)

    def expect(self, condition, message):
        if not condition:
            self.failures.append(message)
            print("  FAILED: " + message, flush=True)
        return condition

    def url(self, **query):
        files = query.pop("files", [])
        parts = [(k, str(v)) for k, v in query.items()]
        parts += [("file", f) for f in files]
        return self.server.url + "?" + urllib.parse.urlencode(parts)

    def scenario_url(self, scenario, **query):
        clap = "claps/" + CLAP + "@" + os.path.join(CLAPS_DIR, CLAP)
        return self.url(scenario=scenario, files=[clap], **query)

    # --- the whole story, as the native runner plays it ---
    def whole_story(self):
        with cdp.Browser() as browser:
            browser.navigate(self.scenario_url(WHOLE_STORY))
            status = browser.wait_console(lambda l: l.startswith("scenario-status"), 600)
            self.expect(status == "scenario-status 0",
                        f"the whole story in the page ended with {status!r}: "
                        + " | ".join(l for l in browser.console if l.startswith("FAILED"))[:500])
            web = summary(trace_lines(browser.console))
        scenes = [d for _, kind, d in web if kind == "scene-loaded"]
        self.expect(scenes[:2] == ["Menu", "Wood01_Morning"] and scenes[-1] == "Menu" and len(scenes) >= 8,
                    f"the page's story loaded the scenes {scenes}")
        narration = [d for _, kind, d in web if kind == "clip-played" and d.startswith("Audio/S")]
        self.expect(len(narration) >= 10, f"the page's story played {len(narration)} narration clips")
        native_trace = os.path.join(self.work, "native.jsonl")
        run = subprocess.run([self.args.native, "run", os.path.join(self.args.content, WHOLE_STORY), "--content",
                              self.args.content, "--trace", native_trace, "--quiet"], capture_output=True, text=True)
        self.expect(run.returncode == 0, "the native run of the whole story failed: " + run.stderr[-300:])
        with open(native_trace) as f:
            native = summary(trace_lines(f.read().splitlines()))
        if native != web:
            first = next((i for i, (a, b) in enumerate(zip(native, web)) if a != b), min(len(native), len(web)))
            self.expect(False, f"the page's story differs from the native run at event {first}: "
                               f"native {native[first:first + 2]}, page {web[first:first + 2]} "
                               f"({len(native)} and {len(web)} events)")

    # --- gaze steered by the device orientation ---
    def gaze(self):
        with cdp.Browser() as browser:
            browser.navigate(self.url(scene="Wood01_Morning", trace=1, size="640x360"))
            self.expect(browser.wait_console(lambda l: '"scene-loaded"' in l, 60) is not None,
                        "the story scene did not load in the page")
            # The next button shows once the narration is over; the phone is held upright (beta
            # 90) and turned round in steps until the pointer rests on it (the signpost and the
            # bird on the way may catch the gaze first).
            found = None
            deadline = time.time() + 240
            seen = 0
            while found is None and time.time() < deadline:
                for alpha in range(0, 360, 15):
                    for beta in (90, 75, 105):
                        browser.command("DeviceOrientation.setDeviceOrientationOverride",
                                        alpha=alpha, beta=beta, gamma=0)
                        # Twelve of the page's frames, however slow the machine: the camera eases
                        # 15 % of the way each frame, so it has turned most of the step by then.
                        browser.evaluate("new Promise(r => { let n = 12; const f = () => --n > 0 ? "
                                         "requestAnimationFrame(f) : r(); requestAnimationFrame(f); })")
                        found = browser.wait_console(
                            lambda l: '"gaze-started"' in l and "Next Button" in l, 0.1, seen)
                        seen = len(browser.console)
                        if found:
                            break
                    if found:
                        break
            self.expect(found is not None and "Next Button" in found,
                        f"turning the phone never brought the gaze onto the next button (last: {found})")

    # --- the viewer switch, its close control and the back key ---
    def wait_page_event(self, browser, what, detail, timeout=30):
        deadline = time.time() + timeout
        while time.time() < deadline:
            events = browser.evaluate("JSON.stringify(window.brambletonEvents)")
            if [what, detail] in json.loads(events):
                return True
            browser.pump(0.2)
        return False

    @staticmethod
    def click(browser, x, y):
        for kind in ("mousePressed", "mouseReleased"):
            browser.command("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)

    def viewer(self):
        with cdp.Browser() as browser:
            browser.navigate(self.url(scene="Wood01_Morning", trace=1, size="640x360"))
            self.expect(browser.wait_console(lambda l: '"scene-loaded"' in l, 60) is not None,
                        "the story scene did not load in the page")
            # The first tap goes to the page's "Tap to start" cover, which then makes way for the story.
            self.click(browser, 320, 180)
            self.expect(browser.evaluate("document.getElementById('start').classList.contains('hidden')"),
                        "the first tap did not take the start cover away")
            # The tap starts the sound: the story's mix reaches the browser's output.
            browser.pump(1.0)
            sound = browser.evaluate("Module.brambleton.state()")
            self.expect(sound["sound"] == "running" and sound["queued"] > 0,
                        f"after the first tap the page's sound is {sound}")
            browser.evaluate("document.getElementById('viewer').click()")
            self.expect(self.wait_page_event(browser, "viewer", "on"), "the viewer switch did not start the stereo view")
            # A tap on the close control at the top centre leaves the viewer, as a viewer's lever does.
            self.click(browser, 320, 20)
            self.expect(self.wait_page_event(browser, "viewer", "off"), "the close control did not leave the viewer")
            # The browser's back (a phone's back key) is the story's back key: home to the menu.
            start = len(browser.console)
            browser.evaluate("history.back()")
            menu = browser.wait_console(lambda l: '"scene-loaded"' in l and '"Menu"' in l, 60, start)
            self.expect(menu is not None, "the browser's back did not take the story home to the menu")
            self.expect(browser.evaluate("history.state && history.state.brambleton") == "story",
                        "the page gave up its own history entry, so the next back would leave it")

    # --- claps into the browser's microphone ---
    def make_clap_feed(self):
        """Three claps a second apart, then two seconds of quiet: Chromium loops the file."""
        with wave.open(os.path.join(CLAPS_DIR, CLAP)) as clap:
            channels, width, rate = clap.getnchannels(), clap.getsampwidth(), clap.getframerate()
            frames = clap.readframes(clap.getnframes())
        gap = bytes(channels * width * rate - min(len(frames), channels * width * rate))
        one = frames[:channels * width * rate] + gap
        feed = os.path.join(self.work, "claps.wav")
        with wave.open(feed, "wb") as out:
            out.setnchannels(channels)
            out.setsampwidth(width)
            out.setframerate(rate)
            out.writeframes(one * 3 + bytes(channels * width * rate * 2))
        return feed

    def claps(self):
        feed = self.make_clap_feed()
        flags = ["--use-fake-ui-for-media-stream", "--use-fake-device-for-media-stream",
                 f"--use-file-for-fake-audio-capture={feed}"]
        with cdp.Browser(flags) as browser:
            browser.navigate(self.url(scene="Wood04_Clap", trace=1, size="640x360"))
            counted = browser.wait_console(lambda l: '"clap-counted"' in l, 120)
            self.expect(counted is not None, "no clap from the browser's microphone was counted")
            state = browser.evaluate("Module.brambleton.state().microphone")
            self.expect(state == 2, f"the microphone's state is {state}, not running")
        with cdp.Browser(["--use-fake-device-for-media-stream"]) as browser:
            browser.command("Browser.setPermission", permission={"name": "microphone"}, setting="denied",
                            origin=self.server.url.rstrip("/"))
            browser.navigate(self.url(scene="Wood04_Clap", trace=1, size="640x360"))
            fallback = browser.wait_console(lambda l: '"clap-fallback"' in l, 120)
            self.expect(fallback is not None, "with the microphone refused, the clap scene did not go on by its fallback")
            shown = browser.evaluate("document.getElementById('message').textContent")
            self.expect(shown and "microphone is off" in shown, f"the page's message for a refused microphone: {shown!r}")

    # --- settings across a reload ---
    def settings(self):
        with cdp.Browser() as browser:
            browser.navigate(self.url(language="German", trace=1, size="640x360"))
            written = browser.wait_console(lambda l: '"settings-written"' in l, 60)
            self.expect(written is not None, "the page wrote no settings")
            browser.pump(0.5)
            browser.navigate(self.url(trace=1, size="640x360"))
            chosen = browser.wait_console(lambda l: "The story plays in" in l and '"event"' not in l, 60)
            self.expect(chosen is not None and "German" in chosen and "stored" in chosen,
                        f"after a reload the story chose: {chosen!r}")
            kept = browser.evaluate("localStorage.getItem('brambleton/settings.json') || ''")
            self.expect('"languagePicked"' in kept and "German" in kept, f"the browser's storage holds {kept[:200]!r}")
            # A damaged copy in the browser's storage is judged as a damaged file is: a warning,
            # the defaults, and the next write replaces it.
            browser.evaluate("localStorage.setItem('brambleton/settings.json', '{\"languagePicked\": [\"Ger')")
            browser.navigate(self.url(trace=1, size="640x360"))
            damaged = browser.wait_console(lambda l: "is damaged" in l and '"event"' not in l, 60)
            self.expect(damaged is not None, "a damaged copy of the settings gave no warning")
            loaded = browser.wait_console(lambda l: '"scene-loaded"' in l and '"Menu"' in l, 60)
            self.expect(loaded is not None, "with damaged settings the menu did not load")
            browser.wait_console(lambda l: '"settings-written"' in l, 30)
            kept = browser.evaluate("localStorage.getItem('brambleton/settings.json') || ''")
            try:
                json.loads(kept)
                repaired = '"languagePicked"' in kept
            except json.JSONDecodeError:
                repaired = False
            self.expect(repaired, f"the damaged copy was not replaced by the next write: {kept[:200]!r}")

    # --- pictures against the native renderer ---
    def pictures(self):
        from PIL import Image, ImageChops, ImageStat

        at = self.args.picture_at
        for stereo in (False, True):
            name = "stereo" if stereo else "mono"
            out = os.path.join(self.work, "native-" + name)
            command = [self.args.native, "render", os.path.join(self.args.content, WHOLE_STORY), "--content",
                       self.args.content, "--out", out, "--at", str(at), "--size", "1280x720"]
            if stereo:
                command.append("--vr")
            run = subprocess.run(command, capture_output=True, text=True)
            if not self.expect(run.returncode == 0, f"brambleton render ({name}) failed: {run.stderr[-300:]}"):
                continue
            native = Image.open(os.path.join(out, sorted(os.listdir(out))[0])).convert("RGB")
            with cdp.Browser() as browser:
                query = {"at": at, "size": "1280x720"}
                if stereo:
                    query["vr"] = 1
                browser.navigate(self.scenario_url(WHOLE_STORY, **query))
                ready = browser.wait_console(lambda l: l.startswith("picture-ready") or l.startswith("scenario-status"), 300)
                if not self.expect(ready and ready.startswith("picture-ready"), f"the page drew no {name} picture ({ready})"):
                    continue
                data = browser.evaluate("document.getElementById('canvas').toDataURL('image/png')")
            page = Image.open(io.BytesIO(base64.b64decode(data.split(",", 1)[1]))).convert("RGB")
            page.save(os.path.join(self.work, f"page-{name}.png"))
            if not self.expect(page.size == native.size, f"the {name} picture is {page.size}, the native one {native.size}"):
                continue
            difference = ImageChops.difference(page, native).convert("L")
            mean = ImageStat.Stat(difference).mean[0]
            far = sum(difference.histogram()[48:]) / (page.size[0] * page.size[1])
            print(f"  {name}: mean difference {mean:.2f} of 255, {far * 100:.2f} % of pixels differ by 48 or more",
                  flush=True)
            if not self.expect(mean < self.args.mean_tolerance and far < self.args.far_tolerance,
                               f"the page's {name} picture differs from the native one (mean {mean:.2f}, "
                               f"{far * 100:.2f} % far off)"):
                keep = self.args.keep_pictures
                if keep:
                    os.makedirs(keep, exist_ok=True)
                    page.save(os.path.join(keep, f"page-{name}.png"))
                    native.save(os.path.join(keep, f"native-{name}.png"))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    here = os.path.dirname(os.path.abspath(__file__))
    source = os.path.normpath(os.path.join(here, "..", ".."))
    parser.add_argument("--site", default=os.path.join(source, "build", "web", "site"))
    parser.add_argument("--content", default=os.path.join(source, "content"))
    parser.add_argument("--native", default=os.path.join(source, "build", "dev", "brambleton"))
    parser.add_argument("--only", action="append", choices=["whole-story", "gaze", "viewer", "claps", "settings", "pictures"])
    parser.add_argument("--picture-at", type=float, default=12.0)
    parser.add_argument("--mean-tolerance", type=float, default=4.0)
    parser.add_argument("--far-tolerance", type=float, default=0.02)
    parser.add_argument("--keep-pictures", help="where to keep the two pictures of a failed comparison")
    args = parser.parse_args()

    missing = []
    if shutil.which("emcc") is None:
        missing.append("emscripten")
    if cdp.find_chromium() is None:
        missing.append("chromium")
    if not os.path.isfile(os.path.join(args.site, "index.wasm")):
        missing.append(f"the web build ({args.site}; scripts/build-web)")
    if not os.access(args.native, os.X_OK):
        missing.append(f"the native program ({args.native})")
    if not os.path.isdir(CLAPS_DIR):
        missing.append("hydrogen-drumkits")
    if missing:
        print("skipped, missing: " + "; ".join(missing))
        return SKIP

    checks = Checks(args)
    try:
        for name in args.only or ["whole-story", "gaze", "viewer", "claps", "settings", "pictures"]:
            print(f"{name}:", flush=True)
            started = time.time()
            try:
                getattr(checks, name.replace("-", "_"))()
            except Exception as error:  # a broken page or browser is this check's failure, not the others'
                checks.expect(False, f"{name}: {type(error).__name__}: {error}")
            print(f"  ({time.time() - started:.1f} s)", flush=True)
    finally:
        checks.close()
    if checks.failures:
        print(f"{len(checks.failures)} failed")
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
