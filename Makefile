# The two set-up commands are `make demo` and `make check`; each installs what
# is missing, configures and builds with CMake into build/, and runs.

BUILD ?= build
JOBS  ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps build demo check check-large check-oorexx bench fuzz check-asan check-tsan check-i386 package install uninstall clean

all: build

deps:
	@scripts/install-deps.sh test

build: deps
	cmake -S . -B $(BUILD) -DBUILD_TESTING=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

# make demo [FILE=path]: builds the libraries alone, then round trips of a
# file and a string through both packages.
demo:
	@JOBS=$(JOBS) scripts/demo.sh $(BUILD) $(FILE)

check: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# make check-large: data past 4 GiB (over a minute, some 7 GB of memory); not
# part of make check or CI.
check-large: build
	cmake --build $(BUILD) --target reliability_large -j $(JOBS)
	$(BUILD)/bin/reliability_large

# make check-oorexx [OOREXX_SRC=path/to/oorexx-5.3.0-src.tar.gz]: the REXX-level
# tests under ooRexx: the one on PATH, or one built from OOREXX_SRC into build/oorexx.
check-oorexx: deps
	@OOREXX_SRC="$(OOREXX_SRC)" JOBS="$(JOBS)" scripts/check-oorexx.sh

bench: build
	@bench/run.sh $(BUILD)

fuzz: deps
	@fuzz/run.sh $(FUZZ_SECONDS)

check-asan: deps
	@scripts/check-sanitized.sh address

check-tsan: deps
	@scripts/check-sanitized.sh thread

# The suite in a 32-bit x86 build under a 32-bit regina (adds the i386
# architecture to dpkg once: root or sudo).
check-i386:
	@JOBS=$(JOBS) scripts/check-i386.sh

package: build
	cd $(BUILD) && cpack -G DEB

# The manifest is kept apart: every later install into a staging folder
# (make package, the install tests) writes install_manifest.txt anew.
install: build
	cmake --install $(BUILD)
	cp $(BUILD)/install_manifest.txt $(BUILD)/installed_files.txt

uninstall:
	@scripts/uninstall.sh $(BUILD)/installed_files.txt

clean:
	rm -rf $(BUILD) build-asan build-tsan build-fuzz build-oorexx build-i386
