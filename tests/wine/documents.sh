#!/usr/bin/env bash
# Every command the documents show, run as a person copying it would: each line of README.md's
# bat blocks and each command of kit/README.TXT goes into one batch file, run once with cmd /c
# under Wine. A reg line must succeed; a LAUNCHCK.EXE line must be taken by LAUNCHCK (exit code
# 0 or 1, not 2 for a refusal), and with "-- TAIL" see exactly TAIL as LAUNCH.EXE's argument
# tail; a kit.exe line, which would run every scenario, is given a last --help, so that its
# argument reader takes all the rest and then only lists the options (exit code 0).
#   documents.sh WORK BUILD_DIR SOURCE_DIR
set -euo pipefail
work=$(realpath -m "$1") build=$(realpath "$2") source=$(realpath "$3")
[[ -f $work/env ]] || { echo "documents.sh: no Wine prefix in $work; prefix.sh setup makes it" >&2; exit 1; }
# shellcheck disable=SC1091
source "$work/env"
top='C:\launch-documents'
root=$WINEPREFIX/drive_c/launch-documents
rm -rf "$root"
mkdir -p "$root"
cp "$build/LAUNCH.EXE" "$build/LAUNCHCK.EXE" "$build/kit.exe" "$build/standin.exe" "$root/"
# The LAUNCH.EXE that README's --launcher example names.
mkdir -p "$WINEPREFIX/drive_c/Program Files (x86)/Quarlo"
cp "$build/LAUNCH.EXE" "$WINEPREFIX/drive_c/Program Files (x86)/Quarlo/"

# README.md: the lines of its bat blocks, indented or not, but the comments on lines of their
# own. kit/README.TXT: its indented lines that hold only a command of the kit's folder.
commands=()
mapfile -t -O 0 commands < <(awk '/^ *```bat *$/ {inside = 1; next} inside && /^ *```/ {inside = 0}
    inside {sub(/^ +/, ""); if ($0 != "" && tolower($0) !~ /^rem( |$)/) print}' "$source/README.md")
mapfile -t -O ${#commands[@]} commands < <(grep -E '^  (kit\.exe|LAUNCHCK\.EXE)( [-/].*)?$' \
    "$source/kit/README.TXT" | sed 's/^ *//')

# shellcheck source=tests/lib/check.sh
source "$(dirname "$0")/../lib/check.sh"
check "the documents show commands (${#commands[@]})" test ${#commands[@]} -ge 5

lines=("@echo off" "cd /d $top")
for i in "${!commands[@]}"; do
    line=${commands[$i]}
    # The hosted runners' script runs whole in wine.windows-check, in the same form.
    [[ ${line%% *} == windows-check.cmd ]] && continue
    [[ ${line%% *} == kit.exe ]] && line+=" --help"
    # The output's redirection first, so that the command's own line ends as the document has it.
    lines+=(">\"$top\\out-$i.txt\" $line" ">>\"$top\\out-$i.txt\" echo exit=%ERRORLEVEL%")
done
lines+=("reg delete \"HKLM\\SOFTWARE\\Talvox\" /f /reg:32 >nul 2>&1"
    "reg delete \"HKLM\\SOFTWARE\\Talvox\" /f /reg:64 >nul 2>&1")
printf '%s\r\n' "${lines[@]}" >"$root/documents.bat"
# Wine's own processes outlive the run: they get a file, not the caller's output.
(cd "$root" && wine cmd /c "$top\\documents.bat") </dev/null >"$root/wine.log" 2>&1 || true

for i in "${!commands[@]}"; do
    line=${commands[$i]}
    out=$root/out-$i.txt before=$failures
    result=$(tr -d '\r' <"$out" 2>/dev/null || true)
    code=$(sed -n 's/^exit=//p' <<<"$result" | tail -n 1)
    check "[$line]: no comment after the command" eval '! grep -qiE " rem( |$)" <<<"$line"'
    case ${line%% *} in
    reg)
        check "[$line]: reg takes it (exit code ${code:-none})" test "${code:-x}" == 0
        ;;
    kit.exe)
        check "[$line --help]: kit's argument reader takes it (exit code ${code:-none})" \
            test "${code:-x}" == 0
        ;;
    LAUNCHCK.EXE)
        check "[$line]: LAUNCHCK takes it (exit code ${code:-none})" test "${code:-x}" == 0 -o "${code:-x}" == 1
        if [[ $line == *' -- '* ]]; then
            tail=${line#* -- }
            tail=${tail#"${tail%%[! ]*}"}
            check "[$line]: the argument tail is [$tail]" grep -qxF "  Argument tail:     [$tail]" <<<"$result"
        fi
        ;;
    windows-check.cmd)
        check "[$line]: the form wine.windows-check runs, a release folder and nothing else" \
            grep -qE '^windows-check\.cmd [A-Za-z]:\\[^ ]+$' <<<"$line"
        ;;
    *)
        check "[$line]: a program this test knows" false
        ;;
    esac
    if ((failures > before)); then
        sed 's/^/    /' <<<"$result" | head -n 5
    fi
done
checks_done
