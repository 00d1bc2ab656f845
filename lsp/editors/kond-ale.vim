" SPDX-FileCopyrightText: 2026 The KOND authors
" SPDX-License-Identifier: MIT
"
" kond-lsp in vim with ALE (Debian's vim-ale): source this from ~/.vimrc, or copy it there.
" g:kond_arguments is kond.arguments (default: every .src file stands alone), g:kond_files the files
" KOND serves, a list of globs (default: ['*.src']), g:kond_lsp the server's program (default: kond-lsp
" as the Debian package installs it).
packadd ale
execute 'autocmd BufRead,BufNewFile ' . join(get(g:, 'kond_files', ['*.src']), ',') . ' setfiletype kond'
call ale#linter#Define('kond', {
\   'name': 'kond',
\   'lsp': 'stdio',
\   'executable': {buffer -> get(g:, 'kond_lsp', 'kond-lsp')},
\   'command': '%e --stdio',
\   'project_root': {buffer -> getcwd()},
\   'initialization_options': {buffer -> {'arguments': get(g:, 'kond_arguments', '')}},
\})
" ALE lists hints as warnings: a left-out region's code, left-out, tells it apart.
let g:ale_echo_msg_format = '%code: %%s'
