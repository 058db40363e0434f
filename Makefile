# The two commands a newcomer needs: `make run` and `make test`. Both install what is missing first.
SHELL := /bin/bash
.DEFAULT_GOAL := test

# Debian 12 packages the build, the tests and the programs need.
PACKAGES := cmake ninja-build g++ ccache pkg-config clang libclang-rt-14-dev \
	libgtest-dev libgmock-dev libbenchmark-dev \
	qt6-base-dev qt6-svg-dev qt6-translations-l10n libcurl4-openssl-dev libzip-dev libpugixml-dev libsqlite3-dev libsodium-dev libcpp-httplib-dev nlohmann-json3-dev \
	fonts-noto-cjk fonts-liberation2 fonts-dejavu-core \
	tinyproxy microsocks dante-server dpkg-dev file

JOBS ?= 2
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := true

.PHONY: run deps build package test test-main test-asan test-asan-ui test-tsan test-fuzz fuzz-long bench screenshots format clean

deps:
	@missing=$$(for p in $(PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing: $$missing"; \
	  $(SUDO) apt-get update -q && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -q $$missing; \
	fi

build: deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build build -j $(JOBS)

# An installable .deb of the programs, the shipped data and the help pages, in build/.
package: build
	cmake --build build --target package

# Builds, starts the local quote service and the client on a demo data root (build/demo).
run: build
	tools/demo/run.sh build

test-main: build
	ctest --test-dir build --output-on-failure -j $(JOBS)

# The quote service of the main build, for core-only test runs that talk to it.
QUOTED := $(CURDIR)/build/tools/quoted/sorvik-quoted

# The core's tests again under AddressSanitizer and UBSan.
test-asan: build
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSORVIK_CORE_ONLY=ON -DSORVIK_SANITIZE=ON
	cmake --build build-asan -j $(JOBS)
	SORVIK_QUOTED=$(QUOTED) ctest --test-dir build-asan --output-on-failure -j $(JOBS)

# Every test, the Qt windows included, under AddressSanitizer and UBSan. A cold build of the whole UI so
# takes far longer than make test may, so it is a target of its own.
test-asan-ui: build
	cmake -S . -B build-asan-ui -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSORVIK_SANITIZE=ON
	cmake --build build-asan-ui -j $(JOBS)
	QT_QPA_PLATFORM=offscreen ctest --test-dir build-asan-ui --output-on-failure -j $(JOBS)

# The data center's tests under ThreadSanitizer: readers on the test thread, payloads on the worker.
test-tsan: build
	cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORVIK_CORE_ONLY=ON -DSORVIK_TSAN=ON
	cmake --build build-tsan -j $(JOBS) --target test_datacenter
	SORVIK_QUOTED=$(QUOTED) TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan -R '^(DataCenter|Quoted|Request|Groups)' --output-on-failure -j $(JOBS)

# A short run of every fuzz target, when clang is there.
test-fuzz: deps
	@if command -v clang++ >/dev/null; then \
	  CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORVIK_CORE_ONLY=ON -DSORVIK_FUZZ=ON && \
	  cmake --build build-fuzz -j $(JOBS) && \
	  ctest --test-dir build-fuzz --output-on-failure -j $(JOBS); \
	else echo "clang++ not found: fuzz targets skipped"; fi

# Every fuzz target for FUZZ_SECONDS (default 300) each, from its seeds and what earlier runs found.
FUZZ_SECONDS ?= 300
fuzz-long: deps
	CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORVIK_CORE_ONLY=ON -DSORVIK_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS)
	@set -e; for target in build-fuzz/fuzz/fuzz_*; do \
	  [ -x "$$target" ] || continue; name=$$(basename $$target); \
	  echo "== $$name for $(FUZZ_SECONDS) s"; \
	  mkdir -p build-fuzz/fuzz/corpus/$$name; \
	  seeds=$$([ -d fuzz/corpus/$$name ] && echo $(CURDIR)/fuzz/corpus/$$name || true); \
	  (cd build-fuzz/fuzz && ./$$name -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=2048 -timeout=10 \
	    corpus/$$name $$seeds ); \
	done

test: test-main test-asan test-fuzz

bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSORVIK_BENCH=ON -DBUILD_TESTING=OFF
	cmake --build build-bench -j $(JOBS)
	@for b in build-bench/bench/bench_*; do echo "== $$b"; $$b; done

# Charts, chart windows, the quote table, the main window, the ranking board and the information windows
# from the local quote service, as PNGs in build/screenshots/; the main window, the K-line chart and the quote
# table also at device-pixel ratio 2 (*@2x.png)
screenshots: build
	QT_QPA_PLATFORM=offscreen SORVIK_SOURCE_DIR=$(CURDIR) build/tests/charts/test_charts --gtest_filter='*Screenshots.*'
	QT_QPA_PLATFORM=offscreen SORVIK_SOURCE_DIR=$(CURDIR) build/tests/shell/test_shell --gtest_filter='Screenshots*'
	QT_QPA_PLATFORM=offscreen SORVIK_SOURCE_DIR=$(CURDIR) build/tests/infoui/test_infoui --gtest_filter='Screenshots*'
	QT_QPA_PLATFORM=offscreen SORVIK_SOURCE_DIR=$(CURDIR) build/tests/reportsui/test_reportsui --gtest_filter='Screenshots*'
	QT_QPA_PLATFORM=offscreen SORVIK_SOURCE_DIR=$(CURDIR) build/tests/accountsui/test_accountsui --gtest_filter='Screenshots*'
	QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=2 SORVIK_SOURCE_DIR=$(CURDIR) build/tests/hidpi/test_hidpi --gtest_filter='HighDpi.*Resolution'
	@ls -1 build/screenshots/*.png

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build build-asan build-tsan build-fuzz build-bench
