# The two commands of the README, `make demo` and `make test`, `make install` and
# `make uninstall`, and `make package`; for CI also `make sanitize`, `make tsan` and
# `make fuzz`.
BUILD := build
# A second build, with clang, AddressSanitizer, UndefinedBehaviorSanitizer and the fuzz target.
ASAN_BUILD := build-asan
# A third, with clang and ThreadSanitizer, for the tests of the scan on several threads.
TSAN_BUILD := build-tsan
# The cross build for aarch64 (make aarch64-test).
AARCH64_BUILD := build-aarch64
FUZZ_SECONDS := 60
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")
# The compiler of $(BUILD): clang++ when it is installed (its code scans the log about 10%
# faster than GCC 12's), else the system's c++. `make CXX_COMPILER=g++ BUILD=build-gcc test`
# builds and tests with another one. (A build directory keeps the compiler it was configured
# with: `make clean` first to change it in place.)
CXX_COMPILER ?=
DEMO_DRIVE := $(BUILD)/demo-drive

# The Windows build: actrep.exe and actrep-view.exe, cross-compiled with mingw-w64 and tested
# under wine in a prefix of the build's own (make windows-test).
WINDOWS_BUILD := build-windows

.PHONY: all build programs demo test sanitize tsan fuzz fuzz-campaign bench bench-long-lines \
  package setup setup-programs clean

all: build

# Everything the suite, the packages and the checks need; or only what the two programs need.
setup:
	@scripts/setup
setup-programs:
	@scripts/setup --programs

# Configures $(BUILD), with any further cmake options given after it.
configure = compiler="$(CXX_COMPILER)"; \
	if [ -z "$$compiler" ] && command -v clang++ >/dev/null 2>&1; then compiler=clang++; fi; \
	cmake -S . -B $(BUILD) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=Release \
	  $${compiler:+-DCMAKE_CXX_COMPILER=$$compiler}
# A tree that `make programs` configured for the two programs alone (it holds this file).
PROGRAMS_ONLY := $(BUILD)/programs-only

# Everything: the programs, the tests, the benchmarks, the manual pages. A tree configured for
# the programs alone is configured anew, whole, and with clang++ when it is there now.
build: setup
	@if [ -f $(PROGRAMS_ONLY) ]; then \
	  echo "$(BUILD) holds the programs alone: configuring it for everything"; \
	  rm -rf $(BUILD)/CMakeCache.txt $(BUILD)/CMakeFiles $(PROGRAMS_ONLY); \
	fi
	@[ -f $(BUILD)/CMakeCache.txt ] || { $(configure); }
	cmake --build $(BUILD)

# What is installed alone: actrep, actrep-view, their manual pages and the changelog, with
# only the tools they need. A tree configured already is used as it is; a new one leaves out
# the tests and the benchmarks.
programs: setup-programs
	@[ -f $(BUILD)/CMakeCache.txt ] || { \
	  $(configure) -DACTREP_BUILD_TESTS=OFF -DACTREP_BUILD_BENCH=OFF && touch $(PROGRAMS_ONLY); }
	cmake --build $(BUILD) --target actrep actrep-view man_pages_gz changelog_gz

# Runs actrep on a copy of the bundled example drive and shows the report it wrote as the
# board's callers see it. It installs and builds only the programs.
demo: programs
	rm -rf $(DEMO_DRIVE)
	cp -R examples/drive $(DEMO_DRIVE)
	mkdir -p $(DEMO_DRIVE)/WC30/DISP
	ACTREP_ROOT=$(DEMO_DRIVE) $(BUILD)/actrep
	@$(BUILD)/actrep-view --bbs "Example BBS" --sysop "The Sysop" $(DEMO_DRIVE)/WC30/DISP/HELLO9.BBS
	@echo "(the report $(DEMO_DRIVE)/WC30/DISP/HELLO9.BBS, shown by $(BUILD)/actrep-view)"

# The suite on every processor (CTEST_PARALLEL_LEVEL, when set, or TEST_JOBS=n chooses
# another count). CTEST_ARGS go to ctest as they stand, after ours: ./test -R umask.
TEST_JOBS ?= $(or $(CTEST_PARALLEL_LEVEL),$(shell nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || echo 1))
CTEST_ARGS ?=
test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(TEST_JOBS) $(CTEST_ARGS)

# Installs what `cmake --install` installs: the programs, their manual pages and the nightly
# jobs (which name the program where this install puts it), below PREFIX (and below DESTDIR,
# for a staged install). scripts/installs keeps a record of each place installed into, in
# $(BUILD)/installs/: the files put there and the folders the install made. `make uninstall`
# removes every install recorded below the DESTDIR it is given (none: the real ones), or only
# the one of PREFIX when PREFIX is given; folders that were there before are left, as they
# may hold other programs' files.
PREFIX ?= /usr/local
DESTDIR ?=
.PHONY: install uninstall
install: programs
	@scripts/installs install "$(BUILD)" "$(PREFIX)" "$(DESTDIR)"

uninstall:
	@scripts/installs uninstall "$(BUILD)" \
	  "$(if $(filter command line,$(origin PREFIX)),$(PREFIX))" "$(DESTDIR)"

$(ASAN_BUILD)/CMakeCache.txt: | setup
	cmake -S . -B $(ASAN_BUILD) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DACTREP_SANITIZE=ON -DACTREP_FUZZ=ON

# The whole test suite on the sanitized build: any finding fails the test that made it.
sanitize: setup $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure

$(TSAN_BUILD)/CMakeCache.txt: | setup
	cmake -S . -B $(TSAN_BUILD) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DACTREP_TSAN=ON -DACTREP_BUILD_BENCH=OFF

# Every GoogleTest case (the label "unit") under ThreadSanitizer, so that a test that starts
# threads is checked wherever it stands: any data race fails the test that made it.
tsan: setup $(TSAN_BUILD)/CMakeCache.txt
	cmake --build $(TSAN_BUILD) --target actrep_tests
	TSAN_OPTIONS=halt_on_error=1 ctest --test-dir $(TSAN_BUILD) --output-on-failure -j $(TEST_JOBS) -L unit

# A bounded fuzz of whole runs and of the scan's paths, half of FUZZ_SECONDS each, from the
# seed corpus; what they find new goes to $(ASAN_BUILD)/fuzz-corpus and
# $(ASAN_BUILD)/scan-fuzz-corpus, never into the committed fuzz/corpus, and an input that
# fails to $(ASAN_BUILD)/crash-*.
fuzz: setup $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) --target whole_run_fuzzer scan_fuzzer
	mkdir -p $(ASAN_BUILD)/fuzz-corpus $(ASAN_BUILD)/scan-fuzz-corpus
	$(ASAN_BUILD)/whole_run_fuzzer -max_total_time=$$(($(FUZZ_SECONDS) / 2)) -max_len=8192 \
	  -dict=fuzz/keywords.dict -print_final_stats=1 -artifact_prefix=$(ASAN_BUILD)/ \
	  $(ASAN_BUILD)/fuzz-corpus fuzz/corpus
	$(ASAN_BUILD)/scan_fuzzer -max_total_time=$$(($(FUZZ_SECONDS) / 2)) -max_len=2048 \
	  -dict=fuzz/keywords.dict -print_final_stats=1 -artifact_prefix=$(ASAN_BUILD)/ \
	  $(ASAN_BUILD)/scan-fuzz-corpus fuzz/corpus

# A long campaign of both fuzz targets on every processor (fuzz/campaign.sh): FUZZ_HOURS
# (default 1) in all, FUZZ_JOBS processes at once (default all), FUZZ_TARGETS the targets and
# their shares of the time (e.g. "scan_fuzzer:19 whole_run_fuzzer:1"; default even), the
# corpora kept in $(ASAN_BUILD)/*-corpus from one campaign to the next; prints each target's
# totals.
FUZZ_HOURS ?= 1
fuzz-campaign: setup $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) --target whole_run_fuzzer scan_fuzzer
	FUZZ_HOURS=$(FUZZ_HOURS) sh fuzz/campaign.sh $(ASAN_BUILD)

# A Debian package of the programs, their manual pages and the nightly jobs, in $(BUILD)/:
# beside the programs' tools it needs dpkg-dev and file (for the libraries it depends on).
package: programs
	@scripts/setup --programs dpkg-dev file
	cmake --build $(BUILD) --target package

# Times actrep against wc -l, grep -F, awk and the item-by-item build on a generated log.
# SIZE (default 1G), RUNS (5) and SLOW_RUNS (3) may be given: make bench SIZE=256M
SIZE ?= 1G
RUNS ?= 5
SLOW_RUNS ?= 3
# Google Benchmark, for the benchmarks of the splitter and the matcher, is installed first when
# it is missing, and a build configured without it finds it then.
# The program is timed as built by clang (BUILD) and by GCC (GCC_BENCH_BUILD, the program alone),
# in the same rounds.
GCC_BENCH_BUILD := build-gcc-bench
# The goals are measured against the program as built from BASELINE (a commit), by clang and by
# GCC, in BASELINE_BUILD; the checkout's history must hold the commit (else the goals are left
# out).
BASELINE ?= 47ed73f
BASELINE_BUILD := build-baseline
bench: build
	@scripts/setup libbenchmark-dev
	cmake -S . -B $(BUILD) >/dev/null
	cmake --build $(BUILD)
	@if command -v g++ >/dev/null 2>&1; then \
	  cmake -S . -B $(GCC_BENCH_BUILD) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=Release \
	    -DCMAKE_CXX_COMPILER=g++ -DACTREP_BUILD_TESTS=OFF -DACTREP_BUILD_BENCH=OFF >/dev/null && \
	  cmake --build $(GCC_BENCH_BUILD) --target actrep; \
	fi
	@if git rev-parse -q --verify "$(BASELINE)^{commit}" >/dev/null 2>&1; then \
	  source=$(BASELINE_BUILD)/source-$(BASELINE); \
	  if [ ! -f $$source/CMakeLists.txt ]; then \
	    rm -rf $$source && mkdir -p $$source && git archive $(BASELINE) | tar -x -C $$source; \
	  fi; \
	  for compiler in clang++ g++; do \
	    command -v $$compiler >/dev/null 2>&1 || continue; \
	    cmake -S $$source -B $(BASELINE_BUILD)/$$compiler -G "$(GENERATOR)" \
	      -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=$$compiler \
	      -DACTREP_BUILD_TESTS=OFF -DACTREP_BUILD_BENCH=OFF >/dev/null && \
	    cmake --build $(BASELINE_BUILD)/$$compiler --target actrep || exit 1; \
	  done; \
	else \
	  echo "$(BASELINE) is not in this checkout's history: the goals are left out"; \
	fi
	SIZE=$(SIZE) RUNS=$(RUNS) SLOW_RUNS=$(SLOW_RUNS) GCC_ACTREP=$(GCC_BENCH_BUILD)/actrep \
	  BASE_ACTREP=$(BASELINE_BUILD)/clang++/actrep BASE_GCC_ACTREP=$(BASELINE_BUILD)/g++/actrep \
	  sh bench/run_bench.sh $(BUILD)

# The scan on one thread on logs whose items the length cap ends, beside a log of the board's
# kind; with OTHER=path/to/actrep, that program too, in turn: make bench-long-lines OTHER=...
LONG_SIZE ?= 256
bench-long-lines: build
	SIZE=$(LONG_SIZE) RUNS=$(RUNS) sh bench/long_lines.sh $(BUILD) $(OTHER)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) build-gcc $(GCC_BENCH_BUILD) $(BASELINE_BUILD) \
	  $(AARCH64_BUILD) $(WINDOWS_BUILD)

# Every C++ file of the project as the checked-in .clang-format lays it out (CI checks it;
# `make format` applies it).
CLANG_FORMAT ?= clang-format
.PHONY: format format-check
format-check:
	@command -v $(CLANG_FORMAT) >/dev/null 2>&1 || scripts/setup clang-format
	@git ls-files '*.cc' '*.h' | xargs $(CLANG_FORMAT) --dry-run -Werror
	@echo "format-check: every C++ file is laid out as .clang-format says"
format:
	@command -v $(CLANG_FORMAT) >/dev/null 2>&1 || scripts/setup clang-format
	git ls-files '*.cc' '*.h' | xargs $(CLANG_FORMAT) -i

# The README's two commands, ./demo and ./test, as a new user runs them on a fresh minimal
# Debian 12 (debootstrap, in a chroot under $(BUILD)/minimal-debian): they must install the
# tools, show the report and pass the suite. Needs root, debootstrap and the Debian mirror
# (skips without them) and takes several minutes.
.PHONY: minimal-debian-test
minimal-debian-test:
	@scripts/setup debootstrap
	@status=0; tests/minimal_debian.sh $(BUILD)/minimal-debian || status=$$?; \
	[ $$status -eq 0 ] || [ $$status -eq 77 ]

# The installed nightly jobs run by the real schedulers, outside the suite as they wait or boot
# a system; both need root and the build's programs. cron-test: the crontab line run by
# Debian's cron daemon in a namespace of its own, at the next minute boundary (up to 75 s; it
# installs cron). systemd-test: the unit and timer run by systemd booted in a container of a
# Debian 12 that debootstrap makes once in $(BUILD)/systemd-debian (it installs debootstrap and
# systemd-container, and skips without the Debian mirror or where systemd cannot boot).
.PHONY: cron-test systemd-test
cron-test: build
	@scripts/setup cron
	tests/cron_job.sh "$(CURDIR)" "$(abspath $(BUILD))"
systemd-test: build
	@scripts/setup debootstrap systemd-container
	@status=0; tests/systemd_job.sh "$(CURDIR)" "$(abspath $(BUILD))" $(BUILD)/systemd-debian || \
	  status=$$?; [ $$status -eq 0 ] || [ $$status -eq 77 ]

# The program and the GoogleTest suite cross-built for aarch64 (Debian's g++-aarch64-linux-gnu)
# and run under qemu-aarch64; the scripts' tests, which run the programs themselves, are left
# out there. Only this target installs the cross compiler and the emulator.
.PHONY: aarch64-test
$(AARCH64_BUILD)/CMakeCache.txt:
	@scripts/setup g++-aarch64-linux-gnu qemu-user
	cmake -S . -B $(AARCH64_BUILD) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DACTREP_BUILD_BENCH=OFF
aarch64-test: $(AARCH64_BUILD)/CMakeCache.txt
	cmake --build $(AARCH64_BUILD)
	ctest --test-dir $(AARCH64_BUILD) --output-on-failure -j 4

# The Windows build (Debian's g++-mingw-w64-x86-64-posix, run under wine): actrep.exe and
# actrep-view.exe. Only these targets install the cross compiler and wine.
.PHONY: windows windows-test windows-package
$(WINDOWS_BUILD)/CMakeCache.txt:
	@scripts/setup g++-mingw-w64-x86-64-posix wine wine64
	cmake -S . -B $(WINDOWS_BUILD) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DACTREP_LINUX_BUILD=$(abspath $(BUILD))

# Both on as many jobs as make test runs (TEST_JOBS, CTEST_PARALLEL_LEVEL, else every
# processor).
windows: $(WINDOWS_BUILD)/CMakeCache.txt
	cmake --build $(WINDOWS_BUILD) -j $(TEST_JOBS)

# The suite under wine, and the end-to-end runs of actrep.exe, whose reports are compared with
# those of the Linux build.
windows-test: windows build
	@# wine makes its prefix at its first start: once, before the tests start side by side.
	env WINEDEBUG=-all WINEPREFIX=$(abspath $(WINDOWS_BUILD))/wine-prefix wine cmd /c exit
	env WINEPREFIX=$(abspath $(WINDOWS_BUILD))/wine-prefix wineserver -w
	ctest --test-dir $(WINDOWS_BUILD) --output-on-failure -j $(TEST_JOBS)

# A .zip of both programs, the README, the licence and the nightly task, in $(WINDOWS_BUILD)/.
windows-package: windows
	cmake --build $(WINDOWS_BUILD) --target package
