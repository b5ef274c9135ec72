#!/usr/bin/env bash
# The image rules refuse an image that lacks one of the flags Windows' own toolchain sets: each
# flag is cleared in a copy of the built image, and the rules must fail, naming that flag.
#   check_image_refuses.sh LLVM_READOBJ LAUNCH.EXE i386|x86-64
set -euo pipefail
readobj=$1 image=$2 arch=$3
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

u16() { # the little-endian 16-bit word at an offset
    od -An -tu2 -j "$2" -N2 --endian=little "$1" | tr -d ' '
}
u32() {
    od -An -tu4 -j "$2" -N4 --endian=little "$1" | tr -d ' '
}
clear_bit() { # clear_bit FILE OFFSET MASK: clears MASK in the word at OFFSET
    local value
    value=$(($(u16 "$1" "$2") & ~$3 & 0xFFFF))
    printf "\\x$(printf %02x $((value & 0xFF)))\\x$(printf %02x $((value >> 8)))" |
        dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

pe=$(u32 "$image" 60)                     # e_lfanew: where "PE\0\0" stands
file_characteristics=$((pe + 4 + 18))     # in the file header
dll_characteristics=$((pe + 4 + 20 + 70)) # in the optional header, the same for PE32 and PE32+

cases=("IMAGE_DLL_CHARACTERISTICS_TERMINAL_SERVER_AWARE $dll_characteristics 0x8000")
if [[ $arch == i386 ]]; then
    cases+=("IMAGE_DLL_CHARACTERISTICS_NO_SEH $dll_characteristics 0x0400")
else
    cases+=("IMAGE_DLL_CHARACTERISTICS_HIGH_ENTROPY_VA $dll_characteristics 0x0020"
        "IMAGE_FILE_LARGE_ADDRESS_AWARE $file_characteristics 0x0020")
fi

"$here/check_image.sh" "$readobj" "$image" "$arch" >/dev/null 2>&1 ||
    { echo "FAIL: the built image itself breaks the rules" >&2; exit 1; }
failures=0
for case in "${cases[@]}"; do
    read -r name offset mask <<<"$case"
    copy=$work/$name.EXE
    cp "$image" "$copy"
    clear_bit "$copy" "$offset" "$mask"
    if "$here/check_image.sh" "$readobj" "$copy" "$arch" >"$work/out" 2>&1; then
        echo "FAIL: an image without $name passes the rules" >&2
        failures=$((failures + 1))
    elif ! grep -q "FAIL: $name is not marked" "$work/out"; then
        echo "FAIL: an image without $name is refused, but not for it:" >&2
        cat "$work/out" >&2
        failures=$((failures + 1))
    else
        echo "refused without $name: $(grep -m1 "FAIL: $name" "$work/out")"
    fi
done
exit $((failures > 0))
