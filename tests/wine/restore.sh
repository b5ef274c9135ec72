#!/usr/bin/env bash
# The kit's save and restore of the product's registry keys, judged by Wine's own registry and not
# by the kit's text: before and after a run, HKLM\SOFTWARE\Talvox of both views as `wine reg
# export` writes it, and as the fixture program lists it on its own (each key's class and
# security descriptor, each value's type and bytes, which the export does not show: it has no
# classes and writes a REG_SZ of an odd length as ""). The keys are the fixture's
# (tests/wine/registry_fixture.cpp): REG_DWORD_BIG_ENDIAN, type 0x1234, a REG_SZ of three
# bytes, a REG_BINARY of 70,000, Unicode names and data, ten levels of subkeys, a key with a class
# and a protected DACL, one owned by the system with a SACL, in both views. Then what the kit must
# refuse before it changes anything: a volatile key, a symbolic link, a key it may only read.
# A run killed in the middle and --restore are kit.sh's (kit.sh killed).
#   restore.sh WORK KIT_DIR [FIXTURE]
#       WORK as prefix.sh made it, KIT_DIR the kit's folder, FIXTURE registry_fixture.exe (by
#       default the one beside KIT_DIR, in the build tree)
set -euo pipefail
work=$(realpath -m "$1") kit=$(realpath "$2")
fixture=$(realpath "${3:-$kit/../registry_fixture.exe}")
# shellcheck source=tests/wine/kit_common.sh
source "$(dirname "$0")/kit_common.sh"
cp "$fixture" "$tools/registry_fixture.exe"
snapshots=$work/restore
rm -rf "$snapshots"
mkdir -p "$snapshots"
log=$work/kit-restore-run.log
# fixture ACTION VIEW: the fixture program; what it says goes to OUT, what fails to fixture.log.
fixture() {
    wine 'C:\kit-tools\registry_fixture.exe' "$@" </dev/null 2>>"$snapshots/fixture.log" | tr -d '\r'
}
views=(32 64)
# The company key gone from both views, links and locked keys included (which reg delete would
# follow or could not remove).
forget() {
    local view
    for view in "${views[@]}"; do
        fixture remove "$view" >/dev/null || true
        wine reg delete 'HKLM\SOFTWARE\Talvox' /f /reg:"$view" >/dev/null 2>&1 || true
    done
}
trap forget EXIT
populate() {
    local view
    forget
    for view in "${views[@]}"; do
        fixture populate "$view" >/dev/null
    done
}
# snapshot NAME: both views' export and listing into $snapshots/NAME-VIEW.reg and .txt.
snapshot() {
    local view export=$WINEPREFIX/drive_c/restore-snapshot.reg
    for view in "${views[@]}"; do
        rm -f "$export"
        if wine reg export 'HKLM\SOFTWARE\Talvox' 'C:\restore-snapshot.reg' /reg:"$view" /y \
            </dev/null >/dev/null 2>&1; then
            mv "$export" "$snapshots/$1-$view.reg"
        else
            echo "no HKLM\\SOFTWARE\\Talvox" >"$snapshots/$1-$view.reg"
        fi
        fixture list "$view" >"$snapshots/$1-$view.txt" ||
            echo "the listing failed: see $snapshots/fixture.log" >>"$snapshots/$1-$view.txt"
    done
}
# same A B: the snapshots byte for byte the same; the listings' differences are shown when not.
same() {
    local view result=0
    for view in "${views[@]}"; do
        cmp -s "$snapshots/$1-$view.reg" "$snapshots/$2-$view.reg" || {
            echo "     wine reg export /reg:$view differs: $snapshots/$1-$view.reg, $2-$view.reg"
            result=1
        }
        cmp -s "$snapshots/$1-$view.txt" "$snapshots/$2-$view.txt" || {
            echo "     the listing of the $view-bit view differs:"
            diff "$snapshots/$1-$view.txt" "$snapshots/$2-$view.txt" | cut -c1-160 | head -20 |
                sed 's/^/     /'
            result=1
        }
    done
    return $result
}
has() { # has SNAPSHOT-FILE TEXT: the listing has this exact text
    grep -qF -- "$2" "$snapshots/$1"
}
nothing_left() {
    [[ ! -e $state ]]
}

# The fixture's keys are there, as they must be for the comparison to mean anything.
populate
snapshot before
for view in "${views[@]}"; do
    listing=before-$view.txt
    check "$view-bit view: a key with the class QuarloClass and a protected DACL" eval \
        'has $listing "key Talvox\\\\Fixture\\\\Guarded" && has $listing "class \"QuarloClass\"" &&
         has $listing "sddl O:BAG:SYD:P(A;;KA;;;BA)(A;;KA;;;SY)(A;;KR;;;BU)"'
    check "$view-bit view: a key owned by the system, with a SACL" \
        has "$listing" 'sddl O:SYG:SYD:(A;;KA;;;BA)(A;;KA;;;SY)S:(AU;SAFA;KA;;;WD)'
    check "$view-bit view: REG_DWORD_BIG_ENDIAN, type 0x1234, a REG_SZ of 3 bytes, 70000 bytes" eval \
        'has $listing "value \"BigEndian\" type 0x5, 4 bytes: 12345678" &&
         has $listing "value \"Type1234\" type 0x1234, 5 bytes" &&
         has $listing "value \"Odd\" type 0x1, 3 bytes: 616263" &&
         has $listing "value \"Large\" type 0x3, 70000 bytes"'
    check "$view-bit view: Unicode names and data, ten levels of subkeys" eval \
        'has $listing "key Talvox\\\\Fixture\\\\\\u4e2d\\u6587\\u00e9" &&
         has $listing "value \"\\u4e2d\\u6587\\u00e9\" type 0x1, 14 bytes: 2d4e8765e9002000" &&
         has $listing "\\\\Deep\\\\L1\\\\L2\\\\L3\\\\L4\\\\L5\\\\L6\\\\L7\\\\L8\\\\L9\\\\L10"'
done
check "the two views differ (each has its own keys)" eval \
    '! cmp -s "$snapshots/before-32.txt" "$snapshots/before-64.txt"'

# One scenario: it removes the company key of both views and registers the product its own way;
# at the end the kit restores what it saved.
status=0
kit --only "decision/main program" "${prepared[@]}" >"$log" 2>&1 || status=$?
tr -d '\r' <"$log" | grep -E '^(ok|FAIL|skip|kit:|CANNOT|The product|[0-9]+ passed)' | sed 's/^/     /' || true
check "the kit ends with exit code 0 (it ended with $status)" test "$status" = 0
check "the scenario ran and passed" grep -q '^ok   decision/main program' "$log"
check "its closing line says nothing failed" grep -qE '^[0-9]+ passed, 0 failed' "$log"
check "the saved copy is deleted: the kit found the registry restored" nothing_left
snapshot after
check "both views are as before, by wine reg export and by the fixture's listing" same before after

# What the kit must refuse before it changes anything: one line naming the key and why, exit 2.
says_one_line() { # says_one_line STATUS OUTPUT KEY REASON
    [[ $1 == 2 && $(wc -l <<<"$2") == 1 && $2 == *"$3"* && $2 == *"$4"* ]]
}
refused() { # refused WHAT VIEW ACTION KEY REASON
    local out status=0
    populate
    fixture "$3" "$2" >/dev/null
    snapshot "before-$3"
    out=$(kit --only "decision/main program" "${prepared[@]}" 2>/dev/null | tr -d '\r') || status=$?
    echo "     $out"
    check "$1: exit 2 (it ended with $status) and one line naming $4 and why" \
        says_one_line "$status" "$out" "$4" "$5"
    snapshot "after-$3"
    check "$1: the registry is unchanged" same "before-$3" "after-$3"
    check "$1: the kit leaves nothing behind" nothing_left
}
refused "a volatile key" 32 volatile 'HKLM\SOFTWARE\Talvox\Fleeting (32-bit view)' volatile
refused "a symbolic link" 64 link 'HKLM\SOFTWARE\Talvox\Shortcut (64-bit view)' 'symbolic link'
refused "a key the kit may only read" 32 locked 'HKLM\SOFTWARE\Talvox\Locked (32-bit view)' \
    'may not'

echo "$passes passed, $failures failed"
((failures == 0))
