#!/usr/bin/env bash
# Publishes a tag's release as a GitHub Release: dist/launch-VERSION.zip, which scripts/release.sh
# made, and SHA256SUMS (the zip's line first, then each file in it), with the changelog's
# section for the version as the release's text. The tag must be v and the version of
# CMakeLists.txt. Without --upload it does everything but the upload: the checks, and
# DIR/publish/ with the files it would publish and notes.md.
#   scripts/publish-release.sh TAG [--dist DIR] [--upload]
# --dist    where scripts/release.sh wrote the release (default: dist)
# --upload  publishes with the GitHub CLI (gh; GH_TOKEN, and GH_REPO outside a clone): creates
#           the release, or, where an earlier attempt made it, replaces its text and files
# Every failure stops with one line saying what failed, before anything is uploaded.
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
    echo "publish-release: $*" >&2
    exit 1
}

tag= dist=dist upload=false
while (($#)); do
    case $1 in
    --dist)
        (($# >= 2)) && [[ -n $2 ]] || fail "--dist needs a value"
        dist=$2
        shift 2
        ;;
    --upload) upload=true && shift ;;
    --help | -h)
        sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'
        exit 0
        ;;
    -*) fail "unknown argument '$1' (see --help)" ;;
    *)
        [[ -z $tag ]] || fail "one tag only: '$tag' and '$1'"
        tag=$1
        shift
        ;;
    esac
done
[[ -n $tag ]] || fail "no tag: name the tag to publish, such as v$(scripts/version.sh)"

version=$(scripts/version.sh) || fail "CMakeLists.txt names no version"
[[ $tag == "v$version" ]] || fail "the tag $tag is not the version of CMakeLists.txt, $version (tag v$version)"

# The changelog's section: the lines after its heading, up to the next version's.
notes=$(awk -v heading="## [$version]" '
    index($0, heading) == 1 { inside = 1; next }
    inside && /^## \[/ { exit }
    inside { print }' CHANGELOG.md | sed -e '/./,$!d')
[[ -n ${notes//[[:space:]]/} ]] || fail "CHANGELOG.md has no text for $version"

zip=launch-$version.zip
[[ -f $dist/$zip ]] || fail "no $dist/$zip: make the release first (scripts/release.sh)"
out=$dist/publish
rm -rf "$out"
mkdir -p "$out/unpacked"
unzip -q "$dist/$zip" -d "$out/unpacked" || fail "$dist/$zip cannot be unpacked"
[[ $(ls -A "$out/unpacked") == "launch-$version" ]] ||
    fail "$dist/$zip does not hold exactly one folder launch-$version"
(cd "$out/unpacked/launch-$version" && sha256sum --quiet -c SHA256SUMS) >/dev/null 2>&1 ||
    fail "the programs in $dist/$zip do not match its SHA256SUMS"

cp "$dist/$zip" "$out/"
(cd "$out" && sha256sum "$zip") >"$out/SHA256SUMS"
(cd "$out/unpacked" && find "launch-$version" -type f | LC_ALL=C sort | xargs -d '\n' sha256sum) \
    >>"$out/SHA256SUMS"
rm -rf "$out/unpacked"
printf '%s\n' "$notes" >"$out/notes.md"
title="LAUNCH.EXE $version"

if ! $upload; then
    echo "publish-release: $tag checked; would publish \"$title\" with $out/$zip and $out/SHA256SUMS,"
    echo "publish-release: its text $out/notes.md (--upload publishes)"
    exit 0
fi
command -v gh >/dev/null || fail "the GitHub CLI (gh) is missing"
[[ -n ${GH_TOKEN:-} ]] || fail "no GH_TOKEN: the token that may write the repository's releases"
# A re-run finds what an earlier attempt published and replaces it.
if gh release view "$tag" >/dev/null 2>&1; then
    gh release edit "$tag" --title "$title" --notes-file "$out/notes.md" >/dev/null ||
        fail "the release $tag cannot be edited"
    gh release upload "$tag" "$out/$zip" "$out/SHA256SUMS" --clobber ||
        fail "the files cannot be uploaded to the release $tag"
else
    gh release create "$tag" "$out/$zip" "$out/SHA256SUMS" --verify-tag --title "$title" \
        --notes-file "$out/notes.md" || fail "the release $tag cannot be created"
fi
echo "publish-release: published $tag: $zip and SHA256SUMS"
