#!/usr/bin/env bash
# Runs the program and compares its standard output, standard error and exit
# status with the expected ones.  Usage: program_test.sh PATH/TO/perfect
set -u
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

{
    echo "Check 2305843008139952128..."
    for ((k = 1; k <= 1518; k++)); do
        echo "${k}000000 of 1518500249"
    done
    echo "1"
} >"$work/expected"

"$program" >"$work/stdout" 2>"$work/stderr" </dev/null
status=$?
[ "$status" -eq 0 ] || fail "exit status $status, expected 0"
cmp -s "$work/expected" "$work/stdout" || { fail "standard output differs:"; diff "$work/expected" "$work/stdout" | head -n 10; }
[ ! -s "$work/stderr" ] || { fail "standard error not empty:"; head -n 5 "$work/stderr"; }

# Standard output that cannot be written is an error, not a success.
if [ -w /dev/full ]; then
    "$program" >/dev/full 2>"$work/stderr_full" </dev/null
    status=$?
    [ "$status" -ne 0 ] || fail "exit status 0 with standard output on /dev/full"
    grep -q "cannot write standard output" "$work/stderr_full" || fail "no message on standard error for /dev/full"
fi

if [ "$failures" -eq 0 ]; then
    echo "program output: 1520 lines as expected, standard error empty, exit status 0; /dev/full reported"
fi
exit "$failures"
