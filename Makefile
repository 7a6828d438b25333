# Entry points: `make test` installs what is needed, builds and runs every test.
BUILD_DIR ?= build
ASAN_DIR  ?= build-asan
JOBS      ?= $(shell nproc)

.PHONY: all deps configure build test bench asan clean

all: build

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

bench: build
	$(BUILD_DIR)/bench/kamuro_bench_render --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
	$(BUILD_DIR)/bench/kamuro_bench_printer --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
	for lang in zpl tspl ezpl; do $(BUILD_DIR)/bench/kamuro_printer_memory $$lang; done
	$(BUILD_DIR)/bench/kamuro_bench_host --benchmark_repetitions=10 --benchmark_report_aggregates_only=true

asan: deps
	cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAMURO_SANITIZE=ON -DKAMURO_BUILD_BENCH=OFF
	cmake --build $(ASAN_DIR) -j $(JOBS)
	ctest --test-dir $(ASAN_DIR) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR)
