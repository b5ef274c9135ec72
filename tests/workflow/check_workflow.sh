#!/usr/bin/env bash
# The workflows in .github/workflows: valid by the schema (action-validator, pinned by
# scripts/action-validator/package-lock.json), and as this project keeps them: a read-only
# token, every action pinned to a full commit with its version beside it, a time limit on every
# job, the Windows steps only through scripts/windows-check.cmd, the reports kept whatever the
# outcome.
#   check_workflow.sh SOURCE_DIR
set -euo pipefail
source_dir=$(realpath "$1")
validator=$source_dir/build/tools/action-validator/node_modules/.bin/action-validator
[[ -x $validator ]] || { echo "check_workflow.sh: no validator; run scripts/install-deps.sh workflow" >&2; exit 1; }
# shellcheck source=tests/lib/check.sh
source "$(dirname "${BASH_SOURCE[0]}")/../lib/check.sh"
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
    jobs=$(sed -n '/^jobs:/,$p' "$workflow" | grep -cE '^  [A-Za-z0-9_-]+:$')
    limits=$(grep -cE '^    timeout-minutes: [0-9]+$' "$workflow")
    check "$name: each of its $jobs jobs has a time limit" test "$jobs" = "$limits"
done
windows=$source_dir/.github/workflows/windows.yml
check "the Windows job runs on windows-2022, windows-2025 and windows-11-arm" \
    grep -qE '^        runner: \[windows-2022, windows-2025, windows-11-arm\]$' "$windows"
check "its steps are the script's, run by cmd" \
    bash -c 'grep -qE "^        shell: cmd\$" "$1" && grep -qE "^        run: scripts\\\\windows-check.cmd dist\$" "$1"' _ "$windows"
check "the reports are kept whatever the outcome" \
    bash -c '[[ $(grep -A1 "name: Keep the reports" "$1" | grep -c "if: always()") == 1 ]]' _ "$windows"
check "it runs on pushes, pull requests and by hand" \
    bash -c 'for event in push pull_request workflow_dispatch; do grep -qE "^  $event:" "$1" || exit 1; done' _ "$windows"
check "the script it runs is in the repository, with CRLF line ends" \
    bash -c 'head -c 200 "$1" | grep -q $'"'"'\r$'"'"'' _ "$source_dir/scripts/windows-check.cmd"
checks_done
