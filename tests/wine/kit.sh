#!/usr/bin/env bash
# The test kit under Wine, run as a person runs it on Windows: the kit's folder copied into the
# prefix that prefix.sh made, and its one command. Only what Wine cannot do is prepared here:
# Wine's DefineDosDevice maps a letter that reaches no file, so the drives D: and E: come from the
# prefix's dosdevices links (--drives DE); Wine has no administrative share \\localhost\C$, so
# the UNC folder is the prefix's \\server\share (--unc).
#   kit.sh kit WORK KIT_DIR [--signed LAUNCH.EXE] [KIT OPTIONS...]
#       every scenario, started as from a command prompt (with cmd.exe's hidden variables =::
#       and =ExitCode), with the product's keys present beforehand in both registry views; they
#       must be the same after the run in Wine's own registry (reg export), and the kit must
#       leave nothing behind. KIT_DPI=144 runs it with display scaling at 150 %.
#   kit.sh foreign-temp WORK KIT_DIR  %TEMP% in a folder whose name is outside the ANSI code page
#   kit.sh held WORK KIT_DIR     a file held open at the clean-up is reported, --restore removes it
#   kit.sh stopped WORK KIT_DIR  a LAUNCH.EXE that Windows refuses stops the run with one line
#   kit.sh hidden WORK KIT_DIR   on a window station nobody sees, the boxes are read by handle
#   kit.sh killed WORK KIT_DIR   a run killed in the middle, then --restore
#   kit.sh interrupted WORK KIT_DIR  Ctrl+C in the middle restores and cleans up
#   kit.sh session-end WORK KIT_DIR  a logoff in the middle restores through the kit's window
#   kit.sh crashed WORK KIT_DIR  the kit crashing, or ended by std::terminate, in the middle
#                                restores by itself
#   kit.sh probed WORK KIT_DIR   without the prepared pieces, their scenarios are skipped
#   kit.sh refused WORK KIT_DIR  what the kit refuses, and that it then changes nothing
#   kit.sh inherited WORK KIT_DIR  a program the kit starts holds none of its files and none of
#                                its privileges
set -euo pipefail
mode=$1 work=$(realpath -m "$2") kit=$(realpath "$3")
shift 3
# shellcheck source=tests/wine/kit_common.sh
source "$(dirname "$0")/kit_common.sh"
cp "$kit/../world_tool.exe" "$tools/"
suffix=${LANG:+.${LANG%%.*}}
log=$work/kit-$mode$suffix.log
# The same as a person types it into a command prompt, which passes on its hidden variables.
kit_from_prompt() {
    (cd "$folder" && wine 'C:\kit-tools\world_tool.exe' as-cmd 'C:\kit\kit.exe' "$@") </dev/null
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
# Starts the kit's whole run in the background and returns once three scenarios passed.
start_midway() {
    (cd "$folder" && exec wine 'C:\kit\kit.exe' "${prepared[@]}") </dev/null >"$log" 2>&1 &
    for _ in $(seq 1 600); do
        (($(grep -c '^ok ' "$log") >= 3)) && break
        sleep 0.2
    done
    check "the run was under way" test "$(grep -c '^ok ' "$log")" -ge 3
}
# The same and, once three scenarios passed, sends SIGNAL to
# the process that runs kit.exe: Wine names it by its command line; a 32-bit one, under qemu, is
# the qemu process that runs Wine's loader.
signal_midway() {
    start_midway
    signal_running "$1"
}
# Only this prefix's: other prefixes (the other group of Wine tests, another build) may run a
# kit.exe of the same name at the same time.
signal_running() {
    local pid
    for pid in $(pgrep -f '^C:\\kit\\kit\.exe' || pgrep -f 'wine C:\\kit\\kit\.exe' || true); do
        if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
            kill -"$1" "$pid"
        fi
    done
}
# The company's keys as Wine's own registry holds them, both views (reg export), not as the
# kit reads them: a value that the kit's save and its dump both missed would show here.
dump() {
    local view
    for view in 32 64; do
        echo "[view $view]"
        rm -f "$WINEPREFIX/drive_c/export.reg"
        if wine reg export 'HKLM\SOFTWARE\Talvox' 'C:\export.reg' /reg:$view /y >/dev/null 2>&1; then
            iconv -f UTF-16LE -t UTF-8 "$WINEPREFIX/drive_c/export.reg" | tr -d '\r'
        else
            echo "(none)"
        fi
    done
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
# shellcheck source=tests/wine/product_keys.sh
source "$(dirname "$0")/product_keys.sh"
trap forget_product EXIT
# Nothing of the kit's is left: no saved copy, no leftovers list, no root folder, nothing on the
# drives or the share.
nothing_left() {
    [[ ! -e $state && ! -e $folder/kit-registry-backup.txt && ! -e $folder/kit-leftovers.txt ]] &&
        [[ -z $(find "$WINEPREFIX/drive_c" -maxdepth 6 -name 'launch-kit-*' -print -quit) ]] &&
        [[ -z $(find "$work/drive_d" "$work/drive_e" "$work/unc_share" -mindepth 1 -print -quit) ]]
}
# The product's keys byte for byte as $before, and nothing of the kit's left.
left_as_found() { # left_as_found WHO
    check "the product's keys are byte for byte as before" test "$before" = "$(dump)"
    check "$1 leaves nothing behind" nothing_left
}

# locked WHAT PATH...: each path's owner and DACL as SDDL, as Windows reads them back. The kit
# makes its root and its state with a protected DACL for Administrators and SYSTEM (Users may
# read). Wine 8 keeps no DACL: it turns the one given into Unix permissions and reads those back,
# owned by the user. What it can show: nobody else, not Everyone (WD) nor Users (BU), has an
# entry, as they have on what is made with its parent's security (C:\kit, the control).
locked() {
    local path sddl
    for path in "${@:2}"; do
        sddl=$(wine 'C:\kit-tools\world_tool.exe' dacl "$path" 2>/dev/null | tr -d '\r')
        echo "     $path: $sddl"
        check "$1: $path has nobody but its owner and SYSTEM in its DACL" eval \
            '[[ $sddl == *"D:"*"(A;"* && $sddl != *";WD)"* && $sddl != *";BU)"* && $sddl != *";AU)"* ]]'
    done
    sddl=$(wine 'C:\kit-tools\world_tool.exe' dacl 'C:\kit' 2>/dev/null | tr -d '\r')
    check "the control: C:\kit, made with its parent's security, lets Everyone read ($sddl)" \
        eval '[[ $sddl == *";WD)"* ]]'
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
    if [[ -n ${KIT_DPI:-} ]]; then
        suffix=-dpi$KIT_DPI$suffix
        log=$work/kit-$mode$suffix.log
        wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$KIT_DPI" /f >/dev/null 2>&1
        trap 'forget_product; wine reg delete "HKCU\Control Panel\Desktop" /v LogPixels /f >/dev/null 2>&1 || true' EXIT
    fi
    populate
    before=$(dump)
    status=0
    kit_from_prompt "${prepared[@]}" ${launcher:+"${launcher[@]}"} "$@" >"$log" 2>&1 || status=$?
    show "$log"
    tested=$folder/LAUNCH.EXE
    [[ -z $launcher ]] || tested=$WINEPREFIX/drive_c/signed/LAUNCH.EXE
    check "the kit ends with exit code 0 (it ended with $status)" test "$status" = 0
    check "its closing line says nothing failed" grep -qE '^[0-9]+ passed, 0 failed, [0-9]+ skipped' "$log"
    check "the keys were there to keep" grep -q '"AppPath"="C:\\\\Program Files\\\\Quarlo 32"' <<<"$before"
    check "the stand-ins got the prompt's hidden variables, and they did not count" \
        grep -q 'other entries beginning with = \[=::=::\\;=ExitCode=00000000;\]' "$folder/kit-report.txt"
    if [[ -n ${KIT_DPI:-} ]]; then
        check "the report tells the display scaling, $KIT_DPI DPI" \
            grep -q "^Display: *$KIT_DPI DPI" "$folder/kit-report.txt"
    fi
    check "every scenario that ran had LAUNCHCK's prediction come true" \
        test "$(grep -c 'LAUNCHCK.EXE said beforehand' "$folder/kit-report.txt")" = \
        "$(grep -cE '^(ok|FAIL) ' "$log")"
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
    check "the killed run left its saved copy" test -f "$state/kit-registry-backup.txt"
    locked "the killed run" 'C:\ProgramData\LaunchKit' 'C:\ProgramData\LaunchKit\kit-registry-backup.txt' \
        'C:\ProgramData\LaunchKit\kit-leftovers.txt'
    run "$work/kit-refused-restore.log" "${prepared[@]}"
    check "a new run refuses (exit 2) and asks for --restore" \
        eval "test $status = 2 && grep -q -- '--restore first' '$work/kit-refused-restore.log'"
    # The saved keys are the machine's: another copy of the kit, elsewhere, waits for them too.
    rm -rf "$WINEPREFIX/drive_c/kit2"
    cp -r "$folder" "$WINEPREFIX/drive_c/kit2"
    status=0
    (cd "$WINEPREFIX/drive_c/kit2" && wine 'C:\kit2\kit.exe' "${prepared[@]}") </dev/null \
        >"$work/kit-other-copy.log" 2>&1 || status=$?
    rm -rf "$WINEPREFIX/drive_c/kit2"
    check "another copy of the kit refuses too (exit 2) and asks for --restore" \
        eval "test $status = 2 && grep -q -- '--restore first' '$work/kit-other-copy.log'"
    # An earlier kit kept the same two files beside kit.exe; here a copy of the killed run's.
    cp "$state"/kit-registry-backup.txt "$state"/kit-leftovers.txt "$folder/"
    run "$work/kit-restore.log" --restore
    show "$work/kit-restore.log"
    check "--restore ends with exit code 0 (it ended with $status)" test "$status" = 0
    check "--restore says that Wine keeps no file security, so it checked each line" \
        grep -q 'keeps no file security of its own' "$work/kit-restore.log"
    check "it took the machine's state first" test ! -e "$state" -a -f "$folder/kit-registry-backup.txt"
    run "$work/kit-refused-earlier.log" "${prepared[@]}"
    check "an earlier kit's state beside kit.exe: a new run refuses (exit 2) and asks for --restore" \
        eval "test $status = 2 && grep -q -- 'earlier kit .* --restore first' '$work/kit-refused-earlier.log'"
    run "$work/kit-restore-earlier.log" --restore
    show "$work/kit-restore-earlier.log"
    check "--restore then takes the earlier kit's state (exit 0, it ended with $status)" test "$status" = 0
    left_as_found "--restore after the killed run"
    ;;
session-end)
    # Logoff in the middle of a run: the kit's hidden window gets WM_QUERYENDSESSION and
    # WM_ENDSESSION as Windows sends them, and then the process is ended outright.
    populate
    before=$(dump)
    start_midway
    wine 'C:\kit-tools\world_tool.exe' end-session LaunchKitSession >"$work/end-session.log" 2>&1 || true
    wait || true
    show "$log" | grep -v '^ok  ' || true
    tr -d '\r' <"$work/end-session.log" | grep '^world_tool' || true
    check "the kit let the session end" grep -q 'WM_QUERYENDSESSION answered TRUE' "$work/end-session.log"
    check "the product's keys were restored before it was ended" \
        grep -q "The product's registry keys are restored as they were" "$log"
    check "the product's keys are byte for byte as before" test "$before" = "$(dump)"
    # What the clean-up had no time for, --restore removes.
    run "$work/kit-restore.log" --restore
    show "$work/kit-restore.log"
    check "--restore then ends with exit code 0 (it ended with $status)" test "$status" = 0
    left_as_found "the kit ended by a logoff, and --restore"
    ;;
interrupted)
    # Ctrl+C: Wine turns a SIGINT to the kit's process into CTRL_C_EVENT for its console handler.
    populate
    before=$(dump)
    start_midway
    # Meanwhile another run, and --restore, are refused: the keys are the running kit's to
    # restore. Started from C:\kit2, so that the signal below reaches the first run alone.
    rm -rf "$WINEPREFIX/drive_c/kit2"
    cp -r "$folder" "$WINEPREFIX/drive_c/kit2"
    for args in "${prepared[*]}" --restore; do
        status=0
        # shellcheck disable=SC2086
        out=$(cd "$WINEPREFIX/drive_c/kit2" && wine 'C:\kit2\kit.exe' $args </dev/null 2>/dev/null |
            tr -d '\r') || status=$?
        echo "     $out"
        check "kit.exe $args while a run is going: refused (exit 2, it ended with $status)" eval \
            '[[ $status == 2 && $out == *"another run of the kit is going on this machine"* ]]'
    done
    rm -rf "$WINEPREFIX/drive_c/kit2"
    # Its scenarios take a minute or more; two refused starts, seconds.
    check "the first run is still going" eval '! grep -q " passed, " "$log"'
    signal_running INT
    status=0
    wait $! || status=$?
    show "$log" | grep -v '^ok  ' || true
    check "the kit stops with exit code 3 (it ended with $status)" test "$status" = 3
    left_as_found "the interrupted kit"
    ;;
crashed)
    # A crash (an exception of the system's) and std::terminate (one of C++'s): each restores.
    for way in "crash:The kit crashed" "terminate:The kit ended on an error of its own (std::terminate)"; do
        populate
        before=$(dump)
        run "$log" "${prepared[@]}" --test-${way%%:*}-after 2
        show "$log"
        check "the kit ended by a ${way%%:*} (exit code $status)" eval "test $status != 0 && grep -qF '${way#*:}' '$log'"
        left_as_found "the kit ended by a ${way%%:*}"
    done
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
    refused "a console program" "is not a GUI program" --launcher 'C:\kit\LAUNCHCK.EXE'
    refused "a text file" "it has no MZ header" --launcher 'C:\kit\README.TXT'
    refused "a missing file" "cannot be read" --launcher 'C:\kit\MISSING.EXE'
    refused "an unknown option" "unknown or incomplete option" --frobnicate
    refused "a mistyped name in --only's list" "no group or scenario is named 'decisoin'" \
        --only 'tail,decisoin'
    # --restore trusts no line it did not write: a list that names a folder of someone else's,
    # or a saved copy that names a key outside the company's, is refused whole before anything
    # is removed or written (the second case has a root of the kit's listed, which stays too).
    victim=$WINEPREFIX/drive_c/victim
    mkdir -p "$victim/sub"
    echo kept >"$victim/sub/file.txt"
    temp=$(find "$WINEPREFIX/drive_c/users" -mindepth 2 -maxdepth 2 -iname temp -type d | head -1)
    own_root=$temp/launch-kit-4242
    mkdir -p "$own_root"
    echo kept >"$own_root/file.txt"
    utf16_hex() { printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE | od -An -tx1 | tr -d ' \n'; }
    restore_refused() { # restore_refused WHAT LINE: exit 2, that line, nothing changed
        local status=0 out line=$2
        out=$(kit --restore 2>/dev/null | tr -d '\r') || status=$?
        echo "     $out"
        check "$1: exit 2, one line, nothing changed" eval \
            '[[ $status == 2 && $(wc -l <<<"$out") == 1 && $out == *"$line"* && "$before" == "$(dump)" ]] &&
             [[ -f $victim/sub/file.txt && -f $own_root/file.txt ]]'
    }
    mkdir -p "$state"
    printf 'tree %s\ntree C:\\victim\n' "$(winepath -w "$own_root")" >"$state/kit-leftovers.txt"
    restore_refused 'a list naming C:\victim' 'line 2 of C:\ProgramData\LaunchKit\kit-leftovers.txt names tree C:\victim, which is not of the kit'"'"'s making'
    printf 'tree %s\n' "$(winepath -w "$own_root")" >"$state/kit-leftovers.txt"
    { kit --dump-registry | tr -d '\r'; echo "key 32 $(utf16_hex 'Microsoft\Windows')"; } >"$state/kit-registry-backup.txt"
    restore_refused 'a saved copy naming HKLM\SOFTWARE\Microsoft\Windows' \
        'names the key HKLM\SOFTWARE\Microsoft\Windows, which is not below HKLM\SOFTWARE\Talvox'
    check "the refused files stay as they were" test -f "$state/kit-registry-backup.txt" -a -f "$state/kit-leftovers.txt"
    rm -rf "$state"
    # The state folder is the machine's: one in its place that is a link, to a folder of
    # somebody else's, is refused before anything is written there or removed.
    ln -s "$victim" "$state"
    state_refused() { # state_refused WHAT ARGS...: exit 2, that line, nothing written or removed
        local status=0 out
        out=$(kit "${@:2}" 2>/dev/null | tr -d '\r') || status=$?
        echo "     $out"
        check "$1: exit 2, one line, nothing changed" eval \
            '[[ $status == 2 && $(wc -l <<<"$out") == 1 && $out == *"LaunchKit: it is not a plain folder"* &&
                "$before" == "$(dump)" && -L $state && $(ls "$victim") == sub && -f $victim/sub/file.txt ]]'
    }
    state_refused "a run with a state folder that is a link" "${prepared[@]}"
    state_refused "--restore with a state folder that is a link" --restore
    rm -f "$state"
    rm -rf "$victim" "$own_root"
    ;;
foreign-temp)
    # A profile folder whose name the ANSI code page cannot hold: %TEMP% is out of the launcher's
    # reach, so the kit makes its folders below the system drive's root instead.
    greek=$(printf 'Temp-\u03a9\u03bc\u03ad\u03b3\u03b1')
    user_temp="C:\users\Public\\$greek"
    mkdir -p "$WINEPREFIX/drive_c/users/Public/$greek"
    wine reg export 'HKCU\Environment' 'C:\environment.reg' /y >/dev/null 2>&1
    for name in TEMP TMP; do
        wine reg add 'HKCU\Environment' /v $name /t REG_SZ /d "$user_temp" /f >/dev/null 2>&1
    done
    trap 'forget_product; wine reg import "C:\\environment.reg" >/dev/null 2>&1' EXIT
    before=$(dump)
    status=0
    kit_from_prompt "${prepared[@]}" --only decision >"$log" 2>&1 || status=$?
    show "$log"
    check "the kit ends with exit code 0 (it ended with $status)" test "$status" = 0
    check "it says why its folders are not under %TEMP%" \
        grep -q '^The kit.s folders are in C:\\launch-kit-[0-9]*: the folder for temporary files .* cannot be named in the ANSI code page' "$log"
    check "nothing failed" grep -qE '^[0-9]+ passed, 0 failed, 0 skipped' "$log"
    left_as_found "the kit"
    ;;
held)
    # A file in the kit's folder held open by another program while the kit cleans up: the
    # kit names it, keeps its list of leftovers, and --restore removes it once it is free. Beside
    # it, a link to a folder outside (a Unix symbolic link, which Wine shows as a reparse point):
    # the kit and --restore remove the link as itself and never what it links to. Wine 8 cannot
    # remove such a link while its target holds files (error 145), so it stays named until the
    # test takes it away.
    before=$(dump)
    outside=$work/outside
    rm -rf "$outside"
    mkdir -p "$outside/sub"
    echo kept >"$outside/file.txt"
    echo kept >"$outside/sub/file.txt"
    outside_files() { (cd "$outside" && find . | sort); }
    outside_before=$(outside_files)
    (cd "$folder" && exec wine 'C:\kit\kit.exe' "${prepared[@]}" --only decision) </dev/null >"$log" 2>&1 &
    runner=$!
    for _ in $(seq 1 600); do
        (($(grep -c '^ok ' "$log") >= 1)) && break
        sleep 0.2
    done
    root=$(find "$WINEPREFIX/drive_c" -maxdepth 6 -type d -name 'launch-kit-*' -print -quit)
    check "the run was under way, in $root" test -n "$root"
    held_file="$(winepath -w "$root")\held.txt"
    ln -s "$outside" "$root/outside-link"
    rm -f "$WINEPREFIX/drive_c/kit-tools/release"
    wine 'C:\kit-tools\world_tool.exe' hold "$held_file" 'C:\kit-tools\release' >"$work/holder.log" 2>&1 &
    holder=$!
    for _ in $(seq 1 100); do
        grep -q holding "$work/holder.log" && break
        sleep 0.2
    done
    locked "the run" "$(winepath -w "$root")" 'C:\ProgramData\LaunchKit\kit-leftovers.txt'
    status=0
    wait $runner || status=$?
    show "$log"
    check "the kit ends with exit code 0 (it ended with $status)" test "$status" = 0
    check "it names the file left on the machine" grep -q '^LEFT ON THE MACHINE: .*held.txt' "$log"
    check "it keeps its list of leftovers" test -f "$state/kit-leftovers.txt"
    check "the kit removed nothing through the link" test "$outside_before" = "$(outside_files)"
    touch "$WINEPREFIX/drive_c/kit-tools/release"
    wait $holder || true
    run "$work/kit-restore-link.log" --restore
    show "$work/kit-restore-link.log"
    check "--restore removes the freed file and names the link it could not remove" eval \
        "[[ ! -e '$root/held.txt' ]] && grep -q '^LEFT ON THE MACHINE: .*outside-link' '$work/kit-restore-link.log'"
    check "--restore removed nothing through the link" test "$outside_before" = "$(outside_files)"
    check "the link itself is still a link" test -L "$root/outside-link"
    rm "$root/outside-link"
    run "$work/kit-restore.log" --restore
    show "$work/kit-restore.log"
    check "--restore then ends with exit code 0 (it ended with $status)" test "$status" = 0
    left_as_found "the kit and --restore"
    rm -rf "$outside"
    ;;
hidden)
    # On a window station nobody sees (no WSF_VISIBLE), as a headless CI session is: the kit
    # says so, and the box scenarios check what the box's handle tells instead of failing. Its
    # folders are in a %TEMP% named EDITOR, which must not make the main program's scenario
    # expect the editor.
    wine reg export 'HKCU\Environment' 'C:\environment.reg' /y >/dev/null 2>&1
    mkdir -p "$WINEPREFIX/drive_c/users/Public/EDITOR"
    for name in TEMP TMP; do
        wine reg add 'HKCU\Environment' /v $name /t REG_SZ /d 'C:\users\Public\EDITOR' /f >/dev/null 2>&1
    done
    trap 'forget_product; wine reg import "C:\\environment.reg" >/dev/null 2>&1' EXIT
    before=$(dump)
    status=0
    (cd "$folder" && wine 'C:\kit-tools\world_tool.exe' hidden-desktop 'C:\kit\kit.exe' \
        "${prepared[@]}" --only decision) </dev/null >"$log" 2>&1 || status=$?
    show "$log"
    check "the kit ends with exit code 0 (it ended with $status)" test "$status" = 0
    check "its report names the hidden desktop, not visible" \
        grep -q '^Desktop: *LaunchKitHidden\\Default, session [0-9]*, not visible' "$folder/kit-report.txt"
    check "the box was read there" grep -q '^ok   decision/folder missing' "$log"
    check "its icon is said to be unchecked, not failed" \
        grep -q 'an unchecked icon (.*this desktop is not visible)' "$folder/kit-report.txt"
    check "its folders were in the %TEMP% named EDITOR, and the main program passed there" eval \
        "grep -q '^ok   decision/main program' '$log' && grep -qi 'users.Public.EDITOR.launch-kit-' '$folder/kit-report.txt'"
    left_as_found "the kit"
    ;;
stopped)
    # A LAUNCH.EXE that Windows will not start (its machine type is one no Windows runs): the
    # run stops at the first scenario with Windows' error, instead of failing every scenario.
    populate
    before=$(dump)
    cp "$folder/LAUNCH.EXE" "$folder/ALIEN.EXE"
    offset=$(od -An -tu4 -j60 -N4 "$folder/ALIEN.EXE" | tr -d ' ')
    printf '\x34\x12' | dd of="$folder/ALIEN.EXE" bs=1 seek=$((offset + 4)) conv=notrunc status=none
    started=$(date +%s)
    run "$log" "${prepared[@]}" --launcher 'C:\kit\ALIEN.EXE'
    show "$log"
    check "the kit ends with exit code 1 (it ended with $status)" test "$status" = 1
    check "one scenario names Windows' refusal with its error" \
        test "$(grep -c '^FAIL .*Windows refuses to start LAUNCH.EXE: error [0-9]' "$log")" = 1
    check "the run stops there" grep -q '^Windows refuses to start .* so no scenario can run: stopped' "$log"
    check "within a minute" test $(($(date +%s) - started)) -lt 60
    left_as_found "the stopped kit"
    ;;
inherited)
    # world_tool.exe in LAUNCHCK.EXE's place writes down every handle it holds when the kit has
    # started it, and every privilege on in its token. The kit meanwhile holds its report open
    # in its folder, its root's files, and SeBackup, SeRestore and SeSecurity while it saves and
    # restores the keys: none of it may reach the program.
    populate
    before=$(dump)
    cp "$kit/../world_tool.exe" "$folder/LAUNCHCK.EXE"
    rm -f "$tools/inherited.txt"
    export WORLD_TOOL_INHERITED='C:\kit-tools\inherited.txt'
    run "$log" "${prepared[@]}" --only 'decision/main program'
    show "$log"
    check "the kit ends with exit code 1 (it ended with $status)" test "$status" = 1
    check "the scenario fails for want of a prediction" grep -q 'wrote no prediction' "$log"
    got=$(tr -d '\r' <"$tools/inherited.txt" 2>/dev/null || echo "(nothing written)")
    sed 's/^/     /' <<<"$got"
    check "the program said what it holds" grep -q '^handle ' <<<"$got"
    check "it holds no file of the kit's folder or root" \
        eval '[[ ${got,,} != *"\\kit\\"* && ${got,,} != *launch-kit-* ]]'
    check "none of the kit's privileges is on in it" \
        eval '! grep -qE "^privilege Se(Backup|Restore|Security)Privilege" <<<"$got"'
    left_as_found "the kit"
    ;;
*)
    echo "kit.sh: unknown mode $mode" >&2
    exit 2
    ;;
esac
echo "$passes passed, $failures failed"
((failures == 0))
