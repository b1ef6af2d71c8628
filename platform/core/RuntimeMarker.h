// A marker file in the user's private runtime folder saying that a process of ours has reached a state others wait
// for (Korvane's main window exists). The folder is $XDG_RUNTIME_DIR/Korvane, else "korvane-<uid>" in the
// temporary folder; it is used only when it is a real folder (no link) owned by the user and closed to others.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

// The folder, created with mode 0700 when missing; empty when no usable folder exists.
std::string UserRuntimeFolder();

// Writes the calling process's id into the marker `name` (replacing an older one). False when it cannot.
bool WriteRuntimeMarker(const std::string& name);

// Removes the marker `name` when it holds the calling process's id (another copy's marker stays).
void RemoveRuntimeMarker(const std::string& name);

// The process id the marker `name` holds when that process is alive. A missing, empty, oversized, linked or
// foreign marker, or one of a process that has ended, gives nothing.
std::optional<pid_t> LiveRuntimeMarker(const std::string& name);
