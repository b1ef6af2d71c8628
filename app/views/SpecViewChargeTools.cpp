// The spectrum view's isotope and charge-state tools: the Isotope Calculator, Zero Charge Spectrum Conversion,
// Multiply-charged Deconvolution, Deisotoping and Single-charge Spectrum Conversion.
#include "app/document/CKorvaneDoc.h"
#include "app/document/DocRules.h"
#include "app/document/DocTypes.h"
#include "app/processing/ui/ElemToolWindows.h"
#include "app/views/CSpecView.h"
#include "app/views/PickTexts.h"
#include "app/views/ViewEnvironment.h"
#include "app/views/logic/CalculatorMacros.h"
#include "app/views/logic/ViewCommandRules.h"
#include "graph/NQPlotGraph.h"
#include "platform/core/Crt.h"
#include "platform/ui/core/MessageBox.h"

#include <optional>
#include <utility>

using korvane::ui::ask;
using korvane::ui::Message;
namespace views = korvane::views;

// Binds the menu commands of the charge and isotope tools to modeless dialogs, and the dialogs'
// messages to calculations on the document. An opening command fills a new dialog from the
// document's saved settings, and sometimes from the active trace, then parks it in its holder in
// chargeTools_, which doubles as the "already open" flag. When the dialog reports back, its
// handler reads the fields, has the document calculate, and copies the choices into the settings
// for the next opening. Handlers look up the document and dialog afresh, since either may be gone
// by then. Peak modelling is registered separately but follows the same cycle.
void CSpecView::RegisterChargeTools() {
  // The lambdas below capture this reference and run long after this method returns. That works
  // because it is bound to a member of the view, not to a local.
  SpecChargeTools& t = chargeTools_;

  // ---- Isotope Calculator ----
  onCommand(kIsotopeCalculator, [this, &t] {
    CKorvaneDoc* doc = Document();
    // A filled holder means the calculator is already open, so a second command leaves that dialog
    // and its edits alone.
    if (!doc || t.isotope) return;
    const SpecViewSettings& s = doc->m_SpecSettings;
    auto d = std::make_unique<CIsotopeCalcDlg>();
    d->m_threshold = s.IsotopeCalcThreshold;
    d->m_resDalton = s.IsotopeCalcResDalton;
    d->m_resPPM = s.IsotopeCalcResPPM;
    d->m_resPower = s.IsotopeCalcResPower;
    d->m_formulaType = s.IsotopeCalcFormula;
    d->m_resolutionMode = s.IsotopeCalcResUnit;
    // Dialog and settings names differ from here on: m_count pairs with the charge, m_subtract
    // with the polarity, m_peakWidth with ResType and m_groupOn with the adduct. The handler's
    // write-back must keep the same pairs, or values change meaning between openings.
    d->m_count = s.IsotopeCalcCharge;
    d->m_subtract = s.IsotopeCalcPolarity;
    d->m_peakWidth = s.IsotopeCalcResType;
    d->m_groupOn = s.IsotopeCalcAdduct;
    d->m_plusWater = s.IsotopeCalcPeptidePlusH20;
    // The dialog is moved away here and d is null afterwards, so its fields have to be set before
    // this call.
    views::OpenDialogTool<CIsotopeCalcWnd>(t.isotope, std::move(d), this, handle(), views::Environment().toolWindows);
  });
  on(CIsotopeCalcDlg::kMessage, [this, &t](const Message& m) -> LRESULT {
    CIsotopeCalcDlg* d = t.isotope.get();
    if (!d) return 0;
    CKorvaneDoc* doc = Document();
    // Any code other than 1 closes the calculator. Code 1 calculates and leaves it open, so
    // several formulas can be tried in a row.
    if (m.wParam != 1) {
      t.isotope.Close();
      return 0;
    }
    if (!doc) return 0;
    // The request is held in a local so that the c_str() pointers passed below stay valid for the
    // whole call.
    const IsotopeRequest r = d->Request();
    if (!doc->CalculateIsotopeDistribution(r.formulaType, r.formula.c_str(), r.group.c_str(), r.resolution,
                                           r.resolutionMode, r.fwhm ? TRUE : FALSE, r.count, r.threshold, TRUE))
      return 0;  // the document said why; nothing is kept
    RecordMacroLines({"\t' Isotope distribution calculation for given formula, adduct, charge, and formula type",
                      "\tActiveDocument.SpecView.CalculateIsotopeDistribution2 " + VbaStringLiteral(r.formula) + ", " +
                          VbaStringLiteral(d->m_group) + StringPrintf(", %d, ", d->m_count) +
                          views::IsotopeFormulaTypeName(r.formulaType)});
    // Reached only after a successful calculation, so input the document rejected never replaces
    // the remembered values.
    SpecViewSettings& s = doc->m_SpecSettings;
    s.IsotopeCalcThreshold = d->m_threshold;
    s.IsotopeCalcResDalton = d->m_resDalton;
    s.IsotopeCalcResPPM = d->m_resPPM;
    s.IsotopeCalcResPower = d->m_resPower;
    s.IsotopeCalcFormula = d->m_formulaType;
    s.IsotopeCalcResUnit = d->m_resolutionMode;
    s.IsotopeCalcCharge = d->m_count;
    s.IsotopeCalcPolarity = d->m_subtract;
    s.IsotopeCalcResType = d->m_peakWidth;
    s.IsotopeCalcAdduct = d->m_groupOn;
    s.IsotopeCalcPeptidePlusH20 = d->m_plusWater;
    return 0;
  });

  // ---- Zero Charge Spectrum Conversion ----
  onCommand(kZeroCharge, [this, &t] {
    CKorvaneDoc* doc = Document();
    const int a = GetActiveTraceIndex(FALSE);
    // Tested before the "already open" check, so the message appears without an active trace even
    // while a dialog is up.
    if (!IsSlot(a)) {
      ask("You must select an active spectrum to deconvolute");
      return;
    }
    if (!doc || t.zeroCharge) return;
    const SpecViewSettings& s = doc->m_SpecSettings;
    auto d = std::make_unique<CZeroChargeDlg>();
    // The trace is fixed at opening. The handler reads this index back instead of asking for the
    // active trace, so selecting another trace meanwhile does not redirect the calculation.
    d->setTraceIndex(a);
    double first = 0.0, last = 0.0;
    doc->SpecTrace(a).GetTraceXRange(first, last);
    // The input range starts as the full X range of the trace. It is not among the values saved
    // later, because it belongs to this trace and not to the user's habits.
    d->m_from = static_cast<float>(first);
    d->m_to = static_cast<float>(last);
    d->m_center = s.ZeroChgConOutCenter;
    d->m_halfWidth = s.ZeroChgConOutWidth;
    d->m_increment = s.ZeroChgConOutStep;
    d->m_adduct = s.ZeroChgConAdduct;
    views::OpenDialogTool<CZeroChargeWnd>(t.zeroCharge, std::move(d), this, handle(), views::Environment().toolWindows);
  });
  on(CZeroChargeDlg::kMessage, [this, &t](const Message& m) -> LRESULT {
    CZeroChargeDlg* d = t.zeroCharge.get();
    if (!d) return 0;
    CKorvaneDoc* doc = Document();
    if (m.wParam == 1 && doc) {
      // The dialog holds a centre and a half width, while the deconvolution wants a low and a high
      // limit; this yields that pair, or nothing if the values are unusable. Returning early here,
      // as for the adduct below, skips Close(), so the dialog stays open for correction.
      const std::optional<std::pair<float, float>> out = views::ZeroChargeOutputRange(d->m_center, d->m_halfWidth);
      if (!out) {
        ask("Invalid output mass range");
        return 0;
      }
      const std::optional<float> adduct = views::AdductMass(d->m_adduct);
      if (!adduct) {
        ask("Invalid adduct mass");
        return 0;
      }
      const int src = d->traceIndex();
      RunStep(
          src,
          [&](int dst) {
            return DeconvoluteAndRecord(src, dst, d->m_from, d->m_to, out->first, out->second, d->m_increment,
                                        *adduct);
          },
          views::kDeconvolutionFailed);
      // The adduct is saved as the dialog's own field, not as the parsed number, so the next
      // opening shows what was entered.
      SpecViewSettings& s = doc->m_SpecSettings;
      s.ZeroChgConOutStep = d->m_increment;
      s.ZeroChgConOutCenter = d->m_center;
      s.ZeroChgConOutWidth = d->m_halfWidth;
      s.ZeroChgConAdduct = d->m_adduct;
    }
    t.zeroCharge.Close();
    return 0;
  });

  // ---- Multiply-charged Deconvolution ----
  onCommand(kMultiChargeDeconvolution, [this, &t] {
    CKorvaneDoc* doc = Document();
    const int a = GetActiveTraceIndex(FALSE);
    if (!IsSlot(a)) {
      ask("You must select an active spectrum to process");
      return;
    }
    if (!doc || t.multiCharge) return;
    const SpecViewSettings& s = doc->m_SpecSettings;
    auto d = std::make_unique<CMultiChargeDeconvDlg>();
    d->setTraceIndex(a);
    double first = 0.0, last = 0.0;
    doc->SpecTrace(a).GetTraceXRange(first, last);
    d->m_from = static_cast<float>(first);
    d->m_to = static_cast<float>(last);
    d->m_adduct = s.MultiChgDeconAdduct;
    d->m_generate = s.MultiChgDeconGenerate;
    // Ion picking is borrowed from the global peak settings and is not written back, so a change
    // made in this dialog lasts only until it closes.
    d->m_ionPicking = s.GlobalPeaks.topType;
    d->m_method = s.MultiChgDeconSelectType;
    views::OpenDialogTool<CMultiChargeDeconvWnd>(t.multiCharge, std::move(d), this, handle(),
                                                 views::Environment().toolWindows);
  });
  on(CMultiChargeDeconvDlg::kMessage, [this, &t](const Message& m) -> LRESULT {
    CMultiChargeDeconvDlg* d = t.multiCharge.get();
    if (!d) return 0;
    CKorvaneDoc* doc = Document();
    if (m.wParam == 1 && doc) {
      const double adduct = CrtAtof(d->m_adduct.c_str());
      std::vector<double> masses, intensities;
      d->SelectedPeaks(masses, intensities);
      // One peak cannot settle both an unknown mass and an unknown charge, so a selection of 0 or
      // 1 peaks is refused and the dialog stays open.
      if (masses.size() < 2) {
        ask("At least two peaks must be selected for calculation");
        return 0;
      }
      const int src = d->traceIndex();
      const StepOutcome outcome = RunStep(
          src,
          [&](int dst) {
            // The two vectors run in parallel, entry i of each describing the same peak, and the
            // count is taken from masses alone. SelectedPeaks must therefore fill both to equal
            // length.
            if (!doc->DeconvoluteSelectedPeaks(src, dst, masses.data(), intensities.data(),
                                               static_cast<int>(masses.size()), d->m_from, d->m_to, d->m_method,
                                               d->m_ionPicking, adduct, d->m_generate))
              return FALSE;
            UpdateSlot(dst);
            return TRUE;
          },
          "Error Perfoming Mass Charge Calculation!");
      // Choices are remembered only when the step completed; after any other outcome the earlier
      // settings stand, though the dialog still closes.
      if (outcome == StepOutcome::done) {
        SpecViewSettings& s = doc->m_SpecSettings;
        s.MultiChgDeconAdduct = d->m_adduct;
        s.MultiChgDeconGenerate = d->m_generate;
        s.MultiChgDeconSelectType = d->m_method;
      }
    }
    t.multiCharge.Close();
    return 0;
  });

  // ---- Deisotoping ----
  onCommand(kDeisotoping, [this, &t] {
    CKorvaneDoc* doc = Document();
    if (!doc || t.deisotoping) return;
    auto d = std::make_unique<CDeisotopingDlg>(doc->host().SuperatomSets());
    d->setTraceIndex(GetActiveTraceIndex(FALSE));
    d->m_adduct = doc->m_SpecSettings.DeisoAdduct;
    d->m_formula = doc->m_SpecSettings.DeisoRepeatFormula;
    views::OpenDialogTool<CDeisotopingWnd>(t.deisotoping, std::move(d), this, handle(),
                                           views::Environment().toolWindows);
  });
  on(CDeisotopingDlg::kMessage, [this, &t](const Message& m) -> LRESULT {
    CDeisotopingDlg* d = t.deisotoping.get();
    if (!d) return 0;
    CKorvaneDoc* doc = Document();
    if (!doc) {
      t.deisotoping.Close();
      return 0;
    }
    // Only the text before the first " - " is used: for "CH2 - methylene" find gives 3 and the
    // formula is "CH2". Without a separator find gives npos, and substr keeps the whole text.
    if (m.wParam == 1) {
      // The list's entries carry a description after the formula.
      const std::string formula = d->m_formula.substr(0, d->m_formula.find(" - "));
      const int src = d->traceIndex();
      RunStep(
          src, [&](int dst) { return doc->DeisotopeSpectrum(src, dst, formula, d->m_adduct); },
          "De-Isotoping Failed!");
    }
    // Runs for every code, not just 1. The formula is stored with its description, so the full
    // list entry comes back at the next opening.
    doc->m_SpecSettings.DeisoAdduct = d->m_adduct;
    doc->m_SpecSettings.DeisoRepeatFormula = d->m_formula;
    t.deisotoping.Close();
    return 0;
  });

  // ---- Single-charge Spectrum Conversion ----
  onCommand(kSingleCharge, [this, &t] {
    CKorvaneDoc* doc = Document();
    if (!doc || t.singleCharge) return;
    auto d = std::make_unique<CSingleChargeDlg>();
    d->setTraceIndex(GetActiveTraceIndex(FALSE));
    d->m_adduct = doc->m_SpecSettings.SingleChargeAdduct;
    // The polarity is preset from the document's own ions, not from the stored
    // SingleChargePolarity. In the dialog 1 means negative and 0 positive.
    d->m_polarity = NegativeIons(*doc) ? 1 : 0;
    views::OpenDialogTool<CSingleChargeWnd>(t.singleCharge, std::move(d), this, handle(),
                                            views::Environment().toolWindows);
  });
  // The charge conversions have no use on MALDI and tandem data (the multiply-charged command's popup greys).
  for (UINT id : {kSingleCharge, kMultiChargeDeconvolution}) {
    // Without a document kind is 0, which passes all three tests, so the commands stay enabled and
    // the opening handlers do the null check.
    onUpdate(id, [this](korvane::ui::CmdUI& ui) {
      CKorvaneDoc* doc = Document();
      const unsigned kind = doc ? doc->GetStorageType() : 0;
      ui.Enable(kind != 5 && kind != 6 && kind != 8);
    });
  }
  on(CSingleChargeDlg::kMessage, [this, &t](const Message& m) -> LRESULT {
    CSingleChargeDlg* d = t.singleCharge.get();
    if (!d) return 0;
    CKorvaneDoc* doc = Document();
    if (!doc) {
      t.singleCharge.Close();
      return 0;
    }
    const bool positive = d->m_polarity == 0;
    if (m.wParam == 1) {
      const int src = d->traceIndex();
      RunStep(
          src,
          [&](int dst) {
            if (!doc->SingleChargeConversion(src, dst, d->m_adduct, positive ? TRUE : FALSE)) return FALSE;
            UpdateSlot(dst);
            return TRUE;
          },
          "Single-charge Conversion Failed!");
    }
    doc->m_SpecSettings.SingleChargeAdduct = d->m_adduct;
    // The setting uses the reverse of the dialog's coding: m_polarity 0 makes positive true and is
    // stored as 1, while m_polarity 1 is stored as 0.
    doc->m_SpecSettings.SingleChargePolarity = positive ? 1 : 0;
    t.singleCharge.Close();
    return 0;
  });
}

// Runs the deconvolution from one slot into another, refreshes the destination on success, and
// writes a macro line whose six numbers follow the parameter order from inLow to adduct. The
// document is used without a null test, so callers must have checked it, as the zero-charge
// handler does. The result tells RunStep whether the step worked.
BOOL CSpecView::DeconvoluteAndRecord(int source, int destination, float inLow, float inHigh, float outLow,
                                     float outHigh, float outStep, float adduct) {
  CKorvaneDoc* doc = Document();
  const BOOL done = doc->DeconvoluteSpectrum(source, destination, inLow, inHigh, outLow, outHigh, outStep, adduct);
  if (done) UpdateSlot(destination);
  RecordMacroLines({"\t' Multiple-charge spectrum deconvolution",
                    StringPrintf("\tActiveDocument.SpecView.MultiChargeDeconv %f, %f, %f, %f, %f, %f", inLow, inHigh,
                                 outLow, outHigh, outStep, adduct)});
  return done;
}

// The conditional covers the whole && expression, so a missing document gives FALSE just as an
// invalid model does.
BOOL CSpecView::HasValidPeakModel() const {
  CKorvaneDoc* doc = Document();
  return doc && doc->m_SpecSettings.PeakModel.IsValid() ? TRUE : FALSE;
}

void CSpecView::RegisterPeakModeling() {
  SpecChargeTools& t = chargeTools_;
  onCommand(kPeakModeling, [this, &t] {
    CKorvaneDoc* doc = Document();
    if (!doc) return;
    // Unlike the other tools, a repeated command raises the open dialog instead of doing nothing.
    if (t.peakModeling) {
      t.peakModeling.BringForward();
      return;
    }
    const kpx::KPXToolsLoader* loader = doc->host().KPXTools();
    const bool windows = views::Environment().toolWindows;
    // The window owns its model control; without windows the view keeps one fit for every opening.
    CKPXXModel* control = windows ? new CKPXXModel(loader) : nullptr;
    if (!windows && !t.modelFit) t.modelFit = std::make_unique<KPXPeakModelFit>(loader);
    // The cast gives both branches the common type IPeakModel*. The dialog sees only that
    // interface, whichever implementation backs it.
    IPeakModel* model = control ? static_cast<IPeakModel*>(control) : t.modelFit.get();
    auto d = std::make_unique<CPeakModelingDlg>(this, model);
    const CPeakModelParams& p = doc->m_SpecSettings.PeakModel;
    const bool valid = p.IsValid();
    // Without a valid stored model the mode is 0 and the dialog keeps its own initial shape
    // values.
    d->m_mode = valid ? 1 : 0;
    if (valid) {
      d->m_leftWidth = p.leftWidth;
      d->m_leftShape = p.leftShape;
      d->m_rightWidth = p.rightWidth;
      d->m_rightShape = p.rightShape;
      d->m_center = p.center;
      d->m_height = p.height;
    }
    t.peakModeling.OpenIfEmpty(
        [&] {
          std::unique_ptr<QWidget> window;
          // The window is built from *d, so this must come before d is moved into the pair.
          if (windows) window = std::make_unique<CPeakModelingWnd>(*d, control, this);
          return std::pair{std::move(d), std::move(window)};
        },
        [&](CPeakModelingDlg& dialog) { return dialog.Create(handle()) != FALSE; });
  });
  on(CPeakModelingDlg::kMessage, [this, &t](const Message& m) -> LRESULT {
    CPeakModelingDlg* d = t.peakModeling.get();
    if (!d) return 0;
    CKorvaneDoc* doc = Document();
    if (doc && (m.wParam == 1 || m.wParam == kApplyCode)) {
      // The model is stored only while a trace is active; otherwise the message is shown and the
      // previous parameters remain.
      if (IsSlot(GetActiveTraceIndex(FALSE))) {
        CPeakModelParams& p = doc->m_SpecSettings.PeakModel;
        p.leftWidth = d->m_leftWidth;
        p.leftShape = d->m_leftShape;
        p.rightWidth = d->m_rightWidth;
        p.rightShape = d->m_rightShape;
        p.center = d->m_center;
        p.height = d->m_height;
      } else {
        ask(views::kNoActiveTrace);
      }
    }
    // Apply keeps the dialog open for further adjustment; every other code closes it, including an
    // accept that was refused for want of a trace.
    if (m.wParam != kApplyCode) t.peakModeling.Close();
    return 0;
  });
}
