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

test: web
	tools/install-deps.sh test
	cd tests/web && { [ -d node_modules/playwright-core ] || npm install --no-audit --no-fund; }
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	ctest --preset release -j $(JOBS)
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

bench: build
	python3 bench/ratios.py build/release

# The web page: the show compiled to WebAssembly with Debian's emscripten, into build/web/.
web:
	tools/install-deps.sh web
	NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B build/web-build -DCMAKE_BUILD_TYPE=Release \
		-DBBSTRO_WEB_OUTPUT=$(CURDIR)/build/web
	NODE_PATH=/usr/share/nodejs cmake --build build/web-build -j $(JOBS)

clean:
	rm -rf build
