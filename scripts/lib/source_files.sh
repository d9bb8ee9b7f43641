# shellcheck shell=bash
# The files of Camlark's source (sourced, not run).

# Prints the files of the source tree `root`, NUL-separated and relative to it: git's tracked
# files, or in a tree without git (an unpacked source tarball) every file but the build folders.
camlark_source_files() {
    local root=$1
    if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git -C "$root" ls-files -z
    else
        (cd "$root" && find . \( -path ./build -o -path ./.git -o -path './obj-*' \) -prune \
            -o ! -type d -printf '%P\0')
    fi
}
