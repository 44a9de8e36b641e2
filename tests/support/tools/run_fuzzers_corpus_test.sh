#!/bin/sh
# scripts/run-fuzzers keeps each target's corpus in the build folder from one run to
# the next and starts it from the target's committed seeds. Stand-in targets play
# libFuzzer's part: each checks the corpus folder it is given and adds an input to it.
set -eu
source=$(cd "$(dirname "$0")/../../.." && pwd)
build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT
mkdir -p "$build/fuzz/files"
# The last argument is the corpus folder. A target of that name with seeds gets them
# all; every run finds what the runs before it added.
cat >"$build/fuzz/files/fuzz_ini_file" <<'STUB'
#!/bin/sh
for corpus; do :; done
for seed in "$SEEDS"/*; do cmp -s "$seed" "$corpus/$(basename "$seed")" || { echo "seed $seed missing"; exit 1; }; done
runs=$(ls "$corpus" | grep -c '^found-' || true)
[ "$runs" -eq "$(cat "$EXPECT")" ] || { echo "corpus has $runs found inputs, expected $(cat "$EXPECT")"; exit 1; }
echo "$runs" >"$corpus/found-$runs"
STUB
# A target without seeds starts from an empty corpus of its own.
cat >"$build/fuzz/files/fuzz_without_seeds" <<'STUB'
#!/bin/sh
for corpus; do :; done
case "$corpus" in "$BUILD"/fuzz-corpus/fuzz_without_seeds) ;; *) echo "corpus $corpus"; exit 1 ;; esac
touch "$corpus/input-$(ls "$corpus" | wc -l)"
STUB
chmod +x "$build/fuzz/files/fuzz_ini_file" "$build/fuzz/files/fuzz_without_seeds"
seeds="$source/fuzz/files/corpus/fuzz_ini_file"
[ -n "$(ls "$seeds")" ] || { echo "no seeds in $seeds"; exit 1; }
for run in 0 1 2; do
    echo "$run" >"$build/expect"
    SEEDS="$seeds" EXPECT="$build/expect" BUILD="$build" "$source/scripts/run-fuzzers" "$build" 1 2
done
[ "$(ls "$build/fuzz-corpus/fuzz_without_seeds" | wc -l)" -eq 3 ] || { echo "the corpus without seeds was not kept"; exit 1; }
echo "run-fuzzers keeps every target's corpus and seeds it"
