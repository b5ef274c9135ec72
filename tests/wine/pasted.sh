#!/usr/bin/env bash
# LAUNCHCK's commands, pasted. For each situation Wine can make, LAUNCHCK's report is read, every
# command line it prints is put into a batch file and run with cmd /c, as a person pasting it
# into a command prompt would; then LAUNCHCK must find nothing in the way and LAUNCH.EXE must
# start the product's program from the right folder.
#   pasted.sh WORK BUILD_DIR
# Situations: AppPath only in the registry view LAUNCH.EXE does not read, ending in a backslash
# as installers write it; AppPath naming a folder that does not exist, with the program beside
# LAUNCH.EXE; a Debugger set for QUARLO.EXE under Image File Execution Options, and a
# compatibility layer that asks for elevation, each beside a right AppPath.
set -euo pipefail
work=$(realpath -m "$1") build=$(realpath "$2")
[[ -f $work/env ]] || { echo "pasted.sh: no Wine prefix in $work; prefix.sh setup makes it" >&2; exit 1; }
# shellcheck disable=SC1091
source "$work/env"
# The launcher's own registry view and the other one.
# shellcheck source=tests/wine/product_keys.sh
source "$(dirname "$0")/product_keys.sh"
launcher_views "$build/LAUNCH.EXE"
key='HKLM\SOFTWARE\Talvox\Ombrik\Quarlo\1.000'
top='C:\launchck-pasted'
root=$WINEPREFIX/drive_c/launchck-pasted
rm -rf "$root"
mkdir -p "$root"
# shellcheck source=tests/lib/check.sh
source "$(dirname "$0")/../lib/check.sh"
batch() { # batch FILE LINE...: a batch file with CRLF line ends
    printf '%s\r\n' "${@:2}" >"$1"
}
# Wine's own processes outlive the run: they get a file, not the caller's output.
run_batch() { # run_batch NAME: runs C:\launchck-pasted\NAME with cmd /c
    (cd "$root" && wine cmd /c "$top\\$1") </dev/null >>"$root/wine.log" 2>&1 || true
}
same() { [[ ${1,,} == "${2,,}" ]]; }

# situation NAME FOLDER VALUE VIEW PROGRAM_FOLDER [LINE]: LAUNCH.EXE and LAUNCHCK.EXE in FOLDER,
# the product's main program (the stand-in) in PROGRAM_FOLDER, AppPath VALUE written in VIEW as
# reg.exe reads its arguments, and LINE run after it in the set-up.
situation() {
    local name=$1 folder=$2 value=$3 view=$4 programs=$5 extra=${6:-rem}
    local unix=$root/${folder##*\\} record=$top\\${folder##*\\}\\record.txt
    echo "--- $name"
    mkdir -p "$unix" "$root/${programs##*\\}"
    cp "$build/LAUNCH.EXE" "$build/LAUNCHCK.EXE" "$unix/"
    cp "$build/standin.exe" "$root/${programs##*\\}/QUARLO.EXE"
    # A trailing backslash is doubled for reg.exe, as LAUNCHCK itself must do.
    local quoted=$value
    [[ $quoted == *\\ ]] && quoted+='\'
    batch "$root/setup.bat" \
        "reg delete \"HKLM\\SOFTWARE\\Talvox\" /f /reg:32 >nul 2>&1" \
        "reg delete \"HKLM\\SOFTWARE\\Talvox\" /f /reg:64 >nul 2>&1" \
        "reg add \"$key\" /v AppPath /t REG_SZ /d \"$quoted\" /f $view >nul" \
        "$extra" \
        "\"$folder\\LAUNCHCK.EXE\" --report \"$folder\\before.txt\" >nul"
    run_batch setup.bat
    local before=$unix/before.txt after=$unix/after.txt
    [[ -f $before ]] || { echo "FAIL LAUNCHCK wrote no report"; failures=$((failures + 1)); return; }
    if [[ $value == *\\ ]]; then
        check "the value is stored with its trailing backslash" \
            grep -qF "$(basename "${value//\\//}")\\\\x00" "$before"
    fi
    echo "LAUNCHCK's report begins:"
    sed -n '1,/^$/p' "$before" | sed 's/^/    /'
    # The commands: the lines before the facts that are no finding.
    local -a commands
    mapfile -t commands < <(sed -n '1,/^$/p' "$before" | grep -vE '^(Result|Problem|Note|To do): |^$' || true)
    check "LAUNCHCK prints a command that mends it" test ${#commands[@]} -gt 0
    batch "$root/paste.bat" "${commands[@]}" \
        "\"$folder\\LAUNCHCK.EXE\" --report \"$folder\\after.txt\" >nul" \
        "set LAUNCH_RECORD=$record" \
        "\"$folder\\LAUNCH.EXE\""
    run_batch paste.bat
    for _ in $(seq 1 100); do
        grep -q '^end' "$unix/record.txt" 2>/dev/null && break
        sleep 0.2
    done
    check "afterwards LAUNCHCK finds nothing in the way" grep -q '^Problem: none found' "$after"
    check "and has no command left to print" \
        test -z "$(sed -n '1,/^$/p' "$after" | grep -vE '^(Result|Problem|Note|To do): |^$' || true)"
    local program=$programs\\QUARLO.EXE
    check "afterwards LAUNCHCK predicts $program" \
        grep -qixF "prediction.program=$program" "$after"
    local started directory
    started=$(sed -n 's/^program=//p' "$unix/record.txt" 2>/dev/null | tr -d '\r')
    directory=$(sed -n 's/^directory=//p' "$unix/record.txt" 2>/dev/null | tr -d '\r')
    check "afterwards LAUNCH.EXE starts $program (started: ${started:-nothing})" \
        same "$started" "$program"
    check "in ${programs%\\} (current directory: ${directory:-none})" same "$directory" "${programs%\\}"
}

situation "AppPath only in the other registry view, ending in a backslash" \
    "$top\\bin" "$top\\Quarlo64\\" "$other" "$top\\Quarlo64"
situation "AppPath names a folder that does not exist; the program lies beside LAUNCH.EXE" \
    "$top\\product" "$top\\gone" "$own" "$top\\product"
options='HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion\Image File Execution Options'
situation "a Debugger set for QUARLO.EXE in LAUNCH.EXE's view" \
    "$top\\debugged" "$top\\debugged" "$own" "$top\\debugged" \
    "reg add \"$options\\QUARLO.EXE\" /v Debugger /t REG_SZ /d \"C:\\nothing.exe\" /f $own >nul"
layers='HKCU\Software\Microsoft\Windows NT\CurrentVersion\AppCompatFlags\Layers'
situation "QUARLO.EXE set to run as administrator" \
    "$top\\layered" "$top\\layered" "$own" "$top\\layered" \
    "reg add \"$layers\" /v \"$top\\layered\\QUARLO.EXE\" /t REG_SZ /d \"~ RUNASADMIN\" /f >nul"

batch "$root/cleanup.bat" \
    "reg delete \"HKLM\\SOFTWARE\\Talvox\" /f /reg:32 >nul 2>&1" \
    "reg delete \"HKLM\\SOFTWARE\\Talvox\" /f /reg:64 >nul 2>&1" \
    "reg delete \"$options\\QUARLO.EXE\" /f /reg:32 >nul 2>&1" \
    "reg delete \"$options\\QUARLO.EXE\" /f /reg:64 >nul 2>&1" \
    "reg delete \"$layers\" /v \"$top\\layered\\QUARLO.EXE\" /f >nul 2>&1"
run_batch cleanup.bat
checks_done
