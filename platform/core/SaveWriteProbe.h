// Crash tests of the saves: before a save writes n bytes at a file offset (the atomic writer of WholeFile.h,
// compound files), a probe may say how many of them to write; the writer writes that many and, when they are
// fewer than n, ends the process with SIGKILL, as a crash there would. No probe is set outside those tests.
#pragma once

#include <cstddef>
#include <cstdint>

using SaveWriteProbe = size_t (*)(uint64_t offset, size_t n);
void SetSaveWriteProbe(SaveWriteProbe probe);
bool SaveWriteProbed();
// n, or what the probe allows of it.
size_t SaveWriteAllowance(uint64_t offset, size_t n);
[[noreturn]] void EndProcessAtCutWrite();
