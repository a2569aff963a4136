# Front door: `make` builds, `make test` installs what is missing, builds and
# runs every test, `make demo` runs the program against the local reference service.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?= -DDOVREL_WERROR=ON

.PHONY: all configure test demo bench clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

configure:
	@command -v cmake >/dev/null || scripts/install-deps
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

test:
	scripts/install-deps
	$(MAKE) all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: all
	scripts/demo

bench: all
	scripts/bench

clean:
	rm -rf $(BUILD)
