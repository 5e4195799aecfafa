# Top-level commands. The CMake presets do the real work.
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 20
# `make install`: where the programs go (PREFIX) and the root they are copied under (DESTDIR, for
# packaging; empty installs for real).
PREFIX ?= /usr/local
DESTDIR ?=
# The folder of the game programs under PREFIX (the package uses games, as Debian does).
GAMESDIR ?= bin

.PHONY: all deps build test run game release install package bench fuzz mutation-sweep asan clean

all: build

deps:
	scripts/install-deps

build: deps
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS)

test: build
	QT_QPA_PLATFORM=offscreen ctest --preset dev -j $(JOBS)

release: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

# Only what playing needs (the CMake target `game`), so a fresh clone starts without building the
# tests and benchmarks.
game: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target game

run: game
	@if [ -x build/release/tessellon ]; then build/release/tessellon; \
	else echo "The game window is not built yet; the command-line tool is:"; \
	  build/release/tessellon-tool --help; fi

# The release build of what playing needs, installed under PREFIX (and DESTDIR).
install: deps
	cmake --preset release -DCMAKE_INSTALL_PREFIX=$(PREFIX) -DVN_GAMES_INSTALL_DIR=$(GAMESDIR)
	cmake --build --preset release -j $(JOBS) --target game
	DESTDIR=$(DESTDIR) cmake --install build/release

# The Debian package build/release/tessellon_<version>_<arch>.deb, installing to /usr.
package: deps
	cmake --preset release -DCMAKE_INSTALL_PREFIX=/usr -DVN_GAMES_INSTALL_DIR=games
	cmake --build --preset release -j $(JOBS) --target game
	cd build/release && cpack -G DEB

bench: release
	@for b in build/release/bench/*; do echo "== $$b"; $$b --benchmark_min_time=0.2; done
	bench/startup.sh build/release

asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	QT_QPA_PLATFORM=offscreen ctest --preset asan -j $(JOBS)

fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	scripts/run-fuzz $(FUZZ_SECONDS)

# Every record of the demo games mutated and loaded by the tool and by the game's start path,
# headless; reports signals, timeouts and peak memory. SWEEP_SECONDS=0 runs every case.
SWEEP_SECONDS ?= 300
mutation-sweep: build
	scripts/mutation-sweep --build build/dev --seconds $(SWEEP_SECONDS)

clean:
	rm -rf build
