// Where the running program lives and what it keeps in the registry under
// HKCU\SoftWare\reelkeep, the key the installer writes too (installpath,
// helppath, videosite). Windows only.
#pragma once

#include <optional>
#include <string>

inline constexpr const char* kProgramKey = "SoftWare\\reelkeep";

// The running program's file, and its folder ending with a backslash.
std::string ProgramPath();
std::string ProgramFolder();

// A text value under the program's key, unexpanded; empty when missing.
std::string ReadProgramText(const char* name);
// A number (REG_DWORD) under the program's key; none when missing.
std::optional<unsigned long> ReadProgramNumber(const char* name);
void WriteProgramNumber(const char* name, unsigned long value);
