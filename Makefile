# The two commands of the README: `make demo` and `make test`.
BUILD := build
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")
DEMO_DRIVE := $(BUILD)/demo-drive

.PHONY: all build demo test bench setup clean

all: build

setup:
	@scripts/setup

$(BUILD)/CMakeCache.txt: | setup
	cmake -S . -B $(BUILD) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=Release

build: setup $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD)

# Runs actrep on a copy of the bundled example drive and prints the report it wrote.
demo: build
	rm -rf $(DEMO_DRIVE)
	cp -R examples/drive $(DEMO_DRIVE)
	mkdir -p $(DEMO_DRIVE)/WC30/DISP
	ACTREP_ROOT=$(DEMO_DRIVE) $(BUILD)/actrep
	@echo "--- $(DEMO_DRIVE)/WC30/DISP/HELLO9.BBS ---"
	@cat $(DEMO_DRIVE)/WC30/DISP/HELLO9.BBS | tr -d '\r'

test: build
	ctest --test-dir $(BUILD) --output-on-failure

# Times actrep against wc -l, grep -F, awk and the item-by-item build on a generated log.
# SIZE (default 1G), RUNS (5) and SLOW_RUNS (3) may be given: make bench SIZE=256M
SIZE ?= 1G
RUNS ?= 5
SLOW_RUNS ?= 3
bench: build
	SIZE=$(SIZE) RUNS=$(RUNS) SLOW_RUNS=$(SLOW_RUNS) sh bench/run_bench.sh $(BUILD)

clean:
	rm -rf $(BUILD)
