#!/usr/bin/env bash
# Where UTF-8 is the ANSI code page (65001, a user's choice on Windows 10 and 11: "Use UTF-8 code
# pages in Windows apps"), recreated with LANG=hi_IN.UTF-8: a healthy product in C:\Quarlo and in
# C:\Ωμέγα\Quarlo, registered by its long name, gives LAUNCHCK exit code 0 and no Problem, with
# and without --try, and LAUNCH.EXE then starts its program. Under 65001 every name has its ANSI
# form, so no folder is one LAUNCH.EXE cannot read back. Wine accepts the conversion flags that
# "WideCharToMultiByte function" refuses for UTF-8; that refusal is the simulated machine's to show
# (tests/unit/text_test.cpp).
#   utf8.sh WORK BUILD_DIR     (run with LANG=hi_IN.UTF-8)
set -euo pipefail
work=$(realpath -m "$1") build=$(realpath "$2")
[[ -f $work/env ]] || { echo "utf8.sh: no Wine prefix in $work; prefix.sh setup makes it" >&2; exit 1; }
# shellcheck disable=SC1091
source "$work/env"
# shellcheck source=tests/wine/product_keys.sh
source "$(dirname "$0")/product_keys.sh"
launcher_views "$build/LAUNCH.EXE"
view=$own
key='HKLM\SOFTWARE\Talvox\Ombrik\Quarlo\1.000'
drive=$WINEPREFIX/drive_c
root=$drive/launch-utf8
rm -rf "$root" "$drive/Quarlo" "$drive/Ωμέγα"
mkdir -p "$root" "$drive/Quarlo" "$drive/Ωμέγα/Quarlo"
cp "$build/LAUNCH.EXE" "$build/LAUNCHCK.EXE" "$root/"
cp "$build/standin.exe" "$drive/Quarlo/QUARLO.EXE"
cp "$build/standin.exe" "$drive/Ωμέγα/Quarlo/QUARLO.EXE"
# shellcheck source=tests/lib/check.sh
source "$(dirname "$0")/../lib/check.sh"
quiet() { "$@" </dev/null >>"$root/wine.log" 2>&1 || true; }
trap 'quiet wine reg delete "HKLM\\SOFTWARE\\Talvox" /f $view' EXIT

# healthy FOLDER: the product registered as FOLDER; LAUNCHCK with and without --try, then
# LAUNCH.EXE.
healthy() {
    local folder=$1 unix options code report
    unix=$drive/${folder#C:\\}
    unix=${unix//\\//}
    quiet wine reg delete 'HKLM\SOFTWARE\Talvox' /f $view
    quiet wine reg add "$key" /v AppPath /d "$folder" /f $view
    for options in "" --try; do
        echo "--- $folder${options:+ ($options)}"
        rm -f "$root/launchck-report.txt" "$unix/record.txt"
        code=0
        # shellcheck disable=SC2086
        (cd "$root" && LAUNCH_RECORD="$folder\\record.txt" wine 'C:\launch-utf8\LAUNCHCK.EXE' \
            $options) </dev/null >"$root/console.txt" 2>&1 || code=$?
        report=$root/launchck-report.txt
        [[ -f $report ]] || { check "LAUNCHCK wrote its report" false; head -n 3 "$root/console.txt"; continue; }
        sed -n '1,/^$/p' "$report" | sed 's/^/    /'
        check "LAUNCHCK ran under code page 65001" grep -q '^  ANSI code page:    65001$' "$report"
        check "it exits with 0 (it ended with $code)" test "$code" == 0
        check "it finds no Problem" grep -q '^Problem: none found' "$report"
        check "it says LAUNCH.EXE starts $folder\\QUARLO.EXE" \
            grep -qF ": $folder\\QUARLO.EXE, in " "$report"
        quiet wine taskkill /f /im QUARLO.EXE
    done
    rm -f "$unix/record.txt"
    (cd "$root" && LAUNCH_RECORD="$folder\\record.txt" wine 'C:\launch-utf8\LAUNCH.EXE') \
        </dev/null >>"$root/wine.log" 2>&1 || true
    for _ in $(seq 1 100); do
        grep -q '^end' "$unix/record.txt" 2>/dev/null && break
        sleep 0.2
    done
    check "LAUNCH.EXE starts $folder\\QUARLO.EXE" grep -q '^end' "$unix/record.txt"
    quiet wine taskkill /f /im QUARLO.EXE
}

healthy 'C:\Quarlo'
healthy 'C:\Ωμέγα\Quarlo'
checks_done
