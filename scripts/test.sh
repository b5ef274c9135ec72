#!/usr/bin/env bash
# Every test: installs what is missing from Debian's packages, then runs the host unit tests, the
# same under AddressSanitizer and UndefinedBehaviorSanitizer, builds and checks both Windows
# images and runs the Wine scenarios on each (win32: the product, under 32-bit Wine; win64: the
# same sources for x86_64), with the hosted Windows runners' script under Wine's cmd.exe and the
# workflow checked by its schema, and a bounded libFuzzer run of each fuzz target (clang).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh host windows wine fuzz release installer workflow

for preset in host host-asan; do
    echo "=== $preset"
    cmake --workflow --preset "$preset"
done

# The Windows images' workflows spend most of their time waiting on Wine, each in a prefix of its
# own: win32 runs beside win64 and then fuzz, each into a log, and the logs are shown in that
# order once all have ended.
mkdir -p build/logs
workflow() { # workflow PRESET: its configure, build and tests, into build/logs/PRESET.log
    cmake --workflow --preset "$1" >"build/logs/$1.log" 2>&1
}
echo "=== win32, beside it win64 and then fuzz (logs in build/logs/)"
workflow win32 &
win32=$!
{ status=0; workflow win64 || status=1; workflow fuzz || status=1; exit $status; } &
others=$!
failed=()
wait "$win32" || failed+=(win32)
wait "$others" || failed+=("win64 or fuzz")
for preset in win32 win64 fuzz; do
    echo "=== $preset"
    cat "build/logs/$preset.log"
done
if ((${#failed[@]})); then
    echo "test.sh: failed: ${failed[*]}" >&2
    exit 1
fi
