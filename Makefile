# The two commands of the README: `make run` shows the show, `make test` tests everything.
# Both install the Debian packages they need first.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: run build test bench web deps clean

run: build
	./build/release/bbstro

build:
	tools/install-deps.sh build
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

test:
	tools/install-deps.sh test
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	ctest --preset release -j $(JOBS)
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

bench: build
	./build/release/bench/bbstro_bench

clean:
	rm -rf build
