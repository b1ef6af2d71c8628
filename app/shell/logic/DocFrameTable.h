// The main frame's per-file frame table: each open file's document with its spectrum and chromatogram frames, and
// what treats the files as units: arranging the frames, file activation with its dialog, and linked zoom.
#pragma once

#include "platform/core/WinTypes.h"
#include "platform/ui/core/Document.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvane::shell {

using korvane::ui::Document;
using korvane::ui::FrameWindow;
using korvane::ui::View;

// Show states of a child frame.
inline constexpr int kShowNormal = 1, kShowMinimized = 2, kShowMaximized = 3;
// Codes of the Select File to Activate dialog's message 0x44E.
inline constexpr UINT WM_ACTIVATE_FILE = 0x44E;
inline constexpr WPARAM kActivateCode = 1, kCloseCode = 2, kListDoubleClickCode = 0x513;

// The window side the table arranges: an MDI client and its child frames.
class MdiHost {
 public:
  virtual ~MdiHost() = default;
  virtual void RecalcLayout() = 0;
  virtual FrameWindow* ActiveFrame() const = 0;
  virtual bool IsSpectrumFrame(FrameWindow* frame) const = 0;
  virtual void Activate(FrameWindow* frame) = 0;
  virtual void Tile(bool horizontal) = 0;
  virtual void Cascade() = 0;
  // The frame's show state (kShow...); false when it cannot be read.
  virtual bool GetPlacement(FrameWindow* frame, int& show) const = 0;
  virtual void SetPlacement(FrameWindow* frame, int show) = 0;
};

struct CDocFrameEntry {
  FrameWindow* m_pChroFrame = nullptr;
  FrameWindow* m_pSpecFrame = nullptr;
  Document* m_pDoc = nullptr;
};

// A view that takes linked zooms from the same kind of view of other files.
class LinkedZoomView {
 public:
  virtual ~LinkedZoomView() = default;
  virtual void ZoomView(double xFrom, double xTo) = 0;
  virtual void UnzoomView(int mode) = 0;
};

// What the Select File to Activate dialog shows and answers; the frame keeps at most one.
struct ActivateFileState {
  std::vector<std::string> names;
  int current = -1;
  int choice = 1;  // 0 Maximize, 1 Activate
};

class DocFrameTable {
 public:
  explicit DocFrameTable(MdiHost& host) : host_(host) {}

  bool AddDocFrame(Document* doc, FrameWindow* frame, bool spectrum);
  bool RemoveDocFrame(Document* doc, FrameWindow* frame);
  const std::vector<CDocFrameEntry>& entries() const { return entries_; }
  const CDocFrameEntry* EntryOf(const Document* doc) const;

  int m_nTileState = 1;
  bool m_bChildrenMaximized = false;
  // While set, nothing is tiled or cascaded (the layout is still recalculated).
  bool automatedProcessing = false;

  void TileChildWindows(bool force);

  // Linked zoom: every other file's first view of the caller's class gets the range (or the unzoom).
  void ZoomLinkedViews(View* caller, double xMin, double xMax);
  void UnzoomLinkedViews(View* caller, int mode);
  // How another view takes the linked zoom; while unset the view is asked as a LinkedZoomView.
  std::function<void(View*, double, double)> zoomView;
  std::function<void(View*, int)> unzoomView;

  // File activation. The dialog's file names come from `fileName` (the data file's name and extension).
  std::function<std::string(Document*)> fileName;
  // Command 5245: a dialog already open is only raised (false), else a new one is filled (true).
  bool OpenActivateFileDialog();
  bool ActivateFileDialogOpen() const { return dialog_ != nullptr; }
  ActivateFileState* activateFileDialog() { return dialog_.get(); }
  // The dialog id the frame answers to; a message from any other (an earlier, closed) dialog is dropped.
  int activateFileDialogId() const { return dialogId_; }
  void UpdateActivateFileList(int mode);
  // Message 0x44E from dialog `dialogId`. Returns 0.
  LRESULT OnActivateFileMessage(int dialogId, WPARAM code);
  // Activates the dialog's current file; false (after "Failed to activate current file") when it cannot.
  bool ActivateSelectedFile();
  // Called with the document activated by the dialog when it is not the one shown.
  std::function<void(Document*)> documentActivated;
  Document* shownDocument = nullptr;

 private:
  int IndexOfFrame(FrameWindow* frame) const;
  void ActivateEntryFrames(const CDocFrameEntry& entry, FrameWindow* active);
  void FillDialogList(bool fromActive);
  void CloseDialog();
  MdiHost& host_;
  std::vector<CDocFrameEntry> entries_;
  std::unique_ptr<ActivateFileState> dialog_;
  int dialogId_ = 0;
  int nextDialogId_ = 1;
};

}  // namespace korvane::shell
