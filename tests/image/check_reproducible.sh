#!/usr/bin/env bash
# Builds LAUNCH.EXE and the test kit again in a fresh build tree and compares them with the first
# build, byte for byte.
#   check_reproducible.sh SOURCE_DIR TOOLCHAIN_FILE BUILT_EXE
# (the first build's kit is the folder kit/ beside BUILT_EXE)
set -euo pipefail
source_dir=$1 toolchain=$2 built=$3
tree=$(mktemp -d /tmp/launch-repro.XXXXXX)
trap 'rm -rf "$tree"' EXIT
"$(dirname "$0")/build_fresh.sh" "$source_dir" "$toolchain" "$tree/other-build-folder"
status=0
for file in LAUNCH.EXE kit/kit.exe kit/standin.exe kit/LAUNCH.EXE kit/README.TXT; do
    if cmp "$(dirname "$built")/$file" "$tree/other-build-folder/$file"; then
        echo "reproducible: $file, $(stat -c %s "$tree/other-build-folder/$file") bytes, the same in both builds"
    else
        echo "FAIL: a second build of $file differs" >&2
        status=1
    fi
done
exit $status
