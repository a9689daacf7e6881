#!/usr/bin/env bash
# A batch spread over processes by GNU parallel, one record each, as over
# many machines: the same files as one run of the whole batch, and a
# refused record named while the others are done.
#   tests/cli/parallel_batch_test.sh TREVALON
set -euo pipefail
trevalon=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export SOURCE_DATE_EPOCH=1750000000  # both runs dated alike
failed=0
fail() { echo "FAIL: $*"; failed=1; }

mkdir records
for r in 1 2 3 4 5 6; do
  {
    printf '1,2\r\nA,B\r\nx,y\r\nu,v\r\n'
    for k in $(seq 1 400); do
      a=$(( (k * 37 + r) % 11 ))
      [ $((k % 97)) -eq 0 ] && a=900                  # a spike
      b=$(( k / 5 ))                                  # runs of identical samples
      [ $((k % 53)) -eq 0 ] && b=""                   # a gap
      printf '%d.%02d,%s\r\n' "$a" "$r" "$b"
    done
  } >"records/r$r.csv"
done
cat >daily.toml <<'EOF'
[[rule]]
kind = "remove-identical-runs"
channel = "B"
tolerance = "1/1000"
max-run = 1
[[rule]]
kind = "fill-gaps"
channels = "all"
longest-gap = 3
[[rule]]
kind = "repair-spikes"
channels = "all"
sensitivity = 6
half-width = 5
EOF

# The whole batch in one run, then one record per process.
mkdir out
"$trevalon" apply daily.toml records/*.csv --out out -j 1 >/dev/null 2>&1 || fail "one run: exit $?"
mv out whole
mkdir out
parallel --halt never -j 3 "$trevalon" apply daily.toml {} --out out -j 1 ::: records/*.csv \
  >parallel.out 2>parallel.err || fail "parallel: exit $? $(cat parallel.err)"
diff -r whole out >/dev/null || fail "the files differ from one run's: $(diff -rq whole out)"
[ "$(ls out | wc -l)" -eq 12 ] || fail "out holds $(ls out)"
[ "$(grep -c '：完了' parallel.err)" -eq 6 ] || fail "a line per record: $(cat parallel.err)"

# A record the recipe cannot be applied to: refused, the others done;
# parallel counts the processes that did not end in 0.
printf '1\r\nC\r\nx\r\nu\r\n1\r\n2\r\n' >records/other.csv
rm -rf out && mkdir out
status=0
parallel --halt never "$trevalon" apply daily.toml {} --out out -j 1 ::: records/*.csv \
  >/dev/null 2>parallel.err || status=$?
[ "$status" -eq 1 ] || fail "parallel exit $status"
grep -q 'other.csv：拒否：規則 1（1 行目、remove-identical-runs）：チャンネル名 "B" のチャンネルはありません．' parallel.err ||
  fail "the refusal: $(cat parallel.err)"
[ ! -e out/other.csv ] || fail "a refused record was written"
[ "$(ls out | wc -l)" -eq 12 ] || fail "out holds $(ls out)"

[ "$failed" -eq 0 ] && echo "parallel batch: 6 records in 6 processes, the files of one run"
exit "$failed"
