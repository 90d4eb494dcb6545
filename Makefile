# The two commands of the README's quick start, and a few for developers.
.PHONY: run test build deps-run deps-test asan bench format clean

JOBS ?= 2

deps-run:
	@./scripts/install-deps.sh run

deps-test:
	@./scripts/install-deps.sh test

# Build the release configuration (program, runner, tools, tests).
build: deps-test
	@cmake --preset release -DBUILD_TESTING=ON -DBUILD_BENCHMARKS=ON >/dev/null
	@cmake --build --preset release -j $(JOBS)

# Build and run the program's main job: decode the demo flight.
run: deps-run
	@cmake --preset release -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=OFF >/dev/null
	@cmake --build --preset release -j $(JOBS)
	@./scripts/demo.sh build/release

# Build and run every test: the release build, then the core tests under the sanitizers.
test: build
	@ctest --preset release -j $(JOBS)
	@$(MAKE) --no-print-directory asan

asan: deps-test
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@ctest --preset asan -j $(JOBS)

bench: build
	@./scripts/bench.sh build/release

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	@rm -rf build
