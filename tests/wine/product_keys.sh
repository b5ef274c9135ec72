# Sourced by the Wine runs after the prefix's environment: the registry view a LAUNCH.EXE reads,
# and the product's keys removed from both views.
# shellcheck shell=bash

# launcher_views EXE: sets own and other to /reg:32 and /reg:64, own being the view the image
# reads, from its optional header's magic (0x10B: PE32, a 32-bit program).
launcher_views() {
    local pe
    pe=$(od -An -tu4 -j 60 -N4 "$1" | tr -d ' ')
    if [[ $(od -An -tx2 -j $((pe + 24)) -N2 "$1" | tr -d ' ') == 010b ]]; then
        own=/reg:32 other=/reg:64
    else
        own=/reg:64 other=/reg:32
    fi
}

# The product's keys, HKLM\SOFTWARE\Talvox, gone from both views.
forget_product() {
    local view
    for view in 32 64; do
        wine reg delete 'HKLM\SOFTWARE\Talvox' /f /reg:$view >/dev/null 2>&1 || true
    done
}
