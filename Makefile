# The two commands of the README: `make run` shows the show, `make test` tests everything.
# Both install the Debian packages they need first.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: run record preview build test bench web deb windows deps clean check-format tidy

# Builds only the show, quietly (errors and warnings still show), then starts it.
run:
	@tools/install-deps.sh build
	@echo "Building the show in build/release ..."
	@cmake --preset release >/dev/null
	@cmake --build --preset release --target bbstro -j $(JOBS) >/dev/null
	./build/release/bbstro

# Builds only bbstro-record, as quietly.
record:
	@tools/install-deps.sh build
	@cmake --preset release >/dev/null
	@cmake --build --preset release --target bbstro-record -j $(JOBS) >/dev/null
	@echo "Built ./build/release/bbstro-record"

build:
	tools/install-deps.sh build
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

# The format check and the static analysis come first: they take a minute, a build longer.
test:
	tools/install-deps.sh test
	$(MAKE) --no-print-directory check-format
	cmake --preset release
	tools/tidy.sh build/release $(JOBS)
	$(MAKE) --no-print-directory record
	$(MAKE) --no-print-directory web
	$(MAKE) --no-print-directory windows
	cmake --build --preset windows --target bbstro_tests -j $(JOBS)
	cmake --preset release -DBBSTRO_WINE_TESTS=ON >/dev/null
	cd tests/web && { [ -d node_modules/playwright-core ] || npm install --no-audit --no-fund; }
	cmake --build --preset release -j $(JOBS)
	ctest --preset release -j $(JOBS)
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

# Both pages as this tree's board.cmake makes them, as PNGs: build/preview/page-a.png and page-b.png.
preview: record
	@cmake -DRECORD=build/release/bbstro-record -DOUTPUT=build/preview -P cmake/Preview.cmake

bench: build
	tools/install-deps.sh bench
	python3 bench/ratios.py build/release

# The web page: the show compiled to WebAssembly with Debian's emscripten, into build/web/.
web:
	tools/install-deps.sh web
	NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B build/web-build -DCMAKE_BUILD_TYPE=Release \
		-DBBSTRO_WEB_OUTPUT=$(CURDIR)/build/web
	NODE_PATH=/usr/share/nodejs cmake --build build/web-build -j $(JOBS)

# The project's own C++ sources (as git knows them) in the house format (.clang-format).
check-format:
	tools/install-deps.sh lint
	git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
	@echo "check-format: every C++ source is formatted"

# clang-tidy with the checks of .clang-tidy over the release build's compilation database.
tidy:
	tools/install-deps.sh lint
	cmake --preset release >/dev/null
	tools/tidy.sh build/release $(JOBS)

# The Debian package of this tree, with the board data of board.cmake: build/deb/bbstro_<version>_<arch>.deb.
deb:
	tools/install-deps.sh deb
	tools/make-deb.sh build/deb

# The Windows programs, cross-built with mingw-w64 and SDL2/giflib/libpng from Debian's
# source packages (built once into build/windows-deps), zipped into build/windows/.
# The icon is cut from a frame drawn by the host's bbstro-record, hence `record` first.
windows: record
	tools/install-deps.sh windows
	tools/build-windows-deps.sh build/windows-deps
	cmake --preset windows
	cmake --build --preset windows -j $(JOBS)

clean:
	rm -rf build
