#!/usr/bin/env bash
# Whole-process speed and peak memory of `norvane rtf2xml` against `norvane xml2rtf` on the two
# documents of bench_transform (32 MB of RTF each), the XML as the tool reads and writes it
# (Windows-1252 bytes in a file). Each direction writes its result into a file.
# Target: xml2rtf at least 0.9x the speed of rtf2xml (RTF bytes per second), and its peak
# resident memory no more than rtf2xml's.
#
# usage: bench/transform/whole_process_bench.sh [BUILD_DIR] [RUNS]   (default: build, 10)
# Uses hyperfine when installed, else a loop timed by the shell; valgrind's callgrind, when
# installed and NORVANE_CALLGRIND=1, adds instruction counts (the figure a busy machine keeps).
set -euo pipefail
build=$(realpath "${1:-build}")
runs=${2:-10}
norvane=$build/cli/norvane
samples=$build/bench/transform/transform_peak_memory
for tool in "$norvane" "$samples" /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$samples" --write-samples "$work"

seconds() {  # mean wall seconds of a shell command over $runs runs
  if command -v hyperfine >/dev/null; then
    hyperfine --style none --warmup 1 --runs "$runs" --export-json "$work/t.json" "$1" &>/dev/null
    python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][0]["mean"])' \
      "$work/t.json"
  else
    local start end
    start=$(date +%s.%N)
    for _ in $(seq "$runs"); do sh -c "$1"; done
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" -v n="$runs" 'BEGIN {print (b - a) / n}'
  fi
}

peak_kib() {  # peak resident memory of one run, KiB
  /usr/bin/time -f %M sh -c "exec $1" 2>&1 >/dev/null | tail -1
}

instructions() {  # instructions of one run under callgrind
  eval "valgrind --tool=callgrind --callgrind-out-file=$work/cg.out $1" 2>/dev/null
  callgrind_annotate "$work/cg.out" 2>/dev/null | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}'
}

printf '%-13s %-10s %9s %9s %10s %12s\n' document direction seconds "MB/s" "peak MiB" instructions
for name in picture-rich text-heavy; do
  rtf=$work/$name.rtf
  xml=$work/$name-1252.xml
  rtf_mb=$(stat -c %s "$rtf" | awk '{print $1 / 1e6}')
  declare -A secs peak
  forward="$norvane rtf2xml $rtf > $work/out.xml"
  reverse="$norvane xml2rtf $xml $work/out.rtf"
  for direction in forward reverse; do
    command=${!direction}
    secs[$direction]=$(seconds "$command")
    peak[$direction]=$(peak_kib "$command")
    count=-
    if [ "${NORVANE_CALLGRIND:-0}" = 1 ] && command -v valgrind >/dev/null; then
      count=$(instructions "$command")
    fi
    printf '%-13s %-10s %9.4f %9.1f %10.1f %12s\n' "$name" \
      "$([ $direction = forward ] && echo rtf2xml || echo xml2rtf)" "${secs[$direction]}" \
      "$(awk -v a="$rtf_mb" -v b="${secs[$direction]}" 'BEGIN {print a / b}')" \
      "$(awk -v a="${peak[$direction]}" 'BEGIN {print a / 1024}')" \
      "$count"
  done
  cmp -s "$rtf" "$work/out.rtf" || { echo "xml2rtf did not give the RTF back: $name" >&2; exit 1; }
  printf '%-13s xml2rtf/rtf2xml speed %.2fx, peak memory %.2fx\n' "$name" \
    "$(awk -v a="${secs[forward]}" -v b="${secs[reverse]}" 'BEGIN {print a / b}')" \
    "$(awk -v a="${peak[reverse]}" -v b="${peak[forward]}" 'BEGIN {print a / b}')"
done
