# Entry points. `make demo` plays a demo disc through the module; `make test` runs every
# test (normal build, sanitizer build, the Windows module under Wine).
JOBS ?= $(shell nproc)
MAKEFLAGS += --no-print-directory
CMAKE_FLAGS ?=
# The Windows cross build; the native build runs the Wine tests on it when it is there.
WINDOWS_BUILD ?= $(CURDIR)/build-win

.PHONY: all deps build build-asan deb build-tsan build-fuzz demo install uninstall test test-native test-asan test-tsan test-fuzz windows bench fuzz clean

all: build

deps:
	scripts/install-deps.sh core

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DCDA_WINDOWS_BUILD="$(WINDOWS_BUILD)" $(CMAKE_FLAGS)
	cmake --build build -j $(JOBS)

build-asan: deps
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DCDA_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build build-asan -j $(JOBS)

demo: build
	scripts/demo.sh build

# PREFIX/bin/cda-play and cda-mkdisc, the module and the reference host's libraries in
# the libdir's cda-play/, the manual pages, the completion and share/doc/cda-play, staged
# under DESTDIR when it is set. It builds and installs, nothing else: what the build lacks
# it names, with the command that installs it. A tree `make build` made is used as it is;
# else one without the tests is configured for the PREFIX.
PREFIX ?= /usr/local
install:
	scripts/install-deps.sh --check build
	[ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX="$(PREFIX)" $(CMAKE_FLAGS)
	cmake --build build -j $(JOBS) --target all preinstall
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"

# The Debian package (and its -dbgsym), built by dpkg-buildpackage from debian/ in a copy
# of the tree under build/deb, and reviewed by lintian.
deb:
	scripts/install-deps.sh build package
	scripts/make-deb.sh build/deb

# Removes what the last `make install` installed, as build/install_manifest.txt lists it;
# give it the DESTDIR that install was given.
uninstall:
	DESTDIR="$(DESTDIR)" scripts/uninstall.sh build/install_manifest.txt

test-native: build
	cd build && ctest --output-on-failure -j $(JOBS)

test-asan: build-asan
	cd build-asan && ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

build-tsan: deps
	cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCDA_TSAN=ON $(CMAKE_FLAGS)
	cmake --build build-tsan -j $(JOBS) --target concurrency_test

# Only the concurrency tests run under ThreadSanitizer.
test-tsan: build-tsan
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -R '^Concurrency'

build-fuzz: deps
	scripts/install-deps.sh fuzz
	cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCDA_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ $(CMAKE_FLAGS)
	cmake --build build-fuzz -j $(JOBS)

FUZZ_SECONDS ?= 300
fuzz: build-fuzz
	scripts/fuzz.sh build-fuzz $(FUZZ_SECONDS)

# Each fuzz target for about 20 seconds, as CTest tests.
test-fuzz: build-fuzz
	cd build-fuzz && ctest --output-on-failure -j $(JOBS)

# The 32-bit Windows module cda.plg and the reference host (avformat.dll, avcodec.dll,
# cda_platform.dll, cda-play.exe) in $(WINDOWS_BUILD)/bin.
# The toolchain file names the cross compilers; flags meant for the native compiler
# (CFLAGS and the like in the environment) stay out of the cross build.
CROSS_ENV = env -u CFLAGS -u CXXFLAGS -u CPPFLAGS -u LDFLAGS
windows: deps
	scripts/install-deps.sh windows
	scripts/build-libdca-mingw.sh "$(WINDOWS_BUILD)/libdca"
	$(CROSS_ENV) cmake -S . -B "$(WINDOWS_BUILD)" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-w64-mingw32.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DCDA_LIBDCA_PREFIX="$(WINDOWS_BUILD)/libdca"
	$(CROSS_ENV) cmake --build "$(WINDOWS_BUILD)" -j $(JOBS)

test: deps
	scripts/install-deps.sh all
	$(MAKE) windows
	$(MAKE) test-native
	$(MAKE) test-asan
	$(MAKE) test-tsan
	$(MAKE) test-fuzz

bench: deps
	scripts/install-deps.sh bench sound
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DCDA_BENCH=ON $(CMAKE_FLAGS)
	cmake --build build-bench -j $(JOBS)
	scripts/bench.sh build-bench

clean:
	rm -rf build build-asan build-tsan build-bench build-win build-fuzz
