// SPDX-FileCopyrightText: 2026 The KOND authors
// SPDX-License-Identifier: MIT
// The few kernel32 functions, types and constants the Windows programs use, declared here so that no
// system header is needed (the programs link against nothing but kernel32).
#pragma once

#include <stdint.h>

namespace win32 {

// Spells out by hand the kernel32 binary interface the Windows programs call, so layouts, values
// and calling convention must match the system's own. Callers get handles from CreateFileA,
// CreatePipe or CreateProcessA, pass them to the read, write and wait calls, and release them with
// CloseHandle. Failures are told by the return value, and GetLastError then gives the code.
typedef void* HANDLE;
typedef uint32_t DWORD;
typedef int BOOL;

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  void* lpSecurityDescriptor;
  BOOL bInheritHandle;
};

// The system reads the three standard handles only when dwFlags holds STARTF_USESTDHANDLES; cb
// must hold the structure's size.
struct STARTUPINFOA {
  DWORD cb;
  char* lpReserved;
  char* lpDesktop;
  char* lpTitle;
  DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute, dwFlags;
  uint16_t wShowWindow;
  uint16_t cbReserved2;
  uint8_t* lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
};

// CreateProcessA fills this in, and the caller must close both handles; closing them does not end
// the process.
struct PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
};

// CreateFileA reports failure with this value, not null. The pointer cast rules out constexpr.
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
inline constexpr DWORD STD_INPUT_HANDLE = static_cast<DWORD>(-10);
inline constexpr DWORD STD_OUTPUT_HANDLE = static_cast<DWORD>(-11);
inline constexpr DWORD STD_ERROR_HANDLE = static_cast<DWORD>(-12);
inline constexpr DWORD GENERIC_READ = 0x80000000u;
inline constexpr DWORD GENERIC_WRITE = 0x40000000u;
inline constexpr DWORD FILE_SHARE_READ = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD FILE_TYPE_CHAR = 2;
// ReadFile fails with this code once a pipe is drained and its writing end closed.
inline constexpr DWORD ERROR_BROKEN_PIPE = 109;
inline constexpr DWORD STARTF_USESTDHANDLES = 0x100;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD INFINITE = 0xFFFFFFFFu;

extern "C" {
// With stdcall on 32-bit x86 the callee pops the arguments, so a wrong parameter list would
// unbalance the stack.
#define KOND_WINAPI __attribute__((dllimport, stdcall))
KOND_WINAPI HANDLE GetStdHandle(DWORD which);
KOND_WINAPI HANDLE CreateFileA(const char* name, DWORD access, DWORD share,
                               SECURITY_ATTRIBUTES* security, DWORD disposition, DWORD flags,
                               HANDLE templateFile);
KOND_WINAPI BOOL ReadFile(HANDLE file, void* buffer, DWORD size, DWORD* got, void* overlapped);
KOND_WINAPI BOOL WriteFile(HANDLE file, const void* buffer, DWORD size, DWORD* written,
                           void* overlapped);
KOND_WINAPI BOOL CloseHandle(HANDLE handle);
KOND_WINAPI DWORD GetFileType(HANDLE file);
KOND_WINAPI DWORD GetLastError();
KOND_WINAPI char* GetCommandLineA();
[[noreturn]] KOND_WINAPI void ExitProcess(unsigned status);
KOND_WINAPI BOOL CreateProcessA(const char* application, char* commandLine,
                                SECURITY_ATTRIBUTES* processSecurity,
                                SECURITY_ATTRIBUTES* threadSecurity, BOOL inheritHandles,
                                DWORD flags, void* environment, const char* directory,
                                STARTUPINFOA* startup, PROCESS_INFORMATION* info);
KOND_WINAPI DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
KOND_WINAPI BOOL GetExitCodeProcess(HANDLE process, DWORD* status);
// Only starts the termination; wait on the handle to know the process has ended.
KOND_WINAPI BOOL TerminateProcess(HANDLE process, unsigned status);
KOND_WINAPI BOOL CreatePipe(HANDLE* readEnd, HANDLE* writeEnd, SECURITY_ATTRIBUTES* security,
                            DWORD size);
#undef KOND_WINAPI
}

}  // namespace win32
