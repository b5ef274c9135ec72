#!/usr/bin/env bash
# The workflows in .github/workflows: valid by the schema (action-validator, pinned by
# scripts/action-validator/package-lock.json), and as this project keeps them: a read-only
# token, every action pinned to the full commit of a release that runs on Node 24 with its
# version beside it, every upload free to overwrite (so that "Re-run jobs" works), a time limit
# on every job, a superseded run cancelled, each commit run once, the arm64 runner only where
# the repository may use it, the Windows steps only through scripts/windows-check.cmd, the
# reports kept whatever the outcome; a tag v* publishes the release, from one job, the only one
# that may write, once the Windows legs have passed, through scripts/publish-release.sh, which
# checks the tag against the version.
#   check_workflow.sh SOURCE_DIR
set -euo pipefail
source_dir=$(realpath "$1")
validator=$source_dir/build/tools/action-validator/node_modules/.bin/action-validator
[[ -x $validator ]] || { echo "check_workflow.sh: no validator; run scripts/install-deps.sh workflow" >&2; exit 1; }
# shellcheck source=tests/lib/check.sh
source "$(dirname "${BASH_SOURCE[0]}")/../lib/check.sh"
# The releases this project may pin: ACTION@COMMIT # VERSION, each read in its repository at that
# commit, where action.yml says "using: 'node24'". A release that still declares node20 (upload-
# artifact before v6, download-artifact before v7) runs on a runtime GitHub has retired.
node24_pins=(
    'actions/checkout@08c6903cd8c0fde910a37f88322edcfb5dd907a8 # v5.0.0'
    'actions/upload-artifact@b7c566a772e6b6bfb58ed0dc250532a479d7789f # v6.0.0'
    'actions/download-artifact@37930b1c2abaa49bbe596cd826c3c89aef350131 # v7.0.0'
)
shopt -s nullglob
workflows=("$source_dir"/.github/workflows/*.yml "$source_dir"/.github/workflows/*.yaml)
check "there is a workflow" test ${#workflows[@]} -gt 0
for workflow in "${workflows[@]}"; do
    name=${workflow#"$source_dir"/}
    check "$name: valid by the workflow schema" "$validator" "$workflow"
    check "$name: the token may only read" grep -qE '^permissions:[[:space:]]*$' "$workflow"
    check "$name: ... and only the contents" \
        bash -c '[[ $(sed -n "/^permissions:/,/^[^ ]/p" "$1" | grep -cE "^  [a-z-]+:") == 1 ]] &&
            grep -qE "^  contents: read\$" "$1"' _ "$workflow"
    unpinned=$(grep -E '^\s*(- )?uses:' "$workflow" |
        grep -vE 'uses: [A-Za-z0-9_.-]+/[A-Za-z0-9_./-]+@[0-9a-f]{40} # v[0-9]+(\.[0-9]+)*$' || true)
    check "$name: every action pinned to a full commit, its version in a comment" test -z "$unpinned"
    [[ -z $unpinned ]] || echo "$unpinned"
    not_node24=$(grep -E '^\s*(- )?uses:' "$workflow" | sed -E 's/^\s*(- )?uses: //' |
        grep -vxF -f <(printf '%s\n' "${node24_pins[@]}") || true)
    check "$name: every action is a release that runs on Node 24" test -z "$not_node24"
    [[ -z $not_node24 ]] || echo "$not_node24"
    uploads=$(grep -cE '^\s*(- )?uses: actions/upload-artifact@' "$workflow" || true)
    overwriting=$(awk '/uses: actions\/upload-artifact@/ { upload = 1; next }
        upload && /^ *- / { upload = 0 }
        upload && /^ +overwrite: true$/ { count++; upload = 0 }
        END { print count + 0 }' "$workflow")
    check "$name: each of its $uploads uploads may overwrite (a re-run uploads again)" \
        test "$uploads" = "$overwriting"
    jobs=$(sed -n '/^jobs:/,$p' "$workflow" | grep -cE '^  [A-Za-z0-9_-]+:$')
    limits=$(grep -cE '^    timeout-minutes: [0-9]+$' "$workflow")
    check "$name: each of its $jobs jobs has a time limit" test "$jobs" = "$limits"
done
windows=$source_dir/.github/workflows/windows.yml
arm_only_if_public="        runner: \${{ fromJSON(github.event.repository.visibility == 'public' && '[\"windows-2022\", \"windows-2025\", \"windows-11-arm\"]' || '[\"windows-2022\", \"windows-2025\"]') }}"
check "the Windows job runs on windows-2022 and windows-2025, and windows-11-arm where the repository is public" \
    grep -qxF "$arm_only_if_public" "$windows"
check "windows-11-arm is named nowhere else" \
    test "$(grep -c 'windows-11-arm' "$windows")" = 1
check "a newer push cancels the run it supersedes" \
    bash -c 'sed -n "/^concurrency:/,/^[^ ]/p" "$1" | grep -qE "^  group: .*github\.ref" &&
        sed -n "/^concurrency:/,/^[^ ]/p" "$1" | grep -qxF "  cancel-in-progress: true"' _ "$windows"
check "branch pushes run on the default branch only, so a pull request's commits run once" \
    bash -c 'sed -n "/^  push:/,/^  [a-z_]*:\$/p" "$1" | grep -qxF "    branches: [main]"' _ "$windows"
check "a pushed tag v* runs it too" \
    bash -c 'sed -n "/^  push:/,/^  [a-z_]*:\$/p" "$1" | grep -qxF "    tags: ['"'"'v*'"'"']"' _ "$windows"
# The release job: its lines from "  publish:" to the next job or the end.
publish=$(awk '/^  publish:$/ { inside = 1; print; next } inside && /^  [A-Za-z0-9_-]+:$/ { exit }
    inside { print }' "$windows")
check "a job publishes the release, on tags v* only" \
    grep -qxF "    if: startsWith(github.ref, 'refs/tags/v')" <<<"$publish"
check "... once the release is built and every Windows leg has passed" \
    grep -qxF "    needs: [release, windows]" <<<"$publish"
check "... with the one write permission of the workflow, to the contents alone" \
    bash -c '[[ $(grep -cE ":[[:space:]]*write([[:space:]]|$)" "$1") == 1 ]] &&
        [[ $(sed -n "/^    permissions:\$/,/^    [a-z-]*:/p" <<<"$2" | grep -cE "^      [a-z-]+:") == 1 ]] &&
        grep -qxF "      contents: write" <<<"$2"' _ "$windows" "$publish"
check "... through scripts/publish-release.sh, which checks the tag against the version" \
    grep -qxF '        run: bash scripts/publish-release.sh "$GITHUB_REF_NAME" --upload' <<<"$publish"
check "the release job checks a tag before the Windows legs run" \
    bash -c 'sed -n "/^  release:\$/,/^  windows:\$/p" "$1" |
        grep -qxF "        run: bash scripts/publish-release.sh \"\$GITHUB_REF_NAME\""' _ "$windows"
check "its steps are the script's, run by cmd" \
    bash -c 'grep -qE "^        shell: cmd\$" "$1" && grep -qE "^        run: scripts\\\\windows-check.cmd dist\$" "$1"' _ "$windows"
check "the reports are kept whatever the outcome" \
    bash -c '[[ $(grep -A1 "name: Keep the reports" "$1" | grep -c "if: always()") == 1 ]]' _ "$windows"
check "it runs on pushes, pull requests and by hand" \
    bash -c 'for event in push pull_request workflow_dispatch; do grep -qE "^  $event:" "$1" || exit 1; done' _ "$windows"
check "the script it runs is in the repository, with CRLF line ends" \
    bash -c 'head -c 200 "$1" | grep -q $'"'"'\r$'"'"'' _ "$source_dir/scripts/windows-check.cmd"
# Real cmd.exe expands a substring (%VAR:~n,m%) or a replacement (%VAR:a=b%) when it reads the
# line, before an "if" on that line runs; for an undefined VAR it ends the script with "The
# syntax of the command is incorrect.", where Wine's cmd.exe expands it to nothing. So before
# each such line, the nearest earlier line that names VAR must be "if not defined VAR goto ...".
unguarded=$(tr -d '\r' <"$source_dir/scripts/windows-check.cmd" | awk '
    /^[ \t]*rem( |$)/ { next }
    {
        line = $0
        while (match(line, /%[A-Za-z_][A-Za-z0-9_]*:(~|[^%]*=)/)) {
            name = substr(line, RSTART + 1, RLENGTH - 1)
            sub(/:.*/, "", name)
            if (!(tolower(name) in guarded)) print NR ": %" name ":... with no \"if not defined " name " goto\" before it"
            line = substr(line, RSTART + RLENGTH)
        }
        for (name in guarded) if (index(tolower($0), name) && $0 !~ ("^[ \t]*if not defined " name " goto ")) delete guarded[name]
        if (match(tolower($0), /^[ \t]*if not defined [a-z_][a-z0-9_]* goto /)) {
            split(tolower($0), words, " ")
            guarded[words[4]] = 1
        }
    }')
check "the script reads no substring or replacement of a variable that may be undefined" test -z "$unguarded"
[[ -z $unguarded ]] || echo "$unguarded"
checks_done
