# make play: install what is missing, build, start the desktop game.
# make play-handheld: the same for the handheld program, in the console simulator's window.
# make test: install what is missing, build, run every test headless (also under ASan + UBSan).

BUILD_DIR ?= build
ASAN_DIR  ?= build-asan
FUZZ_DIR  ?= build-fuzz
FUZZ_SECONDS ?= 20
JOBS      ?= $(shell nproc)
GENERATOR ?= Ninja

# Headless: virtual X servers (one per test process, so parallel tests never take each
# other's focus), Mesa's software OpenGL, no sound card, no blocking boxes.
TEST_ENV  = LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy GLINTMAZE_UNATTENDED=1 GLINTMAZE_PRIVATE_DISPLAY=1
XVFB      = xvfb-run -a -s "-screen 0 640x480x24 -nolisten tcp"
ASAN_ENV  = ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
            LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
            UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: all deps build build-asan build-fuzz play play-handheld test test-release test-asan test-fuzz bench clean

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD_DIR) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DGLINTMAZE_TESTS=ON -DGLINTMAZE_BENCH=ON -DGLINTMAZE_SANITIZE=OFF -DGLINTMAZE_FUZZ=OFF >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

build-asan: deps
	@cmake -S . -B $(ASAN_DIR) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug \
	    -DGLINTMAZE_TESTS=ON -DGLINTMAZE_SANITIZE=ON -DGLINTMAZE_BENCH=OFF -DGLINTMAZE_FUZZ=OFF >/dev/null
	@cmake --build $(ASAN_DIR) -j $(JOBS)

# The fuzz targets need clang's libFuzzer; this folder is for fuzzing only.
build-fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DGLINTMAZE_FUZZ=ON -DGLINTMAZE_TESTS=OFF -DGLINTMAZE_BENCH=OFF >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target glintmaze_fuzzers

play: build
	cd $(BUILD_DIR) && ./glintmaze-desktop

# The handheld program on the simulator: a window at twice the console's size, the
# memory card in the build folder's "sd" folder, and a menu start that ends the run.
play-handheld: build
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target glintmaze-handheld
	mkdir -p $(BUILD_DIR)/sd
	cd $(BUILD_DIR) && CORVANE_CONSOLE_WINDOW=1 CORVANE_CONSOLE_CLOCK=real CORVANE_CONSOLE_SD=$(CURDIR)/$(BUILD_DIR)/sd \
	    ./glintmaze-handheld

test-release: build
	$(TEST_ENV) $(XVFB) ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) --timeout 300 --repeat until-pass:3

test-asan: build-asan
	$(TEST_ENV) $(ASAN_ENV) $(XVFB) ctest --test-dir $(ASAN_DIR) --output-on-failure -j $(JOBS) --timeout 600 --repeat until-pass:3

test-fuzz: build-fuzz
	$(TEST_ENV) scripts/run-fuzzers $(FUZZ_DIR) $(FUZZ_SECONDS)

test: test-release test-asan test-fuzz

bench: build
	$(TEST_ENV) $(XVFB) sh -c 'for b in $(BUILD_DIR)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done'

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(FUZZ_DIR)
