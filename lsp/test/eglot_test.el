;;; eglot_test.el --- kond-lsp in Emacs's eglot, in batch mode  -*- lexical-binding: t -*-
;; SPDX-FileCopyrightText: 2026 The KOND authors
;; SPDX-License-Identifier: MIT
;;
;; KOND_LSP_CMD="node kond-lsp.js --stdio" KOND_WS=FOLDER emacs --batch -Q -l eglot_test.el
;; FOLDER must be a git repository (eglot finds its project that way). Exits 0 when every check holds.

(require 'package)
(setq package-directory-list (list "/usr/share/emacs/site-lisp/elpa"))
(package-initialize)
(require 'eglot)
(require 'flymake)
(require 'cl-lib)

(defvar kond-failures 0)
(defun kond-check (ok what)
  (message "%s %s" (if ok "ok  " "FAIL") what)
  (unless ok (setq kond-failures (1+ kond-failures))))

(define-derived-mode kond-mode prog-mode "KOND")
(add-to-list 'auto-mode-alist '("\\.src\\'" . kond-mode))
(add-to-list 'eglot-server-programs
             `(kond-mode . ,(split-string (getenv "KOND_LSP_CMD"))))
(setq-default eglot-workspace-configuration '((:kond . (:arguments "report.src main.src"))))
(setq eglot-sync-connect t eglot-send-changes-idle-time 0.1)

(defun kond-wait (test &optional seconds)
  "Run the command loop's timers and the process output until TEST holds or SECONDS (10) pass."
  (let ((deadline (+ (float-time) (or seconds 10))) (value nil))
    (while (and (not (setq value (funcall test))) (< (float-time) deadline))
      (accept-process-output nil 0.05))
    value))

(defun kond-faded ()
  "The left-out regions flymake shows in the buffer, as \"FIRST-LAST\" line numbers (1-based)."
  (mapconcat (lambda (d)
               (format "%d-%d" (line-number-at-pos (flymake-diagnostic-beg d))
                       (line-number-at-pos (flymake-diagnostic-end d))))
             (cl-remove-if-not (lambda (d) (eq (flymake-diagnostic-type d) 'eglot-note))
                               (sort (flymake-diagnostics) (lambda (a b) (< (flymake-diagnostic-beg a) (flymake-diagnostic-beg b)))))
             ","))

(defun kond-warnings ()
  (mapcar (lambda (d) (line-number-at-pos (flymake-diagnostic-beg d)))
          (cl-remove-if-not (lambda (d) (eq (flymake-diagnostic-type d) 'eglot-warning)) (flymake-diagnostics))))

(defun kond-faded-p () (not (string= (kond-faded) "")))

(defun kond-errors ()
  "The errors flymake shows in the buffer with a column, as \"LINE,COLUMN\" (both from 1)."
  (mapconcat (lambda (d)
               (save-excursion
                 (goto-char (flymake-diagnostic-beg d))
                 (format "%d,%d" (line-number-at-pos) (1+ (current-column)))))
             (cl-remove-if-not (lambda (d) (and (eq (flymake-diagnostic-type d) 'eglot-error)
                                                (save-excursion (goto-char (flymake-diagnostic-beg d)) (> (current-column) 0))))
                               (sort (flymake-diagnostics) (lambda (a b) (< (flymake-diagnostic-beg a) (flymake-diagnostic-beg b)))))
             " "))

(defun kond-at (line column)
  (goto-char (point-min)) (forward-line (1- line)) (forward-char column))

(defun kond-hover ()
  "The hover's text at point, asked from the server as eglot asks it."
  (let ((answer (jsonrpc-request (eglot--current-server-or-lose) :textDocument/hover
                                 (eglot--TextDocumentPositionParams))))
    (if answer (format "%s" (plist-get (plist-get answer :contents) :value)) "")))

(let ((ws (file-name-as-directory (getenv "KOND_WS"))))
  (find-file (concat ws "report.src"))
  (apply #'eglot (eglot--guess-contact))
  (kond-wait (lambda () (not (string= (kond-faded) ""))))
  (kond-check (string= (kond-faded) "11-14") (format "report.src: the DEBUG region told, got %s" (kond-faded)))
  (kond-at 12 2)
  (kond-check (cl-some (lambda (o) (memq 'eglot-diagnostic-tag-unnecessary-face (ensure-list (overlay-get o 'face))))
                       (overlays-at (point)))
              "report.src: the DEBUG region is shown in eglot's face for unnecessary code")
  (kond-at 7 11)
  (let ((hover (kond-hover)))
    (kond-check (and (string-match-p "MAXLINES" hover) (string-match-p "60" hover))
                (format "hover over MAXLINES shows its value: %s" hover))
    ;; eglot without markdown-mode reads plain text only, and says so.
    (unless (fboundp 'gfm-view-mode)
      (kond-check (not (string-match-p "\\*\\*\\|`" hover)) (format "the hover is plain text: %s" hover))))
  (kond-at 7 11)
  (let ((xref (car (xref-backend-definitions 'eglot (xref-backend-identifier-at-point 'eglot)))))
    (kond-check (and xref (= 3 (xref-location-line (xref-item-location xref))))
                "definition of MAXLINES is its #define line (line 3)"))
  (find-file (concat ws "main.src"))
  (eglot--maybe-activate-editing-mode)
  ;; flymake starts a buffer's first check from the command loop, which batch mode never runs.
  (flymake-start)
  (kond-wait (lambda () (kond-warnings)))
  (kond-check (equal (kond-warnings) '(3)) (format "main.src: a warning on line 3, got %S" (kond-warnings)))
  (kond-check (string= (kond-faded) "3-4") (format "main.src: lines 3 and 4 faded, got %s" (kond-faded)))
  ;; An edit that is not saved: #ifdef becomes #ifndef, and nothing is left out any more.
  (kond-at 2 0)
  (delete-region (point) (line-end-position))
  (insert "#ifndef DEBUG")
  ;; eglot sends the change and flymake checks again from idle timers, which batch mode never runs.
  (eglot--signal-textDocument/didChange)
  (flymake-start)
  (kond-wait (lambda () (string= (kond-faded) "")))
  (kond-check (string= (kond-faded) "") (format "after the unsaved edit nothing is faded, got %s" (kond-faded)))
  (kond-check (buffer-modified-p) "the edit is not saved")
  ;; A build writes a log in the workspace every 20 ms: an edit is still analysed within a second.
  ;; eglot tells the server of each change on disk from file-notify's events, which batch mode never
  ;; dispatches: the test sends what eglot sends for each.
  (let* ((log (concat ws "build.log"))
         (server (eglot--current-server-or-lose))
         (n 0)
         (churn (run-with-timer 0 0.02 (lambda ()
                                         (setq n (1+ n))
                                         (write-region (format "line %d\n" n) nil log t 'silent)
                                         (jsonrpc-notify server :workspace/didChangeWatchedFiles
                                                         `(:changes [(:uri ,(eglot--path-to-uri log) :type 2)]))))))
    (kond-wait (lambda () nil) 0.5)
    (kond-at 2 0)
    (delete-region (point) (line-end-position))
    (insert "#ifdef DEBUG")
    (let ((sent (float-time)))
      (eglot--signal-textDocument/didChange)
      (flymake-start)
      (kond-wait (lambda () (string= (kond-faded) "3-4")) 1)
      (kond-check (and (string= (kond-faded) "3-4") (< (- (float-time) sent) 1))
                  (format "with a log written every 20 ms (%d writes) an edit is analysed within a second: %.2f s, got %s"
                          n (- (float-time) sent) (kond-faded))))
    (cancel-timer churn)
    (delete-file log))
  (kond-at 2 0)
  (delete-region (point) (line-end-position))
  (insert "#ifndef DEBUG")
  (eglot--signal-textDocument/didChange)
  (flymake-start)
  (kond-wait (lambda () (string= (kond-faded) "")))
  ;; With -D DEBUG the other region of the example is faded instead.
  (setq-default eglot-workspace-configuration '((:kond . (:arguments "-D DEBUG report.src"))))
  (eglot-signal-didChangeConfiguration (eglot--current-server-or-lose))
  (switch-to-buffer (get-file-buffer (concat ws "report.src")))
  (kond-wait (lambda () (string= (kond-faded) "17-17")))
  (kond-check (string= (kond-faded) "17-17") (format "with -D DEBUG report.src the release region is faded, got %s" (kond-faded)))
  (set-buffer-modified-p nil)
  (with-current-buffer (get-file-buffer (concat ws "main.src")) (set-buffer-modified-p nil))
  ;; kond.compile: a save runs the compiler, and its errors stand where the source has them.
  (setq-default eglot-workspace-configuration
                `((:kond . (:arguments "compile.src" :compile ,(getenv "KOND_COMPILE")))))
  (eglot-signal-didChangeConfiguration (eglot--current-server-or-lose))
  (find-file (concat ws "compile.src"))
  (eglot--maybe-activate-editing-mode)
  (flymake-start)
  (kond-wait (lambda () (kond-faded-p)))
  (set-buffer-modified-p t)
  (save-buffer)
  (kond-wait (lambda () (string= (kond-errors) "5,21 5,28 10,11")))
  (kond-check (string= (kond-errors) "5,21 5,28 10,11")
              (format "after a save the compiler's errors are at compile.src (5,21), (5,28) and (10,11), got %s" (kond-errors)))
  ;; kond.compileTimeLimit: a compiler that never ends is stopped after the seconds the configuration gives.
  (setq-default eglot-workspace-configuration
                `((:kond . (:arguments "compile.src" :compile ,(getenv "KOND_HANG") :compileTimeLimit 1))))
  (eglot-signal-didChangeConfiguration (eglot--current-server-or-lose))
  (set-buffer-modified-p t)
  (save-buffer)
  (let ((said (lambda () (with-current-buffer "*Messages*"
                           (save-excursion (goto-char (point-min)) (search-forward "took longer than 1 seconds" nil t))))))
    (kond-wait said)
    (kond-check (funcall said) "with :compileTimeLimit 1 a compiler that never ends is stopped after 1 second"))
  (ignore-errors (eglot-shutdown (eglot--current-server-or-lose)))
  ;; No settings at all, as a new user starts it: each file alone, no error, at any depth.
  (setq-default eglot-workspace-configuration nil)
  (dolist (name (list "lone.src" (getenv "KOND_DEEP")))
    (find-file (concat ws name))
    (unless (eglot-current-server) (apply #'eglot (eglot--guess-contact)))
    (eglot--maybe-activate-editing-mode)
    (flymake-start)
    (let ((want (if (string= name "lone.src") "2-2" "3-3")))
      (kond-wait (lambda () (string= (kond-faded) want)))
      (kond-check (and (string= (kond-faded) want)
                       (not (cl-some (lambda (d) (eq (flymake-diagnostic-type d) 'eglot-error)) (flymake-diagnostics))))
                  (format "no settings, %s: the DEBUG region faded, no error, got %s" name (kond-faded)))))
  (kond-check (equal (kond-warnings) '(6)) (format "no settings, the deep file: its warning on line 6, got %S" (kond-warnings)))
  (ignore-errors (eglot-shutdown (eglot--current-server-or-lose)))
  ;; The README's lines (lsp/editors/kond-eglot.el) with the files KOND serves named: a Pascal unit is
  ;; served (the server's command put back to the test's first).
  (defvar kond-files)
  (setq kond-files '("*.src" "*.pas"))
  (load (expand-file-name "kond-eglot.el" (getenv "KOND_EDITORS")) nil t)
  (push `(kond-mode . ,(split-string (getenv "KOND_LSP_CMD"))) eglot-server-programs)
  (setq-default eglot-workspace-configuration nil)
  (find-file (concat ws "unit.pas"))
  (kond-check (eq major-mode 'kond-mode) (format "kond-files: unit.pas is a KOND source, got %s" major-mode))
  (when (eq major-mode 'kond-mode)
    (apply #'eglot (eglot--guess-contact))
    (eglot--maybe-activate-editing-mode)
    (flymake-start)
    (kond-wait (lambda () (string= (kond-faded) "2-2")))
    (kond-check (string= (kond-faded) "2-2") (format "kond-files: unit.pas is served, its DEBUG region faded, got %s" (kond-faded)))
    (ignore-errors (eglot-shutdown (eglot--current-server-or-lose))))
  (find-file (concat ws "notes.txt"))
  (kond-check (not (eq major-mode 'kond-mode)) "kond-files: notes.txt is not a KOND source")
  (kill-emacs (if (= kond-failures 0) 0 1)))
