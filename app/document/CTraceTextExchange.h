// One trace as text: a title line, a type line and one "x TAB y" line a point, written to a file (CR LF) or the
// clipboard (LF), and read back from either.
#pragma once

#include "platform/core/WinTypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CTraceTextExchange {
 public:
  // Reader results.
  static constexpr int kRead = 0;
  static constexpr int kNoData = -1;      // no data line, more than two header lines, or a line over kMaxLine
  static constexpr int kWrongType = -2;   // the type line names the other kind, or the kind is neither 0 nor 1
  static constexpr int kWrongTitle = -3;  // header line 1 lacks TITLE, or its kind prefix names the other kind
  static constexpr int kTooFew = -4;      // fewer than two points
  static constexpr int kCannotOpen = -5;  // the file cannot be read
  static constexpr int kNoClipboard = -100;
  // A spectrum read keeps at most this many points.
  static constexpr int kMaxSpectrumPoints = 0x40000;
  // A longer line fails the read.
  static constexpr size_t kMaxLine = 1 << 20;

  CTraceTextExchange() = default;
  virtual ~CTraceTextExchange() = default;

  // Turns m_strTitle into the title line and builds m_strTypeLine.
  void BuildHeader();
  // The whole text with LF line ends: the header, then every point whose range x lies in [low, high] (rangeX null:
  // x itself). Builds the header.
  std::string FormatText(const double* x, const double* y, int n, double low, double high,
                         const double* rangeX = nullptr);
  // 1 written, 0 when the file cannot be written (the target is then untouched).
  int WriteFile(const std::string& path, const double* x, const double* y, int n, double& low, double& high,
                const double* rangeX = nullptr);
  // Hands the LF text to `put` (the clipboard); false when it could not take it.
  bool CopyToClipboard(const double* x, const double* y, int n, double& low, double& high,
                       const std::function<bool(const std::string&)>& put, const double* rangeX = nullptr);

  int ReadFile(const std::string& path, int kind);
  // `text` is the clipboard's text, none when it holds none.
  int ReadClipboard(const std::string* text, int kind);
  int ReadText(std::string_view text, const std::string& sourceName, int kind);

  int ParseType(std::string typeLine, int kind);
  int CheckKindPrefix(const std::string& titleLine, int kind);
  int ParseTitle(const std::string& sourceName, std::string titleLine, int kind);
  int StorePoints(const std::vector<double>& x, const std::vector<double>& y, int kind);
  std::string GetTitle() const { return m_strTitle; }

  // One point line ("%f\t%g\n") appended to `out`.
  static void AppendPointLine(std::string& out, double x, double y);

  uint32_t m_nType = 8;
  std::string m_strTypeLine;
  std::string m_strSourceName;
  std::string m_strTitle;
  BOOL m_bCentroid = FALSE;
  int m_nPoints = 0;
  std::vector<double> m_pX;
  std::vector<double> m_pY;
  std::vector<double> m_pSpecNum;
  double m_dMaxY = 0.0;
  double m_dMinY = 0.0;
};
