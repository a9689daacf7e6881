#!/usr/bin/env bash
# Two builds' wheel steps on one record, run in turn (the order alternating
# from pair to pair): per line of window_bench's "wheel" output, the medians
# of each build's times and of the paired ratios A / B.
# bench/paired_builds.sh A/window_bench B/window_bench RECORD [PAIRS]
set -euo pipefail
a=$1 b=$2 record=$3 pairs=${4:-5}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for ((p = 0; p < pairs; ++p)); do
  if ((p % 2 == 0)); then order="a b"; else order="b a"; fi
  for which in $order; do
    if [[ $which == a ]]; then bin=$a; else bin=$b; fi
    QT_QPA_PLATFORM=offscreen "$bin" "$record" wheel 2>/dev/null | grep '^wheel step' >"$out/$which.$p"
  done
done
echo "A = $a, B = $b, $pairs pairs"
awk -v pairs="$pairs" -v dir="$out" '
  function median(list, n,   i, j, t, v) {
    n = split(list, v, " ")
    for (i = 2; i <= n; ++i) for (j = i; j > 1 && v[j - 1] > v[j]; --j) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
  }
  BEGIN {
    for (p = 0; p < pairs; ++p) {
      for (w = 0; w < 2; ++w) {
        file = dir "/" (w ? "b" : "a") "." p
        row = 0
        while ((getline line < file) > 0) {
          ++row
          split(line, part, ":")
          name[row] = substr(part[1], 13)
          # in wall / out wall / in processor / out processor
          match(line, /in [0-9.]+ s \/ out [0-9.]+ s wall/)
          split(substr(line, RSTART, RLENGTH), t, " ")
          match(line, /processor [0-9.]+ \/ [0-9.]+ s/)
          split(substr(line, RSTART, RLENGTH), c, " ")
          v[w, row, 1] = t[2]; v[w, row, 2] = t[6]; v[w, row, 3] = c[2]; v[w, row, 4] = c[4]
          for (k = 1; k <= 4; ++k) list[w, row, k] = list[w, row, k] " " v[w, row, k]
        }
        close(file)
        rows = row
      }
      for (row = 1; row <= rows; ++row)
        for (k = 1; k <= 4; ++k) ratio[row, k] = ratio[row, k] " " v[0, row, k] / v[1, row, k]
    }
    split("in, wall|out, wall|in, processor|out, processor", label, "|")
    for (row = 1; row <= rows; ++row) {
      print name[row]
      for (k = 1; k <= 4; ++k)
        printf "  %-15s A %.3f s  B %.3f s  A / B %.2f\n", label[k], median(list[0, row, k]), median(list[1, row, k]), median(ratio[row, k])
    }
  }'
