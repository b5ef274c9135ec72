#!/usr/bin/env bash
# Prints the release's version, the one kept in the project() line of CMakeLists.txt.
#   scripts/version.sh
set -euo pipefail
version=$(sed -nE 's/^project\(Launch VERSION ([0-9]+\.[0-9]+\.[0-9]+)[ )].*/\1/p' \
    "$(dirname "$0")/../CMakeLists.txt")
[[ -n $version ]] || { echo "version: CMakeLists.txt names no version in project()" >&2; exit 1; }
echo "$version"
