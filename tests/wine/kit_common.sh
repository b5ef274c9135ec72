# Sourced by the kit's Wine runs (kit.sh, restore.sh) after they set work and kit: the prefix's
# environment, the kit's folder copied into the prefix as C:\kit, a folder C:\kit-tools for the
# runs' own tools (not part of the kit), and the helpers every run uses.
# shellcheck shell=bash
[[ -f $work/env ]] || { echo "$(basename "$0"): no Wine prefix in $work; prefix.sh setup makes it" >&2; exit 1; }
# shellcheck disable=SC1091
source "$work/env"
folder=$WINEPREFIX/drive_c/kit
rm -rf "$folder"
cp -r "$kit" "$folder"
# The kit's state, kept for the whole machine: the saved keys and the list of what it made. A run
# starts without any, as on a machine the kit never ran on.
state=$WINEPREFIX/drive_c/ProgramData/LaunchKit
rm -rf "$state"
tools=$WINEPREFIX/drive_c/kit-tools
mkdir -p "$tools"
# shellcheck source=tests/lib/check.sh
source "$(dirname "${BASH_SOURCE[0]}")/../lib/check.sh"
kit() { # the kit's one command, in its folder; Wine's own processes get a file, not our output
    (cd "$folder" && wine 'C:\kit\kit.exe' "$@") </dev/null
}
prepared=(--drives DE --unc '\\server\share')
