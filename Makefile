# Two commands do all set-up on a fresh Debian 12 machine:
#   make run   installs what is missing, builds a release build and starts Korvane
#   make test  installs what is missing, builds with sanitizers and runs every test
# make bench builds the release build and runs the benchmarks; it also installs
# GeoConvert and cs2cs, the references korvane-convert is timed against.
# make fuzz FUZZ_SECONDS=N builds the libFuzzer harnesses (tests/fuzz, clang, in
# build/fuzz) and runs each for N seconds; make test runs each for a few seconds.
# make package builds build/release/korvane_<version>_<arch>.deb;
# make install PREFIX=/some/where installs the same tree (default /usr/local).

# What building and running need; the tests, the fuzzing and the benchmarks add
# their own. libqt6svg6 draws the window icon, python3-markdown renders this
# README into the user guide that Help > User Guide opens.
RUN_PACKAGES := cmake ninja-build g++ qt6-base-dev libgl-dev libqt6svg6 fonts-dejavu-core \
                python3-markdown
PACKAGE_PACKAGES := dpkg-dev file
TEST_PACKAGES := $(RUN_PACKAGES) $(PACKAGE_PACKAGES) libgeographiclib-dev libbenchmark-dev \
                 clang-14 libclang-rt-14-dev
BENCH_PACKAGES := $(RUN_PACKAGES) libgeographiclib-dev libbenchmark-dev geographiclib-tools proj-bin
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
JOBS := $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local

FUZZ_SECONDS ?= 60
FUZZERS := $(basename $(notdir $(wildcard tests/fuzz/fuzz_*.cpp)))

.PHONY: run test bench deps testdeps packagedeps benchdeps release benchbuild testbuild \
        fuzzbuild fuzz tsan memtest package install

deps testdeps packagedeps benchdeps: WANTED = $(or $(if $(filter testdeps,$@),$(TEST_PACKAGES)),$(if $(filter packagedeps,$@),$(RUN_PACKAGES) $(PACKAGE_PACKAGES)),$(if $(filter benchdeps,$@),$(BENCH_PACKAGES)),$(RUN_PACKAGES))
deps testdeps packagedeps benchdeps:
	@missing=$$(for p in $(WANTED); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; \
	done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update -qq && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	fi

# The release build configured without tests and benchmarks, so that it needs
# nothing beyond RUN_PACKAGES; benchbuild switches its benchmarks on.
release: deps
	@[ -f build/release/build.ninja ] || cmake -S . -B build/release -G Ninja \
	  -DCMAKE_BUILD_TYPE=Release -DKORVANE_TESTS=OFF -DKORVANE_BENCH=OFF

run: release
	cmake --build build/release --target korvane -j $(JOBS)
	./build/release/app/korvane

testbuild: testdeps
	@[ -f build/test/build.ninja ] || cmake -S . -B build/test -G Ninja \
	  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
	  -DKORVANE_SANITIZE=ON -DKORVANE_BENCH=OFF
	cmake --build build/test -j $(JOBS)

# The benchmarks are built (not run) with every test run, so that they keep
# compiling.
test: testbuild
	cd build/test && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=5
	@$(MAKE) --no-print-directory tsan
	@$(MAKE) --no-print-directory memtest
	@$(MAKE) --no-print-directory benchbuild

# The memory-limit test again in a plain build: the sanitizers reserve the
# address space that a limit counts, so it skips itself in build/test.
memtest: testdeps
	@[ -f build/plain/build.ninja ] || cmake -S . -B build/plain -G Ninja \
	  -DCMAKE_BUILD_TYPE=Release -DKORVANE_BENCH=OFF
	cmake --build build/plain -j $(JOBS) --target tst_memory_limit
	cd build/plain && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -R '^tst_memory_limit$$'

# The tests of work split over threads, again under ThreadSanitizer.
TSAN_TESTS := tst_row_store tst_text_table tst_point_rows
tsan: testdeps
	@[ -f build/tsan/build.ninja ] || cmake -S . -B build/tsan -G Ninja \
	  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DKORVANE_TSAN=ON -DKORVANE_BENCH=OFF
	cmake --build build/tsan -j $(JOBS) --target $(TSAN_TESTS)
	cd build/tsan && TSAN_OPTIONS="halt_on_error=1 suppressions=$(CURDIR)/tests/tsan.supp" QT_QPA_PLATFORM=offscreen \
	  ctest --output-on-failure -R '^($(subst $(eval) ,|,$(TSAN_TESTS)))$$'

benchbuild: release testdeps
	cmake -S . -B build/release -DKORVANE_BENCH=ON >/dev/null
	cmake --build build/release --target benchmarks -j $(JOBS)

fuzzbuild: testdeps
	@[ -f build/fuzz/build.ninja ] || CC=clang-14 CXX=clang++-14 cmake -S . -B build/fuzz -G Ninja \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_FUZZ=ON -DKORVANE_TESTS=OFF -DKORVANE_BENCH=OFF
	cmake --build build/fuzz -j $(JOBS) --target $(FUZZERS)

# New inputs go to build/fuzz/corpus; the committed seeds are only read.
fuzz: fuzzbuild
	@for f in $(FUZZERS); do \
	  mkdir -p build/fuzz/corpus/$$f; \
	  echo "== $$f, $(FUZZ_SECONDS) s"; \
	  build/fuzz/tests/fuzz/$$f -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    -artifact_prefix=build/fuzz/$$f- build/fuzz/corpus/$$f tests/fuzz/corpus/$$f || exit 1; \
	done

bench: benchdeps benchbuild
	cmake --build build/release -j $(JOBS)
	@for b in build/release/bench/bench_*; do \
	  [ -f "$$b" ] && [ -x "$$b" ] || continue; echo "== $$b"; $$b; done

# The whole package: both programs, the zone map, the user guide, the manual
# pages and the desktop files.
package: release packagedeps
	cmake --build build/release -j $(JOBS)
	cd build/release && cpack -G DEB

install: release
	cmake --build build/release -j $(JOBS)
	cmake --install build/release --prefix $(PREFIX) --strip
