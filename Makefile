# Entry points: `make test` installs what is needed, builds and runs every test.
# The builds are the presets of CMakePresets.json (`cmake --preset NAME`), each
# in its own folder: build (release), build-dev, build-asan, build-fuzz,
# build-win. The folder names below are those of the presets, not settings.
BUILD_DIR := build
DEV_DIR   := build-dev
ASAN_DIR  := build-asan
WIN_DIR   := build-win
FUZZ_DIR  := build-fuzz
$(foreach v,BUILD_DIR DEV_DIR ASAN_DIR WIN_DIR FUZZ_DIR,$(if $(filter command line,$(origin $(v))),\
  $(error $(v) is the binaryDir of a preset in CMakePresets.json; change it there)))
WINE      ?= /usr/lib/wine/wine64
WIN_TEST_JOBS ?= $(shell echo $$(( $(JOBS) * 2 )))
JOBS      ?= $(shell nproc)

.PHONY: all deps configure build test run run-build dev windows package release bench asan fuzz fuzz-campaign \
  format clean

all: build

deps:
	scripts/install-deps

configure: deps
	cmake --preset release

build: configure
	cmake --build --preset release -j $(JOBS)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)
	$(MAKE) windows

# Everything in Debug with warnings as errors (build-dev/); not part of
# `make test`.
dev: deps
	cmake --preset dev
	cmake --build --preset dev -j $(JOBS)

# The stand-in portal in demo mode and the agent paired to it; results land
# in demo-out/. Ctrl-C stops both.
# Only what it runs is built: the window program (with the agent it starts)
# and the stand-in portal and printers, not the tests and benchmarks.
run: run-build
	scripts/run-demo $(BUILD_DIR) demo-out

run-build: configure
	cmake --build --preset run -j $(JOBS)

# The whole program cross-built for Windows with mingw-w64 against a prefix
# of the Windows libraries (KAMURO_WINDOWS_DEPS, else ../shared/windows-deps
# beside the checkout; without either, scripts/build-windows-deps makes one
# in WINDOWS_DEPS_CACHE, which takes an hour or more); its tests run under
# Wine (build-win/). The Wine prefix is made first (about 15 s the first
# time) so that the test runs do not race to create it; the tests run in one
# Wine session (scripts/wine-session). A Qt test program spends about 1.5 s
# starting under Wine, waiting rather than computing, so the tests run
# WIN_TEST_JOBS at a time. A test program that Wine fails to start (it ends
# at once, without a line of output: seen once in about 1,700 starts here) is
# run once more; a test that fails by itself fails both times.
WINDOWS_DEPS_CACHE ?= $(HOME)/.cache/kamuro/windows-deps
KAMURO_WINDOWS_DEPS ?= $(firstword $(wildcard $(abspath $(CURDIR)/../shared/windows-deps)) $(WINDOWS_DEPS_CACHE))
export KAMURO_WINDOWS_DEPS
windows: deps
	test -f "$(KAMURO_WINDOWS_DEPS)/lib/cmake/Qt6/Qt6Config.cmake" || scripts/build-windows-deps "$(KAMURO_WINDOWS_DEPS)"
	cmake --preset windows-cross
	WINEDEBUG=-all $(WINE) cmd /c exit
	cmake --build --preset windows-cross -j $(JOBS)
	scripts/wine-session $(WINE) ctest --test-dir $(WIN_DIR) --output-on-failure -j $(WIN_TEST_JOBS) --repeat until-pass:2

# The Debian package kamuro-cex_{version}_amd64.deb in $(BUILD_DIR)/.
package: build
	cd $(BUILD_DIR) && cpack

# A signed release in $(RELEASE_DIR)/: the Linux program, the .deb and, when
# WINDOWS_INSTALLER names it (build-win/kamuro-cex-setup-*.exe), the setup
# program, each with its minisign signature, and the update manifest
# latest.json. KAMURO_RELEASE_KEY names the minisign secret key; it must be
# the secret half of the key built into the program. RELEASE_URL defaults to
# the folder of the manifest address built into the program.
RELEASE_DIR ?= release
release: package
	scripts/release --build $(BUILD_DIR) --out $(RELEASE_DIR) \
	  $(if $(RELEASE_URL),--base-url "$(RELEASE_URL)") \
	  $(if $(WINDOWS_INSTALLER),--windows "$(WINDOWS_INSTALLER)")

bench: build
	$(BUILD_DIR)/bench/kamuro_bench_render --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
	$(BUILD_DIR)/bench/kamuro_bench_printer --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
	for lang in zpl tspl ezpl; do $(BUILD_DIR)/bench/kamuro_printer_memory $$lang; done
	for lang in zpl tspl ezpl; do QT_QPA_PLATFORM=offscreen $(BUILD_DIR)/bench/kamuro_preview_memory $$lang; done
	$(BUILD_DIR)/bench/kamuro_bench_host --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
	$(BUILD_DIR)/bench/kamuro_bench_engine --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
	$(BUILD_DIR)/bench/kamuro_bench_printer_status --benchmark_repetitions=10 --benchmark_report_aggregates_only=true

asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --test-dir $(ASAN_DIR) --output-on-failure -j $(JOBS)

# The fuzz targets as libFuzzer programs (clang, AddressSanitizer,
# UndefinedBehaviorSanitizer); `make test` replays their corpora without them.
fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)

# Every target for 10 million executions or 30 minutes, merged into the
# committed corpora; FUZZ_ARGS passes options (--seconds 300, a target name).
fuzz-campaign: fuzz
	scripts/fuzz-campaign --build $(FUZZ_DIR) $(FUZZ_ARGS)

# Formats every C++ source with .clang-format (scripts/format-check lists
# what differs).
format:
	scripts/format-check --apply

clean:
	rm -rf $(BUILD_DIR) $(DEV_DIR) $(ASAN_DIR) $(WIN_DIR) $(RELEASE_DIR) $(FUZZ_DIR)
