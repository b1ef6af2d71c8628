/*
 * Turns plain values into the choices and texts the document needs: which data has chromatograms,
 * which dead time applies, how titles and macro literals are spelled and what a failed buffer
 * sizing is called. The functions keep no state and can be called in any order. Text that ends up
 * in a printf-style title passes through EscapePercent before the format part is added.
 */
#include "app/document/DocRules.h"

#include "app/document/DocTypes.h"
#include "platform/core/Crt.h"

bool CarriesChromatograms(unsigned storageType, bool resultFile) {
  return !resultFile && (storageType == 3 || storageType == 4 || storageType == 7);
}

std::optional<int> ChooseTDCDeadTime(int applyRegistryDeadTime, std::optional<double> fileDeadTime,
                                     int applicationDeadTime) {
  switch (applyRegistryDeadTime) {
    case 1:
      // The file's value is cut to a whole number, not rounded: 12.9 gives 12.
      return fileDeadTime ? static_cast<int>(*fileDeadTime) : applicationDeadTime;
    case 2:
      return applicationDeadTime;
    default:
      if (fileDeadTime) return static_cast<int>(*fileDeadTime);
      return std::nullopt;
  }
}

std::string EscapePercent(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

namespace {

std::string KestrelTitle(const SpectrumTitleFacts& f, long n, bool psdKnown) {
  switch (f.instrumentMode) {
    case 1:
      return StringPrintf("Kestrel Reflector Spec #%ld", n);
    case 2:
      // With psdKnown false, mode 2 leaves the switch and gets the linear title, like an unlisted
      // mode.
      if (psdKnown) return StringPrintf("Kestrel PSD Precursor %g Spec #%ld", f.precursor, n);
      break;
    case 3:
      return StringPrintf("Kestrel MS/MS Precursor %g Spec #%ld", f.precursor, n);
    default:
      break;
  }
  return StringPrintf("Kestrel Linear Spec #%ld", n);
}

}  // namespace

std::string SpectrumTitleTemplate(const SpectrumTitleFacts& f) {
  if (f.resultFile && f.storageType == 4) {
    std::string comment = f.headerComment;
    const size_t from = comment.find("from");
    // "Sum from run1" is cut to "Sum " with its space kept. A "from" at position 0 or 1 stays, so
    // the title is not emptied.
    if (from != std::string::npos && from > 1) comment.erase(from);
    return EscapePercent(comment);
  }
  const std::string prefix = f.dataKind == 0 ? "DAD Spec " : "Osprey Spec ";
  const long n = f.index + 1;
  std::string title;
  switch (f.storageType) {
    case 2:
      title = ResultFileKind::GetResultTypeName(ResultFileKind::GetTraceTypeFromTitle(FALSE, f.fileComment));
      break;
    case 3:
    case 4:
      title = prefix + "#" + std::to_string(n);
      break;
    case 5:
    case 6:
      title = f.tofTof ? KestrelTitle(f, n, false) : "Vantor Spec #" + std::to_string(n);
      break;
    case 7:
      title = "Tessel Spec #" + std::to_string(n);
      break;
    case 8:
      title = KestrelTitle(f, n, true);
      break;
    default:
      title = "Unknown Instrument Spec #" + std::to_string(n);
      break;
  }
  // Escaping must come before the "[BP" part is added, or that part's own format signs would be
  // doubled. The fifth centroided type 3 mass spectrum gives "Osprey Spec #5 CT[BP = %.1f, %.0f]".
  title = EscapePercent(title);
  if (f.dataKind == 1) {
    if (f.saturationCorrection) title += " ASC";
    if (f.recalibrated) title += " MC";
    if (f.centroid) title += " CT";
    return title + "[BP = %.1f, %.0f]";
  }
  return title + "[BP = %.0f, %.1f]";
}

std::string VbaStringLiteral(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"') {
      out += "\"\"";
    } else if (u < 0x20) {
      // Closes the literal, joins the character and opens a new literal: a line feed between a and
      // b gives "a" & Chr(10) & "b".
      out += StringPrintf("\" & Chr(%d) & \"", u);
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string AbsorbanceChannelTitle(int channel) {
  // Only multiples of 5 up to 25 pass, so the letter stays within A to E: channel 15 gives 15 / 5
  // - 1 = 2, which is C.
  if (channel <= 0 || channel > 25 || channel % 5 != 0) return {};
  return StringPrintf("Ch%c Absorbance", static_cast<char>('A' + channel / 5 - 1));
}

std::string FileBuffersFailure(FileBuffers result) {
  switch (result) {
    case FileBuffers::kBeyondFile:
      return "The data file reports more points than it can hold; it may be damaged.";
    case FileBuffers::kNoMemory:
      return "Not enough memory for the points of the data file.";
    default:
      return {};
  }
}
