#include "app/shell/logic/DocFrameTable.h"

#include "platform/ui/core/MessageBox.h"

#include <typeinfo>

namespace korvane::shell {

using namespace korvane::ui;

bool DocFrameTable::AddDocFrame(Document* doc, FrameWindow* frame, bool spectrum) {
  if (!doc) return false;
  for (CDocFrameEntry& e : entries_) {
    if (e.m_pDoc != doc) continue;
    (spectrum ? e.m_pSpecFrame : e.m_pChroFrame) = frame;
    return true;
  }
  CDocFrameEntry entry;
  entry.m_pDoc = doc;
  (spectrum ? entry.m_pSpecFrame : entry.m_pChroFrame) = frame;
  entries_.push_back(entry);
  return true;
}

bool DocFrameTable::RemoveDocFrame(Document* doc, FrameWindow* frame) {
  for (size_t i = 0; i < entries_.size(); ++i) {
    CDocFrameEntry& e = entries_[i];
    if (e.m_pDoc != doc) continue;
    if (e.m_pChroFrame == frame) e.m_pChroFrame = nullptr;
    if (e.m_pSpecFrame == frame) e.m_pSpecFrame = nullptr;
    if (!e.m_pChroFrame && !e.m_pSpecFrame) {
      if (shownDocument == doc) shownDocument = nullptr;
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return true;
  }
  return false;
}

const CDocFrameEntry* DocFrameTable::EntryOf(const Document* doc) const {
  for (const CDocFrameEntry& e : entries_)
    if (e.m_pDoc == doc) return &e;
  return nullptr;
}

int DocFrameTable::IndexOfFrame(FrameWindow* frame) const {
  if (!frame) return -1;
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].m_pChroFrame == frame || entries_[i].m_pSpecFrame == frame) return static_cast<int>(i);
  return -1;
}

void DocFrameTable::ActivateEntryFrames(const CDocFrameEntry& entry, FrameWindow* active) {
  // The kind that was active ends on top.
  const bool specOnTop = active && host_.IsSpectrumFrame(active);
  FrameWindow* first = specOnTop ? entry.m_pChroFrame : entry.m_pSpecFrame;
  FrameWindow* second = specOnTop ? entry.m_pSpecFrame : entry.m_pChroFrame;
  if (first) host_.Activate(first);
  if (second) host_.Activate(second);
}

void DocFrameTable::TileChildWindows(bool force) {
  host_.RecalcLayout();
  if (automatedProcessing) return;
  if (force) m_bChildrenMaximized = false;
  if (m_bChildrenMaximized) return;
  FrameWindow* active = host_.ActiveFrame();
  int activeFile = static_cast<int>(entries_.size()) - 1;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const CDocFrameEntry& e = entries_[i];
    for (FrameWindow* f : {e.m_pSpecFrame, e.m_pChroFrame}) {
      if (!f) continue;
      int show = kShowNormal;
      if (host_.GetPlacement(f, show) && show == kShowMinimized) continue;
      host_.Activate(f);
    }
    if (active && (e.m_pSpecFrame == active || e.m_pChroFrame == active)) activeFile = static_cast<int>(i);
  }
  if (entries_.empty()) return;
  switch (m_nTileState) {
    case 1:
      host_.Tile(true);
      break;
    case 2:
      host_.Tile(false);
      break;
    case 3:
      host_.Cascade();
      break;
    default:
      host_.Tile(force);
      break;
  }
  ActivateEntryFrames(entries_[static_cast<size_t>(activeFile)], active);
}

void DocFrameTable::ZoomLinkedViews(View* caller, double xMin, double xMax) {
  if (!caller) return;
  for (const CDocFrameEntry& e : entries_) {
    for (View* v : e.m_pDoc->views()) {
      if (typeid(*v) != typeid(*caller)) continue;
      if (v != caller) {
        if (zoomView)
          zoomView(v, xMin, xMax);
        else if (auto* z = dynamic_cast<LinkedZoomView*>(v))
          z->ZoomView(xMin, xMax);
      }
      break;  // the document's first view of that kind only
    }
  }
}

void DocFrameTable::UnzoomLinkedViews(View* caller, int mode) {
  if (!caller) return;
  for (const CDocFrameEntry& e : entries_) {
    for (View* v : e.m_pDoc->views()) {
      if (typeid(*v) != typeid(*caller)) continue;
      if (v != caller) {
        if (unzoomView)
          unzoomView(v, mode);
        else if (auto* z = dynamic_cast<LinkedZoomView*>(v))
          z->UnzoomView(mode);
      }
      break;
    }
  }
}

void DocFrameTable::FillDialogList(bool fromActive) {
  ActivateFileState& d = *dialog_;
  d.names.clear();
  d.current = -1;
  FrameWindow* active = host_.ActiveFrame();
  for (size_t i = 0; i < entries_.size(); ++i) {
    Document* doc = entries_[i].m_pDoc;
    d.names.push_back(fileName ? fileName(doc) : doc->GetTitle());
    if (fromActive && active && (entries_[i].m_pSpecFrame == active || entries_[i].m_pChroFrame == active))
      d.current = static_cast<int>(i);
  }
}

bool DocFrameTable::OpenActivateFileDialog() {
  if (dialog_) return false;  // one dialog: the open one is brought forward instead
  dialog_ = std::make_unique<ActivateFileState>();
  dialogId_ = nextDialogId_++;
  dialog_->choice = m_bChildrenMaximized ? 0 : 1;
  FillDialogList(true);
  return true;
}

void DocFrameTable::CloseDialog() {
  dialog_.reset();
  dialogId_ = 0;
}

void DocFrameTable::UpdateActivateFileList(int mode) {
  if (!dialog_) return;
  dialog_->choice = m_bChildrenMaximized ? 0 : 1;
  if (mode == 1) {
    FillDialogList(true);
  } else if (mode == 2) {
    const int i = IndexOfFrame(host_.ActiveFrame());
    if (i >= 0) dialog_->current = i;
  }
}

LRESULT DocFrameTable::OnActivateFileMessage(int dialogId, WPARAM code) {
  if (!dialog_ || dialogId != dialogId_) return 0;  // a dialog that is gone (or another) acts on nothing
  if (code == kActivateCode || code == kListDoubleClickCode) {
    if (!ActivateSelectedFile()) CloseDialog();
  } else if (code == kCloseCode) {
    CloseDialog();
  }
  return 0;
}

bool DocFrameTable::ActivateSelectedFile() {
  if (!dialog_) return true;
  const bool maximise = dialog_->choice == 0;
  const int index = dialog_->current;
  if (index < 0 || index >= static_cast<int>(entries_.size())) return true;
  const CDocFrameEntry entry = entries_[static_cast<size_t>(index)];
  if (!entry.m_pDoc) {
    korvane::ui::ask("Failed to activate current file", MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  for (FrameWindow* f : {entry.m_pChroFrame, entry.m_pSpecFrame}) {
    if (!f) continue;
    int show = kShowNormal;
    if (!host_.GetPlacement(f, show)) {
      korvane::ui::ask("Failed to activate current file", MB_OK | MB_ICONEXCLAMATION);
      return false;
    }
    if (show == kShowMinimized || (show == kShowMaximized && !maximise) || (show == kShowNormal && maximise))
      host_.SetPlacement(f, maximise ? kShowMaximized : kShowNormal);
  }
  m_bChildrenMaximized = maximise;
  if (!maximise) {
    if (m_nTileState == 3) m_nTileState = 1;
    TileChildWindows(false);
  }
  if (entry.m_pDoc != shownDocument) {
    if (documentActivated) documentActivated(entry.m_pDoc);
    shownDocument = entry.m_pDoc;
  }
  ActivateEntryFrames(entry, host_.ActiveFrame());
  return true;
}

}  // namespace korvane::shell
