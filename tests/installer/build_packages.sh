#!/usr/bin/env bash
# Builds the demo product's Windows Installer packages with wixl (msitools):
#   build_packages.sh BUILD_DIR OUT
# OUT/quarlo-demo.msi  the demo product (32-bit package): BUILD_DIR's LAUNCH.EXE, its stand-in as
#                      QUARLO.EXE and EDITOR.EXE, AppPath, a Start-menu shortcut to LAUNCH.EXE;
# OUT/wrong-view.msi   AppPath written from a 64-bit component, the mistake to avoid.
set -euo pipefail
build=$(realpath "$1") out=$(realpath -m "$2")
here=$(cd "$(dirname "$0")" && pwd)
command -v wixl >/dev/null || { echo "build_packages.sh: wixl is missing; run scripts/install-deps.sh installer" >&2; exit 1; }
rm -rf "$out/files"
mkdir -p "$out/files"
cp "$build/LAUNCH.EXE" "$out/files/LAUNCH.EXE"
cp "$build/standin.exe" "$out/files/QUARLO.EXE"
cp "$build/standin.exe" "$out/files/EDITOR.EXE"
# wixl finds the files relative to the folder it runs in.
cd "$out"
wixl -a x86 -D SourceDir=files -o quarlo-demo.msi "$here/demo-product.wxs"
wixl -a x64 -o wrong-view.msi "$here/wrong-view.wxs"
echo "$out/quarlo-demo.msi"
echo "$out/wrong-view.msi"
