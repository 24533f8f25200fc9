#!/usr/bin/env bash
# Fails when a library folder includes a header of its own layer's neighbours, of a layer above
# it, or of a folder outside the stack (server/, tests/, ...), and when the server includes
# more of the stack than platform/ and transform/. The stack is layers.txt, bottom first;
# folders on one line are one layer and do not include each other.
#   scripts/check_layers.sh [SOURCE_DIR]
set -euo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root"

declare -A level=()
n=0
while read -r line; do
  line=${line%%#*}
  [ -z "${line// /}" ] && continue
  for folder in $line; do level[$folder]=$n; done
  n=$((n + 1))
done <layers.txt

failures=0
for folder in "${!level[@]}"; do
  [ -d "$folder" ] || continue
  while IFS=: read -r file lineno target; do
    target=${target#*\"}
    target=${target%%\"*}
    top=${target%%/*}
    [ "$top" = "$target" ] && continue  # a file beside the includer
    [ "$top" = "$folder" ] && continue
    if [ -z "${level[$top]+set}" ]; then
      [ -d "$top" ] || continue  # not a folder of this project
      echo "$file:$lineno: includes $target, outside the library stack"
    elif ((level[$top] >= level[$folder])); then
      echo "$file:$lineno: includes $target, which is not below $folder"
    else
      continue
    fi
    failures=$((failures + 1))
  done < <(grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$folder" || true)
done

# The server sits beside the stack: it shares the text forms (UTF-8, XML escaping) of its two
# lowest layers with the client and nothing else of it.
while IFS=: read -r file lineno target; do
  target=${target#*\"}
  target=${target%%\"*}
  top=${target%%/*}
  case "$top" in server | platform | transform | "$target") continue ;; esac
  [ -d "$top" ] || continue
  echo "$file:$lineno: includes $target, which the server does not share"
  failures=$((failures + 1))
done < <(grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' server || true)

if ((failures)); then
  echo "$failures include(s) point up or out of the stack in layers.txt" >&2
  exit 1
fi
echo "every include points down the stack of layers.txt (${#level[@]} folders, $n layers)"
