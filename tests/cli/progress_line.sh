#!/usr/bin/env bash
# On a terminal the run's progress line stays below the log lines and never shares a line with
# one; when the error stream is no terminal there is no progress line at all.
# usage: progress_line.sh BRAMBLETON_PROGRAM SOURCE_DIR
set -u
program="$1"
source="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
run=("$program" run "$source/samples/tutorial/scenario.json" --content "$source/samples/tutorial")

# A pseudo-terminal from util-linux's script(1); the tutorial loads its second scene mid-run.
script -qfec "$(printf '%q ' "${run[@]}")" /dev/null > "$work/terminal" 2>&1 < /dev/null || {
  echo "the run failed on a terminal:" >&2
  cat -v "$work/terminal" | tail -5 >&2
  exit 1
}
python3 - "$work/terminal" <<'PY' || exit 1
import re, sys
text = open(sys.argv[1], "rb").read().decode("utf-8", "replace").replace("\r\n", "\n")
problems = []
if "[run]" not in text:
    problems.append("no progress line on a terminal")
# Every log line starts a line, or follows the clearing of the progress line.
for match in re.finditer(r"\[(info|warning|error)\] ", text):
    before = text[:match.start()]
    if before and not before.endswith("\n") and not before.endswith("\r\x1b[K"):
        problems.append("a log line shares a line with: " + repr(before[-60:]))
if "[info] Scene 'Pond' loaded (single)\n[run]" not in text:
    problems.append("the progress line is not drawn again below a log line written during the run")
if not re.search(r"(^|\n)passed: ", text):
    problems.append("the summary does not start a line")
for problem in problems:
    print(problem, file=sys.stderr)
sys.exit(1 if problems else 0)
PY

"${run[@]}" > "$work/pipe" 2>&1 || { echo "the run failed without a terminal" >&2; exit 1; }
if grep -q '\[run\]' "$work/pipe"; then
  echo "a progress line was written to an error stream that is no terminal" >&2
  exit 1
fi
