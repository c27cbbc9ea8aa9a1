# Two commands do all set-up on a fresh Debian 12 machine:
#   make run   installs what is missing, builds a release build and starts Korvane
#   make test  installs what is missing, builds with sanitizers and runs every test
# make bench builds the release build and runs the benchmarks; it also installs
# GeoConvert and cs2cs, the references korvane-convert is timed against.

PACKAGES := cmake ninja-build g++ qt6-base-dev libgl-dev libgeographiclib-dev \
            libbenchmark-dev fonts-dejavu-core
BENCH_PACKAGES := geographiclib-tools proj-bin
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
JOBS := $(shell nproc 2>/dev/null || echo 2)

.PHONY: run test bench deps benchdeps release testbuild

deps benchdeps: WANTED = $(if $(filter benchdeps,$@),$(BENCH_PACKAGES),$(PACKAGES))
deps benchdeps:
	@missing=$$(for p in $(WANTED); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; \
	done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update -qq && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	fi

release: deps
	@[ -f build/release/build.ninja ] || cmake -S . -B build/release -G Ninja \
	  -DCMAKE_BUILD_TYPE=Release -DKORVANE_TESTS=OFF

run: release
	cmake --build build/release --target korvane -j $(JOBS)
	./build/release/app/korvane

testbuild: deps
	@[ -f build/test/build.ninja ] || cmake -S . -B build/test -G Ninja \
	  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
	  -DKORVANE_SANITIZE=ON -DKORVANE_BENCH=OFF
	cmake --build build/test -j $(JOBS)

test: testbuild
	cd build/test && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: release benchdeps
	cmake --build build/release -j $(JOBS)
	@for b in build/release/bench/bench_*; do echo "== $$b"; $$b; done
