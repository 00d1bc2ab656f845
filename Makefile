# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
# What users type. Each build lives in its own folder under build/.
.PHONY: check native asan windows dos cross web lsp fuzz-build fuzz demo test clean deps install uninstall dist bench bench-web bench-lsp

CMAKE ?= cmake
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

# $(call q,TEXT): TEXT as one word for the shell, whatever it holds (blanks, quotes, $, &, ...).
q = '$(subst ','\'',$(1))'
# The project's own builds turn compiler warnings into errors (a plain cmake build only shows them).
WERROR = -DKOND_WERROR=ON

# The native tree, build/native. $(call configure_native,ARGS): configures it with ARGS besides.
# KOND_SUB_BUILDS=ON makes it build the other builds too, in folders of its own, and test them all.
configure_native = $(CMAKE) -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo $(WERROR) $(1) >/dev/null

# The other builds (cmake/sub-builds.txt: NAME SOURCE TOOLCHAIN KOND_TARGET), each in build/NAME.
# $(call sub_build,NAME): configures and builds one.
sub_build_row = $(shell grep '^$(1) ' cmake/sub-builds.txt)
define sub_build
$(CMAKE) -S $(word 2,$(call sub_build_row,$(1))) -B build/$(1) $(WERROR) \
  $(patsubst %,-DKOND_TARGET=%,$(filter-out -,$(word 4,$(call sub_build_row,$(1))))) \
  -DCMAKE_TOOLCHAIN_FILE=$(call q,$(CURDIR)/$(word 3,$(call sub_build_row,$(1)))) >/dev/null
$(CMAKE) --build build/$(1) -j $(JOBS)
endef

# The native program, its manual page and its unit tests (ctest --test-dir build/native).
native:
	$(call configure_native,-DKOND_SUB_BUILDS=OFF)
	$(CMAKE) --build build/native -j $(JOBS)

# The loop for a change of one file: the plain native tree and the playground's modules rebuilt (only
# what the change touches), then the unit tests and the node tests of the host, the words, the
# server's modules and the server over the protocol. Seconds, where make test takes many minutes.
check: native web
	cd build/native && ctest --output-on-failure -j $(JOBS) -L unit
	for t in line_view events words host; do node tests/web/$${t}_test.js build/web || exit 1; done
	node --test lsp/test/facts_test.js lsp/test/positions_test.js
	KOND_WEB_BUILD=$(call q,$(CURDIR)/build/web) node --test --test-concurrency=4 lsp/test/protocol_test.js \
	  lsp/test/cancel_test.js lsp/test/runs_test.js

asan:
	$(CMAKE) -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DKOND_SANITIZE=ON $(WERROR) >/dev/null
	$(CMAKE) --build build/asan -j $(JOBS)

windows dos:
	$(call sub_build,$@)

# The native program and its unit tests for the architectures of packaging/architectures, with Debian's
# cross compilers, side by side in build/native/cross/<arch> (tests/cross.cmake; the native tree
# builds them too when it makes the other builds); make test runs them under qemu.
cross:
	scripts/install-deps cross
	$(call configure_native,-DKOND_SUB_BUILDS=ON)
	$(CMAKE) --build build/native --target kond_cross -j $(JOBS)

# The playground: build/web/index.html, one page holding both WebAssembly modules.
web:
	scripts/install-deps web
	$(call sub_build,web)
	@echo $(call q,The playground: $(CURDIR)/build/web/index.html)

# The language server: build/lsp/kond-lsp.js, one file holding the server and both modules of the web
# build (node build/lsp/kond-lsp.js --stdio), its Debian package build/lsp/kond-lsp_<version>_all.deb
# and the VS Code extension build/lsp/kond-<version>.vsix.
KOND_VERSION = $(shell sed -n 's/^project.kond VERSION \([^ ]*\) .*/\1/p' CMakeLists.txt)
lsp: web
	scripts/install-deps lsp
	lsp/package-vscode build/web build/lsp $(KOND_VERSION)
	packaging/lsp-deb build/lsp/kond-lsp.js build/lsp/deb build/lsp $(KOND_VERSION)
	@echo "The language server: $(CURDIR)/build/lsp/kond-lsp.js, its package build/lsp/kond-lsp_$(KOND_VERSION)_all.deb"

# The libFuzzer targets, built with clang in their own tree (fuzz/). `make fuzz` runs every target
# side by side for FUZZ_SECONDS each, from the seed corpora in the tree.
FUZZ_SECONDS ?= 300

fuzz-build:
	scripts/install-deps fuzz
	$(call sub_build,fuzz)

fuzz: fuzz-build
	fuzz/run $(FUZZ_SECONDS) build/fuzz/fuzz_*

deps:
	scripts/install-deps all

# The program alone (no tests, no GoogleTest), stripped, its manual page and its documents, through
# cmake --install: make install [PREFIX=/usr/local] [DESTDIR=/staging]. make uninstall removes what
# that installed, and the folders it created. RELEASE_BUILD is the build folder they use.
PREFIX ?= /usr/local
RELEASE_BUILD ?= build/release
install:
	$(CMAKE) -S . -B $(call q,$(RELEASE_BUILD)) -DCMAKE_BUILD_TYPE=Release -DKOND_TESTS=OFF $(WERROR) \
	  -DCMAKE_INSTALL_PREFIX=$(call q,$(PREFIX)) >/dev/null
	$(CMAKE) --build $(call q,$(RELEASE_BUILD)) -j $(JOBS)
	packaging/install-tree install $(call q,$(RELEASE_BUILD)) $(call q,$(PREFIX)) $(call q,$(DESTDIR))

uninstall:
	packaging/install-tree uninstall $(call q,$(RELEASE_BUILD))

# The release files in build/dist (packaging/dist): the .deb, the Windows zip, the DOS package, the
# source release, the playground page (alone, and in a zip with what makes it installable when served),
# the language server's package and extension, and SHA256SUMS.
# KOND_WINDOWS_BUILD, KOND_DOS_BUILD, KOND_WEB_BUILD and KOND_LSP_BUILD name other builds to pack.
dist: windows dos web lsp
	JOBS=$(JOBS) packaging/dist

# Installs what the native build lacks, builds the program alone and runs it on the bundled example.
demo:
	scripts/install-deps native
	$(call configure_native)
	$(CMAKE) --build build/native --target kond -j $(JOBS) >/dev/null
	@scripts/demo

# Installs what is missing, builds all three programs, their packages, the playground, the fuzz
# targets and the cross builds (the native tree builds the others in folders of its own, so that its
# tests name what it built), runs the unit tests under the sanitizers, then every test (unit tests, the
# conformance cases against every build, the cross builds under qemu, the packages, the playground in
# node and in chromium, a few seconds of each fuzz target), ending with ctest's summary.
test: deps
	@scripts/disk-room
	$(call configure_native,-DKOND_SUB_BUILDS=ON)
	$(CMAKE) --build build/native -j $(JOBS)
	$(MAKE) --no-print-directory asan
	cd build/asan && ctest --output-on-failure -j $(JOBS) -L unit
	cd build/native && ctest --output-on-failure -j $(JOBS)

# Generates the benchmark's inputs, builds the program, the floor program and the playground's modules,
# prints medians and ratios (the WebAssembly core in node among them).
# Not part of the tests.
bench: web
	scripts/install-deps bench
	$(call configure_native)
	$(CMAKE) --build build/native --target kond -j $(JOBS) >/dev/null
	python3 bench/run.py --kond build/native/kond --web build/web

# The playground's budget in one chromium run, each figure beside its target: 1 to 200 MB inputs run
# from the Run button (the core's own time, click to result shown, the longest main-thread task, DOM
# nodes), 2,000 files opened at once, memory over 20 runs of 20 MB, the core against the native
# program on the same input. Not part of the tests.
bench-web: web
	scripts/install-deps browser
	$(CMAKE) -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	$(CMAKE) --build build/native --target kond -j $(JOBS) >/dev/null
	node bench/web.js --page build/web/index.html --program build/native/kond

# The language server's budget in one run: change -> published diagnostics on 100 kB, 1 MB, 5 MB and 20 MB
# inputs, the core's time and the native program's on the same input, memory over 100 edits, one edit
# among 1,000 open files; kond-lsp --compile against Free Pascal alone on 10 MB of messages, and the
# compiler's output read at 10 and 40 MB and in one line of 40 MB; then, in VS Code itself (code-server in chromium), open -> first diagnostics.
# Not part of the tests.
bench-lsp: lsp
	scripts/install-deps editors
	$(CMAKE) -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	$(CMAKE) --build build/native --target kond -j $(JOBS) >/dev/null
	node bench/lsp.js --server build/lsp/kond-lsp.js --web build/web --kond build/native/kond
	node bench/lsp-compile.js --server build/lsp/kond-lsp.js --kond build/native/kond
	node bench/lsp-vscode.js --code-server lsp/test/code-server/node_modules/code-server \
	  --vsix build/lsp/kond-$(KOND_VERSION).vsix

clean:
	rm -rf build
