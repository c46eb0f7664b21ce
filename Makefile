# make        builds build/vedadudu alone (CMake preset "release", tests off)
# make run    builds it and starts it in a fresh demo add-on directory, build/demo
# make test   builds and runs every test, in the release and the sanitize preset
#             (the format check and the man page check among them), runs the
#             lint, then each fuzz target for FUZZ_TEST_SECONDS (5) on its corpus
# make lint   runs clang-tidy (.clang-tidy) over src/; fails on any finding
# make fuzz   builds the fuzz targets (preset "fuzz", clang) and runs each for
#             FUZZ_SECONDS (60); e.g. make fuzz FUZZ_SECONDS=600
# make install  builds build/vedadudu and installs it to PREFIX/bin, its man
#             page to PREFIX/share/man/man1 (PREFIX /usr/local), each under
#             DESTDIR when it is given: make install DESTDIR=pkg PREFIX=/usr
# make bench  builds the preset "bench" and runs the benchmarks: Google
#             Benchmark in-process, then bench/whole_process.py, one row a
#             budget (docs/performance.md); BENCH_ARGS go to the script, e.g.
#             make bench BENCH_ARGS="--only start,deep --against OLD_BUILD"
# make clean  removes build/
#
# Each target first checks the Debian packages it needs (scripts/ensure-deps,
# by profile): make and make run only what the program needs.

BUILD      := build
PROGRAM    := $(BUILD)/vedadudu
DEMO       := $(BUILD)/demo
DEMO_ADDON := $(DEMO)/hoopalay
DEMO_LORD  := $(DEMO)/lord
PREFIX            ?= /usr/local
DESTDIR           ?=
FUZZ_SECONDS      ?= 60
FUZZ_TEST_SECONDS ?= 5
# Debian's python3, which python3-matplotlib (the bench's plot) is installed for.
BENCH_PYTHON      ?= /usr/bin/python3
BENCH_ARGS        ?=

.PHONY: all deps build install run test clean fuzz fuzz-build bench lint

all: build

deps:
	@scripts/ensure-deps program

# The release preset turns the tests on; the program alone needs none of
# their packages, so this configure turns them off again and builds the one
# target.
build: deps
	cmake --preset release -DVEDADUDU_TESTS=OFF
	cmake --build --preset release --target vedadudu

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The demo is made afresh on every run, so an install or an uninstall tried
# in it never changes the templates in demo/.
run: build
	rm -rf $(DEMO)
	mkdir -p $(DEMO)
	cp -R demo/hoopalay $(DEMO_ADDON)
	cp -R demo/lord $(DEMO_LORD)
	printf '%s/\r\n' "$(abspath $(DEMO_LORD))" > $(DEMO_ADDON)/VEDADUDU.CFG
	cp $(PROGRAM) $(DEMO_ADDON)/vedadudu
	cd $(DEMO_ADDON) && VEDADUDU_DRIVE_C=$(abspath $(DEMO)) ./vedadudu

test:
	@scripts/ensure-deps test
	cmake --preset release
	cmake --build --preset release
	ctest --preset release
	scripts/lint $(BUILD)
	cmake --preset sanitize
	cmake --build --preset sanitize
	ctest --preset sanitize
	$(MAKE) --no-print-directory fuzz-build
	scripts/run-fuzzers $(FUZZ_TEST_SECONDS)

fuzz-build:
	@scripts/ensure-deps fuzz
	cmake --preset fuzz
	cmake --build --preset fuzz

fuzz: fuzz-build
	scripts/run-fuzzers $(FUZZ_SECONDS)

# Timings, never part of make test.
bench:
	@scripts/ensure-deps bench
	cmake --preset bench
	cmake --build --preset bench --target vedadudu vedadudu_bench
	$(BUILD)/bench/bench/vedadudu_bench
	$(BENCH_PYTHON) bench/whole_process.py --program $(BUILD)/bench/vedadudu $(BENCH_ARGS)

# clang-tidy reads the compile commands of the release build.
lint:
	@scripts/ensure-deps lint
	cmake --preset release -DVEDADUDU_TESTS=OFF
	scripts/lint $(BUILD)

clean:
	rm -rf $(BUILD)
