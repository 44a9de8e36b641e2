# make play: install what is missing, build the desktop game (and nothing else), start it.
# make play-handheld: the same for the handheld program, in the console simulator's window.
# make test: install what is missing, build, run every test headless: the release
#            build, then one clang build that runs the tests again under ASan + UBSan
#            and runs every libFuzzer target for a bounded time.

BUILD_DIR ?= build
ASAN_DIR  ?= build-asan
FUZZ_SECONDS ?= 20
JOBS      ?= $(shell nproc)
# Most tests wait (X servers, frame timers, child programs, sockets): twice as many
# test processes as cores keeps the cores busy.
TEST_JOBS ?= $(shell expr $(JOBS) \* 2)
GENERATOR ?= Ninja

# Headless: Mesa's software OpenGL, no sound card, no blocking boxes. The suites that
# open windows start an X server of their own per test process.
TEST_ENV  = LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy GLINTMAZE_UNATTENDED=1
XVFB      = xvfb-run -a -s "-screen 0 640x480x24 -nolisten tcp"
ASAN_ENV  = ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
            LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
            UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: all deps configure build build-asan play play-handheld test test-release test-asan test-fuzz bench clean

all: build

deps:
	@scripts/install-deps

# Line tables (-g1) are all a failure report or a sanitizer's stack needs; full debug
# information makes every test file several times larger to compile, write and link.
DEBUG_INFO = -g1

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 $(DEBUG_INFO) -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 $(DEBUG_INFO) -DNDEBUG" \
	    -DGLINTMAZE_TESTS=ON -DGLINTMAZE_BENCH=ON -DGLINTMAZE_SANITIZE=OFF -DGLINTMAZE_FUZZ=OFF >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# One clang build serves the sanitizer run of the tests and the fuzz targets (libFuzzer
# comes with clang): the libraries are compiled once for both. clang allocates through
# glibc's malloc, and with it asking for huge pages it compiles some 3% faster.
build-asan: deps
	@CC=clang CXX=clang++ cmake -S . -B $(ASAN_DIR) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug \
	    -DCMAKE_CXX_FLAGS_DEBUG=$(DEBUG_INFO) -DCMAKE_C_FLAGS_DEBUG=$(DEBUG_INFO) \
	    -DGLINTMAZE_TESTS=ON -DGLINTMAZE_SANITIZE=ON -DGLINTMAZE_BENCH=OFF -DGLINTMAZE_FUZZ=ON >/dev/null
	@GLIBC_TUNABLES=glibc.malloc.hugetlb=1 cmake --build $(ASAN_DIR) -j $(JOBS)

# The programs are built alone, with their pictures and fonts, in the release folder:
# a first game starts without waiting for the test suites. The program finds its
# pictures beside itself, in the build folder.
play: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target glintmaze-desktop
	cd $(BUILD_DIR) && ./glintmaze-desktop

# The handheld program on the simulator, as started by hand (a window at twice the
# console's size, the real clock, a menu start that ends the run), with the memory card
# in the build folder's "sd" folder.
play-handheld: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target glintmaze-handheld
	mkdir -p $(BUILD_DIR)/sd
	cd $(BUILD_DIR) && CORVANE_CONSOLE_SD=$(CURDIR)/$(BUILD_DIR)/sd ./glintmaze-handheld

# The test runs keep their temporary files in a scratch folder that is removed
# afterwards, in memory where the machine has room for it (scripts/with-scratch). The
# sanitizer run keeps its files on disk: with them in memory, LeakSanitizer's leak
# check crashed at the exit of one GL suite in three runs of four (a fault of the
# sanitizer runtime that the test programs now avoid, docs/testing.md).
test-release: build
	$(TEST_ENV) scripts/with-scratch ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(TEST_JOBS) --timeout 900

test-asan: build-asan
	$(TEST_ENV) $(ASAN_ENV) scripts/with-scratch --disk ctest --test-dir $(ASAN_DIR) --output-on-failure -j $(TEST_JOBS) --timeout 1800

test-fuzz: build-asan
	$(TEST_ENV) scripts/with-scratch scripts/run-fuzzers $(ASAN_DIR) $(FUZZ_SECONDS) $(JOBS)

test: test-release test-asan test-fuzz

# Every benchmark program in the build folder, then one table of the ratios they
# recorded. Each side of a comparison runs alone in fresh processes with the allocator
# settings the programs ship with (bench/support/bench_ratios.h).
BENCH_SUMMARY = $(abspath $(BUILD_DIR))/bench-summary.tsv
BENCH_ARGS    ?=
bench: build
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target benchmarks
	@rm -f $(BENCH_SUMMARY)
	@$(TEST_ENV) GLINTMAZE_BENCH_SUMMARY=$(BENCH_SUMMARY) $(XVFB) sh -c ' \
	    status=0; \
	    for b in $$(find $(BUILD_DIR) -type f -name "bench_*" -perm -u+x ! -name "*.*" | sort); do \
	        echo "=== $$b"; "$$b" $(BENCH_ARGS) || { status=1; printf "%s\t(failed)\t-\t-\n" "$$(basename $$b)" >> $(BENCH_SUMMARY); }; \
	        grep -q "^$$(basename $$b)	" $(BENCH_SUMMARY) 2>/dev/null || \
	            printf "%s\t(no ratio recorded)\t-\t-\n" "$$(basename $$b)" >> $(BENCH_SUMMARY); \
	    done; exit $$status'
	@echo
	@echo "Summary: ours / baseline, medians of each side alone in fresh processes (below 1 is faster)"
	@printf "%-24s %-62s %8s  %s\n" program comparison ratio goal
	@awk -F'\t' '{ printf "%-24s %-62s %8s  %s\n", $$1, $$2, $$3, $$4 }' $(BENCH_SUMMARY)

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR)
