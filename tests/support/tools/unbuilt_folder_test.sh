#!/bin/sh
# Configure stops on a source folder that the build would leave out without a word: a
# sub-folder with a CMakeLists.txt that no list adds (a library's or a test suite's), a
# folder of sources that no target compiles. Each is added to a copy of the tree, which
# is configured again; the clean copy configures.
# Usage: unbuilt_folder_test.sh <source folder> [generator]
set -eu
source=$1
generator=${2:-Ninja}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree="$work/tree"
mkdir "$tree"
# The tree without its build folders and hidden folders.
for entry in "$source"/*; do
    [ -e "$entry/CMakeCache.txt" ] || [ -d "$entry/CMakeFiles" ] || cp -R "$entry" "$tree/"
done
configure() {
    cmake -S "$tree" -B "$tree/build" -G "$generator" -DGLINTMAZE_TESTS=ON -DGLINTMAZE_BENCH=OFF \
        -DGLINTMAZE_FUZZ=OFF >"$work/out" 2>&1
}
configure || { cat "$work/out"; echo "the clean tree does not configure"; exit 1; }

# <folder> <what configure must say of it> <file>=<contents>...
expect_stop() {
    folder=$1 said=$2
    shift 2
    mkdir -p "$tree/$folder"
    for file; do printf '%s\n' "${file#*=}" >"$tree/$folder/${file%%=*}"; done
    if configure; then
        echo "configure passed with the unbuilt folder $folder"
        exit 1
    fi
    grep -qF "$folder: $said" "$work/out" || { cat "$work/out"; echo "configure did not name $folder"; exit 1; }
    rm -rf "${tree:?}/$folder"
}
expect_stop core/extra "its CMakeLists.txt is added by no list" \
    "CMakeLists.txt=glintmaze_library(corvane_extra)" "extra.cpp=int Extra() { return 1; }"
expect_stop tests/extra "its CMakeLists.txt is added by no list" \
    "CMakeLists.txt=glintmaze_test_suite(extra_tests LIBS corvane_core)" "extra_test.cpp=int Unused() { return 0; }"
expect_stop tools "its sources are compiled by no target" "tool.cpp=int main() { return 0; }"
expect_stop assets/more "its sources are compiled by no target" "more.c=int more;"
configure || { cat "$work/out"; echo "the tree does not configure again once the folders are gone"; exit 1; }
echo "configure stops on every unbuilt source folder"
