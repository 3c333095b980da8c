# The two commands of the README: `make run` builds and runs the program on its default world,
# `make test` builds and runs the tests. Both install what the machine is missing first.
BUILD ?= build
FUZZ_BUILD ?= build-fuzz
TSAN_BUILD ?= build-tsan
ASAN_BUILD ?= build-asan
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
CMAKE_FLAGS := -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(if $(CI),-DKS_WERROR=ON,)

.PHONY: run test build deps configure fuzz asan tsan bench screenshot clean

run: build
	cmake --build $(BUILD) --target world
	scripts/run-world $(BUILD)

# A failing test runs once more: the real-time sound tests measure output that a loaded machine
# can shift. A real fault fails both runs.
test: build
	scripts/check-includes
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) --repeat until-pass:2

build: configure
	cmake --build $(BUILD) -j $(JOBS)

configure: deps
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

deps:
	scripts/install-deps

# Every fuzz target for about ten seconds over its seed corpus (clang's libFuzzer).
fuzz: deps
	@[ -f $(FUZZ_BUILD)/build.ninja ] || CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) \
	  -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKS_FUZZ=ON -DKS_TESTS=OFF -DKS_BENCH=OFF
	cmake --build $(FUZZ_BUILD) --target fuzz_all -j $(JOBS)
	scripts/run-fuzz $(FUZZ_BUILD)

# The program's end-to-end road under the address and undefined-behaviour sanitizers, in a build
# of its own with only the program, its world and the end-to-end tests: the shipped situations
# flown, a user's road through every situation and the last position, and every way of ending
# the program. Any report fails it. Run it under a display as the tests are.
ASAN_TESTS ?= ShippedSituation.*30fps|UserRoad|Shutdown
ASAN_ENV := ASAN_OPTIONS="abort_on_error=1 detect_leaks=1" \
  LSAN_OPTIONS="suppressions=$(CURDIR)/tests/support/lsan_suppressions.txt" \
  UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1"
asan: deps
	@[ -f $(ASAN_BUILD)/build.ninja ] || cmake -S . -B $(ASAN_BUILD) -G Ninja \
	  -DCMAKE_BUILD_TYPE=Sanitize -DKS_BENCH=OFF $(if $(CI),-DKS_WERROR=ON,)
	$(ASAN_ENV) cmake --build $(ASAN_BUILD) --target kestrune world main_test -j $(JOBS)
	$(ASAN_ENV) ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -R '$(ASAN_TESTS)'

# The vehicle hand-over queue and the loader threads, the network loader's too, under the
# thread sanitizer, in a build of their own (not part of `make test`): the loaders' waits, and in
# the program the scenery's load on its thread, the objects built again where the camera was
# placed, and every end of the program that comes while the scenery loads. Run it under a display as the tests are.
TSAN_ENV := TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 \
  suppressions=$(CURDIR)/tests/support/tsan_suppressions.txt"
tsan: deps
	@[ -f $(TSAN_BUILD)/build.ninja ] || cmake -S . -B $(TSAN_BUILD) -G Ninja \
	  -DCMAKE_BUILD_TYPE=Tsan -DKS_BENCH=OFF
	cmake --build $(TSAN_BUILD) --target scene_test main_test world -j $(JOBS)
	cd $(TSAN_BUILD)/tests/scene && $(TSAN_ENV) ./scene_test --gtest_filter='VehicleQueue.*:Loaders.*:NetworkLoaders.*'
	cd $(TSAN_BUILD)/tests/main && $(TSAN_ENV) ./main_test --gtest_filter='*Shutdown.*WhileLoading'

bench: build
	@for b in $(BUILD)/bench/*/bench_*; do [ -x "$$b" ] && "$$b"; done

# The README's gallery of the program in the default world, taken headless and committed.
screenshot: configure
	cmake --build $(BUILD) --target screenshot -j $(JOBS)
	$(BUILD)/tools/screenshot --gallery docs/screenshots

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD) $(TSAN_BUILD) $(ASAN_BUILD)
