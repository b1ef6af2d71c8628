// A text log that writes one file per day of the month (folder/nameDD.log) or one file (folder/name.log)
// and switches to the next day's file by itself. With useLock every operation holds the log's mutex.
// Open and Log throw the C runtime's error number (int) when a file or folder cannot be opened or made.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "VXUtil/src/Mutex.h"

class LogFile : public Mutex {
 public:
  LogFile(const char* folder, int useLock);
  LogFile(const LogFile&) = default;
  LogFile& operator=(const LogFile&) = default;
  ~LogFile() override;

  void Open(const char* name, int perDay);
  // printf-style form; a call with the text alone is the text form below.
  template <typename... Args>
  requires(sizeof...(Args) > 0) void Log(const char* format, Args... args) { LogFormat(format, args...); }
  // Writes the text unchanged.
  void Log(const char* text);
  void Close();

  // Source of the C runtime's date text "MM/DD/YY"; tests replace it to move the clock. Empty restores the clock.
  static void SetDateSource(std::function<std::string()> source);

 private:
  struct State;
  class Guard;

  void LogFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void FindDayOfMonth(char* day);
  int SwapLog();
  void WriteText(const std::string& text);

  std::shared_ptr<State> state_;
};
