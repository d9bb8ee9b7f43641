# shellcheck shell=bash
# The files of Camlark's source (sourced, not run).

# Prints the files of the source tree `root`, NUL-separated and relative to it: git's tracked
# files, or in a tree without git of its own (an unpacked source tarball, also one unpacked inside
# another git work tree) every file but the build folders.
camlark_source_files() {
    local root=$1
    if [ "$(git -C "$root" rev-parse --show-toplevel 2>/dev/null)" = "$(cd "$root" && pwd -P)" ]; then
        git -C "$root" ls-files -z
    else
        (cd "$root" && find . \( -path ./build -o -path ./.git -o -path './obj-*' \) -prune \
            -o ! -type d -printf '%P\0')
    fi
}
