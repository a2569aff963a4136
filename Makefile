# Front door: `make` builds, `make test` installs what is missing, builds and
# runs every test, `make demo` runs the program against the local reference service.
# `make windows` cross-builds build-windows/dovrel.exe; `make windows-test` runs
# its tests under Wine (part of `make test`); `make lint` checks names and
# formatting (part of `make test`, after the Windows build, whose compile
# database the naming check of the Windows files reads).
BUILD ?= build
WINDOWS_BUILD ?= build-windows
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?= -DDOVREL_WERROR=ON

.PHONY: all configure test lint demo bench clean windows windows-test sanitize fuzz

all: configure
	cmake --build $(BUILD) -j $(JOBS)

configure:
	@command -v cmake >/dev/null || scripts/install-deps
	@test -f $(BUILD)/Makefile || cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

test:
	scripts/install-deps
	$(MAKE) all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) windows
	$(MAKE) lint
	$(MAKE) windows-test

# Naming (clang-tidy) on src/, tests/, bench/ and tools/, the Windows files
# among them from $(WINDOWS_BUILD)'s compile database when it is there, and
# formatting (clang-format) of every C++ file there.
lint: configure
	JOBS=$(JOBS) scripts/lint $(BUILD) $(WINDOWS_BUILD)

windows:
	@command -v x86_64-w64-mingw32-g++-posix >/dev/null || scripts/install-deps
	deps=$$(scripts/build-windows-deps) && cmake -S . -B $(WINDOWS_BUILD) \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DDOVREL_WINDOWS_DEPS=$$deps \
	  -DDOVREL_LINUX_BUILD_DIR=$(abspath $(BUILD)) -DDOVREL_BENCH=OFF \
	  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
	  $(CMAKE_FLAGS)
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

# The smoke suite needs the Linux build's reference service.
windows-test: windows configure
	cmake --build $(BUILD) --target dovrel-devserver -j $(JOBS)
	cd $(WINDOWS_BUILD) && ctest --output-on-failure -j $(JOBS)

# Every test again with AddressSanitizer and UndefinedBehaviorSanitizer on
# (not part of `make test`: a second full build), with clang-19 as `make
# fuzz` uses: its UBSan also catches float-to-integer conversions that
# overflow (float-cast-overflow), which GCC's lacks. Warnings stay warnings.
SANITIZE_BUILD ?= build-sanitize
SANITIZE_IGNORE = -fsanitize-ignorelist=$(CURDIR)/cmake/sanitize-ignore.txt
SANITIZE_FLAGS = -O1 -fno-omit-frame-pointer -fsanitize=address,undefined,float-cast-overflow \
  -fno-sanitize-recover=undefined,float-cast-overflow $(SANITIZE_IGNORE)
sanitize:
	@command -v clang++-19 >/dev/null || scripts/install-deps
	@test -f $(SANITIZE_BUILD)/CMakeCache.txt || cmake -S . -B $(SANITIZE_BUILD) -DDOVREL_WERROR=OFF \
	  -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19 \
	  -DDOVREL_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_C_FLAGS="$(SANITIZE_FLAGS)" -DCMAKE_CXX_FLAGS="$(SANITIZE_FLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined,float-cast-overflow"
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && ctest --output-on-failure -j $(JOBS)

# libFuzzer targets (fuzz/) with clang-19, AddressSanitizer and
# UndefinedBehaviorSanitizer; each runs FUZZ_SECONDS from its seed corpus
# (not part of `make test`). Debian's clang 14 cannot build this code:
# libstdc++ 12 hides std::expected from it.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 180
FUZZ_SANITIZERS = -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer \
  $(SANITIZE_IGNORE)
fuzz:
	@command -v clang++-19 >/dev/null || scripts/install-deps
	@test -f $(FUZZ_BUILD)/CMakeCache.txt || cmake -S . -B $(FUZZ_BUILD) \
	  -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DDOVREL_FUZZ=ON -DDOVREL_TESTS=OFF -DDOVREL_BENCH=OFF -DDOVREL_WERROR=OFF \
	  -DCMAKE_C_FLAGS="$(FUZZ_SANITIZERS)" -DCMAKE_CXX_FLAGS="$(FUZZ_SANITIZERS)"
	cmake --build $(FUZZ_BUILD) --target fuzz_targets -j $(JOBS)
	scripts/fuzz $(FUZZ_BUILD)/fuzz $(FUZZ_SECONDS)

# Quiet when nothing needs building: no "Entering directory" or "Built
# target" lines, only what was compiled and any error. UPSTREAM=URL answers
# with a real model (see the README).
demo: configure
	@{ cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory 2>&1; echo $$? >$(BUILD)/.demo-build; } | \
	  grep -vE '^\[ *[0-9]+%\] Built target|^Consolidate compiler generated dependencies' || true
	@exit $$(cat $(BUILD)/.demo-build)
	@UPSTREAM="$(UPSTREAM)" UPSTREAM_MODEL="$(UPSTREAM_MODEL)" scripts/demo

# Benchmarks are built only when asked for: this turns them on in $(BUILD).
bench: configure
	cmake -S . -B $(BUILD) -DDOVREL_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)
	scripts/bench

clean:
	rm -rf $(BUILD) $(WINDOWS_BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD)
