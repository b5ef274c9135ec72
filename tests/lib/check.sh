# Sourced by the test scripts: check WHAT CONDITION... runs CONDITION and prints "ok   WHAT" or
# "FAIL WHAT", counting both; checks_done prints the count and fails when anything failed.
# shellcheck shell=bash
failures=0 passes=0
check() {
    if "${@:2}"; then
        echo "ok   $1"
        passes=$((passes + 1))
    else
        echo "FAIL $1"
        failures=$((failures + 1))
    fi
}
checks_done() {
    echo "$passes passed, $failures failed"
    ((failures == 0))
}
