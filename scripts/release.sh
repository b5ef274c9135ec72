#!/usr/bin/env bash
# The release of the product: builds build/win32/LAUNCH.EXE's sources in a fresh build folder,
# checks the images, and writes dist/LAUNCH.EXE, the diagnosis dist/LAUNCHCK.EXE (which tells
# why LAUNCH.EXE does not start on a user's machine), the test kit dist/launch-kit/ (which tests
# that LAUNCH.EXE on a Windows machine), dist/SHA256SUMS, and the download people get,
# dist/launch-VERSION.zip: all of these in one folder launch-VERSION\, with windows-check.cmd,
# LICENSE, CHANGELOG.md and the readers' pages as HTML. The same sources give the same zip.
#   scripts/release.sh [--sign CERT.p12 [--timestamp URL]] [--out DIR]
# --sign       signs dist/LAUNCH.EXE and dist/LAUNCHCK.EXE (Authenticode, SHA-256) with the
#              certificate and key of a PKCS#12 file, verifies the signatures, and checksums the
#              signed files. The password comes from LAUNCH_SIGN_PASSWORD or, when that is not
#              set, from a prompt on the terminal; never from the command line.
# --timestamp  has the signature timestamped by this RFC 3161 server.
# --out        writes DIR instead of dist.
# Every failure stops with one line saying what failed, and leaves DIR as it was.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD

fail() {
    echo "release: $*" >&2
    exit 1
}
usage() {
    sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'
}

certificate= timestamp= out=dist
while (($#)); do
    case $1 in
    --sign | --timestamp | --out)
        (($# >= 2)) && [[ -n $2 ]] || fail "$1 needs a value"
        case $1 in
        --sign) certificate=$2 ;;
        --timestamp) timestamp=$2 ;;
        --out) out=$2 ;;
        esac
        shift 2
        ;;
    --help | -h)
        usage
        exit 0
        ;;
    *) fail "unknown argument '$1' (see --help)" ;;
    esac
done
[[ -z $timestamp || -n $certificate ]] || fail "--timestamp needs --sign"

# The version and the day of its changelog section, which dates every file of the zip.
version=$(scripts/version.sh) || fail "CMakeLists.txt names no version"
day=$(sed -nE "s/^## \[${version//./\\.}\] - ([0-9]{4}-[0-9]{2}-[0-9]{2})\$/\1/p" CHANGELOG.md)
[[ -n $day ]] || fail "CHANGELOG.md has no section '## [$version] - YYYY-MM-DD' for version $version"

scripts/install-deps.sh windows release >&2

# The certificate first, before anything is built: it must open with the password and be one
# that may sign code.
if [[ -n $certificate ]]; then
    [[ -f $certificate ]] || fail "no certificate: $certificate does not exist"
    if [[ -z ${LAUNCH_SIGN_PASSWORD+set} ]]; then
        [[ -r /dev/tty ]] && { : </dev/tty; } 2>/dev/null ||
            fail "no password: set LAUNCH_SIGN_PASSWORD or run from a terminal"
        read -rsp "Password for $certificate: " LAUNCH_SIGN_PASSWORD </dev/tty
        echo >/dev/tty
    fi
    export LAUNCH_SIGN_PASSWORD
    signer=$(openssl pkcs12 -in "$certificate" -passin env:LAUNCH_SIGN_PASSWORD -nokeys \
        -clcerts 2>/dev/null) || fail "$certificate cannot be opened: wrong password, or not PKCS#12"
    openssl pkcs12 -in "$certificate" -passin env:LAUNCH_SIGN_PASSWORD -nocerts -nodes \
        2>/dev/null | grep -q 'PRIVATE KEY' || fail "$certificate holds no private key"
    purposes=$(openssl x509 -noout -ext extendedKeyUsage,keyUsage 2>/dev/null <<<"$signer") ||
        fail "$certificate holds no certificate"
    grep -q 'Code Signing' <<<"$purposes" ||
        fail "the certificate in $certificate cannot sign code: no Code Signing extended key usage"
    if grep -q 'X509v3 Key Usage' <<<"$purposes" && ! grep -q 'Digital Signature' <<<"$purposes"; then
        fail "the certificate in $certificate cannot sign code: its key usage lacks Digital Signature"
    fi
fi

# Everything is made in a folder beside DIR, which replaces DIR only when all went well.
parent=$(dirname "$out")
mkdir -p "$parent"
work=$(mktemp -d "$parent/.release.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "Building LAUNCH.EXE, LAUNCHCK.EXE and the test kit in a fresh build folder ..." >&2
tests/image/build_fresh.sh "$source_dir" "$source_dir/cmake/i686-w64-mingw32.cmake" \
    "$work/build" || fail "the build failed; see the lines above"
cmake --build "$work/build" --target launchck >"$work/launchck.log" 2>&1 ||
    { tail -20 "$work/launchck.log" >&2; fail "the build of LAUNCHCK.EXE failed; see the lines above"; }
readobj=$(command -v llvm-readobj-14 || command -v llvm-readobj) || fail "llvm-readobj is missing"
tests/image/check_image.sh "$readobj" "$work/build/LAUNCH.EXE" i386 >&2 ||
    fail "the image breaks the rules above"
diagnosis/check_image.sh "$readobj" "$work/build/LAUNCHCK.EXE" i386 >&2 ||
    fail "LAUNCHCK.EXE breaks the rules above"

mkdir "$work/dist"
if [[ -n $certificate ]]; then
    echo "Signing with $certificate ..." >&2
    # The chain the signer brought (its CA certificates) and the system's trusted roots.
    { openssl pkcs12 -in "$certificate" -passin env:LAUNCH_SIGN_PASSWORD -nokeys -cacerts \
        2>/dev/null || true; cat /etc/ssl/certs/ca-certificates.crt 2>/dev/null || true; } \
        >"$work/trusted.pem"
    for file in LAUNCH.EXE LAUNCHCK.EXE; do
        # The password goes to osslsigncode through a pipe, not its command line.
        sign=(osslsigncode sign -pkcs12 "$certificate" -readpass /dev/stdin -h sha256
            -in "$work/build/$file" -out "$work/dist/$file")
        [[ -z $timestamp ]] || sign+=(-ts "$timestamp")
        printf '%s\n' "$LAUNCH_SIGN_PASSWORD" | "${sign[@]}" >"$work/sign.log" 2>&1 ||
            { tail -5 "$work/sign.log" >&2; fail "signing failed"; }
        osslsigncode verify -in "$work/dist/$file" -CAfile "$work/trusted.pem" \
            >"$work/verify.log" 2>&1 ||
            { tail -5 "$work/verify.log" >&2; fail "the signature does not verify"; }
    done
else
    cp "$work/build/LAUNCH.EXE" "$work/build/LAUNCHCK.EXE" "$work/dist/"
fi
# The kit tests the LAUNCH.EXE and LAUNCHCK.EXE it is shipped with: the signed ones when signed.
mkdir "$work/dist/launch-kit"
cp "$work/build/kit/kit.exe" "$work/build/kit/standin.exe" "$work/build/kit/README.TXT" \
    "$work/dist/LAUNCH.EXE" "$work/dist/LAUNCHCK.EXE" "$work/dist/launch-kit/"
(cd "$work/dist" && sha256sum LAUNCH.EXE LAUNCHCK.EXE launch-kit/LAUNCH.EXE \
    launch-kit/LAUNCHCK.EXE launch-kit/README.TXT launch-kit/kit.exe launch-kit/standin.exe \
    >SHA256SUMS)

# The zip: one folder launch-VERSION, its entries in one order, each dated the changelog's day
# at midnight UTC, with no owner or extra time fields: the same bytes from the same sources.
stage=$work/zip/launch-$version
mkdir -p "$stage"
cp -R "$work/dist/." "$stage/"
cp LICENSE CHANGELOG.md scripts/windows-check.cmd "$stage/"
scripts/html-pages.sh "$source_dir" "$stage" || fail "the HTML pages could not be made"
find "$work/zip" -type d -exec chmod 755 {} + -o -type f -exec chmod 644 {} +
find "$work/zip" -exec touch -h -d "$day 00:00:00 UTC" {} +
(cd "$work/zip" && find "launch-$version" | LC_ALL=C sort |
    TZ=UTC zip -X -q -@ "$work/dist/launch-$version.zip") || fail "the zip could not be made"

rm -rf "$out.old"
[[ ! -e $out ]] || mv "$out" "$out.old"
mv "$work/dist" "$out"
rm -rf "$out.old"
echo "$out/LAUNCH.EXE: $(stat -c %s "$out/LAUNCH.EXE") bytes${certificate:+, signed}"
echo "$out/LAUNCHCK.EXE: the diagnosis; on Windows, run it from any folder with --launcher PATH\\LAUNCH.EXE"
echo "$out/launch-kit/: the test kit; on Windows, run launch-kit\\kit.exe from an elevated prompt"
echo "$out/launch-$version.zip: the download, all of the above with the pages, licence and changelog"
cat "$out/SHA256SUMS"
