-- SPDX-FileCopyrightText: 2026 The KOND authors
-- SPDX-License-Identifier: MIT
--
-- kond-lsp in neovim's own client, headless: nvim --headless -u NONE -l? (0.7 has no -l):
--   KOND_LSP_CMD=... KOND_WS=... nvim --headless -u NONE -c 'luafile nvim_test.lua'
-- Ends with status 0 when every check holds, 1 with the failed check on standard error.
local server = vim.split(os.getenv("KOND_LSP_CMD"), " ", { plain = true })
local ws = os.getenv("KOND_WS")
local failures = 0

local function say(text) io.stderr:write(text .. "\n") end
local function check(ok, what)
  if ok then say("ok   " .. what) else say("FAIL " .. what); failures = failures + 1 end
end

local client = vim.lsp.start_client({
  cmd = server,
  root_dir = ws,
  init_options = { arguments = "report.src main.src" },
})
check(client ~= nil, "the client starts the server")

local function open(name)
  vim.cmd("edit " .. vim.fn.fnameescape(ws .. "/" .. name))
  local buf = vim.api.nvim_get_current_buf()
  vim.lsp.buf_attach_client(buf, client)
  return buf
end

-- The diagnostics of a buffer once `test` holds for them (or the last ones after 10 s).
local function diagnostics(buf, test)
  local found
  vim.wait(10000, function()
    found = vim.diagnostic.get(buf)
    return test(found)
  end, 50)
  return found
end

local function faded(d)
  local tags = d.user_data and d.user_data.lsp and d.user_data.lsp.tags or {}
  return d.severity == vim.diagnostic.severity.HINT and vim.tbl_contains(tags, 1)
end
local function fadedLines(list)
  local lines = {}
  for _, d in ipairs(list) do if faded(d) then table.insert(lines, d.lnum .. "-" .. d.end_lnum) end end
  return table.concat(lines, ",")
end

local function request(buf, method, line, col)
  local params = { textDocument = { uri = vim.uri_from_bufnr(buf) }, position = { line = line, character = col } }
  local answers = vim.lsp.buf_request_sync(buf, method, params, 10000) or {}
  for _, answer in pairs(answers) do if answer.result then return answer.result end end
  return nil
end
local function hoverText(result)
  if not result then return "" end
  local c = result.contents
  return type(c) == "table" and (c.value or "") or tostring(c)
end

-- The bundled example, run as `report.src main.src`: the DEBUG region is faded.
local report = open("report.src")
local list = diagnostics(report, function(l) return fadedLines(l) ~= "" end)
check(fadedLines(list) == "10-13", "report.src: lines 11 to 14 (the DEBUG region) faded, got " .. fadedLines(list))
local hover = hoverText(request(report, "textDocument/hover", 6, 11))
check(hover:find("MAXLINES", 1, true) and hover:find("60", 1, true), "hover over MAXLINES shows its value: " .. hover)
local def = request(report, "textDocument/definition", 6, 11)
def = def and (def[1] or def)
check(def and def.range and def.range.start.line == 2 and def.uri == vim.uri_from_bufnr(report),
  "definition of MAXLINES is its #define line (line 3)")

-- main.src, the second file of the run: a warning on the #define inside the left-out region.
local main = open("main.src")
list = diagnostics(main, function(l) return #l > 0 end)
local warned = false
for _, d in ipairs(list) do
  if d.severity == vim.diagnostic.severity.WARN and d.lnum == 2 then warned = true end
end
check(warned, "main.src: a warning on line 3, the #define inside the left-out region")
check(fadedLines(list) == "2-3", "main.src: lines 3 and 4 faded, got " .. fadedLines(list))
hover = hoverText(request(main, "textDocument/hover", 5, 8))
check(hover:find("MAX", 1, true) and hover:find("10", 1, true), "hover over MAX shows its value: " .. hover)

-- An edit that is not saved: #ifdef becomes #ifndef, and the region is no longer left out.
vim.api.nvim_buf_set_lines(main, 1, 2, false, { "#ifndef DEBUG" })
list = diagnostics(main, function(l) return fadedLines(l) == "" end)
check(fadedLines(list) == "", "after the unsaved edit nothing is faded in main.src, got " .. fadedLines(list))

-- With -D DEBUG the other region of the example is faded instead.
vim.lsp.get_client_by_id(client).notify("workspace/didChangeConfiguration",
  { settings = { kond = { arguments = "-D DEBUG report.src" } } })
list = diagnostics(report, function(l) return fadedLines(l) == "16-16" end)
check(fadedLines(list) == "16-16", "with -D DEBUG report.src: line 17 (the release region) faded, got " .. fadedLines(list))

-- kond.compile: a save runs the compiler, and its errors stand where the source has them.
vim.lsp.get_client_by_id(client).notify("workspace/didChangeConfiguration",
  { settings = { kond = { arguments = "compile.src", compile = os.getenv("KOND_COMPILE") } } })
local compiled = open("compile.src")
diagnostics(compiled, function(l) return #l > 0 end)
vim.cmd("silent write")
local compiler = vim.fn.fnamemodify(vim.split(os.getenv("KOND_COMPILE"), " ")[1], ":t")
local function fromCompiler(l)
  local at = {}
  for _, d in ipairs(l) do
    if d.source == compiler and d.severity == vim.diagnostic.severity.ERROR and d.col > 0 then
      table.insert(at, (d.lnum + 1) .. "," .. (d.col + 1))
    end
  end
  table.sort(at)
  return table.concat(at, " ")
end
list = diagnostics(compiled, function(l) return fromCompiler(l) ~= "" end)
check(fromCompiler(list) == "10,11 5,21 5,28",
  "after a save the compiler's errors are at compile.src (5,21), (5,28) and (10,11), got " .. fromCompiler(list))

-- A project (project.js): a save of the unit no argument names compiles the program, and each file's
-- message stands on its line and column.
local project = vim.fn.json_decode(os.getenv("KOND_PROJECT"))
local folder = vim.fn.fnamemodify(project.folder, ":t")
vim.lsp.get_client_by_id(client).notify("workspace/didChangeConfiguration",
  { settings = { kond = { arguments = os.getenv("KOND_PROJECT_ARGS"), compile = os.getenv("KOND_COMPILE_NOTES") } } })
local bufs = {}
for _, name in ipairs({ "main.src", "shapes.src", "defs.src", "util.src" }) do bufs[name] = open(folder .. "/" .. name) end
diagnostics(bufs["util.src"], function(l) return true end)
vim.cmd("silent write")
local function compilerAt(buf, severity)
  local at = {}
  for _, d in ipairs(vim.diagnostic.get(buf)) do
    if d.source == compiler and d.severity == severity and d.col > 0 then table.insert(at, (d.lnum + 1) .. "," .. (d.col + 1)) end
  end
  return table.concat(at, " ")
end
local want = project.error.line .. "," .. project.error.column
diagnostics(bufs["main.src"], function() return compilerAt(bufs["main.src"], vim.diagnostic.severity.ERROR) == want end)
check(compilerAt(bufs["main.src"], vim.diagnostic.severity.ERROR) == want,
  "a save of util.src compiles the program: its error at main.src " .. want .. ", got " .. compilerAt(bufs["main.src"], vim.diagnostic.severity.ERROR))
for name, note in pairs(project.notes) do
  local at = note.line .. "," .. note.column
  diagnostics(bufs[name], function() return compilerAt(bufs[name], vim.diagnostic.severity.INFO) == at end)
  check(compilerAt(bufs[name], vim.diagnostic.severity.INFO) == at,
    "the note of " .. name .. " at " .. at .. ", got " .. compilerAt(bufs[name], vim.diagnostic.severity.INFO))
end

-- One planted error in each file in turn: the file's line replaced and saved, the program compiled,
-- the error on that file's line and column; the line put back and saved.
for _, name in ipairs({ "util.src", "shapes.src", "defs.src", "main.src" }) do
  local plant = project.plants[name]
  local buf = bufs[name]
  local before = vim.api.nvim_buf_get_lines(buf, plant.line - 1, plant.line, false)
  vim.api.nvim_buf_set_lines(buf, plant.line - 1, plant.line, false, { plant.text })
  vim.api.nvim_buf_call(buf, function() vim.cmd("silent write") end)
  local at = plant.line .. "," .. plant.column
  diagnostics(buf, function() return compilerAt(buf, vim.diagnostic.severity.ERROR) == at end)
  check(compilerAt(buf, vim.diagnostic.severity.ERROR) == at,
    "the error planted in " .. name .. " at " .. at .. ", got " .. compilerAt(buf, vim.diagnostic.severity.ERROR))
  vim.api.nvim_buf_set_lines(buf, plant.line - 1, plant.line, false, before)
  vim.api.nvim_buf_call(buf, function() vim.cmd("silent write") end)
  diagnostics(buf, function() return compilerAt(buf, vim.diagnostic.severity.ERROR) == "" end)
end

vim.lsp.stop_client(client)
vim.wait(2000, function() return vim.lsp.client_is_stopped(client) end, 50)

-- No settings at all, as a new user starts it: each file is analysed alone, with no error, at any
-- depth below the workspace.
client = vim.lsp.start_client({ cmd = server, root_dir = ws })
local function errors(l)
  local n = 0
  for _, d in ipairs(l) do if d.severity == vim.diagnostic.severity.ERROR then n = n + 1 end end
  return n
end
for _, name in ipairs({ "lone.src", os.getenv("KOND_DEEP") }) do
  local buf = open(name)
  local shift = name == "lone.src" and 0 or 1
  local want = (1 + shift) .. "-" .. (1 + shift)
  list = diagnostics(buf, function(l) return fadedLines(l) ~= "" end)
  check(fadedLines(list) == want and errors(list) == 0,
    "no settings, " .. name .. ": the DEBUG region faded, no error, got " .. fadedLines(list) .. ", " .. errors(list) .. " errors")
end
check(#vim.diagnostic.get(vim.api.nvim_get_current_buf(), { severity = vim.diagnostic.severity.WARN }) == 1,
  "no settings, the deep file: its warning (N replaced in N_)")

vim.lsp.stop_client(client)
vim.wait(2000, function() return vim.lsp.client_is_stopped(client) end, 50)

-- The README's lines (lsp/editors/kond.lua) with the files KOND serves named: a Pascal unit is served.
vim.g.kond_files = { "*.src", "*.pas" }
vim.g.kond_lsp_cmd = server
vim.cmd("source " .. os.getenv("KOND_EDITORS") .. "/kond.lua")
vim.cmd("edit " .. ws .. "/unit.pas")
local unit = vim.api.nvim_get_current_buf()
check(vim.bo[unit].filetype == "kond", "kond_files: unit.pas is a KOND source, got " .. vim.bo[unit].filetype)
list = diagnostics(unit, function(l) return fadedLines(l) ~= "" end)
check(fadedLines(list) == "1-1", "kond_files: unit.pas is served, its DEBUG region faded, got " .. fadedLines(list))
vim.cmd("edit " .. ws .. "/notes.txt")
check(vim.bo.filetype ~= "kond", "kond_files: notes.txt is not a KOND source")
for _, c in ipairs(vim.lsp.get_active_clients()) do vim.lsp.stop_client(c.id) end
vim.wait(2000, function() return #vim.lsp.get_active_clients() == 0 end, 50)

-- kond.lua, as a user sources it: vim.g.kond_compile_time_limit reaches the server.
vim.g.kond_lsp_cmd = server
vim.g.kond_compile_time_limit = 7
vim.cmd("luafile " .. vim.fn.fnameescape(os.getenv("KOND_EDITORS") .. "/kond.lua"))
vim.cmd("edit " .. vim.fn.fnameescape(ws .. "/kond-lua.src"))
local lua_buf = vim.api.nvim_get_current_buf()
local started
vim.wait(5000, function()
  for _, c in pairs(vim.lsp.get_active_clients()) do if c.name == "kond" then started = c end end
  return started ~= nil
end, 50)
check(started and started.config.init_options.compileTimeLimit == 7,
  "kond.lua hands vim.g.kond_compile_time_limit to the server, got " .. vim.inspect(started and started.config.init_options))
if started then
  vim.lsp.stop_client(started.id)
  vim.wait(2000, function() return vim.lsp.client_is_stopped(started.id) end, 50)
end
vim.api.nvim_buf_delete(lua_buf, { force = true })

if failures == 0 then vim.cmd("qall!") else vim.cmd("cquit 1") end
