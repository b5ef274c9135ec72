#!/usr/bin/env bash
# The test kit under Wine, run as a person runs it on Windows: the kit's folder copied into the
# prefix that prefix.sh made, and its one command. Only what Wine cannot do is prepared here:
# Wine's DefineDosDevice maps a letter that reaches no file, so the drives D: and E: come from the
# prefix's dosdevices links (--drives DE); Wine has no administrative share \\localhost\C$, so
# the UNC folder is the prefix's \\server\share (--unc).
#   kit.sh kit WORK KIT_DIR [--signed LAUNCH.EXE] [KIT OPTIONS...]
#       every scenario, with the product's keys present beforehand in both registry views; they
#       must be byte for byte the same after the run, and the kit must leave nothing behind
#   kit.sh killed WORK KIT_DIR   a run killed in the middle, then --restore
#   kit.sh interrupted WORK KIT_DIR  Ctrl+C in the middle restores and cleans up
#   kit.sh crashed WORK KIT_DIR  the kit crashing in the middle restores by itself
#   kit.sh probed WORK KIT_DIR   without the prepared pieces, their scenarios are skipped
#   kit.sh refused WORK KIT_DIR  what the kit refuses, and that it then changes nothing
set -euo pipefail
mode=$1 work=$(realpath -m "$2") kit=$(realpath "$3")
shift 3
[[ -f $work/env ]] || { echo "kit.sh: no Wine prefix in $work; prefix.sh setup makes it" >&2; exit 1; }
# shellcheck disable=SC1091
source "$work/env"
folder=$WINEPREFIX/drive_c/kit
rm -rf "$folder"
cp -r "$kit" "$folder"
suffix=${LANG:+.${LANG%%.*}}
log=$work/kit-$mode$suffix.log
failures=0 passes=0
check() { # check WHAT CONDITION...
    if "${@:2}"; then
        echo "ok   $1"
        passes=$((passes + 1))
    else
        echo "FAIL $1"
        failures=$((failures + 1))
    fi
}
kit() { # the kit's one command, in its folder; Wine's own processes get a file, not our output
    (cd "$folder" && wine 'C:\kit\kit.exe' "$@") </dev/null
}
# run LOG ARGS...: the kit's one command into LOG; its exit code in $status.
run() {
    local out=$1
    shift
    status=0
    kit "$@" >"$out" 2>&1 || status=$?
}
# A log as the kit wrote it, without carriage returns and Wine's own messages.
show() {
    tr -d '\r' <"$1" | grep -vE '^(wine|[0-9a-f]{4}:(fixme|err|warn))' || true
}
prepared=(--drives DE --unc '\\server\share')
# Starts the kit's whole run in the background and, once three scenarios passed, sends SIGNAL to
# the process that runs kit.exe: Wine names it by its command line; a 32-bit one, under qemu, is
# the qemu process that runs Wine's loader.
signal_midway() {
    local pid
    (cd "$folder" && exec wine 'C:\kit\kit.exe' "${prepared[@]}") </dev/null >"$log" 2>&1 &
    for _ in $(seq 1 600); do
        (($(grep -c '^ok ' "$log") >= 3)) && break
        sleep 0.2
    done
    check "the run was under way" test "$(grep -c '^ok ' "$log")" -ge 3
    pid=$(pgrep -f '^C:\\kit\\kit\.exe' || pgrep -f 'wine C:\\kit\\kit\.exe' || true)
    [[ -z $pid ]] || kill -"$1" $pid
}
dump() {
    kit --dump-registry 2>/dev/null | tr -d '\r'
}
# The product as a machine may have it: registered, with subkeys and values of several types,
# in both registry views (a string without its terminator, a number, a 64-bit number, bytes, no
# bytes, a list, an unexpanded string, a default value).
populate() {
    local view
    for view in 32 64; do
        printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Talvox\\Ombrik\\Quarlo\\1.000]\r\n"AppPath"="C:\\\\Program Files\\\\Quarlo %s"\r\n@="default"\r\n"Bare"=hex(1):41,00,42,00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Talvox\\Ombrik\\Quarlo\\1.000\\Settings]\r\n"Number"=dword:0000002a\r\n"Big"=hex(b):01,02,03,04,05,06,07,08\r\n"Bytes"=hex:00,ff,10\r\n"Empty"=hex:\r\n"List"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n"Expand"=hex(2):25,00,54,00,45,00,4d,00,50,00,25,00,00,00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Talvox\\Other %s]\r\n"Kept"=dword:00000001\r\n' \
            "$view" "$view" >"$WINEPREFIX/drive_c/product-$view.reg"
        wine reg delete 'HKLM\SOFTWARE\Talvox' /f /reg:$view >/dev/null 2>&1 || true
        wine reg import "C:\\product-$view.reg" /reg:$view >/dev/null 2>&1
    done
}
# The keys populate() made are the test's own: gone again when it ends, whatever happened.
forget() {
    local view
    for view in 32 64; do
        wine reg delete 'HKLM\SOFTWARE\Talvox' /f /reg:$view >/dev/null 2>&1 || true
    done
}
trap forget EXIT
# Nothing of the kit's is left: no saved copy, no leftovers list, no root folder, nothing on the
# drives or the share.
nothing_left() {
    [[ ! -e $folder/kit-registry-backup.txt && ! -e $folder/kit-leftovers.txt ]] &&
        [[ -z $(find "$WINEPREFIX/drive_c" -maxdepth 6 -name 'launch-kit-*' -print -quit) ]] &&
        [[ -z $(find "$work/drive_d" "$work/drive_e" "$work/unc_share" -mindepth 1 -print -quit) ]]
}
# The product's keys byte for byte as $before, and nothing of the kit's left.
left_as_found() { # left_as_found WHO
    check "the product's keys are byte for byte as before" test "$before" = "$(dump)"
    check "$1 leaves nothing behind" nothing_left
}

case $mode in
kit)
    launcher=
    if [[ ${1:-} == --signed ]]; then
        suffix=-signed$suffix
        log=$work/kit-$mode$suffix.log
        mkdir -p "$WINEPREFIX/drive_c/signed"
        cp "$2" "$WINEPREFIX/drive_c/signed/LAUNCH.EXE"
        launcher=(--launcher 'C:\signed\LAUNCH.EXE')
        shift 2
    fi
    populate
    before=$(dump)
    run "$log" "${prepared[@]}" ${launcher:+"${launcher[@]}"} "$@"
    show "$log"
    tested=$folder/LAUNCH.EXE
    [[ -z $launcher ]] || tested=$WINEPREFIX/drive_c/signed/LAUNCH.EXE
    check "the kit ends with exit code 0 (it ended with $status)" test "$status" = 0
    check "its closing line says nothing failed" grep -qE '^[0-9]+ passed, 0 failed, [0-9]+ skipped' "$log"
    check "the keys were there to keep" grep -q '^value 32 ' <<<"$before"
    check "the report names the SHA-256 of the LAUNCH.EXE tested" \
        grep -q "SHA-256: *$(sha256sum "$tested" | cut -c1-64)" "$folder/kit-report.txt"
    left_as_found "the kit"
    if [[ -f $folder/kit-box.bmp ]]; then
        convert=$(command -v convert-im6.q16 || command -v convert)
        mkdir -p "$work/screenshots"
        "$convert" "$folder/kit-box.bmp" "$work/screenshots/kit-box$suffix.png" &&
            echo "screenshot: $work/screenshots/kit-box$suffix.png"
    fi
    cp "$folder/kit-report.txt" "$work/kit-report$suffix.txt"
    echo "report: $work/kit-report$suffix.txt"
    ;;
killed)
    # Killed outright in the middle: SIGKILL to the process that runs kit.exe gives it no chance
    # to clean up (more outright than Task Manager's End task).
    populate
    before=$(dump)
    signal_midway KILL
    wait || true
    check "it was killed before its end" eval '! grep -q " passed, " "$log"'
    check "the killed run left its saved copy" test -f "$folder/kit-registry-backup.txt"
    run "$work/kit-refused-restore.log" "${prepared[@]}"
    check "a new run refuses (exit 2) and asks for --restore" \
        eval "test $status = 2 && grep -q -- '--restore first' '$work/kit-refused-restore.log'"
    run "$work/kit-restore.log" --restore
    show "$work/kit-restore.log"
    check "--restore ends with exit code 0 (it ended with $status)" test "$status" = 0
    left_as_found "--restore after the killed run"
    ;;
interrupted)
    # Ctrl+C: Wine turns a SIGINT to the kit's process into CTRL_C_EVENT for its console handler.
    populate
    before=$(dump)
    signal_midway INT
    status=0
    wait $! || status=$?
    show "$log" | grep -v '^ok  ' || true
    check "the kit stops with exit code 3 (it ended with $status)" test "$status" = 3
    left_as_found "the interrupted kit"
    ;;
crashed)
    populate
    before=$(dump)
    run "$log" "${prepared[@]}" --test-crash-after 2
    show "$log"
    check "the kit crashed (exit code $status)" eval "test $status != 0 && grep -q 'The kit crashed' '$log'"
    left_as_found "the crashed kit"
    ;;
probed)
    # Without --drives and --unc the kit tries DefineDosDevice and \\localhost\C$ itself; under
    # Wine neither works, and their scenarios are skipped with the reason, not failed.
    run "$log" --only folders
    show "$log"
    check "the kit ends with exit code 0 (it ended with $status)" test "$status" = 0
    check "the drive scenarios are skipped: the mapped letter reaches no file" \
        grep -q '^skip folders/drive root: DefineDosDevice maps .*, but the folder cannot be reached' "$log"
    check "the UNC scenario is skipped: no administrative share" \
        grep -q '^skip folders/UNC: the administrative share \\\\localhost\\C\$ is not reachable' "$log"
    check "the others run" grep -q '^ok   folders/trailing backslash' "$log"
    check "the kit leaves nothing behind" nothing_left
    ;;
refused)
    populate
    before=$(dump)
    refused() { # refused WHAT LINE ARGS...: exit 2, that line, and nothing changed
        local status=0 out line=$2
        out=$(kit "${@:3}" 2>/dev/null | tr -d '\r') || status=$?
        echo "     $out"
        check "$1: exit 2, one line, nothing changed" eval \
            '[[ $status == 2 && $(wc -l <<<"$out") == 1 && $out == *"$line"* && "$before" == "$(dump)" ]] && nothing_left'
    }
    refused "a console program" "is not a GUI program" --launcher 'C:\kit\standin.exe'
    refused "a text file" "it has no MZ header" --launcher 'C:\kit\README.TXT'
    refused "a missing file" "cannot be read" --launcher 'C:\kit\MISSING.EXE'
    refused "an unknown option" "unknown or incomplete option" --frobnicate
    ;;
*)
    echo "kit.sh: unknown mode $mode" >&2
    exit 2
    ;;
esac
echo "$passes passed, $failures failed"
((failures == 0))
