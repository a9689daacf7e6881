#!/usr/bin/env bash
# The installed `trevalon` as a user meets it, without a display: the
# commands run there (no Qt loaded), everything else answered by the window
# program exactly as before.
#   tests/dist/front_test.sh FRONT WINDOW SAMPLE_MAKER
# SAMPLE_MAKER DIR writes 元.csv, 保存.csv and 保存.修正記録.csv into DIR.
set -uo pipefail
front=$1
window=$2
maker=$3
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# What the window program answers, the front answers, byte for byte and
# with its exit code (argv[0] the same for both: the usage names it).
for args in "--help" "-h" "--version" "-v" "--bogus" "a.csv b.csv"; do
  # shellcheck disable=SC2086
  (exec -a trevalon "$front" $args) >"$out/front.out" 2>"$out/front.err"
  front_rc=$?
  # shellcheck disable=SC2086
  (exec -a trevalon "$window" $args) >"$out/window.out" 2>"$out/window.err"
  window_rc=$?
  [ "$front_rc" -eq "$window_rc" ] || fail "$args: exit $front_rc, the window program's $window_rc"
  cmp -s "$out/front.out" "$out/window.out" || fail "$args: other output"
  cmp -s "$out/front.err" "$out/window.err" || fail "$args: other messages"
done
version=$("$front" --version)
[[ "$version" == "trevalon "* ]] || fail "--version says: $version"

# A record to open reaches the window program, which needs a display.
"$front" "$out/some record.csv" >/dev/null 2>"$out/err"
rc=$?
[ "$rc" -eq 1 ] && grep -q "no display" "$out/err" || fail "a file without a display: exit $rc, $(cat "$out/err")"

# The commands run without a display and write nothing.
mkdir "$out/files"
"$maker" "$out/files" || fail "the sample was not written"
( cd "$out/files" && ls -l --time-style=full-iso ) >"$out/before"
msg=$("$front" verify "$out/files/元.csv" "$out/files/保存.csv" "$out/files/保存.修正記録.csv")
rc=$?
[ "$rc" -eq 0 ] && [ "$msg" = "一致" ] || fail "verify: exit $rc, $msg"
"$front" diff "$out/files/元.csv" "$out/files/保存.csv" >"$out/diff"
rc=$?
[ "$rc" -eq 1 ] && grep -q "^削除" "$out/diff" || fail "diff: exit $rc"
( cd "$out/files" && ls -l --time-style=full-iso ) >"$out/after"
cmp -s "$out/before" "$out/after" || fail "verify or diff wrote into the folder"
"$front" verify "$out/files/元.csv" "$out/files/none.csv" "$out/files/保存.修正記録.csv" >/dev/null 2>&1
rc=$?
[ "$rc" -eq 2 ] || fail "verify of a missing file: exit $rc"

# No Qt in the front.
if ldd "$front" | grep -qi libqt; then fail "the front links Qt: $(ldd "$front" | grep -i libqt)"; fi

# Without the window program beside it, the front says so.
mkdir -p "$out/alone/bin"
cp "$front" "$out/alone/bin/trevalon"
"$out/alone/bin/trevalon" --version >/dev/null 2>"$out/err"
rc=$?
[ "$rc" -eq 127 ] && grep -q "起動できません" "$out/err" || fail "no window program: exit $rc, $(cat "$out/err")"

[ "$failed" -eq 0 ] && echo "front: fine"
exit "$failed"
