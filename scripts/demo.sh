#!/usr/bin/env bash
# Converts the sample word-processor document to document XML and back with the norvane tool and
# shows that the rebuilt RTF is the same, byte for byte. Builds first (release), unless
# NORVANE_TOOL names a norvane binary that is already built.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${NORVANE_TOOL:-}" ]; then
  scripts/build.sh release
  NORVANE_TOOL=build/cli/norvane
fi
sample=docs/samples/sample.rtf
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$NORVANE_TOOL" rtf2xml "$sample" >"$work/sample.xml"
"$NORVANE_TOOL" xml2rtf "$work/sample.xml" "$work/sample.rtf"

echo "== $sample ($(wc -c <"$sample") bytes) as document XML ($(wc -c <"$work/sample.xml") bytes), first 400 bytes in UTF-8:"
head -c 400 "$work/sample.xml" | iconv -f WINDOWS-1252 -t UTF-8
echo
echo "== back to RTF ($(wc -c <"$work/sample.rtf") bytes), compared with cmp:"
if cmp "$sample" "$work/sample.rtf"; then
  echo "identical: the RTF survived the round trip byte for byte"
else
  echo "DIFFERENT: the round trip changed the RTF" >&2
  exit 1
fi
