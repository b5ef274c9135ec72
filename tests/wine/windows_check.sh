#!/usr/bin/env bash
# scripts/windows-check.cmd under Wine's cmd.exe, against the release just built, run as a hosted
# Windows runner runs the workflow's step: the step's line from .github/workflows/windows.yml
# written to a .cmd file of its own behind "@echo off", "chcp 65001", then
# %ComSpec% /D /E:ON /V:OFF /S /C "CALL "<file>"" from a workspace folder that holds the sparse
# checkout (scripts\) and the release (dist\). A typo in the script fails here first.
#   windows_check.sh WORK RELEASE_DIR SOURCE_DIR
# The kit runs one group (decision), the runners run it whole: the step's line gets the kit's
# --only option after it. Three runs:
#   - as the runner runs it: every check holds; Wine's certutil prints no hash, so the
#     checksums are said not to be checked;
#   - again with a certutil that prints what Windows' prints (a header line, the hash in lower
#     case, the closing line) first on PATH: every checksum is checked and holds;
#   - a release with a file missing, a file changed and SHA256SUMS lines that name no file, on a
#     machine that has the product's key: the run fails and names each, skips LAUNCHCK's
#     situations and leaves the key as it was.
# Then the script's refusals: a second run in the same folder, and no release folder.
set -euo pipefail
work=$(realpath -m "$1") release=$(realpath "$2") source_dir=$(realpath "$3")
[[ -f $work/env ]] || { echo "windows_check.sh: no Wine prefix in $work; prefix.sh setup makes it" >&2; exit 1; }
# shellcheck disable=SC1091
source "$work/env"
tool=$(dirname "$work")/runner_tool.exe
[[ -f $tool ]] || { echo "windows_check.sh: no $tool; build the win32 preset" >&2; exit 1; }
drive=$WINEPREFIX/drive_c
step_line=$(sed -n 's/^        run: \(scripts\\windows-check\.cmd .*\)$/\1/p' \
    "$source_dir/.github/workflows/windows.yml")
[[ -n $step_line ]] || { echo "windows_check.sh: the workflow has no step that runs scripts\\windows-check.cmd" >&2; exit 1; }
rm -rf "$drive/a"
mkdir -p "$drive/a/_temp" "$drive/a/standin"
cp "$tool" "$drive/a/runner_tool.exe"
cp "$tool" "$drive/a/standin/certutil.exe"
# shellcheck source=tests/lib/check.sh
source "$(dirname "${BASH_SOURCE[0]}")/../lib/check.sh"
# shellcheck source=tests/wine/product_keys.sh
source "$(dirname "$0")/product_keys.sh"
trap forget_product EXIT

# workspace NAME RELEASE: a runner's workspace C:\a\NAME\launch, with the sparse checkout's
# scripts folder and the release as dist.
workspace() {
    mkdir -p "$drive/a/$1/launch"
    cp -r "$source_dir/scripts" "$drive/a/$1/launch/scripts"
    cp -r "$2" "$drive/a/$1/launch/dist"
}
# as_runner NAME LINE [FOLDER]: the step LINE run as the runner runs it, in the workspace NAME,
# with FOLDER first on PATH; its exit code in $status, its console without carriage returns in
# $out.
as_runner() {
    local name=$1 line=$2
    printf '@echo off\r\n%s\r\n' "$line" >"$drive/a/_temp/$name.cmd"
    status=0
    out=$(cd "$drive/a" && wine 'C:\a\runner_tool.exe' step "C:\\a\\$name\\launch" \
        "C:\\a\\_temp\\$name.cmd" "${@:3}" </dev/null 2>&1) || status=$?
    out=$(tr -d '\r' <<<"$out" | grep -vE '^(wine|[0-9a-f]{4}:(fixme|err|warn))' || true)
}
has_key() { # has_key VIEW: the product's key in that registry view
    wine reg query 'HKLM\SOFTWARE\Talvox' /reg:"$1" >/dev/null 2>&1
}
no_key() { ! has_key 32 && ! has_key 64; }
last_line() { tail -n 1 <<<"$out"; }
sums=$(wc -l <"$release/SHA256SUMS")

forget_product
started=$(date +%s)
workspace runner "$release"
as_runner runner "$step_line --only decision"
echo "$out"
echo "(the whole run took $(($(date +%s) - started)) s)"
reports=$drive/a/runner/launch/launch-check/reports
check "the step exits 0" test "$status" = 0
check "its last line says every check held" test "$(last_line)" = "windows-check: every check held"
version=$("$source_dir/scripts/version.sh")
check "LAUNCHCK.EXE --version prints the release's version, $version" \
    grep -qxF "LAUNCHCK $version" <<<"$out"
check "kit.exe --version prints it too" grep -qxF "LAUNCH.EXE test kit $version" <<<"$out"
check "the kit ran and passed its group" grep -q '^ok   decision/' "$reports/kit-console.txt"
check "the kit's report is kept" test -s "$reports/kit-report.txt"
check "every checksum line is taken: checked, or said not to be" \
    test "$(grep -cE '^(ok  |\?\?\?\?) checksum of ' <<<"$out")" = "$sums"
check "the closing count says how many could not be checked" \
    grep -q " $(grep -c '^???? ' <<<"$out" || true) not checked;" <<<"$out"
for situation in 1-working 2-64-bit-view-only 3-folder-missing 4-program-missing 5-not-registered; do
    check "LAUNCHCK's report of $situation is kept" test -s "$reports/launchck-$situation.txt"
    check "LAUNCHCK $situation held" grep -q "^ok   LAUNCHCK $situation" <<<"$out"
done
check "the script's log holds what it said" grep -q 'every check held' "$reports/windows-check.log"
check "it left no key of the product" no_key
check "it removed the kit's copy and the situations' folders" \
    test -z "$(find "$drive/a/runner/launch/launch-check" -mindepth 1 -maxdepth 1 ! -name reports)"

# With Windows' certutil output, the checksums are checked, each of them.
workspace certutil "$release"
as_runner certutil "$step_line --only \"decision/main program\"" 'C:\a\standin'
grep -E 'checksum|windows-check:' <<<"$out"
check "with Windows' certutil the step exits 0" test "$status" = 0
check "... every checksum is checked and holds" \
    test "$(grep -c '^ok   checksum of ' <<<"$out")" = "$sums"
check "... and none is said not to be checked" grep -q ' 0 not checked;' <<<"$out"

# A release with a file missing, a file changed and two SHA256SUMS lines that name no file, on a
# machine that has the product's key.
cp -r "$release" "$drive/a/broken-release"
rm "$drive/a/broken-release/launch-kit/README.TXT"
printf 'M' >>"$drive/a/broken-release/LAUNCHCK.EXE"
printf '%s\n' "$(printf '0%.0s' {1..64})" "$(printf '1%.0s' {1..64}) *" >>"$drive/a/broken-release/SHA256SUMS"
workspace broken "$drive/a/broken-release"
wine reg add 'HKLM\SOFTWARE\Talvox\Ombrik\Quarlo\1.000' /v AppPath /t REG_SZ /d 'C:\Theirs' /f /reg:32 >/dev/null 2>&1
as_runner broken "$step_line --only \"decision/main program\"" 'C:\a\standin'
echo "$out" | tail -n 8
check "a broken release fails the step" test "$status" = 1
check "its last line names the missing file" \
    grep -q 'FAILED:.*launch-kit\\README.TXT: the file is missing' <<<"$(last_line)"
check "... the changed file, with the hash certutil gave" \
    grep -qE "FAILED:.*checksum of LAUNCHCK\.EXE: [0-9a-f]{64}, SHA256SUMS says" <<<"$(last_line)"
check "... and each line that names no file" \
    bash -c '[[ $(grep -o "the line for [01]* names no file" <<<"$1" | sort -u | wc -l) == 2 ]]' _ "$(last_line)"
check "with the product's key present, LAUNCHCK's situations are skipped" \
    grep -q '^skip LAUNCHCK' <<<"$out"
check "and the key is as it was" \
    bash -c "wine reg query 'HKLM\\SOFTWARE\\Talvox\\Ombrik\\Quarlo\\1.000' /v AppPath /reg:32 2>/dev/null | tr -d '\\r' | grep -q 'C:\\\\Theirs\$'"
forget_product

# Run again in the same workspace: refused, nothing touched. No release folder: the usage. Wine's
# cmd.exe ends the runner's CALL wrapper with 1 for any exit code but 0 (seen here with
# "exit /b 2" and "exit /b 3"), where real cmd.exe passes the code on; so the step fails here,
# and the script's own code, 2, is read from cmd /c on the script itself.
as_runner runner "$step_line"
check "a second run in the same folder is refused" \
    bash -c '[[ $1 != 0 && $2 == *"launch-check already exists"* ]]' _ "$status" "$out"
as_runner runner 'scripts\windows-check.cmd'
check "no release folder: the usage, and the step fails" \
    bash -c '[[ $1 != 0 && $2 == *"RELEASE_DIR"* ]]' _ "$status" "$out"
status=0
(cd "$drive/a/runner/launch" && wine cmd /c 'scripts\windows-check.cmd' </dev/null >/dev/null 2>&1) || status=$?
check "... with exit code 2 from the script itself" test "$status" = 2
rm -rf "$drive/a"
checks_done
