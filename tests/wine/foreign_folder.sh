#!/usr/bin/env bash
# LAUNCHCK.EXE and LAUNCH.EXE in a folder whose name the ANSI code page cannot hold, C:\Ωμέγα
# under code page 1252: LAUNCHCK finds the LAUNCH.EXE beside it, starts in its own folder, writes
# its report there, and says what LAUNCH.EXE then does: start the registered product, and, when
# the product is not registered, the setup beside it; that a product in a folder of such a name,
# registered by its short name, is healthy, and registered by its long name a Problem whose
# printed command, pasted, mends it; and that it offers no reg add for a folder
# whose name LAUNCH.EXE cannot read back from AppPath; and that it finds a compatibility layer
# kept for LAUNCH.EXE by its path in Unicode.
#   foreign_folder.sh WORK BUILD_DIR     (run with LANG=C.UTF-8: code page 1252)
set -euo pipefail
work=$(realpath -m "$1") build=$(realpath "$2")
[[ -f $work/env ]] || { echo "foreign_folder.sh: no Wine prefix in $work; prefix.sh setup makes it" >&2; exit 1; }
# shellcheck disable=SC1091
source "$work/env"
# shellcheck source=tests/wine/product_keys.sh
source "$(dirname "$0")/product_keys.sh"
launcher_views "$build/LAUNCH.EXE"
view=$own
key='HKLM\SOFTWARE\Talvox\Ombrik\Quarlo\1.000'
foreign=$WINEPREFIX/drive_c/Ωμέγα product=$WINEPREFIX/drive_c/launchck-foreign
rm -rf "$foreign" "$product"
mkdir -p "$foreign/SETUP1" "$product"
cp "$build/LAUNCH.EXE" "$build/LAUNCHCK.EXE" "$foreign/"
cp "$build/standin.exe" "$foreign/SETUP1/SETUP.EXE"
cp "$build/standin.exe" "$product/QUARLO.EXE"
# shellcheck source=tests/lib/check.sh
source "$(dirname "$0")/../lib/check.sh"
quiet() { "$@" </dev/null >>"$foreign.log" 2>&1 || true; }
quiet wine reg delete 'HKLM\SOFTWARE\Talvox' /f $view

# launch NAME EXPECTED_PROGRAM: LAUNCHCK, then LAUNCH.EXE, each started in C:\Ωμέγα as a
# shortcut starts it; the stand-in records what LAUNCH.EXE started.
launch() {
    local name=$1 expected=$2 code=0
    echo "--- $name"
    rm -f "$foreign/launchck-report.txt" "$foreign/record.txt"
    (cd "$foreign" && wine 'C:\Ωμέγα\LAUNCHCK.EXE') </dev/null >"$foreign/console.txt" 2>&1 || code=$?
    local report=$foreign/launchck-report.txt
    check "LAUNCHCK finds LAUNCH.EXE beside it and writes its report there (exit code $code)" \
        test -f "$report"
    [[ -f $report ]] || { head -n 3 "$foreign/console.txt"; return; }
    echo "LAUNCHCK's report begins:"
    sed -n '1,/^$/p' "$report" | sed 's/^/    /'
    check "it ran in code page 1252" grep -q '^  ANSI code page:    1252$' "$report"
    check "it started in C:\\Ωμέγα" grep -qxF '  Started in:        C:\Ωμέγα' "$report"
    check "it says LAUNCH.EXE would start $expected" grep -qF ": $expected, in " "$report"
    (cd "$foreign" && LAUNCH_RECORD='C:\Ωμέγα\record.txt' wine 'C:\Ωμέγα\LAUNCH.EXE') \
        </dev/null >>"$foreign.log" 2>&1 || true
    for _ in $(seq 1 100); do
        grep -q '^end' "$foreign/record.txt" 2>/dev/null && break
        sleep 0.2
    done
    check "LAUNCH.EXE then starts a program" grep -q '^end' "$foreign/record.txt"
    echo "$code" >"$foreign/exit-code"
}

quiet wine reg add "$key" /v AppPath /d 'C:\launchck-foreign' /f $view
launch "the product registered" 'C:\launchck-foreign\QUARLO.EXE'
check "LAUNCHCK finds nothing in the way (exit code 0)" test "$(cat "$foreign/exit-code")" == 0
check "the stand-in started is the product's" \
    grep -qixF 'program=C:\launchck-foreign\QUARLO.EXE' "$foreign/record.txt"
# The product in a folder whose long name the ANSI code page cannot hold, C:\Ωμέγα\Quarlo,
# registered by its short (8.3) name, which LAUNCH.EXE, an ANSI program, reads back unchanged:
# healthy, with and without --try (the stand-in ends at once with its own code, a Note).
mkdir -p "$foreign/Quarlo"
cp "$build/standin.exe" "$foreign/Quarlo/QUARLO.EXE"
short=$(wine "$build/world_tool.exe" short-path 'C:\Ωμέγα\Quarlo' </dev/null | tr -d '\r')
echo "C:\Ωμέγα\Quarlo's short name: $short"
quiet wine reg add "$key" /v AppPath /d "$short" /f $view
launch "the product in C:\Ωμέγα\Quarlo, registered by its short name" "$short\QUARLO.EXE"
check "LAUNCHCK finds nothing in the way (exit code 0)" test "$(cat "$foreign/exit-code")" == 0
check "LAUNCH.EXE entered the short name" grep -qixF "directory=$short" "$foreign/record.txt"
rm -f "$foreign/launchck-report.txt"
code=0
(cd "$foreign" && wine 'C:\Ωμέγα\LAUNCHCK.EXE' --try) </dev/null >"$foreign/console.txt" 2>&1 || code=$?
check "LAUNCHCK --try finds nothing in the way either (exit code $code)" test "$code" == 0
check "its report says so" grep -qF 'Problem: none found' "$foreign/launchck-report.txt"
check "and it started the product's program" \
    grep -qF 'started C:\Ωμέγα\Quarlo\QUARLO.EXE' "$foreign/launchck-report.txt"
# Its twin: registered by the long name, which LAUNCH.EXE reads through the ANSI code page as
# C:\Oµ??a\Quarlo, a name Windows refuses, and shows its box. LAUNCHCK names it (LC207) and prints
# the reg add of the short name; pasted into a command prompt, LAUNCH.EXE starts the product.
quiet wine reg add "$key" /v AppPath /d 'C:\Ωμέγα\Quarlo' /f $view
rm -f "$foreign/launchck-report.txt"
code=0
(cd "$foreign" && wine 'C:\Ωμέγα\LAUNCHCK.EXE') </dev/null >"$foreign/console.txt" 2>&1 || code=$?
echo "--- the product in C:\Ωμέγα\Quarlo, registered by its long name"
sed -n '1,/^$/p' "$foreign/launchck-report.txt" | sed 's/^/    /'
check "LAUNCHCK finds a Problem (exit code $code)" test "$code" == 1
check "it says LAUNCH.EXE cannot read the name" \
    grep -qF 'Problem: [LC207] AppPath names the folder C:\Ωμέγα\Quarlo, whose name holds characters the ANSI code page (1252) lacks. LAUNCH.EXE, an ANSI program, reads it as C:\Oµ??a\Quarlo' \
    "$foreign/launchck-report.txt"
mapfile -t commands < <(sed -n '1,/^$/p' "$foreign/launchck-report.txt" |
    grep -vE '^(Result|Problem|Note|To do): |^$' || true)
check "it prints one command, naming the short name" \
    test "${#commands[@]}" == 1 -a -n "$(printf '%s' "${commands[0]:-}" | grep -F "/d \"$short\"")"
printf '%s\r\n' "${commands[@]}" >"$product/paste.bat"
(cd "$product" && wine cmd /c 'C:\launchck-foreign\paste.bat') </dev/null >>"$foreign.log" 2>&1 || true
launch "the product in C:\Ωμέγα\Quarlo, after the pasted command" "$short\\QUARLO.EXE"
check "LAUNCHCK then finds nothing in the way (exit code 0)" test "$(cat "$foreign/exit-code")" == 0
check "LAUNCH.EXE entered the short name" grep -qixF "directory=$short" "$foreign/record.txt"
rm -rf "$foreign/Quarlo"
quiet wine reg delete 'HKLM\SOFTWARE\Talvox' /f $view
launch "the product not registered: setup beside LAUNCH.EXE" 'C:\Ωμέγα\SETUP1\SETUP.EXE'
check "the stand-in started is setup" env LC_ALL=C grep -qiE '^program=.*\\SETUP1\\SETUP\.EXE' "$foreign/record.txt"
# AppPath names a folder that is gone, and a QUARLO.EXE lies beside LAUNCH.EXE in C:\Ωμέγα, a
# name LAUNCH.EXE, an ANSI program, cannot read back from AppPath: no reg add is offered for it.
cp "$build/standin.exe" "$foreign/QUARLO.EXE"
quiet wine reg add "$key" /v AppPath /d 'C:\launchck-gone' /f $view
rm -f "$foreign/launchck-report.txt"
(cd "$foreign" && wine 'C:\Ωμέγα\LAUNCHCK.EXE') </dev/null >"$foreign/console.txt" 2>&1 || true
echo "--- the registered folder is gone, QUARLO.EXE beside LAUNCH.EXE"
sed -n '1,/^$/p' "$foreign/launchck-report.txt" | sed 's/^/    /'
check "LAUNCHCK says the folder does not exist" grep -qF 'Problem: [LC203]' "$foreign/launchck-report.txt"
check "it offers no reg add for a folder LAUNCH.EXE cannot read" \
    test -z "$(grep -F 'reg add' "$foreign/launchck-report.txt" || true)"
rm -f "$foreign/QUARLO.EXE"
# A compatibility layer that Windows keeps for LAUNCH.EXE by its path in Unicode: LAUNCHCK finds it.
layers='HKCU\Software\Microsoft\Windows NT\CurrentVersion\AppCompatFlags\Layers'
quiet wine reg add "$layers" /v 'C:\Ωμέγα\LAUNCH.EXE' /d '~ RUNASADMIN' /f
quiet wine reg add "$key" /v AppPath /d 'C:\launchck-foreign' /f $view
rm -f "$foreign/launchck-report.txt"
(cd "$foreign" && wine 'C:\Ωμέγα\LAUNCHCK.EXE') </dev/null >"$foreign/console.txt" 2>&1 || true
echo "--- a RUNASADMIN layer for C:\Ωμέγα\LAUNCH.EXE"
sed -n '1,/^$/p' "$foreign/launchck-report.txt" | sed 's/^/    /'
check "LAUNCHCK finds the layer kept by the Unicode path" \
    grep -qF 'Note: [LC602] Windows runs C:\Ωμέγα\LAUNCH.EXE with the compatibility settings "~ RUNASADMIN"' \
    "$foreign/launchck-report.txt"
quiet wine reg delete "$layers" /v 'C:\Ωμέγα\LAUNCH.EXE' /f
quiet wine reg delete 'HKLM\SOFTWARE\Talvox' /f $view
checks_done
