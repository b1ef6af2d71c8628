// A run-time log written to a private folder for the server's tests; its text is read once the log is closed.
#pragma once

#include "NQParamLib/RTLog.h"
#include "NQSpl/SplLog.h"
#include "platform/core/testing/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

class RecordingLog {
 public:
  RecordingLog() {
    dir_ = korvane::testing::MakeTempFolder("spllog");
    log_ = std::make_unique<RTLog>();
    log_->Open("trace.log", false, dir_.string(), 1000000, false);
    log_->SetMask(1 | 0x80);
  }
  ~RecordingLog() { std::filesystem::remove_all(dir_); }
  RTLog* Log() { return log_.get(); }
  std::string Close() {
    nqspl::SetRTLog(nullptr);
    log_.reset();
    std::ifstream in(dir_ / "trace.log", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<RTLog> log_;
};
