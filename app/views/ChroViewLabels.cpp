// The chromatogram view's peak-label dialog and the user-label list it opens.
#include "app/document/CKorvaneDoc.h"
#include "app/document/DocRules.h"
#include "app/document/DocTypes.h"
#include "app/processing/logic/PeakLabelDlgs.h"
#include "app/processing/ui/ProcessingToolWindows.h"
#include "app/views/CChroView.h"
#include "app/views/PickTexts.h"
#include "app/views/ViewEnvironment.h"
#include "graph/NQPlotGraph.h"
#include "peakutil/VXUserPkLabels.h"
#include "peakutil/ui/VXUserLabelListWnd.h"
#include "peakutil/ui/logic/VXUserLabelListDlg.h"
#include "platform/ui/core/MessageBox.h"

using korvane::ui::ask;
using korvane::ui::Message;
namespace views = korvane::views;

namespace {

// The nine label settings the dialog edits, in the document and in the dialog.
struct LabelSettings {
  // FromDocument and FromDialog fill these members by position, so a change in their order must be
  // made in both functions as well.
  int basePeak, enable, area, intensity, time, decimals, spectrumNumber, user, vial;
  // The defaulted comparison covers all members, so a newly added setting takes part in the label
  // dialog's change test by itself.
  bool operator==(const LabelSettings&) const = default;
};

LabelSettings FromDocument(const ChroViewSettings& s) {
  return {s.BasePeak,        s.PeakEnable,  s.PeakLblArea, s.PeakIntensity, s.PeakTime,
          s.PeakDecimalPrec, s.PeakSpecNum, s.PeakLblUser, s.PeakVialNum};
}

// The dialog's names differ from the document's: m_height pairs with PeakIntensity and
// m_userLabels with PeakLblUser.
LabelSettings FromDialog(const CChroPeakLabelDlg& d) {
  return {d.m_basePeak, d.m_enable,         d.m_area,       d.m_height,    d.m_time,
          d.m_decimals, d.m_spectrumNumber, d.m_userLabels, d.m_vialNumber};
}

// Must stay the exact reverse of FromDocument; a setting left out here would make the dialog and
// the document compare as different on each Apply.
void ToDocument(const LabelSettings& l, ChroViewSettings& s) {
  s.BasePeak = l.basePeak;
  s.PeakEnable = l.enable;
  s.PeakLblArea = l.area;
  s.PeakIntensity = l.intensity;
  s.PeakTime = l.time;
  s.PeakDecimalPrec = l.decimals;
  s.PeakSpecNum = l.spectrumNumber;
  s.PeakLblUser = l.user;
  s.PeakVialNum = l.vial;
}

// A missing list and an empty one both count as having no labels.
bool HasUserLabels(CKorvaneDoc& doc) {
  const VXUserPkLabels* labels = doc.GetChroUserLabels();
  return labels && labels->GetNumUserLabels() > 0;
}

}  // namespace

void CChroView::RegisterLabelCommands() {
  ChroViewTools& t = chroTools_;

  onCommand(kPeakLabel, [this, &t] {
    CKorvaneDoc* doc = Doc();
    const int a = GetActiveTraceIndex(FALSE);
    if (!IsSlot(a)) {
      ask(korvane::views::kNoActiveChroTrace);
      return;
    }
    if (!doc || t.peakLabel) return;
    const ChroViewSettings& s = doc->m_ChroSettings;
    auto d = std::make_unique<CChroPeakLabelDlg>();
    // The conditional operator binds last, so either an evented trace or at least one segment
    // gives 1.
    d->EnableVialNumber(doc->IsChroEvented(a) || doc->GetNumSegments() >= 1 ? 1 : 0);
    // Going through LabelSettings starts the dialog equal to the document, which is what the later
    // comparison relies on.
    const LabelSettings l = FromDocument(s);
    d->m_basePeak = l.basePeak;
    d->m_enable = l.enable;
    d->m_area = l.area;
    d->m_height = l.intensity;
    d->m_time = l.time;
    d->m_decimals = l.decimals;
    d->m_spectrumNumber = l.spectrumNumber;
    d->m_userLabels = l.user;
    d->m_vialNumber = l.vial;
    // These three display options belong to the graph, not to the document's settings. Without a
    // graph the dialog keeps its own initial values.
    if (NQPlotGraph* g = Graph(a)) {
      d->m_overlapping = g->GetPeakLabelMode();
      d->m_peakBounds = g->GetPeakBoundsOn();
      d->m_orientation = g->GetPeakLabelStyle();
    }
    views::OpenDialogTool<CChroPeakLabelWnd>(t.peakLabel, std::move(d), this, handle(),
                                             views::Environment().toolWindows);
  });

  on(CChroPeakLabelDlg::kMessage, [this, &t](const Message& m) -> LRESULT {
    CChroPeakLabelDlg* d = t.peakLabel.get();
    if (!d) return 0;
    CKorvaneDoc* doc = Doc();
    const WPARAM code = m.wParam;
    // Single-slot updates combine the hint with the slot's index; count_ is one past the last
    // slot, so this hint names no single slot.
    const LPARAM everything = static_cast<LPARAM>(HINT_CHROMATOGRAM | static_cast<uint32_t>(count_));
    // Set once the settings have been applied, so the catch-up block below does not match labels
    // and refresh the views a second time for the same message.
    bool changed = false;
    if (doc && (code == 1 || code == CPeakLabelDlgBase::IDC_APPLY)) {
      const int a = GetActiveTraceIndex(FALSE);
      NQPlotGraph* active = IsSlot(a) ? Graph(a) : nullptr;
      // After this prompt, code 1 still goes on to the switch and closes the dialog, while Apply
      // leaves it open.
      if (!active) {
        ask("You must select an active Chromatogram trace");
      } else if (!(FromDialog(*d) == FromDocument(doc->m_ChroSettings)) ||
                 LabelDisplayDiffers(*active, d->m_overlapping, d->m_peakBounds, d->m_orientation)) {
        // The settings go in first because the PeakLblUser test below reads the new value from the
        // document. Matching then precedes the view update, so the redraw can use the matched
        // labels.
        ToDocument(FromDialog(*d), doc->m_ChroSettings);
        SetLabelDisplay(d->m_decimals, d->m_overlapping, d->m_peakBounds, d->m_orientation);
        if (doc->m_ChroSettings.PeakLblUser && HasUserLabels(*doc)) doc->MatchChroUserLabels(-1);
        doc->UpdateAllViews(nullptr, everything);
        changed = true;
      }
    }
    // Labels a file brought in are matched even when nothing else changed.
    if (doc && !changed && doc->m_ChroSettings.PeakEnable && doc->m_ChroSettings.PeakLblUser && HasUserLabels(*doc)) {
      // The condition does not look at the message code, so this also runs when the dialog is
      // cancelled or moves on to a setup dialog.
      doc->MatchChroUserLabels(-1);
      doc->UpdateAllViews(nullptr, everything);
    }
    switch (code) {
      case CPeakLabelDlgBase::IDC_APPLY:
        break;
      case CPeakLabelDlgBase::IDC_USER_LABEL_SETUP:
        // The dialog is hidden rather than closed, so its unsaved choices survive; CloseUserLabels
        // shows it again.
        d->ShowWindow(false);
        OpenUserLabels();
        break;
      case CPeakLabelDlgBase::ID_PEAK_DETECTION_SETUP:
        // The same hand-over for peak detection, whose close handler brings this dialog back.
        d->ShowWindow(false);
        OnCmdMsg(kPeakDetection, nullptr);
        break;
      default:
        // Code 1 and codes not listed above close the dialog; Apply and the two setup buttons keep
        // it alive.
        t.peakLabel.Close();
    }
    return 0;
  });

  on(VXUserLabelListDlg::WM_LABELS, [this, &t](const Message& m) -> LRESULT {
    VXUserLabelListDlg* d = t.userLabels.get();
    CKorvaneDoc* doc = Doc();
    // Messages are ignored once the dialog or the document is gone.
    if (!d || !doc) return 0;
    switch (m.wParam) {
      case 1:
        // The file name must be copied before CloseUserLabels closes the dialog it is read from.
        // Code 2 closes without storing it.
        doc->m_ChroSettings.PeakLabelUserFile = d->m_strLabelFile;
        CloseUserLabels();
        break;
      case 2:
        CloseUserLabels();
        break;
      case VXUserLabelListDlg::IDC_LOAD:
        // Files hold retention times.
        if (VXUserPkLabels* loaded = m.ref.get<VXUserPkLabels>(); loaded && !IsXAxisTime())
          doc->ConvertChroUserLabels(FALSE, loaded);
        // With no file name there is nothing a macro could replay, so nothing is recorded.
        if (!d->m_strLabelFile.empty())
          RecordMacroLines({"\t' Load user peak labels to chromatogram",
                            "\tActiveDocument.ChroView.LoadUserPeakLabels " + VbaStringLiteral(d->m_strLabelFile)});
        break;
      case kHelpCommand:
        // The help hook is optional, and an empty one makes the command do nothing.
        if (const auto& show = views::Environment().showHelp) show(0x30005);
        break;
      case VXUserLabelListDlg::IDC_SAVE_AS:
        // The copy about to be written goes back to retention times, as files hold them.
        if (VXUserPkLabels* saved = m.ref.get<VXUserPkLabels>(); saved && !IsXAxisTime())
          doc->ConvertChroUserLabels(TRUE, saved);
        break;
      default:
        break;
    }
    return 0;
  });
}

// Opens the user-label list unless it is already open. The dialog gets the label list pointer the
// document returns, not a copy made here, along with the file name last stored by code 1.
void CChroView::OpenUserLabels() {
  CKorvaneDoc* doc = Doc();
  ChroViewTools& t = chroTools_;
  if (!doc || t.userLabels) return;
  auto d = std::make_unique<VXUserLabelListDlg>();
  d->m_pUserLabels = doc->GetChroUserLabels();
  d->m_strLabelFile = doc->m_ChroSettings.PeakLabelUserFile;
  d->m_nLabelType = 0;
  d->m_bSpectrumLabels = 0;
  d->m_strTitle = "Chromatogram User Label Setup";
  views::OpenDialogTool<VXUserLabelListWnd>(t.userLabels, std::move(d), this, handle(),
                                            views::Environment().toolWindows);
}

// Closes the list and returns to the peak-label dialog if that one is waiting hidden. When the
// document now has labels, the user-label option is switched on there.
void CChroView::CloseUserLabels() {
  ChroViewTools& t = chroTools_;
  t.userLabels.Close();
  if (CChroPeakLabelDlg* label = t.peakLabel.get()) {
    CKorvaneDoc* doc = Doc();
    // This changes the dialog's value alone; the document's PeakLblUser follows only when the
    // peak-label dialog is applied.
    if (doc && HasUserLabels(*doc)) label->m_userLabels = 1;
    // Passing FALSE moves the members into the controls, so the new option value is visible before
    // the dialog reappears.
    label->UpdateData(FALSE);
    label->ShowWindow(true);
  }
}
