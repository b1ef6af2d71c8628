#pragma once

#include <cstdint>
#include <string>

class NQPlotGraph;

// The data cursors of one graph: two vertical X cursors (bits 1 and 2) and one horizontal Y cursor (bit 4), each
// a kit line with a value label at its end. A cursor is off, shown, or parked (on, but its place lies outside the
// visible range).
class VXDataCursors {
 public:
  explicit VXDataCursors(NQPlotGraph* graph);
  ~VXDataCursors();
  VXDataCursors(const VXDataCursors&) = delete;
  VXDataCursors& operator=(const VXDataCursors&) = delete;

  // Acts on one cursor: 1 when bit 1 is set, else 2, else 4.
  void SetLocation(uint16_t cursors, double value, int clamp, int notify);
  // Cursor 4 gives its percentage in the percent modes.
  void GetLocation(uint16_t cursors, double& value) const;
  // Re-places every cursor; a percent-mode Y cursor keeps its percentage.
  void Refresh();
  void ShowObjects(uint16_t cursors, int show);
  void ShowCursors(uint16_t cursors, int show);
  int IsCursorOn(uint16_t cursors) const { return ((m_nShown | m_nParked) & cursors) != 0; }
  int IsCursorShown(uint16_t cursors) const { return (m_nShown & cursors) != 0; }
  int IsCursorParked(uint16_t cursors) const { return (m_nParked & cursors) != 0; }
  void SetLabelPrecision(int precision);
  void SetXDisplayMode(int mode);
  void SetYDisplayMode(int mode);
  int GetXDisplayMode() const { return m_nXMode; }
  int GetYDisplayMode() const { return m_nYMode; }
  void SetLineAttributes(uint16_t color, uint16_t style, uint16_t width);
  void SetLabelFont(const std::string& name, int size, int bold, int italic, int underline);

  // Dragging a label, and its end (which always reports the cursor's place).
  void MMove(uint16_t object, double x, double y);
  void MLBUp(uint16_t object, double x, double y);

  // Kit objects of cursor 1, 2 or 4; 0 for any other.
  uint16_t LabelObject(uint16_t cursor) const;
  uint16_t LineObject(uint16_t cursor) const;

 private:
  struct Place {
    double location = 0.0;
    double reported = -1.7976931348623157e308;
  };
  static int IndexOf(uint16_t cursor);
  int CursorOfLabel(uint16_t object) const;
  void SetXLocation(int k, double value, int clamp, int notify);
  void SetYLocation(double value, int clamp, int notify);

  NQPlotGraph* m_pGraph;
  uint16_t m_nShown = 0;
  uint16_t m_nParked = 0;
  uint16_t m_hLabel[3] = {};
  uint16_t m_hLine[3] = {};
  Place m_Cursor[3];
  int32_t m_nPrecision = 1;
  int32_t m_nYMode = 0;
  int32_t m_nXMode = 0;
  int32_t m_nLineWidth = 1;
  int32_t m_nLineStyle = 2;
  uint16_t m_nColor = 12;
  std::string m_strFontName = "Arial";
  int32_t m_nFontSize = 10;
  int32_t m_bItalic = 0, m_bUnderline = 0, m_bBold = 0;
};
