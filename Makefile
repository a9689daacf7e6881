# Front door: make run | make test | make bench
BUILD ?= build
JOBS ?= $(shell nproc)
# ccache, when present, shares compiled objects between checkouts.
CCACHE := $(shell command -v ccache 2>/dev/null)
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: deps configure build run test bench screenshots sanitize sanitize-core fuzz clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(if $(CCACHE),-DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE)) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@bash scripts/run.sh $(BUILD)/src/cli/trevalon

test: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 300 -j $(JOBS)

bench: build
	@bash bench/run.sh $(BUILD)

screenshots: build
	@bash scripts/screenshots.sh shots

# Every test again under the address and undefined-behaviour sanitizers.
sanitize: deps
	@cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTREVALON_SANITIZE=ON -DTREVALON_BENCH=OFF >/dev/null
	@cmake --build build-asan -j $(JOBS)
	@cd build-asan && ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 300 -j $(JOBS)

# A Debian package of the program: $(BUILD)/trevalon_<version>_<arch>.deb
.PHONY: package
package: configure
	@cmake --build $(BUILD) -j $(JOBS) --target trevalon trevalon_icons
	@cd $(BUILD) && cpack -G DEB

# The core tests (no windows) under the sanitizers: quick enough for CI.
CORE_TESTS := data_tests graph_tests editor_tests examine_tests recipe_tests cli_tests apply_tests
sanitize-core: deps
	@cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTREVALON_SANITIZE=ON -DTREVALON_BENCH=OFF $(if $(CCACHE),-DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE)) >/dev/null
	@cmake --build build-asan -j $(JOBS) --target $(CORE_TESTS)
	@for t in $(CORE_TESTS); do \
	  LC_ALL=C.UTF-8 ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	    build-asan/tests/$$t --gtest_brief=1 || exit 1; \
	done

# Fuzz targets (clang, libFuzzer, address and undefined-behaviour
# sanitizers), FUZZ_SECONDS each, side by side.
FUZZ_SECONDS ?= 60
fuzz: deps
	@cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo $(if $(CCACHE),-DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE)) >/dev/null
	@cmake --build build-fuzz -j $(JOBS)
	@bash fuzz/run.sh build-fuzz $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD)
