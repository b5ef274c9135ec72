#!/usr/bin/env bash
# LAUNCHCK --try under Wine: the start request made through CreateProcess as WinExec makes it.
# A QUARLO.EXE that is no valid program is refused with Windows' error, and one that ends at
# once is reported with its exit code; each is a problem (exit code 1). One that keeps running
# passes (exit code 0). And the DLLs a program imports: one that is nowhere is a problem, with
# and without --try.
#   tried.sh WORK BUILD_DIR
set -euo pipefail
work=$(realpath -m "$1") build=$(realpath "$2")
[[ -f $work/env ]] || { echo "tried.sh: no Wine prefix in $work; prefix.sh setup makes it" >&2; exit 1; }
# shellcheck disable=SC1091
source "$work/env"
# shellcheck source=tests/wine/product_keys.sh
source "$(dirname "$0")/product_keys.sh"
launcher_views "$build/LAUNCH.EXE"
view=$own
root=$WINEPREFIX/drive_c/launchck-tried
rm -rf "$root"
mkdir -p "$root/product"
cp "$build/LAUNCH.EXE" "$build/LAUNCHCK.EXE" "$root/"
# shellcheck source=tests/lib/check.sh
source "$(dirname "$0")/../lib/check.sh"
quiet() { "$@" </dev/null >>"$root/wine.log" 2>&1 || true; }
quiet wine reg delete 'HKLM\SOFTWARE\Talvox' /f $view
quiet wine reg add 'HKLM\SOFTWARE\Talvox\Ombrik\Quarlo\1.000' /v AppPath /d 'C:\launchck-tried\product' /f $view

# tried NAME EXPECTED_EXIT TEXT...: LAUNCHCK --try (LAUNCHCK alone with options=), its exit
# code, and each TEXT in its report.
options=--try
tried() {
    local name=$1 expected=$2 code=0 text
    shift 2
    echo "--- $name${options:+ ($options)}"
    rm -f "$root/launchck-report.txt"
    # shellcheck disable=SC2086
    (cd "$root" && wine 'C:\launchck-tried\LAUNCHCK.EXE' $options) </dev/null >"$root/console.txt" 2>&1 || code=$?
    local report=$root/launchck-report.txt
    [[ -f $report ]] || { echo "FAIL LAUNCHCK wrote no report"; head -n 3 "$root/console.txt"; failures=$((failures + 1)); return; }
    echo "LAUNCHCK --try's report begins:"
    sed -n '1,/^$/p' "$report" | sed 's/^/    /'
    { grep -F 'Made for real (--try)' "$report" || true; } | sed 's/^/    /'
    check "exit code $expected (it ended with $code)" test "$code" == "$expected"
    for text in "$@"; do
        check "the report says: $text" grep -qF -- "$text" "$report"
    done
}

# Not a program at all: text where the program should be.
printf 'not a program\r\n' >"$root/product/QUARLO.EXE"
tried "QUARLO.EXE is not a valid program" 1 \
    'Problem: Tried (--try), Windows refused to start "QUARLO.EXE"' 'error 193' \
    'ERROR_BAD_EXE_FORMAT'
# The stand-in ends at once with exit code 2 when it has no record to write.
cp "$build/standin.exe" "$root/product/QUARLO.EXE"
tried "QUARLO.EXE ends at once" 1 \
    'Problem: Tried (--try), C:\launchck-tried\product\QUARLO.EXE started but ended within 3 s, with exit code 2 (0x00000002)'
# A program that keeps running (Wine's notepad, on the prefix's display): nothing in the way.
cp "$WINEPREFIX/drive_c/windows/system32/notepad.exe" "$root/product/QUARLO.EXE"
tried "QUARLO.EXE keeps running" 0 'Problem: none found' 'still running after 3 s'
quiet wine taskkill /f /im QUARLO.EXE
# A program that imports QUARLOCORE.DLL, first without it, then with it beside the program.
cp "$build/dll-test/needs_core.exe" "$root/product/QUARLO.EXE"
missing='Problem: C:\launchck-tried\product\QUARLO.EXE needs QUARLOCORE.DLL, which Windows does not find'
options= tried "QUARLO.EXE needs a DLL that is nowhere" 1 "$missing" '(for C:\launchck-tried\product\QUARLO.EXE): NOT FOUND'
tried "QUARLO.EXE needs a DLL that is nowhere" 1 "$missing" '(0xC0000135), STATUS_DLL_NOT_FOUND'
cp "$build/dll-test/QUARLOCORE.DLL" "$root/product/"
tried "QUARLO.EXE with the DLL beside it" 0 'Problem: none found' \
    'DLL QUARLOCORE.DLL (for C:\launchck-tried\product\QUARLO.EXE): C:\launchck-tried\product\QUARLOCORE.DLL'
quiet wine taskkill /f /im QUARLO.EXE
quiet wine reg delete 'HKLM\SOFTWARE\Talvox' /f $view
checks_done
