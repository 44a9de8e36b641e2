#!/bin/sh
# scripts/run-sanitized-test runs a program a second time only when every test passed and
# LeakSanitizer's own leak check crashed at exit; whatever else a run ends with stands.
# A stand-in program plays each ending on its first run and passes on any later one.
set -eu
source=$(cd "$(dirname "$0")/../../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/program" <<'STUB'
#!/bin/sh
runs=$(cat "$RUNS" 2>/dev/null || echo 0)
echo $((runs + 1)) >"$RUNS"
if [ "$runs" -gt 0 ]; then echo "[  PASSED  ] 3 tests."; exit 0; fi
case "$ENDING" in
  tracer-crash) echo "[  PASSED  ] 3 tests."; echo "Tracer caught signal 11: addr=0x1438 pc=0x1 sp=0x2"
                echo "==1==LeakSanitizer has encountered a fatal error."; exit 1 ;;
  failed-test)  echo "[  PASSED  ] 2 tests."; echo "[  FAILED  ] 1 test, listed below:"; echo "[  FAILED  ] Suite.Test"
                echo "Tracer caught signal 11: addr=0x1438 pc=0x1 sp=0x2"
                echo "==1==LeakSanitizer has encountered a fatal error."; exit 1 ;;
  leak)         echo "[  PASSED  ] 3 tests."; echo "==1==ERROR: LeakSanitizer: detected memory leaks"; exit 23 ;;
  ended-early)  echo "The test program ended before all its tests had run (a test ended the process)."; exit 1 ;;
  passed)       echo "[  PASSED  ] 3 tests."; exit 0 ;;
esac
STUB
chmod +x "$work/program"
# ending, the status the script must end with, how often the program must have run
for case in "tracer-crash 0 2" "failed-test 1 1" "leak 23 1" "ended-early 1 1" "passed 0 1"; do
    set -- $case
    rm -f "$work/runs"
    status=0
    ENDING=$1 RUNS="$work/runs" sh "$source/scripts/run-sanitized-test" "$work/program" >"$work/output" 2>&1 || status=$?
    runs=$(cat "$work/runs")
    if [ "$status" -ne "$2" ] || [ "$runs" -ne "$3" ]; then
        echo "$1: status $status after $runs runs, expected $2 after $3"
        cat "$work/output"
        exit 1
    fi
done
echo "every ending handled as expected"
