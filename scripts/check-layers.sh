#!/usr/bin/env bash
# The layering the folders promise, checked: no include from a lower folder
# to a higher one, no source file over 600 lines, and no Qt in what the
# command-line programs link (BUILD given).
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-}

# From the ground up; a folder may include its own and lower ones.
layers=(data graph toolkit editor examine recipe report app cli)
rank() {
    local i
    for i in "${!layers[@]}"; do [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }; done
    echo -1
}

status=0
while IFS= read -r file; do
    own=$(rank "$(echo "$file" | cut -d/ -f2)")
    while IFS= read -r inc; do
        folder=${inc%%/*}
        r=$(rank "$folder")
        [ "$r" -lt 0 ] && continue
        if [ "$r" -gt "$own" ]; then
            echo "layering: $file includes $inc (a higher folder)"
            status=1
        fi
    done < <(sed -n 's/^#include "\([a-z]*\/[^"]*\)".*/\1/p' "$file")
    lines=$(wc -l < "$file")
    if [ "$lines" -gt 600 ]; then
        echo "size: $file has $lines lines (at most 600)"
        status=1
    fi
done < <(find src -name '*.h' -o -name '*.cpp' | sort)

if [ -n "$build" ]; then
    for exe in "$build"/src/cli/trevalon; do
        [ -x "$exe" ] || { echo "missing: $exe"; status=1; continue; }
        if ldd "$exe" | grep -q -i 'libQt'; then
            echo "link: $exe links Qt:"
            ldd "$exe" | grep -i 'libQt'
            status=1
        fi
    done
fi
[ "$status" -eq 0 ] && echo "layers: fine"
exit "$status"
