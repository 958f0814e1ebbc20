# Thin wrapper over CMake presets. PRESET=debug or PRESET=asan for other builds.
PRESET ?= release
BUILD_DIR := $(if $(filter release,$(PRESET)),build,build-$(PRESET))
TRAPSPEED := $(BUILD_DIR)/src/app/trapspeed

.PHONY: deps configure build test play bench format clean

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET)

test: build
	@ctest --preset $(PRESET)

play: build
	@$(TRAPSPEED) play

bench: build
	@scripts/run-benchmarks.sh $(BUILD_DIR)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	@rm -rf $(BUILD_DIR)
