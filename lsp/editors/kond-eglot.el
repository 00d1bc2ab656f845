;;; kond-eglot.el --- kond-lsp in Emacs's eglot  -*- lexical-binding: t -*-
;; SPDX-FileCopyrightText: 2026 The KOND authors
;; SPDX-License-Identifier: MIT
;;
;; Load this from your init file, or copy it there; then M-x eglot in a .src file of a project. Set
;; kond-files before it loads to serve other files.
;; The command line is the eglot workspace configuration's kond.arguments (here for the example); a
;; compiler run after each save is its kond.compile, such as (:arguments "report.src" :compile "fpc -vew"),
;; and the seconds it may take its kond.compileTimeLimit (:compileTimeLimit 20; default 60).
(require 'eglot)
(define-derived-mode kond-mode prog-mode "KOND" "Major mode for KOND source files.")
;; The files KOND serves, as globs: '("*.src" "*.pas") serves Pascal units too.
(defvar kond-files '("*.src"))
(dolist (glob kond-files) (add-to-list 'auto-mode-alist (cons (wildcard-to-regexp glob) 'kond-mode)))
(add-to-list 'eglot-server-programs '(kond-mode . ("kond-lsp" "--stdio")))
(setq-default eglot-workspace-configuration '((:kond . (:arguments "report.src"))))
