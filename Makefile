# Front door: `make run` builds and starts virn (simulated adapter),
# `make test` builds and runs the test suite. Both install what they need.
BUILD ?= build
JOBS ?= $(shell nproc)
ARGS ?=

.PHONY: all bootstrap build run test bench install clean

all: build

bootstrap:
	@scripts/bootstrap

build: bootstrap
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/virn $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	$(BUILD)/virn_bench

install: build
	cmake --install $(BUILD)

clean:
	rm -rf $(BUILD)
