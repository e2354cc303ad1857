# The two commands of the README: `make run` shows the show, `make test` tests everything.
# Both install the Debian packages they need first.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Installs a set of packages when any is missing. `make test` installs every set once, first,
# and runs the targets it shares with DEPS=: so that none looks again.
DEPS ?= tools/install-deps.sh
# The host's bbstro-record, which `make windows` cuts the icon from; `make test` has built
# the whole release build by then.
RECORDER ?= record

.PHONY: run record preview build test test-builds test-web test-windows test-arm64 test-armhf test-sanitize
.PHONY: test-debian13 bench web deb windows deps clean check-format tidy

# Builds only the show, quietly (errors and warnings still show), then starts it. The show
# ends with status 1 after its farewell, its normal end: make then ends quietly, with 0; any
# other status (2: it could not start) is make's error.
run:
	@$(DEPS) build
	@echo "Building the show in build/release ..."
	@cmake --preset release >/dev/null
	@cmake --build --preset release --target bbstro -j $(JOBS) >/dev/null
	@./build/release/bbstro || { status=$$?; [ $$status -eq 1 ] || exit $$status; }

# Builds only bbstro-record, as quietly.
record:
	@$(DEPS) build
	@cmake --preset release >/dev/null
	@cmake --build --preset release --target bbstro-record -j $(JOBS) >/dev/null
	@echo "Built ./build/release/bbstro-record"

build:
	$(DEPS) build
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

# The format check and the static analysis come first: they take a minute, a build longer.
# Each build is configured once, and the packages are installed once, here at the start.
test:
	tools/install-deps.sh test
	$(MAKE) --no-print-directory DEPS=: check-format
	cmake --preset release
	tools/tidy.sh build/release $(JOBS)
	cmake --build --preset release -j $(JOBS)
	$(MAKE) --no-print-directory -j4 --output-sync=target test-builds
	cd tests/web && { [ -d node_modules/playwright-core ] && [ -d node_modules/axe-core ] || npm install --no-audit --no-fund; }
	ctest --preset release -j $(JOBS)
	ctest --preset sanitize -j $(JOBS)

# make test's builds for the other systems and the sanitizers' build, side by side (-j4
# above): each spends much of its time in configures that keep one core busy (the Windows
# libraries' most of all, which is why it starts first). Each takes half the cores, and its
# output comes whole when it is done.
HALF_JOBS = $(shell echo $$(( ($(JOBS) + 1) / 2 )))
test-builds: test-windows test-arm64 test-armhf test-web test-sanitize
test-web:
	$(MAKE) --no-print-directory DEPS=: RECORDER= JOBS=$(HALF_JOBS) web
test-windows:
	$(MAKE) --no-print-directory DEPS=: RECORDER= JOBS=$(HALF_JOBS) windows
	cmake --build --preset windows --target bbstro_tests bbstro-windows-helper -j $(HALF_JOBS)
# The ARM Linux builds, with the core's unit tests, which the release tests run under qemu-user.
test-arm64 test-armhf:
	cmake --preset $(@:test-%=%)
	cmake --build --preset $(@:test-%=%) --target all bbstro_tests bbstro_default_board_tests -j $(HALF_JOBS)
test-sanitize:
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(HALF_JOBS)

# The whole of make test again on a fresh, minimal Debian 13 (debootstrap, kept in
# build/debian13/; as root), with this tree copied in: tools/debian13.sh.
test-debian13:
	$(DEPS) debian13
	JOBS=$(JOBS) tools/debian13.sh test

# Both pages as this tree's board.cmake makes them, as PNGs: build/preview/page-a.png and page-b.png.
preview: record
	@cmake -DRECORD=build/release/bbstro-record -DOUTPUT=build/preview -P cmake/Preview.cmake

bench: build
	$(DEPS) bench
	python3 bench/ratios.py build/release

# The web page and the editor: the show compiled to WebAssembly with Debian's emscripten
# (preset web, in build/web-build/), giflib, libpng, zlib and libwebp built for it from
# Debian's source packages, the poster and preview drawn by the host's bbstro-record (built
# first, unless RECORDER= says make test has built it), into build/web/.
web: $(RECORDER)
	$(DEPS) web
	JOBS=$(JOBS) tools/build-web-deps.sh build/web-deps
	cmake --preset web
	cmake --build --preset web -j $(JOBS)

# The project's own C++ sources (as git knows them) in the house format (.clang-format).
check-format:
	$(DEPS) lint
	git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
	@echo "check-format: every C++ source is formatted"

# clang-tidy with the checks of .clang-tidy over the release build's compilation database.
tidy:
	$(DEPS) lint
	cmake --preset release >/dev/null
	tools/tidy.sh build/release $(JOBS)

# The Debian package of this tree, with the board data of board.cmake: build/deb/bbstro_<version>_<arch>.deb.
# ARCH=arm64 or ARCH=armhf cross-builds that architecture's package (its multiarch libraries
# and qemu-user from tools/install-deps.sh ARCH). BOARD=FILE: with a board file's values over
# board.cmake's (make deb BOARD=board.toml).
ARCH ?=
BOARD ?=
deb:
	$(DEPS) $(or $(ARCH),deb)
	tools/make-deb.sh $(if $(ARCH),--arch $(ARCH)) $(if $(BOARD),--board "$(BOARD)") build/deb

# The Windows programs, cross-built with mingw-w64 and SDL2/giflib/libpng from Debian's
# source packages (built once into build/windows-deps), zipped into build/windows/.
# The icon is cut from a frame drawn by the host's bbstro-record, hence `record` first.
windows: $(RECORDER)
	$(DEPS) windows
	tools/build-windows-deps.sh build/windows-deps
	cmake --preset windows
	cmake --build --preset windows -j $(JOBS)

clean:
	rm -rf build
