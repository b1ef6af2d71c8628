// The MS method's print text and its printing.
#include "data/records/VXMsMethod.h"
#include "data/records/VXPrintSurface.h"
#include "platform/core/Crt.h"

#include <algorithm>
#include <mutex>

namespace {

const char* YesNo(BOOL flag) { return flag ? "YES" : "NO"; }

const char* StateName(uint32_t state) {
  switch (state) {
    case IO_CONTACT_OPEN:
      return "OPEN";
    case IO_CONTACT_CLOSE:
      return "CLOSE";
    case IO_CONTACT_IGNORE:
      return "IGNORE";
    default:
      return "";
  }
}

std::string Hhmmss(float minutes) {
  std::string text;
  float seconds = minutes * 60;
  VXMsMethod::ConvertTime(0, text, seconds);
  return text;
}

std::string TagNames(uint32_t mask) {
  if (mask == 0) return "NONE";
  std::string out;
  auto add = [&](uint32_t bit, const std::string& name) {
    if (!(mask & bit)) return;
    if (!out.empty()) out += ',';
    out += name;
  };
  add(0x1, "NEG");
  add(0x2, "CID");
  for (int i = 0; i < 8; ++i) add(0x01000000u << i, "T" + std::to_string(i + 1));
  return out;
}

std::string Target(const MsBranchTarget& t) { return StringPrintf("Seg. #%d  Evt. #%d", t.segNo, t.eventNo); }

}  // namespace

void VXMsMethod::SetUserName(std::function<std::string()> source) { SetPrintUserName(std::move(source)); }

void VXMsMethod::BuildDispString(UINT indent, std::string& out, const std::string& label, const std::string& value) {
  AppendDisplayLine(indent, out, label, value);
}

BOOL VXMsMethod::BuildParmsIntoString(std::string& out) const {
  MsMethodLock guard(*this);
  std::string stamp;
  getTime(stamp);
  out += "Printed on: " + stamp + " by " + PrintUserName() + "\n";
  float total = 0;
  GetTotalTime(total);
  BuildDispString(0, out, "Total MS Method Run Time:", Hhmmss(total));
  BuildDispString(0, out, "Number of Segments:", StringPrintf("%d", static_cast<int>(segments_.size())));
  int segIndex = 0;
  for (const auto& s : segments_) {
    out += StringPrintf("----> Segment Number %d <-----\n", ++segIndex);
    BuildDispString(1, out, "Segment Run Time:", Hhmmss(s->GetDuration()));
    BuildDispString(1, out, "Number of Events:", StringPrintf("%d", static_cast<int>(s->GetNumEvents())));
    BuildDispString(1, out, "Contact Closure Enabled:", YesNo(s->IsSegmentContactEnabled()));
    if (s->IsSegmentContactEnabled()) {
      const IOContactTable& t = s->GetContactOut();
      for (size_t k = 0; k < t.line.size() && k < t.state.size(); ++k)
        BuildDispString(2, out, StringPrintf("ContactOut #%d:", static_cast<int>(k + 1)), StateName(t.state[k]));
    }
    for (UINT i = 0; i < s->GetNumEvents(); ++i) {
      const VXMsEvent& e = *s->GetEventAt(static_cast<int>(i));
      out += StringPrintf("\t----> Event Number %d <----\n", static_cast<int>(i + 1));
      BuildDispString(2, out, "Store Spectrum Data:", YesNo(e.IsAcquizitionEnabled()));
      BuildDispString(2, out, "Contact Closure Enabled:", YesNo(e.IsEventContactEnabled()));
      if (e.IsEventContactEnabled()) {
        BuildDispString(2, out, "Contact Repeat Mode:", e.GetContactRepeatMode() ? "REPEAT" : "ONCE");
        const IOContactTable& t = e.GetContactOut();
        for (size_t k = 0; k < t.line.size() && k < t.state.size(); ++k)
          BuildDispString(3, out, StringPrintf("ContactOut #%d:", static_cast<int>(k + 1)), StateName(t.state[k]));
      }
      BuildDispString(2, out, "Event Tags:", TagNames(e.GetEventType()));
      switch (e.GetEventSwitchMode()) {
        case EVENT_SWITCH_ALWAYS:
          BuildDispString(2, out, "Event Switch Condition:", "UNCONDITIONAL");
          break;
        case EVENT_SWITCH_CONTACT: {
          BuildDispString(2, out, "Event Switch Condition:", "ON CONTACT");
          static const char* const kInputs[] = {"XXXXXXX", "I/O Contact #1", "I/O Contact #2", "I/O Contact #3"};
          const UBHID in = e.GetContactIn();
          if (in >= 21 && in <= 24) BuildDispString(3, out, "Contact In:", kInputs[in - 21]);
          break;
        }
        case EVENT_SWITCH_TIC:
          BuildDispString(2, out, "Event Switch Condition:", "ON TIC");
          BuildDispString(
              3, out, "Total Ion Current:",
              StringPrintf("%d", static_cast<int>(std::clamp(e.GetTicValue(), -2147483648.0, 2147483647.0))));
          break;
        case EVENT_SWITCH_BI:
          BuildDispString(2, out, "Event Switch Condition:", "ON BI");
          BuildDispString(
              3, out, "Base Intensity:",
              StringPrintf("%d", static_cast<int>(std::clamp(e.GetBaseInten(), -2147483648.0, 2147483647.0))));
          break;
        case EVENT_SWITCH_MASS: {
          BuildDispString(2, out, "Event Switch Condition:", "ON MASS");
          out += "\t\t\tMass\t\tTolerance\n";
          MassTable mass;
          e.GetMassTable(mass);
          for (size_t k = 0; k < mass.mass.size() && k < mass.tolerance.size(); ++k)
            out += StringPrintf("\t\t\t%.2f\t%.2f\n", mass.mass[k], mass.tolerance[k]);
          break;
        }
        default:
          BuildDispString(2, out, "Event Switch Condition:", "");
          break;
      }
      if (e.GetEventSwitchMode() == EVENT_SWITCH_ALWAYS) {
        BuildDispString(3, out, "Always Go To:", Target(e.GetJumpSegment()));
      } else {
        BuildDispString(3, out, "On True Go To:", Target(e.GetOnTrueJumpSegment()));
        BuildDispString(3, out, "On False Go To:", Target(e.GetOnFalseJumpSegment()));
      }
      BuildDispString(2, out, "Apply Instrument Settings:", YesNo(e.IsInstrumentSettingsEnabled()));
      if (e.IsInstrumentSettingsEnabled()) {
        // The configuration's builder replaces its argument; the print text appends.
        std::string config;
        e.BuildConfigParmsIntoString(config, 3);
        out += config;
      }
    }
  }
  return TRUE;
}

BOOL VXMsMethod::Print(VXPrintSurface& printer, const std::string& name) const {
  std::string text;
  BuildParmsIntoString(text);
  return PrintTextPages(printer, text, "MS Method Configuration", 20, name);
}
