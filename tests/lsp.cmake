# SPDX-FileCopyrightText: 2026 The KOND authors
# SPDX-License-Identifier: MIT
#
# The language server (lsp/): built from the playground's modules into KOND_LSP_BUILD (kond-lsp.js, the
# VS Code extension), tested over the protocol in node, from neovim's and Emacs's own clients, against
# the native program's files, and as the release files make dist packs; the extension in VS Code itself.
set(KOND_LSP ${KOND_LSP_BUILD}/kond-lsp.js)
add_custom_target(kond_lsp ALL
  COMMAND ${CMAKE_SOURCE_DIR}/lsp/package-vscode ${KOND_WEB_BUILD} ${KOND_LSP_BUILD} ${PROJECT_VERSION}
  DEPENDS kond_build_web
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  COMMENT "Bundling the language server and its VS Code extension"
  VERBATIM)
# make dist packs what this built (packaging/dist takes the folder beside the web build).
add_dependencies(kond_dist kond_lsp)

add_test(NAME lsp_protocol
  COMMAND ${CMAKE_COMMAND} -E env KOND_LSP=${KOND_LSP} KOND_WEB_BUILD=${KOND_WEB_BUILD}
          ${KOND_NODE} --test --test-concurrency=4 ${CMAKE_SOURCE_DIR}/lsp/test/protocol_test.js
          ${CMAKE_SOURCE_DIR}/lsp/test/cancel_test.js ${CMAKE_SOURCE_DIR}/lsp/test/runs_test.js)
# The server's modules on their own, without the protocol: the facts of a run and the positions.
add_test(NAME lsp_modules
  COMMAND ${CMAKE_COMMAND} -E env KOND_WEB_BUILD=${KOND_WEB_BUILD}
          ${KOND_NODE} --test ${CMAKE_SOURCE_DIR}/lsp/test/facts_test.js ${CMAKE_SOURCE_DIR}/lsp/test/positions_test.js)
# kond-lsp --compile with Free Pascal (KOND_FPC, tests/checks.cmake): the compiler's messages on the source.
add_test(NAME lsp_compile
  COMMAND ${CMAKE_COMMAND} -E env KOND_LSP=${KOND_LSP} KOND_FPC=${KOND_FPC}
          ${KOND_NODE} --test --test-concurrency=4 ${CMAKE_SOURCE_DIR}/lsp/test/compile_test.js
          ${CMAKE_SOURCE_DIR}/lsp/test/compile_editor_test.js ${CMAKE_SOURCE_DIR}/lsp/test/compile_map_test.js)
add_test(NAME lsp_outputs
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/lsp/test/outputs_test.py --native $<TARGET_FILE:kond>
          --server ${KOND_LSP} ${KOND_CASES})
# The server over every Pascal file of a real tree (Debian's fpc-source), with no settings.
add_test(NAME lsp_tree
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/lsp/test/tree_test.py --native $<TARGET_FILE:kond>
          --server ${KOND_LSP})
foreach(editor IN ITEMS nvim emacs vim)
  add_test(NAME lsp_${editor}
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/lsp/test/editor_test.py ${editor} --server ${KOND_LSP}
            --example ${CMAKE_SOURCE_DIR}/examples/report.src --fpc ${KOND_FPC})
endforeach()
# VS Code itself: code-server (scripts/install-deps editors installs it, and all) with the extension's .vsix, in chromium.
add_test(NAME lsp_vscode
  COMMAND ${KOND_NODE} ${CMAKE_SOURCE_DIR}/lsp/test/vscode_test.js
          --code-server ${CMAKE_SOURCE_DIR}/lsp/test/code-server/node_modules/code-server
          --vsix ${KOND_LSP_BUILD}/kond-${PROJECT_VERSION}.vsix --program $<TARGET_FILE:kond>
          --example ${CMAKE_SOURCE_DIR}/examples/report.src --workspace ${CMAKE_SOURCE_DIR}/lsp/test/workspace
          --fpc ${KOND_FPC})
set_tests_properties(lsp_modules lsp_protocol lsp_compile lsp_outputs lsp_tree lsp_nvim lsp_emacs lsp_vim lsp_vscode PROPERTIES LABELS lsp TIMEOUT 300)
add_test(NAME dist_lsp
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/lsp/test/package_check.py --dist ${KOND_DIST_DIR}
          --version ${PROJECT_VERSION} --example ${CMAKE_SOURCE_DIR}/examples/report.src)
set_tests_properties(dist_lsp PROPERTIES LABELS "dist;lsp")
# The notices of every npm package bundled in the server and the extension, against esbuild's lists of
# the bundles' inputs: kond-lsp's copyright file, the source release's copies, ThirdPartyNotices.txt.
add_test(NAME dist_notices
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/dist/dist_notices.py --dist ${KOND_DIST_DIR}
          --lsp-build ${KOND_LSP_BUILD} --version ${PROJECT_VERSION})
set_tests_properties(dist_notices PROPERTIES LABELS "dist;lsp")
