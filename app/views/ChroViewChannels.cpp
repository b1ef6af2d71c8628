// The chromatogram view's channel commands (a data file's chromatogram channels into the destination slot) and the
// UV trace realignment that reloads the UV channel with its new offset.
#include "app/document/CKorvaneDoc.h"
#include "app/processing/logic/ChroProcessingDlgs.h"
#include "app/processing/ui/ProcessingToolWindows.h"
#include "app/processing/settings/CExMassSettings.h"
#include "app/views/CChroView.h"
#include "app/views/PickTexts.h"
#include "app/views/ViewEnvironment.h"
#include "app/views/logic/ViewCommandRules.h"
#include "graph/NQPlotGraph.h"
#include "platform/ui/core/MessageBox.h"

using korvane::ui::ask;
using korvane::ui::CmdUI;
using korvane::ui::Message;
namespace views = korvane::views;

// Loads one table-described channel into the destination slot, here UpdateSlot's dst, and returns
// whether the document loaded it. Without a destination slot it asks the user and stops; without a
// valid source slot the destination stands in as the source. The channel's failure policy then
// decides whether the slot is refreshed, removed or left as it was.
bool CChroView::LoadChannel(const views::ChannelCommand& c) {
  CKorvaneDoc* doc = Doc();
  if (!doc) return false;
  const int src = GetActiveTraceIndex(FALSE);
  const int dst = GetActiveTraceIndex(TRUE);
  if (!IsSlot(dst)) {
    ask(korvane::views::kNoActiveChroTrace);
    return false;
  }
  // The stored realignment offset applies to the UV channel alone; other channels load with 0.0.
  const double offset = c.id == views::ID_CHANNEL_UV ? doc->m_ChroSettings.UVTraceOffset : 0.0;
  const bool loaded = doc->LoadChromatogram(c.kind, c.channel, IsSlot(src) ? src : dst, dst,
                                            c.baselineToZero ? TRUE : FALSE, offset) != FALSE;
  switch (c.failure) {
    // This policy refreshes the slot whatever the load returned.
    case views::ChannelFailure::unchecked:
      UpdateSlot(dst);
      break;
    case views::ChannelFailure::removeSlot:
      // The early return keeps the channel's own macro lines out of the recording, so a failed
      // load leaves just what RemoveActiveTrace records.
      if (!loaded) {
        ask("Failed to retrieve chromatogram trace data.");
        RemoveActiveTrace();  // records only its own lines
        return false;
      }
      UpdateSlot(dst);
      break;
    case views::ChannelFailure::updateIfLoaded:
      if (loaded) UpdateSlot(dst);
      break;
  }
  // Reached after a failed load too under the unchecked and updateIfLoaded policies; the return
  // value still reports the failure.
  RecordMacroLines({c.comment, c.statement});
  return loaded;
}

void CChroView::RegisterChannelCommands() {
  // The handlers hold a reference to the table entry rather than a copy, so ChannelCommands() must
  // hand out storage that outlives them.
  for (const views::ChannelCommand& c : views::ChannelCommands()) {
    onCommand(c.id, [this, &c] { LoadChannel(c); });
    onUpdate(c.id, [this, &c](CmdUI& ui) {
      CKorvaneDoc* doc = Doc();
      if (!doc) {
        ui.Enable(false);
        return;
      }
      // Diode-array channels depend on the spectrum check alone and skip the destination rule
      // below.
      if (c.enabling == views::ChannelEnabling::diodeArray) {
        ui.Enable(doc->HasDADSpectrum(0) != FALSE);
        return;
      }
      // The replace mode, the last visible graph and the slot count together decide whether a new
      // trace has somewhere to go.
      const bool destination =
          views::ModeAllowsDestination(doc->m_ChroSettings.TraceReplaceMode, GetLastVisibleGraph(), count_);
      // Storage type 1 turns off the commands marked tic, even where the channel itself is
      // available.
      const bool flatResult = c.enabling == views::ChannelEnabling::tic && doc->GetStorageType() == 1;
      ui.Enable(doc->IsChroChannelAvailable(c.kind, c.channel) && !flatResult && destination);
    });
  }

  // ---- extracted ion and absorbance chromatograms ----
  onCommand(kExtractedIon, [this, &t = chroTools_] {
    CKorvaneDoc* doc = Doc();
    // An open dialog makes the command a no-op, so there is one extraction dialog of this kind at
    // a time.
    if (!doc || t.extractedIon) return;
    // The dialog receives the address of the document's ion settings, the same holder OnExtracted
    // reads when its absorbance flag is false.
    views::OpenDialogTool<CExtractedRangesWnd>(t.extractedIon,
                                               std::make_unique<CExtractedIonDlg>(&doc->m_ChroSettings.ExMassIon), this,
                                               handle(), views::Environment().toolWindows);
  });
  onCommand(kExtractedAbsorbance, [this, &t = chroTools_] {
    CKorvaneDoc* doc = Doc();
    if (!doc || t.extractedAbsorbance) return;
    // ExMassUV is the absorbance counterpart; the pairing must agree with the flag passed to
    // OnExtracted in the message handler below.
    views::OpenDialogTool<CExtractedRangesWnd>(t.extractedAbsorbance,
                                               std::make_unique<CExtractedAbsorbanceDlg>(&doc->m_ChroSettings.ExMassUV),
                                               this, handle(), views::Environment().toolWindows);
  });
  onUpdate(kExtractedAbsorbance, [this](CmdUI& ui) {
    CKorvaneDoc* doc = Doc();
    ui.Enable(doc && doc->HasDADSpectrum(0));
  });
  on(CExtractedRangesDlg::kIon.messageId,
     [this, &t = chroTools_](const Message& m) -> LRESULT { return OnExtracted(t.extractedIon, m.wParam, false); });
  on(CExtractedRangesDlg::kAbsorbance.messageId, [this, &t = chroTools_](const Message& m) -> LRESULT {
    return OnExtracted(t.extractedAbsorbance, m.wParam, true);
  });

  // ---- UV trace realignment ----
  ChroViewTools& t = chroTools_;
  // The handlers capture chroTools_ by reference, so they see the tool's state at the moment they
  // run, not at registration.
  onCommand(kUVOffset, [this, &t] {
    if (!Doc() || t.uvOffset) return;
    auto d = std::make_unique<CUVTraceOffsetDlg>();
    // Both times start at zero, so confirming untouched values gives an offset of 0.
    d->m_peakTime = 0.0;
    d->m_alignTime = 0.0;
    views::OpenDialogTool<CUVTraceOffsetWnd>(t.uvOffset, std::move(d), this, handle(),
                                             views::Environment().toolWindows);
  });
  onUpdate(kUVOffset, [this](CmdUI& ui) {
    CKorvaneDoc* doc = Doc();
    ui.Enable(doc && doc->IsChroChannelAvailable(1, 3));
  });
  on(CUVTraceOffsetDlg::kMessage, [this, &t](const Message& m) -> LRESULT {
    CUVTraceOffsetDlg* d = t.uvOffset.get();
    if (!d) return 0;
    CKorvaneDoc* doc = Doc();
    if (doc && (m.wParam == 1 || m.wParam == CUVTraceOffsetDlg::IDC_RESET)) {
      // Confirming shifts the trace by the align time minus the peak time: a peak at 2.50 aligned
      // to 2.30 stores -0.20. A reset stores 0.0. The value must be stored before the reload,
      // because LoadChannel reads it from the settings.
      doc->m_ChroSettings.UVTraceOffset = m.wParam == 1 ? d->m_alignTime - d->m_peakTime : 0.0;
      // The UV command has to stay in the channel table, as the lookup result is dereferenced
      // directly.
      LoadChannel(*views::FindChannelCommand(views::ID_CHANNEL_UV));
    }
    // Other codes come straight here and leave the stored offset alone.
    t.uvOffset.Close();
    return 0;
  });
}

// Ends an extraction dialog for either kind. Code 1 extracts first; other codes just close. The
// dialog stays open when a slot is missing or the extraction fails, so the entered ranges can be
// corrected.
template <class Dialog>
LRESULT CChroView::OnExtracted(views::Tool<Dialog>& tool, WPARAM code, bool absorbance) {
  if (!tool) return 0;
  CKorvaneDoc* doc = Doc();
  if (code == 1 && doc) {
    const int src = GetActiveTraceIndex(FALSE);
    const int dst = GetActiveTraceIndex(TRUE);
    // Both slots must be valid here; unlike LoadChannel, there is no fallback from source to
    // destination.
    if (!IsSlot(src) || !IsSlot(dst)) {
      ask(korvane::views::kNoActiveChroTrace);
      return 0;
    }
    // The dialog wrote its ranges into the document's holder; only rows with both ends above 0 count.
    const CExMassSettings& s = absorbance ? doc->m_ChroSettings.ExMassUV : doc->m_ChroSettings.ExMassIon;
    // Valid rows are packed together, keeping their order: rows 100-101, 0-0 and 200-201 become
    // froms {100, 200} and tos {101, 201}, with n = 2.
    std::vector<double> froms, tos;
    for (int r = 0; r < CExMassSettings::kRows; ++r) {
      if (s.from[r] > 0.0f && s.to[r] > 0.0f) {
        froms.push_back(s.from[r]);
        tos.push_back(s.to[r]);
      }
    }
    const int n = static_cast<int>(froms.size());
    const BOOL individual = s.extractionType == 1 ? TRUE : FALSE;
    const BOOL ok = absorbance
                        ? doc->SetExtractedAbsorbanceChro(s.type, src, dst, froms.data(), tos.data(), n, individual)
                        : doc->SetExtractedIonChro(s.type, src, dst, froms.data(), tos.data(), n, individual);
    if (!ok) {
      StepFailed(src, dst, "Extracted Ion Chromatogram Failed!");  // the dialog stays for another try
      return 0;
    }
  }
  tool.Close();
  return 0;
}
