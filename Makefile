# Front door: make run | make test | make bench
BUILD ?= build
JOBS ?= $(shell nproc)
# ccache, when present, shares compiled objects between checkouts.
CCACHE := $(shell command -v ccache 2>/dev/null)
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: deps configure build run test bench screenshots sanitize clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(if $(CCACHE),-DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE)) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@bash scripts/run.sh $(BUILD)/src/trevalon

test: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: build
	@bash bench/run.sh $(BUILD)

screenshots: build
	@bash scripts/screenshots.sh shots

# Every test again under the address and undefined-behaviour sanitizers.
sanitize: deps
	@cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTREVALON_SANITIZE=ON -DTREVALON_BENCH=OFF >/dev/null
	@cmake --build build-asan -j $(JOBS)
	@cd build-asan && ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# A Debian package of the program: $(BUILD)/trevalon_<version>_<arch>.deb
.PHONY: package
package: configure
	@cmake --build $(BUILD) -j $(JOBS) --target trevalon trevalon_icons
	@cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD)
