# The two commands of the README, `make demo` and `make test`, and `make package`.
BUILD := build
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")
DEMO_DRIVE := $(BUILD)/demo-drive

.PHONY: all build demo test package setup clean

all: build

setup:
	@scripts/setup

$(BUILD)/CMakeCache.txt: | setup
	cmake -S . -B $(BUILD) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=Release

build: setup $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD)

# Runs actrep on a copy of the bundled example drive and shows the report it wrote as the
# board's callers see it.
demo: build
	rm -rf $(DEMO_DRIVE)
	cp -R examples/drive $(DEMO_DRIVE)
	mkdir -p $(DEMO_DRIVE)/WC30/DISP
	ACTREP_ROOT=$(DEMO_DRIVE) $(BUILD)/actrep
	@$(BUILD)/actrep-view --bbs "Example BBS" --sysop "The Sysop" $(DEMO_DRIVE)/WC30/DISP/HELLO9.BBS
	@echo "(the report $(DEMO_DRIVE)/WC30/DISP/HELLO9.BBS, shown by $(BUILD)/actrep-view)"

test: build
	ctest --test-dir $(BUILD) --output-on-failure

# A Debian package of the programs, their manual pages and the nightly jobs, in $(BUILD)/.
package: build
	cmake --build $(BUILD) --target package

clean:
	rm -rf $(BUILD)
