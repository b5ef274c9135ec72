#!/usr/bin/env bash
# Every command the documents show, run as a person copying it would: each line of the bat blocks
# of README.md and of every page of docs/, and each command of kit/README.TXT, goes into one batch
# file, run once with cmd /c under Wine. A reg line must succeed; a LAUNCHCK.EXE line must be taken by LAUNCHCK (exit code
# 0 or 1, not 2 for a refusal), and with "-- TAIL" see exactly TAIL as LAUNCH.EXE's argument
# tail; a kit.exe line, which would run every scenario, is given a last --help, so that its
# argument reader takes all the rest and then only lists the options (exit code 0). The lines of
# their sh blocks name a script of the repository or a program this machine has, and every link
# between the pages leads to a file that exists and, with a #fragment, to a heading of it.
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

# The pages: README.md and docs/*.md. Their bat blocks' lines, indented or not, but the comments
# on lines of their own. kit/README.TXT: its indented lines that hold only a command of the kit's
# folder.
pages=("$source/README.md" "$source"/docs/*.md)
block_lines() { # block_lines LANGUAGE: the lines of the pages' blocks in that language
    awk -v language="$1" '$0 ~ "^ *```" language " *$" {inside = 1; next} inside && /^ *```/ {inside = 0}
        inside {sub(/^ +/, ""); if ($0 != "" && tolower($0) !~ /^rem( |$)/) print}' "${pages[@]}"
}
commands=()
mapfile -t -O 0 commands < <(block_lines bat)
mapfile -t -O ${#commands[@]} commands < <(grep -E '^  (kit\.exe|LAUNCHCK\.EXE)( [-/].*)?$' \
    "$source/kit/README.TXT" | sed 's/^ *//')

# shellcheck source=tests/lib/check.sh
source "$(dirname "$0")/../lib/check.sh"
check "the documents show commands (${#commands[@]})" test ${#commands[@]} -ge 5

# The sh blocks: each line's program, after any VAR=VALUE, is a script of the repository that
# may be run, or a program on this machine.
while read -r line; do
    read -ra words <<<"$line"
    i=0
    while [[ ${words[$i]} == [A-Z_]*=* ]]; do i=$((i + 1)); done
    program=${words[$i]}
    if [[ $program == */* ]]; then
        check "[$line]: $program is a script of the repository" test -x "$source/$program"
    else
        check "[$line]: $program is a program of this machine" \
            bash -c 'command -v "$1" >/dev/null' _ "$program"
    fi
done < <(block_lines sh)

# Links between the pages: relative targets exist; a #fragment names a heading of the target
# as GitHub makes its anchors (lower case, punctuation but - and _ dropped, blanks as -).
anchors() {
    grep -E '^#+ ' "$1" | sed -E 's/^#+ //' | tr '[:upper:]' '[:lower:]' |
        sed -E 's/[^a-z0-9 _-]//g; s/ /-/g'
}
links=0
for page in "${pages[@]}" "$source/kit/README.TXT"; do
    [[ $page == *.md ]] || continue
    while read -r target; do
        links=$((links + 1))
        file=${target%%#*} fragment=
        [[ $target == *#* ]] && fragment=${target#*#}
        where=$page
        [[ -n $file ]] && where=$(realpath -m "$(dirname "$page")/$file")
        name="${page#"$source"/} links to $target"
        if [[ ! -e $where ]]; then
            check "$name: the file exists" false
        elif [[ -n $fragment ]]; then
            check "$name: the heading exists" grep -qxF "$fragment" <(anchors "$where")
        else
            check "$name" true
        fi
    done < <(grep -oE '\]\([^)#][^)]*\)|\]\(#[^)]*\)' "$page" | sed -E 's/^\]\((.*)\)$/\1/' |
        grep -vE '^[a-z]+:' || true)
done
check "the pages link to each other ($links links)" test "$links" -ge 8
for page in "$source"/docs/*.md; do
    check "README.md links to ${page#"$source"/}" grep -qF "](${page#"$source"/})" "$source/README.md"
done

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
    result=
    [[ -f $out ]] && result=$(tr -d '\r' <"$out")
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
