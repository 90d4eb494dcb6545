# The two commands of the README's quick start, and a few for developers.
.PHONY: run test build deps-run deps-test deps-bench asan bench bench-yield headless format clean package

JOBS ?= 2

deps-run:
	@./scripts/install-deps.sh run

deps-test:
	@./scripts/install-deps.sh test

deps-bench:
	@./scripts/install-deps.sh bench

# Build the release configuration (program, runner, tools, tests).
build: deps-test
	@cmake --preset release -DBUILD_TESTING=ON -DBUILD_BENCHMARKS=ON >/dev/null
	@cmake --build --preset release -j $(JOBS)

# Build and run the program's main job: decode the demo flight. The test programs are
# configured only where their packages are installed (so that `make test` finds the same
# build), and only the programs the demo needs are built.
HAVE_TEST_PACKAGES = $(shell dpkg-query -W -f='$${Status}\n' libgtest-dev libbenchmark-dev nlohmann-json3-dev 2>/dev/null | grep -c 'install ok installed' | grep -qx 3 && echo ON || echo OFF)

run: deps-run
	@cmake --preset release -DBUILD_TESTING=$(HAVE_TEST_PACKAGES) -DBUILD_BENCHMARKS=$(HAVE_TEST_PACKAGES) >/dev/null
	@cmake --build --preset release -j $(JOBS) --target teltrace teltrace-cli teltrace-sondegen
	@./scripts/demo.sh build/release

# Build and run every test: the release build, then the core tests under the sanitizers, then
# the core and the runner without Qt (a GUI include in the core breaks that build).
test: build
	@ctest --preset release -j $(JOBS)
	@$(MAKE) --no-print-directory asan
	@$(MAKE) --no-print-directory headless

# The Debian package build/release/teltrace_VERSION_ARCH.deb (install it with
# `apt install ./build/release/teltrace_*.deb`).
package: build
	@cmake --build --preset release -j $(JOBS) --target package

headless: deps-run
	@cmake --preset headless >/dev/null
	@cmake --build --preset headless -j $(JOBS)

asan: deps-test
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@ctest --preset asan -j $(JOBS)

# The timing benchmarks, then the decoders' frame yield on weak signals (a table, and the plot
# docs/yield.png; a couple of minutes).
bench: build deps-bench
	@./scripts/bench.sh build/release
	@python3 bench/yield.py --build build/release

bench-yield: build deps-bench
	@python3 bench/yield.py --build build/release

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	@rm -rf build
