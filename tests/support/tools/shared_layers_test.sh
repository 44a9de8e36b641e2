#!/bin/sh
# scripts/check-shared-layers fails on what breaks the layers and passes what keeps
# them. Includes, in a scratch tree of shared folders: a folder that includes one above
# it fails, a loop between two folders fails; includes of a folder's own headers, of
# the folders below it and of headers outside the shared folders pass. Links, with
# archives compiled here: a need that only a layer at or above the library defines
# fails, a project symbol that no archive defines fails, a platform symbol that core
# needs fails; needs from the layers below, the seam and the C library pass.
# usage: shared_layers_test.sh <check-shared-layers> <C++ compiler>
set -eu
check=$1
cxx=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree="$work/tree"

# put <file> <line>...: writes a file of the scratch tree.
put() {
    file="$tree/$1"
    shift
    mkdir -p "$(dirname "$file")"
    printf '%s\n' "$@" >"$file"
}
run() { sh "$check" "$tree" "$@" >"$work/out" 2>&1; }
# expect_pass <what> [<folder>=<archive>...]
expect_pass() {
    what=$1
    shift
    run "$@" || { cat "$work/out"; echo "the check failed $what"; exit 1; }
}
# expect_fail <what> <what the check must print> [<folder>=<archive>...]
expect_fail() {
    what=$1 said=$2
    shift 2
    if run "$@"; then
        cat "$work/out"
        echo "the check passed $what"
        exit 1
    fi
    grep -qF -- "$said" "$work/out" || { cat "$work/out"; echo "the check did not print: $said"; exit 1; }
}

put core/value.h '#pragma once' '#include <cstdint>'
put files/file.h '#pragma once' '#include "core/value.h"'
put path/route.cpp '#include "path/route.h"' '#include "files/file.h"' '#include "platform/host_file.h"'
put path/route.h '#pragma once'
put net/session.h '#pragma once' '#  include "files/file.h"'
put program/entry.cpp '#include "net/session.h"' '#include "path/route.h"'
put game/rules.h '#pragma once' '#include "program/entry.h"'
expect_pass "on includes of the folders below"

# <file>|<its lines, split at ";">|<what the check must print>: a lower layer including a
# higher one (files/file.h includes core/, so core/loop.h closes a loop).
while IFS='|' read -r file lines said; do
    printf '%s\n' "$lines" | tr ';' '\n' >"$tree/$file"
    expect_fail "with $file" "$said"
    rm "$tree/$file"
done <<'CASES'
path/grid.cpp|#include"net/session.h"|path/grid.cpp:1 includes net/session.h (net is not below path)
core/loop.h|#pragma once;#include "files/file.h"|core/loop.h:2 includes files/file.h (files is not below core)
net/indented.inc|  #  include  "game/rules.h"|net/indented.inc:1 includes game/rules.h (game is not below net)
program/own.cpp|#include "program/entry.h";#include "core/value.h";#include "game/rules.h"|program/own.cpp:3 includes game/rules.h
CASES
expect_pass "once the scratch files are gone"

# Links: one small archive per layer, compiled from <name>.cpp.
archive() {
    printf '%s\n' "$2" >"$work/$1.cpp"
    "$cxx" -std=c++20 -O0 -c "$work/$1.cpp" -o "$work/$1.o"
    rm -f "$work/$1.a"
    ar rcs "$work/$1.a" "$work/$1.o"
}
archive core 'namespace corvane { int CoreValue() { return 1; } }'
archive files '#include <cstdio>
namespace corvane { int CoreValue(); int FileValue() { return std::puts("") + CoreValue(); } }'
archive seam 'namespace corvane::platform { int PlatformStep() { return 2; } }'
archive program 'namespace corvane { int FileValue(); namespace platform { int PlatformStep(); }
int Entry() { return FileValue() + platform::PlatformStep(); } }'
archive game 'namespace corvane { int Entry(); int GameRule() { return Entry(); } }'
layers="core=$work/core.a files=$work/files.a program=$work/program.a game=$work/game.a seam=$work/seam.a"
# shellcheck disable=SC2086
expect_pass "on archives that need only the layers below, the seam and the C library" $layers

archive program_needs_game 'namespace corvane { int GameRule(); int Entry() { return GameRule(); } }'
archive program_needs_nobody 'namespace corvane { struct Settings { int width; }; extern const Settings kSettings;
int Entry() { return kSettings.width; } }'
archive core_needs_seam 'namespace corvane { namespace platform { int PlatformStep(); }
int CoreValue() { return platform::PlatformStep(); } }'
# shellcheck disable=SC2086
{
    expect_fail "with a need of a higher layer" "program needs corvane::GameRule() (game is not below program)" \
        $(echo $layers | sed "s#/program.a#/program_needs_game.a#")
    expect_fail "with a need that no archive meets" "program needs corvane::kSettings (no layer at or below program" \
        $(echo $layers | sed "s#/program.a#/program_needs_nobody.a#")
    expect_fail "with core needing the seam" \
        "core needs corvane::platform::PlatformStep() (core links alone; a platform defines it)" \
        $(echo $layers | sed "s#/core.a#/core_needs_seam.a#")
}
echo "the layer check fails on an upward include, a loop, a need from above and a need nobody meets"
