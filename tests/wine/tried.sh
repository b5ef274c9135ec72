#!/usr/bin/env bash
# LAUNCHCK under Wine, with and without --try (the start request made through CreateProcess as
# WinExec makes it), on healthy products and their broken twins. Healthy: a program that keeps
# running, one that ends at once with 0 (it hands off), one whose DLL lies beside it, on PATH or
# in a private assembly its manifest names, one whose DLL finds its own DLL through the DLL's own
# manifest, an API set, an absent delay-loaded DLL: exit code 0, no Problem. Broken: no valid
# program (refused with Windows' error), a crash at once, a DLL that is nowhere or missing from its
# assembly, an API set that is not there, a call of the absent delay-loaded DLL: a Problem, exit
# code 1.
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

# healthy NAME: LAUNCHCK with and without --try finds nothing in the way of a healthy product.
healthy() {
    options= tried "$1" 0 'Problem: none found'
    options=--try tried "$1" 0 'Problem: none found'
    quiet wine taskkill /f /im QUARLO.EXE
}
# fresh: an empty product folder and library folder.
fresh() {
    rm -rf "$root/product" "$root/lib"
    mkdir -p "$root/product" "$root/lib"
}

# Not a program at all: text where the program should be.
fresh
printf 'not a program\r\n' >"$root/product/QUARLO.EXE"
tried "QUARLO.EXE is not a valid program" 1 \
    'Problem: [LC701] Tried (--try), Windows refused to start "QUARLO.EXE"' 'error 193' \
    'ERROR_BAD_EXE_FORMAT'
# A program that keeps running (Wine's notepad, on the prefix's display): nothing in the way.
cp "$WINEPREFIX/drive_c/windows/system32/notepad.exe" "$root/product/QUARLO.EXE"
tried "QUARLO.EXE keeps running" 0 'Problem: none found' 'still running after 3 s'
quiet wine taskkill /f /im QUARLO.EXE
# A program that ends at once with 0 hands off (a single instance, a stub): a Note, not a Problem.
cp "$build/dll-test/ends_at_once.exe" "$root/product/QUARLO.EXE"
healthy "QUARLO.EXE ends at once with 0"
tried "QUARLO.EXE ends at once with 0" 0 'Problem: none found' \
    'Note: [LC703] ' '(0x00000000)'
# Its twin crashes at once: an NTSTATUS error, a Problem. Its own exception filter ends it with
# the exception's code, so that no debugger keeps it running.
cp "$build/dll-test/crashes_at_once.exe" "$root/product/QUARLO.EXE"
tried "QUARLO.EXE crashes at once" 1 \
    'Problem: [LC702] ' '(0xC0000005), STATUS_ACCESS_VIOLATION'

# A program that takes Sleep through an API set and delay-loads QUARLOAUX.DLL, which is nowhere:
# healthy (a delay-loaded DLL is loaded when first called, and the program does not call it).
fresh
cp "$build/dll-test/healthy_imports.exe" "$root/product/QUARLO.EXE"
healthy "QUARLO.EXE takes an API set and delay-loads a DLL that is not there"
tried "QUARLO.EXE takes an API set and delay-loads a DLL that is not there" 0 'Problem: none found' \
    'DLL api-ms-win-core-synch-l1-1-0.dll (for C:\launchck-tried\product\QUARLO.EXE): an API set, resolved by the loader; implemented here (IsApiSetImplemented)'
quiet wine taskkill /f /im QUARLO.EXE
# Its twins. One calls the delay-loaded DLL that is not there and so ends at once with an
# exception's code: only --try sees it, as a delay-loaded DLL is looked for only when it is
# called. One imports an API set that no Windows implements: a Problem, and the loader does not
# start it.
cp "$build/dll-test/calls_absent_delay.exe" "$root/product/QUARLO.EXE"
tried "QUARLO.EXE calls the delay-loaded DLL that is not there" 1 'Problem: [LC702] ' \
    'ended within 3 s with exit code ' '(0xC'
cp "$build/dll-test/absent_api_set.exe" "$root/product/QUARLO.EXE"
options= tried "QUARLO.EXE imports an API set this Windows does not implement" 1 \
    'Problem: [LC404] C:\launchck-tried\product\QUARLO.EXE needs the API set api-ms-win-quarlo-absent-l1-1-0.dll'
tried "QUARLO.EXE imports an API set this Windows does not implement" 1 'Problem: [LC404] ' \
    'Problem: [LC702] ' '(0xC0000135), STATUS_DLL_NOT_FOUND'

# A program that imports QUARLOCORE.DLL: healthy with the DLL beside it, on PATH, or in a private
# assembly its manifest names; broken without it, and with the assembly's DLL removed.
fresh
cp "$build/dll-test/needs_core.exe" "$root/product/QUARLO.EXE"
missing='Problem: [LC402] C:\launchck-tried\product\QUARLO.EXE needs QUARLOCORE.DLL'
options= tried "QUARLO.EXE needs a DLL that is nowhere" 1 "$missing" '(for C:\launchck-tried\product\QUARLO.EXE): NOT FOUND'
tried "QUARLO.EXE needs a DLL that is nowhere" 1 "$missing" 'Problem: [LC702] ' '(0xC0000135), STATUS_DLL_NOT_FOUND'
cp "$build/dll-test/QUARLOCORE.DLL" "$root/product/"
healthy "QUARLO.EXE with the DLL beside it"
tried "QUARLO.EXE with the DLL beside it" 0 'Problem: none found' \
    'DLL QUARLOCORE.DLL (for C:\launchck-tried\product\QUARLO.EXE): C:\launchck-tried\product\QUARLOCORE.DLL'
quiet wine taskkill /f /im QUARLO.EXE
mv "$root/product/QUARLOCORE.DLL" "$root/lib/"
WINEPATH='C:\launchck-tried\lib' healthy "QUARLO.EXE with the DLL on PATH"
# A private assembly ("Private Assemblies"): the program's manifest names it, and a folder of its
# name beside the program holds its manifest and the DLL.
# The assembly is built for the stand-ins' machine: x86 beside the product, amd64 beside its twin.
architecture=$([[ $own == /reg:32 ]] && echo x86 || echo amd64)
identity() { echo "<assemblyIdentity type=\"win32\" name=\"$1\" version=\"1.0.0.0\" processorArchitecture=\"$architecture\"/>"; }
cat >"$root/product/QUARLO.EXE.manifest" <<EOF
<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">
  $(identity Talvox.Quarlo)
  <dependency><dependentAssembly>$(identity Talvox.QuarloCore)</dependentAssembly></dependency>
</assembly>
EOF
# core_assembly FOLDER: the private assembly Talvox.QuarloCore in FOLDER, its manifest and DLL.
core_assembly() {
    mkdir -p "$1/Talvox.QuarloCore"
    cp "$build/dll-test/QUARLOCORE.DLL" "$1/Talvox.QuarloCore/"
    cat >"$1/Talvox.QuarloCore/Talvox.QuarloCore.manifest" <<EOF
<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">
  $(identity Talvox.QuarloCore)
  <file name="QUARLOCORE.DLL"/>
</assembly>
EOF
}
# through_assembly NAME NEEDER: with QUARLOCORE.DLL in the assembly, the product is healthy and
# the DLL NEEDER imports is found through the assembly; then the assembly without its DLL: LC403
# for NEEDER, and with --try, Windows' 0xC0000135.
through_assembly() {
    local name=$1 needer='C:\launchck-tried\product\'$2
    core_assembly "$root/product"
    healthy "$name"
    tried "$name" 0 'Problem: none found' \
        "DLL QUARLOCORE.DLL (for $needer): C:\launchck-tried\product\Talvox.QuarloCore\QUARLOCORE.DLL (through the side-by-side assembly"
    quiet wine taskkill /f /im QUARLO.EXE
    rm "$root/product/Talvox.QuarloCore/QUARLOCORE.DLL"
    local twin="Problem: [LC403] $needer needs QUARLOCORE.DLL"
    options= tried "$name, the assembly without its DLL" 1 "$twin"
    tried "$name, the assembly without its DLL" 1 "$twin" 'Problem: [LC702] ' \
        '(0xC0000135), STATUS_DLL_NOT_FOUND'
}
rm "$root/lib/QUARLOCORE.DLL"
through_assembly "QUARLO.EXE with the DLL in a private assembly" QUARLO.EXE

# A DLL of the product's that carries its own manifest (resource 2): QUARLO.EXE, without a
# manifest, imports QUARLOMID.DLL beside it, whose manifest names the private assembly
# Talvox.QuarloCore; QUARLOCORE.DLL lies only in the assembly's folder.
fresh
cp "$build/dll-test/needs_mid.exe" "$root/product/QUARLO.EXE"
cp "$build/dll-test/QUARLOMID.DLL" "$root/product/"
through_assembly "QUARLOMID.DLL's own manifest names the assembly of QUARLOCORE.DLL" QUARLOMID.DLL
quiet wine reg delete 'HKLM\SOFTWARE\Talvox' /f $view
checks_done
