# Thin wrapper over CMake presets. PRESET=debug or PRESET=asan for other builds.
PRESET ?= release
BUILD_DIR := $(if $(filter release,$(PRESET)),build,build-$(PRESET))
TRAPSPEED := $(BUILD_DIR)/src/app/trapspeed
# Compile jobs: one per core, capped by the memory available when the build starts (sanitizer
# builds need more per job). JOBS=N overrides.
JOB_MB := $(if $(filter release debug,$(PRESET)),2048,3072)
JOBS ?= $(shell scripts/build-jobs.sh $(JOB_MB))
FUZZ_SECONDS ?= 60
FUZZ_PARALLEL ?= 2

.PHONY: deps configure build test play bench format clean fuzz fuzz-run web serve web-test

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET) -j $(JOBS)

test: build
	@ctest --preset $(PRESET)
	@scripts/web-test.sh --if-installed

play: build
	@$(TRAPSPEED) play

bench: build
	@scripts/run-benchmarks.sh $(BUILD_DIR)

# libFuzzer targets (clang) in build-fuzz/fuzz/; fuzz-run runs each for FUZZ_SECONDS.
fuzz:
	@scripts/install-deps.sh --fuzz
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(shell scripts/build-jobs.sh 3072)

# The game in the browser (docs/web.md): `make web` builds build-web/, `make serve` serves it on
# http://127.0.0.1:8080, `make web-test` runs the browser tests.
web:
	@scripts/install-deps.sh --web
	@scripts/web-build.sh

serve:
	@scripts/web-serve.sh

web-test: web
	@scripts/web-test.sh

fuzz-run: fuzz
	@scripts/fuzz.sh $(FUZZ_SECONDS) $(FUZZ_PARALLEL)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	@rm -rf $(BUILD_DIR)
