" SPDX-FileCopyrightText: 2026 The KOND authors
" SPDX-License-Identifier: MIT
"
" kond-lsp in vim with ALE, in Ex mode: KOND_LSP=wrapper KOND_WS=... KOND_EDITORS=lsp/editors
"   vim -N -u NONE -i NONE -es -S ale_test.vim
" The README's lines (lsp/editors/kond-ale.vim) as a user sources them. Ends with status 0 when every
" check holds, 1 otherwise; each check's line goes to the file KOND_ALE_LOG names.
let s:ws = $KOND_WS
let s:said = []
let s:failures = 0
function! s:Check(ok, what) abort
  call add(s:said, (a:ok ? 'ok   ' : 'FAIL ') . a:what)
  if !a:ok | let s:failures += 1 | endif
endfunction

let g:kond_lsp = $KOND_LSP
let g:kond_arguments = 'report.src main.src'
let g:kond_files = ['*.src', '*.pas']
execute 'source ' . $KOND_EDITORS . '/kond-ale.vim'

" What ALE holds for the current buffer: [{lnum, type, code?, text}].
function! s:Items() abort
  return get(get(g:ale_buffer_info, bufnr(''), {}), 'loclist', [])
endfunction
" ALE's items of the buffer once test holds for them (or the last ones after 10 s), as "LINE TYPE
" CODE TEXT".
function! s:List(test) abort
  let l:n = 0
  while l:n < 100 && !a:test(s:Items())
    sleep 100m
    let l:n += 1
  endwhile
  return map(copy(s:Items()), {_, v -> v.lnum . ' ' . v.type . ' ' . get(v, 'code', '') . ' ' . v.text})
endfunction
function! s:Shown(list) abort
  return join(a:list, ' | ')
endfunction

execute 'edit ' . s:ws . '/report.src'
call s:Check(&filetype ==# 'kond', 'report.src is a KOND source')
let s:list = s:List({l -> !empty(l)})
call s:Check(s:list ==# ['11 W left-out Left out: the condition of line 10, "#ifdef DEBUG", does not hold.'],
\ 'report.src: the DEBUG region listed (as a warning, its code left-out): ' . s:Shown(s:list))
" ALE fills the window's location list a moment after its own list (up to 10 s).
let s:n = 0
while s:n < 100 && empty(getloclist(0))
  sleep 100m
  let s:n += 1
endwhile
call s:Check(get(getloclist(0), 0, {'text': ''}).text =~# '^left-out: Left out: ',
\ 'the message shown begins with its code: ' . get(getloclist(0), 0, {'text': ''}).text)

execute 'edit ' . s:ws . '/main.src'
let s:list = s:List({l -> len(l) >= 2})
call s:Check(s:list ==# ['3 W left-out Left out: the condition of line 2, "#ifdef DEBUG", does not hold.',
\ '3 W  This #define is inside a left-out region, yet it is recorded (entry 5).'],
\ 'main.src: the region and the warning without a code: ' . s:Shown(s:list))

execute 'edit ' . s:ws . '/unit.pas'
call s:Check(&filetype ==# 'kond', 'g:kond_files: unit.pas is a KOND source')
let s:list = s:List({l -> !empty(l)})
call s:Check(len(s:list) == 1 && s:list[0] =~# '^2 W left-out ', 'unit.pas is served: ' . s:Shown(s:list))

call writefile(s:said, $KOND_ALE_LOG)
execute s:failures == 0 ? 'qall!' : 'cquit!'
