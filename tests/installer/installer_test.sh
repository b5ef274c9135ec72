#!/usr/bin/env bash
# The demo product installed by a real Windows Installer package, under Wine, with LAUNCH.EXE:
#   installer_test.sh WORK BUILD_DIR
# builds the two packages with wixl from BUILD_DIR's LAUNCH.EXE and stand-in, installs the demo
# product with msiexec /qn into the prefix that tests/wine/prefix.sh made in WORK, starts it from
# its Start-menu shortcut, uninstalls it, and shows what each step did to the launch:
#   installed      the shortcut starts QUARLO.EXE in the install folder, with its =C: entry;
#   uninstalled    LAUNCH.EXE on the installation medium starts SETUP1\SETUP.EXE beside it;
#   64-bit view    AppPath written from a 64-bit component is not seen: setup starts.
set -euo pipefail
work=$(realpath -m "$1") build=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
[[ -f $work/env ]] || { echo "installer_test.sh: no Wine prefix in $work; prefix.sh setup makes it" >&2; exit 1; }
command -v wixl >/dev/null || { echo "installer_test.sh: wixl is missing; run scripts/install-deps.sh installer" >&2; exit 1; }
# shellcheck disable=SC1091
source "$work/env"
# Wine's menu builder would mirror the shortcut into the Linux desktop: not wanted here.
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d"

packages=$work/installer
"$here/build_packages.sh" "$build" "$packages" >/dev/null
drive_c=$WINEPREFIX/drive_c
medium=$drive_c/quarlo-medium
rm -rf "$medium"
mkdir -p "$medium/SETUP1"
cp "$packages/quarlo-demo.msi" "$packages/wrong-view.msi" "$build/LAUNCH.EXE" "$medium/"
cp "$build/standin.exe" "$medium/SETUP1/SETUP.EXE"
export LAUNCH_RECORD='C:\quarlo-record.txt'
record=$drive_c/quarlo-record.txt

passes=0 failures=0
check() { # check NAME WANTED SEEN
    if [[ "$2" == "$3" ]]; then
        echo "ok   $1"
        passes=$((passes + 1))
    else
        echo "FAIL $1: [$3], not [$2]"
        failures=$((failures + 1))
    fi
}
wine_quiet() {
    wine "$@" </dev/null >>"$work/installer.log" 2>&1
}
# What the stand-in that started recorded, as "program|directory|entries", or "none".
started() {
    local waited=0
    while ! grep -q '^end' "$record" 2>/dev/null && ((waited < 100)); do
        sleep 0.1
        waited=$((waited + 1))
    done
    if [[ -f $record ]]; then
        tr -d '\r' <"$record" | awk -F= '
            $1 == "program" { program = substr($0, 9) }
            $1 == "directory" { directory = substr($0, 11) }
            $1 == "entry" { entries = entries substr($0, 7) ";" }
            END { print program "|" directory "|" entries }'
    else
        echo none
    fi
}
app_path() { # the AppPath value in a registry view, as reg shows it, or "none"
    wine reg query 'HKLM\SOFTWARE\Talvox\Ombrik\Quarlo\1.000' /v AppPath "$1" 2>/dev/null |
        tr -d '\r' | awk '$1 == "AppPath" { sub(/^ *AppPath +REG_SZ +/, ""); print; found = 1 }
                          END { if (!found) print "none" }'
}
launch_from_medium() {
    rm -f "$record"
    wine_quiet start /wait /d 'C:\quarlo-medium' 'C:\quarlo-medium\LAUNCH.EXE'
}

# A machine without the product.
for view in /reg:32 /reg:64; do
    wine_quiet reg delete 'HKLM\SOFTWARE\Talvox' /f $view || true
done

installed='C:\Program Files (x86)\Quarlo'
setup='C:\quarlo-medium\SETUP1\SETUP.EXE|C:\quarlo-medium|'

# Installed: AppPath in the 32-bit view, and the shortcut starts the main program there.
wine_quiet msiexec /i 'C:\quarlo-medium\quarlo-demo.msi' /qn
check "msiexec /i writes AppPath in the 32-bit view" "$installed\\" "$(app_path /reg:32)"
check "nothing in the 64-bit view" none "$(app_path /reg:64)"
shortcut=$(cd "$drive_c" && find . -path '*Start Menu/Programs/Quarlo/Quarlo.lnk' | head -1)
check "the Start-menu shortcut exists" yes "$([[ -n $shortcut ]] && echo yes || echo no)"
rm -f "$record"
if [[ -n $shortcut ]]; then
    # Opened as the shell opens it: its target, in its working folder.
    wine_quiet start /wait "C:${shortcut#.}"
fi
check "the shortcut starts QUARLO.EXE in the install folder with its drive entry" \
    "$installed\\QUARLO.EXE|$installed|=C:=$installed;" "$(started)"

# Uninstalled: the value has gone, and the launcher on the medium starts setup.
wine_quiet msiexec /x 'C:\quarlo-medium\quarlo-demo.msi' /qn
check "msiexec /x removes AppPath" none "$(app_path /reg:32)"
check "msiexec /x removes the install folder" no "$([[ -e "$drive_c/Program Files (x86)/Quarlo/LAUNCH.EXE" ]] && echo yes || echo no)"
launch_from_medium
check "after uninstalling, LAUNCH.EXE starts setup" "$setup" "$(started)"

# A 64-bit component writes the 64-bit view, which the 32-bit launcher does not read.
wine_quiet msiexec /i 'C:\quarlo-medium\wrong-view.msi' /qn
check "a 64-bit component writes AppPath in the 64-bit view" 'C:\Quarlo64\' "$(app_path /reg:64)"
launch_from_medium
check "LAUNCH.EXE does not see it and starts setup" "$setup" "$(started)"
wine_quiet msiexec /x 'C:\quarlo-medium\wrong-view.msi' /qn
check "msiexec /x removes it again" none "$(app_path /reg:64)"

echo "$passes passed, $failures failed"
exit $((failures > 0))
