#!/usr/bin/env bash
# scripts/windows-check.cmd under Wine's cmd.exe, against the release just built, as the hosted
# Windows runners run it: a typo in it fails here first.
#   windows_check.sh WORK RELEASE_DIR SCRIPT
# The kit runs one group (decision), the runners run it whole. Then the script's refusals and a
# run that must fail: a file of the release missing, and a machine that has the product's key,
# which the script must leave alone.
set -euo pipefail
work=$(realpath -m "$1") release=$(realpath "$2") script=$(realpath "$3")
[[ -f $work/env ]] || { echo "windows_check.sh: no Wine prefix in $work; prefix.sh setup makes it" >&2; exit 1; }
# shellcheck disable=SC1091
source "$work/env"
drive=$WINEPREFIX/drive_c
rm -rf "$drive/release" "$drive/broken" "$drive/check" "$drive/check-broken"
cp -r "$release" "$drive/release"
cp "$script" "$drive/windows-check.cmd"
mkdir -p "$drive/check" "$drive/check-broken"
# shellcheck source=tests/lib/check.sh
source "$(dirname "${BASH_SOURCE[0]}")/../lib/check.sh"
# shellcheck source=tests/wine/product_keys.sh
source "$(dirname "$0")/product_keys.sh"
trap forget_product EXIT
# windows-check IN ARGS...: the script from cmd.exe in the folder C:\IN; its exit code in $status,
# its console without carriage returns in $out.
windows_check() {
    local in=$1
    shift
    status=0
    out=$(cd "$drive/$in" && wine cmd /c 'C:\windows-check.cmd' "$@" </dev/null 2>&1) || status=$?
    out=$(tr -d '\r' <<<"$out" | grep -vE '^(wine|[0-9a-f]{4}:(fixme|err|warn))' || true)
}
has_key() { # has_key VIEW: the product's key in that registry view
    wine reg query 'HKLM\SOFTWARE\Talvox' /reg:"$1" >/dev/null 2>&1
}
last_line() { tail -n 1 <<<"$out"; }

forget_product
started=$(date +%s)
windows_check check 'C:\release' --only decision
echo "$out"
echo "(the whole run took $(($(date +%s) - started)) s)"
reports=$drive/check/launch-check/reports
check "the script exits 0" test "$status" = 0
check "its last line says every check held" test "$(last_line)" = "windows-check: every check held"
check "the kit ran and passed its group" grep -q '^ok   decision/' "$reports/kit-console.txt"
check "the kit's report is kept" test -s "$reports/kit-report.txt"
check "every checksum line is taken: checked, or said not to be" \
    test "$(grep -cE '^(ok  |\?\?\?\?) checksum of ' <<<"$out")" = "$(wc -l <"$release/SHA256SUMS")"
check "the closing count says how many could not be checked" \
    grep -q " $(grep -c '^???? ' <<<"$out" || true) not checked;" <<<"$out"
for situation in 1-working 2-64-bit-view-only 3-folder-missing 4-program-missing 5-not-registered; do
    check "LAUNCHCK's report of $situation is kept" test -s "$reports/launchck-$situation.txt"
    check "LAUNCHCK $situation held" grep -q "^ok   LAUNCHCK $situation" <<<"$out"
done
check "the script's log holds what it said" grep -q 'every check held' "$reports/windows-check.log"
no_key() { ! has_key 32 && ! has_key 64; }
check "it left no key of the product" no_key
check "it removed the kit's copy and the situations' folders" \
    test -z "$(find "$drive/check/launch-check" -mindepth 1 -maxdepth 1 ! -name reports)"

# Run again in the same folder: refused, nothing touched.
windows_check check 'C:\release'
check "a second run in the same folder is refused" \
    bash -c '[[ $1 == 2 && $2 == *"launch-check already exists"* ]]' _ "$status" "$out"
windows_check check
check "no release folder: the usage, exit 2" bash -c '[[ $1 == 2 && $2 == *"RELEASE_DIR"* ]]' _ "$status" "$out"

# A release with a file missing, on a machine that has the product's key: the run fails, names
# the file on its last line, skips LAUNCHCK's situations and leaves the key as it was.
cp -r "$release" "$drive/broken"
rm "$drive/broken/launch-kit/README.TXT"
wine reg add 'HKLM\SOFTWARE\Talvox\Ombrik\Quarlo\1.000' /v AppPath /t REG_SZ /d 'C:\Theirs' /f /reg:32 >/dev/null 2>&1
windows_check check-broken 'C:\broken' --only 'decision/main program'
echo "$out" | tail -n 6
check "a missing file fails the run" test "$status" = 1
check "its last line names it" grep -q 'FAILED:.*launch-kit\\README.TXT: the file is missing' <<<"$(last_line)"
check "with the product's key present, LAUNCHCK's situations are skipped" \
    grep -q '^skip LAUNCHCK' <<<"$out"
check "and the key is as it was" \
    bash -c "wine reg query 'HKLM\\SOFTWARE\\Talvox\\Ombrik\\Quarlo\\1.000' /v AppPath /reg:32 2>/dev/null | tr -d '\\r' | grep -q 'C:\\\\Theirs\$'"
rm -rf "$drive/release" "$drive/broken" "$drive/windows-check.cmd"
checks_done
