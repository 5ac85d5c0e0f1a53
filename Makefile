# make run   - install what is missing, build the game optimised and run it
# make test  - install what is missing, build everything with tests and run every test
# make bench - build and run the benchmarks (never part of CI)
SHELL := /bin/bash
JOBS ?= $(shell nproc)
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_DIR ?= $(HOME)/.cache/vantor-ccache
export CCACHE_NOHASHDIR := 1
export CCACHE_MAXSIZE ?= 5G

.PHONY: run test bench setup clean

setup:
	@Build/Scripts/setup.sh base

run: setup
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	./build/release/Stage/QVX/Binaries/Linux/QVX $(ARGS)

test: setup
	cmake --preset dev >/dev/null
	cmake --build --preset dev -j $(JOBS)
	cd build/dev && ctest -j $(JOBS) --output-on-failure

bench:
	@Build/Scripts/setup.sh bench
	cmake --preset bench >/dev/null
	cmake --build --preset bench -j $(JOBS)
	@for b in build/bench/Benchmarks/Bench*; do echo "== $$b"; $$b --benchmark_min_time=0.2; done

clean:
	rm -rf build
