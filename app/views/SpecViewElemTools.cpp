// The spectrum view's elemental tools: the Elemental Composition calculator, whose search runs on the document's
// worker, and Elemental Target.
#include "app/document/CKorvaneDoc.h"
#include "app/document/DocTypes.h"
#include "app/processing/ui/ElemToolWindows.h"
#include "app/views/CSpecView.h"
#include "app/views/PickTexts.h"
#include "app/views/ViewEnvironment.h"
#include "app/views/logic/CalculatorMacros.h"
#include "graph/NQPlotGraph.h"
#include "peakutil/VXPeakTableList.h"
#include "platform/core/Crt.h"
#include "platform/ui/core/MessageBox.h"

using korvane::ui::ask;
using korvane::ui::Message;
namespace views = korvane::views;

namespace {

// The list's resolution serves the elemental tools only when the trace's own detector recorded one, and not for a
// PSD spectrum of a MALDI compound file.
bool ListResolutionUsable(CKorvaneDoc& doc, int trace, double& resolution) {
  // Engine and trace index are tested first, so no list is read for a trace the document does not
  // have. The out value is written only on success, and a caller's own resolution survives a
  // refusal.
  if (!CKorvaneDoc::IsTraceIndex(trace) || views::Environment().peakDetectType != 0) return false;
  if (doc.GetStorageType() == 5 && doc.GetInstrumentMode() == 2) return false;
  VXPeakTableList list;
  doc.GetSpecPeakTableList(trace, list);
  if (!list.GetUseResolutionFlag()) return false;
  resolution = list.GetResolution();
  return true;
}

views::ElemCompMacroValues MacroValues(const CElemCompSettings& s) {
  views::ElemCompMacroValues v;
  v.masses = s.targetMasses;
  v.charges.assign(s.targetCharges.begin(), s.targetCharges.end());
  v.resolutionType = s.resUnit;
  v.resolutionPpm = s.resPPM;
  v.resolutionDa = s.resDalton;
  v.massPeakResolution = s.resolution;
  v.massType = s.massType;
  v.resultType = s.resultType;
  v.resultMax = s.maxResult;
  v.minDbe = s.dbeMin;
  v.maxDbe = s.dbeMax;
  v.electronState = s.elecState;
  return v;
}

}  // namespace

BOOL CSpecView::IsElemCompCalculatorOpen() const { return elemTools_.elemComp.IsOpen() ? TRUE : FALSE; }

// Each handler looks the dialog and document up again when its message arrives, because either can
// be gone by then. The captured t refers to this view's own elemTools_, so the handlers must not
// outlive the view.
void CSpecView::RegisterElemTools() {
  SpecElemTools& t = elemTools_;

  // ---- Elemental Composition ----
  onCommand(kElementalComposition, [this, &t] {
    CKorvaneDoc* doc = Document();
    if (!doc || t.elemComp) return;
    // A reference into the document, so the resolution written below changes the stored settings
    // themselves. When the list offers none, the stored value stays and the dialog lets the user
    // edit it.
    CElemCompSettings& settings = doc->m_SpecSettings.ElemComp;
    auto d = std::make_unique<CElemCompCalcDlg>(settings, doc->host().SuperatomSets());
    double resolution = 0.0;
    if (ListResolutionUsable(*doc, GetActiveTraceIndex(FALSE), resolution))
      settings.resolution = resolution;
    else
      d->m_resolutionEditable = 1;
    const bool windows = views::Environment().toolWindows;
    if (windows) d->m_runner = ElemToolRunner(this);
    views::OpenDialogTool<CElemCompCalcWnd>(t.elemComp, std::move(d), this, handle(), windows);
  });
  onUpdate(kElementalComposition, [this, &t](korvane::ui::CmdUI& ui) {
    CKorvaneDoc* doc = Document();
    // The running flag is tested besides the tool because a search belongs to the document, not to
    // the dialog, and can be under way while no calculator is open here.
    ui.Enable(!t.elemComp && !(doc && doc->m_bElemCompRunning.load()));
  });
  on(CElemCompCalcDlg::kMessage, [this, &t](const Message& m) -> LRESULT {
    CElemCompCalcDlg* d = t.elemComp.get();
    CKorvaneDoc* doc = Document();
    if (!d || !doc) return 0;
    switch (m.wParam) {
      case 1: {
        const int a = GetActiveTraceIndex(FALSE);
        if (!IsSlot(a)) {
          ask(views::kNoActiveTrace);
          d->EnableInputs(TRUE);  // Calculate disabled them; nothing runs to give them back
          break;
        }
        // A refused start hands the inputs back at once, since no finish message will follow to do
        // it. The macro lines below are recorded only for a search that really started.
        if (!doc->StartElementalComposition(a)) {
          d->EnableInputs(TRUE);
          break;
        }
        RecordMacroLines(views::ElemCompMacroLines(MacroValues(doc->m_SpecSettings.ElemComp)));
        break;
      }
      case CElemCompCalcDlg::kCancelCalc:
        doc->CancelElementalComposition();
        d->EnableInputs(TRUE);
        break;
      case CElemCompCalcDlg::kFinished:
        d->EnableInputs(TRUE);
        if (doc->GetElemCompResults().empty()) ask("No Matches found!");
        break;
      // Every code without a case of its own closes the calculator.
      default:
        // Closing stops this document's search only.
        doc->CancelElementalComposition();
        t.elemComp.Close();
    }
    return 0;
  });

  // ---- Elemental Target ----
  onCommand(kElementalTarget, [this, &t] {
    CKorvaneDoc* doc = Document();
    if (!doc || t.elemTarget) return;
    const SpecViewSettings& s = doc->m_SpecSettings;
    auto d = std::make_unique<CElemTargetDlg>(doc->host().SuperatomSets());
    d->m_tolUnit = s.ElementTargetAccType;
    d->m_resUnit = s.ElementTargetResType;
    d->m_tolDalton = s.ElementTargetAccDa;
    d->m_tolPPM = s.ElementTargetAccPPM;
    d->m_resDalton = s.ElementTargetResDa;
    d->m_resPPM = s.ElementTargetResPPM;
    double resolution = 0.0;
    if (ListResolutionUsable(*doc, GetActiveTraceIndex(FALSE), resolution)) {
      d->m_resolution = resolution;
    } else {
      d->m_resolutionEditable = 1;
      // Without a usable list resolution the target tool starts from the one kept with the
      // composition settings, which the handler below also updates. The two tools thus pass an
      // edited value on to each other.
      d->m_resolution = s.ElemComp.resolution;
    }
    const bool windows = views::Environment().toolWindows;
    if (windows) {
      d->m_runner = ElemToolRunner(this);
      d->m_choosePath = ElementListPathChooser(this);
    }
    views::OpenDialogTool<CElemTargetWnd>(t.elemTarget, std::move(d), this, handle(), windows);
  });
  on(CElemTargetDlg::kMessage, [this, &t](const Message& m) -> LRESULT {
    CElemTargetDlg* d = t.elemTarget.get();
    if (!d) return 0;
    CKorvaneDoc* doc = Document();
    // Codes 1 and 3 both store the fields and calculate. Other codes skip straight to the close,
    // so the edits are dropped.
    if (doc && (m.wParam == 1 || m.wParam == 3)) {
      SpecViewSettings& s = doc->m_SpecSettings;
      s.ElementTargetAccType = d->m_tolUnit;
      s.ElementTargetResType = d->m_resUnit;
      s.ElementTargetAccDa = d->m_tolDalton;
      s.ElementTargetAccPPM = d->m_tolPPM;
      s.ElementTargetResDa = d->m_resDalton;
      s.ElementTargetResPPM = d->m_resPPM;
      s.TargetResolvingPower = d->m_resolution;
      s.ElemComp.resolution = d->m_resolution;
      // Formulas and charges are read whole, however long.
      std::vector<std::string> formulas;
      std::vector<long> charges;
      // A row without a formula is skipped together with its charge, which keeps the two vectors
      // parallel. Rows (A, 1), (empty, 2), (B, 3) give formulas A, B and charges 1, 3.
      for (const elementlist::Row& row : d->Rows()) {
        if (row.formula.empty()) continue;
        formulas.push_back(row.formula);
        charges.push_back(CrtAtol(row.charge.c_str()));
      }
      // The pointers are taken only after formulas has stopped growing, because a reallocation
      // would move the strings and leave them dangling. Both vectors stay alive until the
      // calculation call returns.
      std::vector<const char*> texts;
      texts.reserve(formulas.size());
      for (const std::string& f : formulas) texts.push_back(f.c_str());
      // Unit 1 selects the ppm field and unit 0 the Dalton field, and the call gets the matching
      // flag beside the value. Unit 1 with 5 ppm passes FALSE and 5, unit 0 with 0.01 Da passes
      // TRUE and 0.01.
      const float tolerance = d->m_tolUnit == 1 ? d->m_tolPPM : d->m_tolDalton;
      const float resolution = d->m_resUnit == 1 ? d->m_resPPM : d->m_resDalton;
      doc->CalculateElementalTargets(GetActiveTraceIndex(FALSE), d->m_resolution, texts.data(), charges.data(),
                                     static_cast<int>(texts.size()), d->m_tolUnit == 0 ? TRUE : FALSE, tolerance,
                                     d->m_resUnit == 0 ? TRUE : FALSE, resolution);
    }
    // The close comes last because the calculation above still reads the dialog's fields through
    // d.
    t.elemTarget.Close();
    return 0;
  });
}
