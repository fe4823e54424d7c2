# Set-up and build entry points. Every target first makes sure the Debian packages are there.
JOBS ?= $(shell nproc)
SAMPLE ?= resources/sample.png

.PHONY: deps build test run install fuzz bench clean format
PREFIX ?= /usr/local

deps:
	@tools/install-deps

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DRAVLO_TESTS=OFF
	cmake --build build -j$(JOBS)

# Tests run against a sanitizer build (AddressSanitizer + UndefinedBehaviorSanitizer).
test: deps
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAVLO_SANITIZE=ON -DRAVLO_TESTS=ON
	cmake --build build-test -j$(JOBS)
	cd build-test && ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan-suppressions.txt \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j$(JOBS) --timeout 600

# Opens Ravlo on the sample image; without a display it says so and shows the image's facts.
run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then build/ravlo $(SAMPLE); \
	else echo "No display: start Ravlo on a desktop (or under xvfb-run) with build/ravlo $(SAMPLE)"; \
	  build/ravlo-cli info $(SAMPLE); fi

# Installs the programs, the manual page, the desktop entry and the application icon.
install: build
	cmake --install build --prefix $(PREFIX)

# Fuzzes every target for FUZZ_SECONDS each (libFuzzer, clang).
FUZZ_SECONDS ?= 60
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAVLO_FUZZ=ON -DRAVLO_TESTS=OFF
	cmake --build build-fuzz -j$(JOBS)
	@for t in build-fuzz/fuzz/fuzz_*; do \
	  [ -f "$$t" ] && [ -x "$$t" ] || continue; \
	  name=$$(basename $$t); mkdir -p build-fuzz/corpus/$$name; \
	  echo "== $$name"; $$t -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=4096 -timeout=10 \
	    build-fuzz/corpus/$$name fuzz/corpus/$${name#fuzz_} || exit 1; \
	done

bench: build
	cmake -S . -B build -DRAVLO_BENCH=ON
	cmake --build build -j$(JOBS)
	bench/run-codecs.sh build
	build/bench/redraw_bench

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build build-test build-fuzz
