# make test: install what is missing, build and test host, asan and every Android ABI.
# make demo: convert the built-in frame (or NV21=FILE WIDTH=W HEIGHT=H) to a PNG (OUT=FILE.png).
# make bench: the benchmarks, into docs/performance.md.
# make check-snippets: compile the Java, Kotlin, C and C++ blocks of README.md and docs/*.md.
# make check-aar, make check-prefab: the archive, and a C program linking its Prefab package.

SHELL := /bin/bash
TEST_PACKAGES := cmake make g++ clang libclang-rt-14-dev g++-arm-linux-gnueabi g++-aarch64-linux-gnu \
  g++-i686-linux-gnu qemu-user junit5 openjdk-17-jdk-headless googletest kotlin ffmpeg libsimde-dev pkgconf
# The demo builds no test, but configuring the host preset still looks for
# GoogleTest's sources and JUnit's launcher.
DEMO_PACKAGES := cmake make g++ openjdk-17-jdk-headless googletest junit5
ABIS := armeabi armeabi-v7a arm64-v8a x86 x86_64
PRESETS := host asan $(ABIS)

.PHONY: test demo bench test-deps demo-deps $(PRESETS) armv5te $(addprefix ctest-,$(PRESETS)) fuzz check-snippets

# Installs the Debian packages of $(1) that are not there yet.
define install_missing
	@missing=$$(for p in $(1); do dpkg -s $$p >/dev/null 2>&1 || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "installing:" $$missing; \
	  apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q $$missing; \
	fi
endef

test-deps:
	$(call install_missing,$(TEST_PACKAGES))
	for arch in armel arm64 i386; do scripts/fetch-jvm.sh $$arch build/$$arch-jvm || exit 1; done
	scripts/photo-frames.sh build/test-frames 1920x1080

demo-deps:
	$(call install_missing,$(DEMO_PACKAGES))

# cmake's own make runs its own jobs, not our -O or jobserver.
$(PRESETS):
	cmake --preset $@
	env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL cmake --build --preset $@
armv5te: armeabi

$(addprefix ctest-,$(PRESETS)): ctest-%:
	ctest --preset $*

# make demo, or make demo NV21=FILE WIDTH=W HEIGHT=H, or through YuvConverter
# make demo YUV=FILE FORMAT=i420|nv12|nv21 WIDTH=W HEIGHT=H MATRIX=bt601-video|bt601-full|bt709|bt709-full|bt2020|bt2020-full ROTATE=0|90|180|270 MIRROR=1
# Each of FORMAT, MATRIX, ROTATE and MIRROR is optional: a YUV file with none of them is NV21 through
# LumivexDrawer; MATRIX, ROTATE and MIRROR without a file apply to the built-in scene.
# MODEL=WxH FIT=stretch|center-crop|letterbox FILTER=nearest|bilinear|area PAD=N (with FIT=letterbox) also
# writes OUT-model.png, the UINT8 RGB tensor ModelInput fills for the model, beside the full conversion.
# OUT=FILE.png names the PNG; by default it is build/demo/ and the file's whole name with .png
# (photo.nv21.png, photo.i420.png), or sample.png, so two runs of one file name two OUTs to keep both.
# The tool prints what it wrote, and says when that replaced a file.
DEMO_IN = $(or $(YUV),$(NV21))
DEMO_OUT = $(or $(OUT),build/demo/$(if $(DEMO_IN),$(notdir $(DEMO_IN)),sample).png)
DEMO_OPTIONS = $(if $(FORMAT),--format $(FORMAT)) $(if $(MATRIX),--matrix $(MATRIX)) \
  $(if $(ROTATE),--rotate $(ROTATE)) $(if $(filter-out 0,$(MIRROR)),--mirror) \
  $(if $(MODEL),--model $(MODEL)) $(if $(FIT),--fit $(FIT)) $(if $(FILTER),--filter $(FILTER)) \
  $(if $(PAD),--pad $(PAD))
# A frame without its size: said before anything is installed or built.
ifneq ($(and $(filter demo,$(MAKECMDGOALS)),$(DEMO_IN)),)
  ifeq ($(and $(WIDTH),$(HEIGHT)),)
    $(error $(if $(YUV),YUV,NV21)=$(DEMO_IN) needs WIDTH= and HEIGHT=)
  endif
endif
# Only the library and the tool: the demo needs neither the suites nor the benchmarks.
demo: demo-deps
	cmake --preset host
	env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL cmake --build --preset host --target ondavel ondavel_tools
	mkdir -p $(dir $(DEMO_OUT))
	java -Djava.library.path=build/host -jar build/host/java/ondavel-tools.jar $(strip $(DEMO_OPTIONS)) $(if $(DEMO_IN),$(DEMO_IN) $(WIDTH) $(HEIGHT)) $(DEMO_OUT)

# Presets build and test side by side; -O keeps each one's output together,
# -k reports every failing preset.
test: test-deps
	$(MAKE) -j -O $(PRESETS)
	$(MAKE) -j -O -k $(addprefix ctest-,$(PRESETS))
	$(MAKE) check-snippets
	$(MAKE) check-aar
	$(MAKE) check-prefab

# Every java, kotlin and cpp block of README.md and docs/*.md, compiled
# against tests/snippets/stubs and the host build's ondavel.jar.
check-snippets: host
	$(call install_missing,kotlin openjdk-17-jdk-headless g++ python3)
	python3 tests/snippets/check_snippets.py --jar build/host/java/ondavel.jar

# The performance tables, each against its yardstick in the same run:
# bench/run.sh builds what they need, makes the frames and prints them.
BENCH_PACKAGES := $(TEST_PACKAGES) g++-aarch64-linux-gnu g++-arm-linux-gnueabi g++-i686-linux-gnu qemu-user \
  libyuv-dev ffmpeg llvm-22 libopencv-dev
# Its console output is run.sh's own; docs/performance.md is written from it
# once the whole run has passed, with the commit and time it started at.
BENCH_LOG := build/bench.log
bench:
	$(call install_missing,$(BENCH_PACKAGES))
	mkdir -p $(dir $(BENCH_LOG))
	set -o pipefail; \
	revision=$$(python3 scripts/write-performance.py --print-revision) && \
	started=$$(date -u '+%Y-%m-%d %H:%M UTC') && \
	bench/run.sh | tee $(BENCH_LOG) && \
	python3 scripts/write-performance.py --commit "$$revision" --date "$$started" $(BENCH_LOG) docs/performance.md

# A long fuzzing run: make fuzz FUZZ_SECONDS=3600
FUZZ_SECONDS ?= 600
fuzz:
	$(call install_missing,cmake make clang libclang-rt-14-dev googletest openjdk-17-jdk-headless)
	$(MAKE) asan
	mkdir -p build/fuzz-corpus
	build/asan/tests/fuzz/decode_fuzzer -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 build/fuzz-corpus

# make aar: the Android archive build/aar/ondavel.aar and a Maven repository
# in build/maven, packed from the five ABI presets (built here, or reused).
# make check-aar: checks both against those builds, and the docs' figures
# of the archive against it (scripts/archive-docs.py writes them).
# openjdk-17-jdk-headless also brings javadoc (the javadoc jar) and javap.
AAR_PACKAGES := cmake make g++ g++-arm-linux-gnueabi g++-aarch64-linux-gnu g++-i686-linux-gnu \
  openjdk-17-jdk-headless googletest junit5 python3
.PHONY: aar check-aar
aar:
	$(call install_missing,$(AAR_PACKAGES))
	$(MAKE) -j -O $(ABIS)
	python3 scripts/build-aar.py

check-aar: aar
	$(call install_missing,proguard-cli)
	python3 tests/check_aar.py

# make check-prefab: the archive's Prefab package by Prefab's rules, then a
# plain C program per ABI, cross-built against its header and .so (armeabi,
# which Prefab does not know, against jni/'s), run under qemu on each ABI's
# CPU models, gives the JNI path's bytes (the host JVM's).
.PHONY: check-prefab
check-prefab: aar host
	$(call install_missing,qemu-user)
	python3 tests/check_prefab_consumer.py
