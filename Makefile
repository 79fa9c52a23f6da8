# The two set-up commands of the README: `make run` and `make check`.
# Each installs the Debian packages the build needs when they are missing.

SAMPLE  ?= fourleg
# Options of the console program for `make run`, e.g. RUNFLAGS=--traces.
RUNFLAGS ?=
PRESET  ?= ci
JOBS    ?= $(shell nproc)
FUZZ_TIME ?= 60
DEBS    := build-essential cmake ninja-build pkg-config libgtest-dev libgmock-dev \
           libbenchmark-dev libgtk-3-dev xvfb xauth python3 clang-format

.PHONY: all deps build check run release bench fuzz coverage format clean junctions composed

all: build

deps:
	@bash scripts/install-deps.sh $(DEBS)

build: deps
	cmake --preset $(PRESET) >/dev/null
	cmake --build --preset $(PRESET) -j $(JOBS)

check: deps
	cmake --preset $(PRESET) >/dev/null
	cmake --build --preset $(PRESET) -j $(JOBS)
	ctest --preset $(PRESET) -j $(JOBS) --timeout 600

release: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

# Only the console program: the first result should not wait for the
# benchmarks, the desktop program or the test support.
run: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS) --target velmorantis
	@bash scripts/run-sample.sh build/release/velmorantis $(SAMPLE) $(RUNFLAGS)

# The whole generated space of junctions (tests/hour/junctions.py) under the
# whole-hour checks, with the -O2 checked core of the ci preset; prints the
# table of served flows against their hand methods and the checks each run
# failed. Its networks and records go to build/$(PRESET)/junctions.
junctions: deps
	cmake --preset $(PRESET) >/dev/null
	cmake --build --preset $(PRESET) -j $(JOBS) --target velm_hour_figures
	python3 tests/hour/junctions.py run build/$(PRESET) --jobs $(JOBS)

# The composed space (tests/hour/composed.py): COUNT small networks drawn from
# the kinds of junction and their joints, each run once under the whole-hour
# checks; prints per kind the checks failed and the served flow against the
# hand method, then every failing run. Networks and records go to
# build/$(PRESET)/composed.
COUNT ?= 200
composed: deps
	cmake --preset $(PRESET) >/dev/null
	cmake --build --preset $(PRESET) -j $(JOBS) --target velm_hour_figures
	python3 tests/hour/composed.py run build/$(PRESET) --count $(COUNT) --jobs $(JOBS)

bench: release
	@JOBS=$(JOBS) bash scripts/run-bench.sh build/release

# Line coverage of core/ by folder (gcov), from the whole test suite.
coverage: deps
	@JOBS=$(JOBS) bash scripts/coverage.sh

# libFuzzer targets (clang): each runs FUZZ_TIME seconds. Never part of check.
fuzz: deps
	@bash scripts/fuzz.sh $(FUZZ_TIME)

format:
	@find core apps frontend tests bench fuzz -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf build
