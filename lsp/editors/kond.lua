-- SPDX-FileCopyrightText: 2026 The KOND authors
-- SPDX-License-Identifier: MIT
--
-- kond-lsp in neovim's built-in client (0.7 and later): source this from init.lua, or copy it there.
-- Set the command line in vim.g.kond_arguments (default: every .src file stands alone); the server's
-- command in vim.g.kond_lsp_cmd (default: kond-lsp as the Debian package installs it); a compiler to
-- run after each save in vim.g.kond_compile (such as "fpc -vew"; default: none), and the seconds it
-- may take in vim.g.kond_compile_time_limit (default: 60); the files KOND serves in vim.g.kond_files, a
-- list of globs (default: { "*.src" }; { "*.src", "*.pas" } serves Pascal units too).
vim.api.nvim_create_autocmd({ "BufRead", "BufNewFile" }, { pattern = vim.g.kond_files or { "*.src" }, command = "setfiletype kond" })

-- Left-out regions greyed: the server sends them to a client that announces it can show them.
-- The diagnostics of left-out regions (hints) are not underlined: the greying says it.
local faded = vim.api.nvim_create_namespace("kond_left_out")
vim.api.nvim_set_hl(0, "KondLeftOut", { default = true, fg = "#6c6c6c", ctermfg = 242 })
vim.diagnostic.config({ underline = { severity = { min = vim.diagnostic.severity.INFO } } })
local function fade(_, result)
  local buf = vim.uri_to_bufnr(result.textDocument.uri)
  vim.api.nvim_buf_clear_namespace(buf, faded, 0, -1)
  for _, r in ipairs(result.regions) do
    for line = r.start.line, r["end"].line do
      vim.api.nvim_buf_add_highlight(buf, faded, "KondLeftOut", line, 0, -1)
    end
  end
end

local client
vim.api.nvim_create_autocmd("FileType", {
  pattern = "kond",
  callback = function(args)
    if not client or vim.lsp.client_is_stopped(client) then
      local capabilities = vim.lsp.protocol.make_client_capabilities()
      capabilities.textDocument.inactiveRegionsCapabilities = { inactiveRegions = true }
      client = vim.lsp.start_client({
        name = "kond",
        cmd = vim.g.kond_lsp_cmd or { "kond-lsp", "--stdio" },
        root_dir = vim.fn.getcwd(),
        init_options = { arguments = vim.g.kond_arguments or "", compile = vim.g.kond_compile or "",
          compileTimeLimit = vim.g.kond_compile_time_limit },
        capabilities = capabilities,
        handlers = { ["textDocument/inactiveRegions"] = fade },
      })
    end
    vim.lsp.buf_attach_client(args.buf, client)
    vim.keymap.set("n", "K", vim.lsp.buf.hover, { buffer = args.buf })
    vim.keymap.set("n", "gd", vim.lsp.buf.definition, { buffer = args.buf })
  end,
})
