#!/usr/bin/env bash
# Start-up of a norvane command beside a minimal program that links libcurl and pugixml
# (startup_baseline): `norvane rtf2xml` of a 9-byte RTF file against the baseline parsing a
# 9-byte XML file, each run RUNS times by hyperfine (no shell between) in ten alternating rounds. Target: norvane's median
# at most 1.5x the baseline's. Also lists how many shared libraries each loads.
#
# usage: bench/startup/startup_bench.sh [BUILD_DIR] [RUNS]   (default: build, 200)
set -euo pipefail
build=$(realpath "${1:-build}")
runs=${2:-200}
norvane=$build/cli/norvane
baseline=$build/bench/startup/startup_baseline
for tool in "$norvane" "$baseline" hyperfine python3; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '{\\rtf1 x}' >"$work/tiny.rtf"
printf '<a>x</a>\n' >"$work/tiny.xml"
"$norvane" rtf2xml "$work/tiny.rtf" >/dev/null
"$baseline" "$work/tiny.xml"

echo "shared libraries loaded: norvane $(ldd "$norvane" | wc -l), baseline $(ldd "$baseline" | wc -l)"
# Ten rounds of RUNS/10 each, in turn, so that a change of load on the machine weighs on both.
for round in $(seq 10); do
  hyperfine -N --style none --warmup 5 --runs $(((runs + 9) / 10)) \
    --export-json "$work/round$round.json" \
    -n baseline "$baseline $work/tiny.xml" \
    -n "norvane rtf2xml" "$norvane rtf2xml $work/tiny.rtf" \
    -n /bin/true "/bin/true" >/dev/null 2>&1
done
python3 - "$work"/round*.json <<'PY'
import json, statistics, sys
results = {}
for path in sys.argv[1:]:
    for r in json.load(open(path))["results"]:
        results.setdefault(r["command"], []).extend(r["times"])
for name, times in results.items():
    print(f"{name:16} median {statistics.median(times) * 1e3:6.2f} ms  "
          f"mean {statistics.mean(times) * 1e3:6.2f} ms  ({len(times)} runs)")
ratio = statistics.median(results["norvane rtf2xml"]) / statistics.median(results["baseline"])
print(f"norvane / baseline (medians): {ratio:.2f}x (target: at most 1.50x)")
PY
