# make        builds build/vedadudu (CMake preset "release")
# make run    builds it and starts it in a fresh demo add-on directory, build/demo
# make test   builds and runs every test, in the release and the sanitize preset
# make clean  removes build/
#
# Each target first checks the Debian packages it needs (scripts/ensure-deps).

BUILD      := build
PROGRAM    := $(BUILD)/vedadudu
DEMO       := $(BUILD)/demo
DEMO_ADDON := $(DEMO)/hoopalay
DEMO_LORD  := $(DEMO)/lord

.PHONY: all deps build run test clean

all: build

deps:
	@scripts/ensure-deps

build: deps
	cmake --preset release
	cmake --build --preset release

# The demo is made afresh on every run, so an install or an uninstall tried
# in it never changes the templates in demo/.
run: build
	rm -rf $(DEMO)
	mkdir -p $(DEMO)
	cp -R demo/hoopalay $(DEMO_ADDON)
	cp -R demo/lord $(DEMO_LORD)
	printf '%s/\r\n' "$(abspath $(DEMO_LORD))" > $(DEMO_ADDON)/VEDADUDU.CFG
	cp $(PROGRAM) $(DEMO_ADDON)/vedadudu
	cd $(DEMO_ADDON) && ./vedadudu

test: build
	ctest --preset release
	cmake --preset sanitize
	cmake --build --preset sanitize
	ctest --preset sanitize

clean:
	rm -rf $(BUILD)
