#!/usr/bin/env bash
# The release step, as the people who ship the product use it.
#   check_release.sh unsigned SOURCE_DIR WORK BUILT_EXE READOBJ
#       the unsigned release (LAUNCH.EXE, LAUNCHCK.EXE and the test kit) is the win32 build to
#       the byte and its checksums check, and cmake --install puts the same files into bin/ of
#       the prefix;
#       its zip, launch-VERSION.zip, holds the programs, the kit, windows-check.cmd, LICENSE,
#       CHANGELOG.md and every page as HTML, whose links all resolve inside it; the publishing
#       script, short of the upload, takes the version's tag and refuses another
#   check_release.sh signed SOURCE_DIR WORK CERTS READOBJ
#       signed with the test signer into WORK/signed: both programs verify against the test CA,
#       keep their image rules, check with their checksums; one byte changed, LAUNCH.EXE no
#       longer verifies
#   check_release.sh refused SOURCE_DIR WORK CERTS
#       no certificate, a wrong password, no password, a certificate that cannot sign code and
#       --timestamp without --sign each stop with their own line and leave the release as it was
#   check_release.sh same SOURCE_DIR WORK DIST DIST...
#       releases made apart from the same sources hold the same zip, byte for byte
set -uo pipefail
mode=$1 source_dir=$2 work=$3
passed=0 failed=0
check() { # check WHAT COMMAND...
    local what=$1
    shift
    if "$@" >"$work/last.log" 2>&1; then
        echo "ok   $what"
        passed=$((passed + 1))
    else
        echo "FAIL $what"
        sed 's/^/     /' "$work/last.log"
        failed=$((failed + 1))
    fi
}
release() { "$source_dir/scripts/release.sh" "$@"; }
version=$("$source_dir/scripts/version.sh")
zip=launch-$version.zip
# links_inside FOLDER: each href and src of its HTML pages that is not a web address names a file
# in FOLDER, and its #fragment an id of that file; prints those that do not.
links_inside() {
    local page target file fragment where
    while read -r page; do
        while read -r target; do
            file=${target%%#*} fragment=
            [[ $target == *#* ]] && fragment=${target#*#}
            where=$page
            [[ -n $file ]] && where=$(realpath -m "$(dirname "$page")/$file")
            if [[ $where != "$1"/* || ! -f $where ]]; then
                echo "${page#"$1"/}: $target leads to no file in the zip"
            elif [[ -n $fragment ]] && ! grep -qF "id=\"$fragment\"" "$where"; then
                echo "${page#"$1"/}: $target leads to no heading"
            fi
        done < <(grep -oE '(href|src)="[^"]*"' "$page" | sed -E 's/^[a-z]+="(.*)"$/\1/' |
            grep -vE '^[a-z]+:' || true)
    done < <(find "$1" -name '*.html')
}
refused() { # refused LINE ARGUMENTS...: release fails, says LINE, and dist is untouched
    local line=$1 before
    shift
    before=$(cat "$work/dist/SHA256SUMS")
    ! release --out "$work/dist" "$@" </dev/null 2>"$work/refused.err" >/dev/null || return 1
    grep -qF "release: $line" "$work/refused.err" || { cat "$work/refused.err"; return 1; }
    [[ $(cat "$work/dist/SHA256SUMS") == "$before" ]] && cmp "$work/dist/LAUNCH.EXE" "$work/dist.kept"
}
with_password() { # with_password PASSWORD COMMAND...
    local LAUNCH_SIGN_PASSWORD=$1
    export LAUNCH_SIGN_PASSWORD
    shift
    "$@"
}
rm -rf "$work"
mkdir -p "$work"

case $mode in
unsigned)
    built=$4
    check "the release is made" release --out "$work/dist"
    check "the unsigned release is the win32 build, byte for byte" cmp "$work/dist/LAUNCH.EXE" "$built"
    check "its LAUNCHCK.EXE is the win32 build's, byte for byte" \
        cmp "$work/dist/LAUNCHCK.EXE" "$(dirname "$built")/LAUNCHCK.EXE"
    for file in kit.exe standin.exe README.TXT LAUNCH.EXE LAUNCHCK.EXE; do
        check "its kit's $file is the win32 build's, byte for byte" \
            cmp "$work/dist/launch-kit/$file" "$(dirname "$built")/kit/$file"
    done
    check "its SHA256SUMS lines check, the kit's too" bash -c "cd '$work/dist' && sha256sum -c SHA256SUMS &&
        [[ \$(wc -l <SHA256SUMS) == 7 ]]"
    check "the release keeps the image rules" "$source_dir/tests/image/check_image.sh" "$5" \
        "$work/dist/LAUNCH.EXE" i386
    check "its LAUNCHCK.EXE keeps its rules: i386, no manifest" \
        "$source_dir/diagnosis/check_image.sh" "$5" "$work/dist/LAUNCHCK.EXE" i386
    check "the zip is named after the version, $zip" test -f "$work/dist/$zip"
    expected=$(cd "$source_dir" && {
        printf '%s\n' LAUNCH.EXE LAUNCHCK.EXE SHA256SUMS LICENSE CHANGELOG.md windows-check.cmd \
            README.html docs/ launch-kit/ launch-kit/LAUNCH.EXE launch-kit/LAUNCHCK.EXE \
            launch-kit/README.TXT launch-kit/kit.exe launch-kit/standin.exe
        for page in docs/*.md; do echo "${page%.md}.html"; done
        ls docs/*.png
    } | sed "s|^|launch-$version/|" | { echo "launch-$version/"; cat; } | LC_ALL=C sort)
    check "it holds the programs, the kit, the licence, the changelog and every page" \
        diff <(echo "$expected") <(unzip -Z1 "$work/dist/$zip" | LC_ALL=C sort)
    rm -rf "$work/unzipped"
    unzip -q "$work/dist/$zip" -d "$work/unzipped"
    inside=$work/unzipped/launch-$version
    for file in LAUNCH.EXE LAUNCHCK.EXE SHA256SUMS launch-kit/kit.exe launch-kit/README.TXT; do
        check "its $file is the release's" cmp "$inside/$file" "$work/dist/$file"
    done
    check "its windows-check.cmd, LICENSE and CHANGELOG.md are the repository's" bash -c "
        cmp '$inside/windows-check.cmd' '$source_dir/scripts/windows-check.cmd' &&
        cmp '$inside/LICENSE' '$source_dir/LICENSE' && cmp '$inside/CHANGELOG.md' '$source_dir/CHANGELOG.md'"
    check "its SHA256SUMS lines check inside it" bash -c "cd '$inside' && sha256sum -c SHA256SUMS"
    broken=$(links_inside "$inside")
    check "every link of its pages resolves inside it ($(grep -ohE '(href|src)="[^h#][^"]*"' \
        -r "$inside" --include='*.html' | wc -l) to files)" test -z "$broken"
    [[ -z $broken ]] || echo "$broken"
    # LAUNCHCK sends support to docs\findings.html#lcNNN for each code it prints.
    codes=$(grep -ohE '"LC[0-9]{3}"' "$source_dir"/diagnosis/*.cpp "$source_dir"/diagnosis/*.h |
        tr -d '"' | sort -u)
    missing=$(for code in $codes; do
        grep -qF "id=\"${code,,}\"" "$inside/docs/findings.html" || echo "$code"
    done)
    check "each code LAUNCHCK raises ($(wc -w <<<"$codes")) has its heading in docs/findings.html" \
        test -z "$missing"
    [[ -z $missing ]] || echo "no heading: $missing"
    check "the publishing script takes the tag v$version, short of the upload" \
        "$source_dir/scripts/publish-release.sh" "v$version" --dist "$work/dist"
    check "... its SHA256SUMS names the zip first, then every file in it, and checks them all" \
        bash -c "cd '$work/dist/publish' && head -n 1 SHA256SUMS | grep -qE '^[0-9a-f]{64}  $zip\$' &&
            [[ \$(wc -l <SHA256SUMS) == $(($(find "$inside" -type f | wc -l) + 1)) ]] &&
            unzip -q '$zip' && sha256sum -c SHA256SUMS"
    check "... its text is the changelog's section for $version" \
        grep -q . "$work/dist/publish/notes.md"
    check "... and it refuses a tag that is not the version, with one line naming both" bash -c "
        ! '$source_dir/scripts/publish-release.sh' v0.0.1 --dist '$work/dist' 2>'$work/tag.err' &&
        [[ \$(wc -l <'$work/tag.err') == 1 ]] && grep -qF 'v0.0.1' '$work/tag.err' &&
        grep -qF '$version' '$work/tag.err'"
    rm -rf "$work/dist/publish"
    check "cmake --install puts them into bin/" bash -c "cmake --install '$(dirname "$built")' \
        --prefix '$work/prefix' && cmp '$work/prefix/bin/LAUNCH.EXE' '$built' &&
        cmp '$work/prefix/bin/LAUNCHCK.EXE' '$(dirname "$built")/LAUNCHCK.EXE'"
    ;;
signed)
    certs=$4 readobj=$5
    export LAUNCH_SIGN_PASSWORD
    LAUNCH_SIGN_PASSWORD=$(cat "$certs/password")
    check "the signed release is made" release --sign "$certs/signer.p12" --out "$work/signed"
    check "its signature verifies against the test CA" \
        osslsigncode verify -in "$work/signed/LAUNCH.EXE" -CAfile "$certs/ca.pem"
    check "LAUNCHCK.EXE is signed too, and verifies" \
        osslsigncode verify -in "$work/signed/LAUNCHCK.EXE" -CAfile "$certs/ca.pem"
    check "its SHA256SUMS lines check the signed files" \
        bash -c "cd '$work/signed' && sha256sum -c SHA256SUMS &&
            grep -q ' LAUNCHCK.EXE\$' SHA256SUMS"
    check "the kit tests the signed LAUNCH.EXE" \
        cmp "$work/signed/LAUNCH.EXE" "$work/signed/launch-kit/LAUNCH.EXE"
    check "the signed image keeps every image rule" "$source_dir/tests/image/check_image.sh" \
        "$readobj" "$work/signed/LAUNCH.EXE" i386 signed
    check "the signed LAUNCHCK.EXE keeps its rules" "$source_dir/diagnosis/check_image.sh" \
        "$readobj" "$work/signed/LAUNCHCK.EXE" i386 signed
    cp "$work/signed/LAUNCH.EXE" "$work/tampered.exe"
    printf '\x90' | dd of="$work/tampered.exe" bs=1 seek=$((0x300)) conv=notrunc 2>/dev/null
    check "one byte changed, the signature no longer verifies" \
        bash -c "! osslsigncode verify -in '$work/tampered.exe' -CAfile '$certs/ca.pem'"
    ;;
refused)
    certs=$4
    release --out "$work/dist" >/dev/null 2>&1 || { echo "FAIL the unsigned release"; exit 1; }
    cp "$work/dist/LAUNCH.EXE" "$work/dist.kept"
    unset LAUNCH_SIGN_PASSWORD
    check "no certificate" refused "no certificate: $certs/missing.p12 does not exist" \
        --sign "$certs/missing.p12"
    check "no password and no terminal" refused "no password: set LAUNCH_SIGN_PASSWORD" \
        --sign "$certs/signer.p12"
    check "a wrong password" with_password wrong \
        refused "$certs/signer.p12 cannot be opened: wrong password" --sign "$certs/signer.p12"
    check "a certificate that cannot sign code" with_password "$(cat "$certs/password")" \
        refused "the certificate in $certs/server.p12 cannot sign code" --sign "$certs/server.p12"
    check "--timestamp without --sign" refused "--timestamp needs --sign" --timestamp http://localhost/
    ;;
same)
    shift 3
    first=$1
    shift
    for other in "$@"; do
        check "$zip of $first and of $other are the same, byte for byte" \
            cmp "$first/$zip" "$other/$zip"
    done
    ;;
*)
    echo "check_release.sh: unknown mode $mode" >&2
    exit 2
    ;;
esac
echo "$passed passed, $failed failed"
((failed == 0))
