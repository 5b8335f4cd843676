# The two set-up commands are `make demo` and `make check`; each installs what
# is missing, configures and builds with CMake into build/, and runs.

# Only what a user needs on the console: no "Entering directory" line from
# each make that cmake --build starts below this one.
MAKEFLAGS += --no-print-directory

BUILD ?= build
JOBS  ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps build demo check check-zlib check-large check-oorexx bench fuzz check-asan check-tsan check-i386 \
        libraries package check-package install uninstall clean \
        windows-deps windows check-windows package-windows bench-windows

all: build

deps:
	@scripts/install-deps.sh test

build: deps
	cmake -S . -B $(BUILD) -DBUILD_TESTING=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

# make demo [FILE=path]: builds the libraries alone, then round trips of a
# file and a string through both packages.
demo:
	@JOBS=$(JOBS) scripts/demo.sh '$(subst ','\'',$(BUILD))' '$(subst ','\'',$(FILE))'

check: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# make check-zlib: the whole suite on zlib alone (-DREXXGZ_FAST_ENGINES=OFF)
# in build-zlib/, so that the zlib path stays tested where the fast engines
# are found.
check-zlib: deps
	cmake -S . -B build-zlib -DBUILD_TESTING=ON $(CMAKE_FLAGS) -DREXXGZ_FAST_ENGINES=OFF
	cmake --build build-zlib -j $(JOBS)
	ctest --test-dir build-zlib --output-on-failure -j $(JOBS)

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
	@scripts/install-deps.sh bench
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

# make install and make package: what building the libraries needs, and the
# two libraries alone, no test.  A build folder that make check has set up
# keeps its tests configured; a new one is configured without them.
libraries:
	@scripts/install-deps.sh build
	cmake -S . -B $(BUILD) $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DBUILD_TESTING=OFF $(CMAKE_FLAGS))
	cmake --build $(BUILD) --target kovalt tamwick -j $(JOBS)

package: libraries
	@scripts/install-deps.sh package
	cd $(BUILD) && cpack -G DEB

# make check-package: the .deb of make package checked by lintian (installed
# first: it is large), which must find no error and no warning that the
# package's lintian-overrides do not explain.
check-package: package
	@scripts/check-package.sh $(BUILD)

# The manifest is kept apart: every later install into a staging folder
# (make package, the install tests) writes install_manifest.txt anew.
install: libraries
	cmake --install $(BUILD)
	cp $(BUILD)/install_manifest.txt $(BUILD)/installed_files.txt

uninstall:
	@scripts/uninstall.sh $(BUILD)/installed_files.txt

# Windows DLLs, cross-compiled with mingw-w64 into $(BUILD)/windows-ARCH/bin.
# check-windows runs their tests under wine (a prefix in $(BUILD)/wine): the
# test programs against our test host, and the REXX-level tests under Regina
# 3.9.5 for Windows, built once per build folder from REGINA_WINDOWS_SOURCES
# into $(BUILD)/regina-windows, and compared with Regina for Linux and the
# Linux libraries of $(BUILD)/linux-reference, built on zlib alone.  Wine
# starts many programs at once unreliably: WINE_JOBS tests at a time, in a
# session of the prefix that scripts/wine-prefix.sh starts and keeps
# between them.
# package-windows makes $(BUILD)/windows-ARCH/rexx-gzip-VERSION-windows-ARCH.zip.
WINDOWS_ARCHES := x86_64 i686
REGINA_WINDOWS_SOURCES ?= ../shared/regina-windows
WINE_JOBS ?= 4
windows_configure = cmake -S . -B $(BUILD)/windows-$(1) \
	-DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/$(1)-w64-mingw32.cmake $(2)

windows-deps:
	@scripts/install-deps.sh windows

windows: windows-deps
	$(foreach a,$(WINDOWS_ARCHES),$(call windows_configure,$(a),-DWINDOWS_TESTS=OFF) && \
	  cmake --build $(BUILD)/windows-$(a) -j $(JOBS) &&) true

check-windows: windows-deps
	@scripts/wine-prefix.sh $(BUILD)/wine
	@JOBS=$(JOBS) scripts/build-regina-windows.sh $(REGINA_WINDOWS_SOURCES) $(BUILD)/regina-windows
	cmake -S . -B $(BUILD)/linux-reference -DBUILD_TESTING=OFF -DREXXGZ_FAST_ENGINES=OFF
	cmake --build $(BUILD)/linux-reference -j $(JOBS) --target kovalt tamwick
	$(foreach a,$(WINDOWS_ARCHES),$(call windows_configure,$(a),-DWINDOWS_TESTS=ON \
	  -DWINE_PREFIX=$(abspath $(BUILD)/wine) \
	  -DREGINA_WINDOWS_DIR=$(abspath $(BUILD)/regina-windows/$(a)) \
	  -DLINUX_LIBRARY_DIR=$(abspath $(BUILD)/linux-reference/lib)) && \
	  cmake --build $(BUILD)/windows-$(a) -j $(JOBS) && \
	  scripts/wine-prefix.sh $(BUILD)/wine && \
	  ctest --test-dir $(BUILD)/windows-$(a) --output-on-failure -j $(WINE_JOBS) -LE linux_only &&) true

# make bench-windows: the time of one call of kvtInflateFile and of
# kvtInflateString, the DLLs under Regina for Windows in wine against the
# Linux build of $(BUILD) under Regina for Linux, on the same files in one
# run (bench/windows.sh); the table also goes to $(BUILD)/bench/windows.csv.
bench-windows: build windows
	@scripts/wine-prefix.sh $(BUILD)/wine
	@JOBS=$(JOBS) scripts/build-regina-windows.sh $(REGINA_WINDOWS_SOURCES) $(BUILD)/regina-windows
	@bench/windows.sh $(BUILD) $(BUILD)/regina-windows $(BUILD)/wine

package-windows: windows
	$(foreach a,$(WINDOWS_ARCHES),(cd $(BUILD)/windows-$(a) && cpack) &&) true

clean:
	rm -rf $(BUILD) build-zlib build-asan build-tsan build-fuzz build-oorexx build-i386
