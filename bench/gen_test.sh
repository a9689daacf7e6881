#!/usr/bin/env bash
# The generator's command line: bench/gen_test.sh GENERATOR
# Options it does not know, and counts that are no counts, are refused with
# the usage and exit status 2, and no file is written; --help says the usage.
set -uo pipefail
gen=$(realpath "$1")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
failed=0
check() {  # check NAME STATUS ARGS...: the status, the usage unless it wrote, and no stray file
    local name=$1 want=$2
    shift 2
    "$gen" "$@" >out.txt 2>err.txt
    local got=$?
    if [ "$got" != "$want" ]; then echo "FAIL $name: status $got, wanted $want"; failed=1; fi
    if [ "$want" != 0 ] && ! grep -q '^usage: trevalon_gen' err.txt; then echo "FAIL $name: no usage"; failed=1; fi
    local files
    files=$(ls -A | grep -v -x -e out.txt -e err.txt -e r.csv || true)
    if [ -n "$files" ]; then echo "FAIL $name: wrote $files"; failed=1; rm -f -- $files; fi
}
check "--help" 0 --help
grep -q '^usage: trevalon_gen' out.txt || { echo "FAIL --help: no usage on standard output"; failed=1; }
check "-h after a name" 0 r.csv 3 5 -h
[ ! -e r.csv ] || { echo "FAIL -h: wrote r.csv"; failed=1; }
check "nothing" 2
check "an unknown option" 2 --bogus
check "an unknown option after the name" 2 r.csv 3 5 --bogus
check "a channel count that is no number" 2 r.csv x 5
check "too many channels" 2 r.csv 101 5
check "no data" 2 r.csv 3 0
check "a count with a tail" 2 r.csv 3 5k
check "too many arguments" 2 r.csv 3 5 7
check "a seed without its number" 2 r.csv 3 5 --seed
check "a seed that is no number" 2 r.csv 3 5 --seed -1
[ ! -e r.csv ] || { echo "FAIL: a refused command wrote r.csv"; failed=1; }
check "a record" 0 r.csv 3 5 --faults --seed 7
[ "$(wc -l <r.csv)" = 9 ] || { echo "FAIL a record: $(wc -l <r.csv) lines, wanted 9"; failed=1; }
exit $failed
