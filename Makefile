# make play: install what is missing, build, start the desktop game.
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

.PHONY: all deps build build-asan play test test-release test-asan test-fuzz bench clean

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD_DIR) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DGLINTMAZE_TESTS=ON -DGLINTMAZE_BENCH=ON -DGLINTMAZE_SANITIZE=OFF -DGLINTMAZE_FUZZ=OFF >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# One clang build serves the sanitizer run of the tests and the fuzz targets (libFuzzer
# comes with clang): the libraries are compiled once for both.
build-asan: deps
	@CC=clang CXX=clang++ cmake -S . -B $(ASAN_DIR) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug \
	    -DGLINTMAZE_TESTS=ON -DGLINTMAZE_SANITIZE=ON -DGLINTMAZE_BENCH=OFF -DGLINTMAZE_FUZZ=ON >/dev/null
	@cmake --build $(ASAN_DIR) -j $(JOBS)

play: build
	cd $(BUILD_DIR) && ./glintmaze-desktop

test-release: build
	$(TEST_ENV) ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(TEST_JOBS) --timeout 900

test-asan: build-asan
	$(TEST_ENV) $(ASAN_ENV) ctest --test-dir $(ASAN_DIR) --output-on-failure -j $(TEST_JOBS) --timeout 1800

test-fuzz: build-asan
	$(TEST_ENV) scripts/run-fuzzers $(ASAN_DIR) $(FUZZ_SECONDS) $(JOBS)

test: test-release test-asan test-fuzz

bench: build
	$(TEST_ENV) $(XVFB) sh -c 'for b in $(BUILD_DIR)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done'

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR)
