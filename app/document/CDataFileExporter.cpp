/*
 * Writes the spectra of an analysis to a text file, either as plain ASCII blocks or as a JCAMP-DX
 * NTUPLES document. Both formats go through Walk, which selects one spectrum after another on an
 * ExportSource, formats it into a text buffer and flushes that buffer to an atomic file. The
 * source is either the caller's own or a WrapperSource put over the analysis wrapper. Walk moves
 * the source's current spectrum and sets it back afterwards, and the target file appears only when
 * the final commit succeeds.
 */
#include "app/document/CDataFileExporter.h"

#include "app/document/CTraceTextExchange.h"
#include "app/document/DocHost.h"
#include "app/document/DocRules.h"
#include "data/calibration/VXAnalysisCalEngine.h"
#include "platform/core/Crt.h"
#include "platform/core/SystemInfo.h"
#include "platform/core/WholeFile.h"

#include <charconv>
#include <memory>
#include <unistd.h>

namespace {

// The facade's spectra of one data kind.
class WrapperSource : public ExportSource {
 public:
  // Keeps a reference only, so the analysis must outlive this source.
  WrapperSource(VXAnalysisWrapper& analysis, WrapperDataType type) : a_(analysis), type_(type) {}
  unsigned long NumSpectra() override { return a_.GetNumSpectra(type_); }
  long CurrentIndex() override { return a_.GetSpectrumIndex(type_); }
  long SetCurrent(long index) override { return a_.SetCurSpectrum(type_, index); }
  unsigned long Size() override { return a_.GetSpectrumSize(type_); }
  unsigned long Read(double* x, double* y, unsigned long capacity) override {
    // Goes in as the room in x and y and comes back as the number of points. It is capped at the
    // capacity below, so a caller never takes more points than its buffers hold. A failed read
    // gives 0.
    unsigned long count = capacity;
    VXAnalysisCalEngine* engine = nullptr;
    const int ok = a_.GetSpectrumData(type_, x, y, &count, engine, nullptr);
    // The export has no use for a calibration engine, so one handed back is freed here; deleting
    // null does nothing.
    delete engine;
    return ok ? std::min(count, capacity) : 0;
  }
  double Time() override { return a_.GetSpectrumTime(type_); }
  std::string Comment() override {
    std::string text;
    a_.GetCommentString(text);
    return text;
  }
  unsigned StorageType() override { return a_.GetStorageType(); }

 private:
  VXAnalysisWrapper& a_;
  WrapperDataType type_;
};

// Fills the cell that began at `start` with blanks up to `width`. Text that is already wider is
// kept whole and pushes the next cell to the right. "##TITLE=" has 8 characters, so a width of 42
// adds 34 blanks and the value starts at column 43.
void Pad(std::string& out, size_t start, size_t width) {
  if (out.size() - start < width) out.append(width - (out.size() - start), ' ');
}

// A label with its value at column `column` (1-based).
void Labelled(std::string& out, const char* label, const std::string& value, size_t column = 43) {
  const size_t start = out.size();
  out += label;
  Pad(out, start, column - 1);
  out += value;
  out += '\n';
}

// The NTUPLES table's three columns at 22, 43 and 66.
void Columns(std::string& out, const char* label, const char* a, const char* b, const std::string& c) {
  size_t start = out.size();
  out += label;
  Pad(out, start, 21);
  start = out.size();
  out += a;
  Pad(out, start, 21);
  start = out.size();
  out += b;
  Pad(out, start, 23);
  out += c;
  out += '\n';
}

// A data file's comment as one TITLE value: line breaks inside would start labels of their own.
std::string TitleValue(std::string comment) {
  while (!comment.empty() && (comment.back() == '\r' || comment.back() == '\n')) comment.pop_back();
  // Each break character becomes its own blank, so "a\r\nb" turns into "a", two blanks and "b".
  for (char& c : comment)
    if (c == '\r' || c == '\n') c = ' ';
  return comment;
}

// Gives the login name, or an empty string when the system can't supply it; the header then has an
// OWNER label without a value.
std::string Owner() {
  char name[256] = {};
  DWORD size = sizeof name;
  return GetUserNameA(name, &size) ? std::string(name) : std::string();
}

void AppendFixed(std::string& out, double v) {
  // The longest double in fixed form takes a sign, 309 digits, the point and 6 decimals, 317
  // characters in all, so the conversion can't run out of room.
  char buffer[400];
  out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 6).ptr);
}

// Six significant digits, with an exponent when that is shorter: 1234567 becomes 1.23457e+06. Like
// AppendFixed it ignores the locale, so the decimal sign stays a point and can't be confused with
// the comma between x and y.
void AppendGeneral(std::string& out, double v) {
  char buffer[64];
  out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 6).ptr);
}

constexpr size_t kFlushBytes = 1 << 20;

}  // namespace

// The wrapper is borrowed and may be null, in which case Walk returns false. A source given to the
// other constructor is borrowed as well and takes precedence.
CDataFileExporter::CDataFileExporter(VXAnalysisWrapper* analysis) : m_pAnalysis(analysis) {}
CDataFileExporter::CDataFileExporter(ExportSource& source) : source_(&source) {}
CDataFileExporter::~CDataFileExporter() = default;

void CDataFileExporter::BuildJCAMPHeader(std::string& out, const std::string& title, unsigned storageType, int polarity,
                                         const std::string& owner) {
  // Starts the text afresh, whereas BuildNTuplesHeader appends; the two must be called in this
  // order when they share a string.
  out.clear();
  Labelled(out, "##TITLE=", TitleValue(title));
  Labelled(out, "##JCAMP_DX=", "5.00");
  Labelled(out, "##DATA TYPE=", "MASS SPECTRUM");
  Labelled(out, "##DATA CLASS=", "NTUPLES");
  Labelled(out, "##ORIGIN=", "Korvane");
  Labelled(out, "##OWNER=", owner);
  const bool esi = storageType == 2 || storageType == 3 || storageType == 4;
  const bool maldi = storageType == 5 || storageType == 6;
  if (esi) Labelled(out, "##SPECTROMETER/DATA SYSTEM=", "Osprey");
  if (maldi) Labelled(out, "##SPECTROMETER/DATA SYSTEM=", "Vantor");
  if (storageType == 8) Labelled(out, "##SPECTROMETER/DATA SYSTEM=", "TofTof");
  Labelled(out, "##.SPECTROMETER TYPE=", "TOF");
  Labelled(out, "##.INLET=", "");
  // Zero counts as negative here. Storage type 3 with polarity 1 gives "ESI+", and type 8 with
  // polarity 0 gives "LD-". A type outside these groups gets an empty mode and no data system
  // line.
  const char* sign = polarity > 0 ? "+" : "-";
  std::string mode;
  if (esi) mode = std::string("ESI") + sign;
  if (maldi || storageType == 8) mode = std::string("LD") + sign;
  Labelled(out, "##.IONIZATION MODE=", mode);
}

void CDataFileExporter::BuildNTuplesHeader(std::string& out, const std::string& pages) {
  Labelled(out, "##NTUPLES=", "MASS SPECTRUM");
  Columns(out, "##VAR__NAME=", "MASS,", "INTENSITY,", "RETENTION TIME");
  Columns(out, "##SYMBOL=", "X,", "Y,", "T");
  Columns(out, "##VAR__TYPE=", "INDEPENDENT,", "DEPENDENT,", "INDEPENDENT");
  Columns(out, "##VAR__FORM=", "AFFN,", "AFFN,", "AFFN");
  // The page count stands after cells of 21, 21 and 23 characters, so 65 characters come before
  // it. Walk relies on that number when it fills the count in.
  Columns(out, "##VAR__DIM=", ",", ",", pages);
  Columns(out, "##UNITS=", "M/Z,", "RELATIVE ABUNDANCE,", "SECONDS");
}

void CDataFileExporter::AppendASCIISpectrum(std::string& out, long number, std::span<const double> x,
                                            std::span<const double> y, double time) {
  out += StringPrintf("SPEC#: %ld, SIZE: %zu, TIME: %f\n", number, x.size(), time);
  for (size_t i = 0; i < x.size(); ++i) CTraceTextExchange::AppendPointLine(out, x[i], y[i]);
}

void CDataFileExporter::AppendJCAMPPage(std::string& out, std::span<const double> x, std::span<const double> y,
                                        double time) {
  out += StringPrintf("##PAGE=              T=%f\n##NPOINTS=           %zu\n", time, x.size());
  out += "##DATA TABLE=        (XY..XY),            PEAKS\n";
  for (size_t i = 0; i < x.size(); ++i) {
    size_t start = out.size();
    AppendFixed(out, x[i]);
    out += ',';
    Pad(out, start, 20);
    start = out.size();
    AppendGeneral(out, y[i]);
    // Six points go on a line, so 8 points make lines of 6 and 2. The last point of a line ends
    // with a break and gets neither a semicolon nor padding.
    if (i % 6 == 5 || i + 1 == x.size()) {
      out += '\n';
    } else {
      out += ';';
      Pad(out, start, 20);
    }
  }
}

bool CDataFileExporter::ExportASCII(const std::string& path, DocHost* host) { return Walk(path, host, false, 0); }

bool CDataFileExporter::ExportJCAMPDX(const std::string& path, int polarity, DocHost* host) {
  return Walk(path, host, true, polarity);
}

// Does the work for both formats. It returns false if there is no source, if the file can't be
// created or written, if the host stops the export or if the buffers can't be sized.
bool CDataFileExporter::Walk(const std::string& path, DocHost* host, bool jcamp, int polarity) {
  std::unique_ptr<WrapperSource> own;
  ExportSource* source = source_;
  if (!source) {
    if (!m_pAnalysis) return false;
    own = std::make_unique<WrapperSource>(*m_pAnalysis, m_nDataType);
    source = own.get();
  }
  AtomicFile file;
  if (!file.Create(path).Ok()) return false;
  std::string text;
  bool ok = true;
  // Writes the buffered text once it reaches kFlushBytes, or at once when forced. After a failure
  // it does nothing, and a failed write clears `ok`, which ends the walk.
  const auto flush = [&](bool force) {
    if (!ok || (!force && text.size() < kFlushBytes)) return;
    const std::string bytes = TextModeWrite(text);
    ok = file.Write(bytes).Ok();
    text.clear();
  };

  if (host) host->ProgressStart("Data Export ...");
  const long remembered = source->CurrentIndex();
  const unsigned long n = source->NumSpectra();
  // A tenth of the spectra between progress steps: 25 spectra give 2. Below ten it comes to 0,
  // which is tested before the modulo further down.
  const long interval = static_cast<long>(static_cast<float>(n) * 0.1f);

  // VAR_DIM's third entry is the number of pages written, known after the walk: its place is kept as wide as the
  // spectrum count and filled in at the end.
  size_t pagesAt = 0;
  // The pages written can't outnumber the spectra, so the digits of `n` are always enough room.
  const size_t pagesWidth = std::to_string(n).size();
  if (jcamp) {
    BuildJCAMPHeader(text, source->Comment(), source->StorageType(), polarity, Owner());
    std::string tuples;
    BuildNTuplesHeader(tuples, std::string(pagesWidth, ' '));
    const size_t lineStart = tuples.find("##VAR__DIM=");
    // The place is a byte offset in the file, so the text before it is measured after
    // TextModeWrite's conversion. It holds only while nothing has been flushed yet, with the
    // header starting at byte 0.
    pagesAt = TextModeWrite(text).size() + TextModeWrite(tuples.substr(0, lineStart)).size() + 65;
    text += tuples;
    // FIRST and LAST carry the times of the outermost spectra that can be selected, searched from
    // each end. If none can be, neither line is written.
    for (long i = 0; i < static_cast<long>(n); ++i)
      if (source->SetCurrent(i) >= 0) {
        text += StringPrintf("##FIRST=             ,                    ,                      %f\n", source->Time());
        break;
      }
    for (long i = static_cast<long>(n) - 1; i >= 0; --i)
      if (source->SetCurrent(i) >= 0) {
        text += StringPrintf("##LAST=              ,                    ,                      %f\n", source->Time());
        break;
      }
  }

  std::vector<double> x, y;
  long pages = 0;
  for (long i = 0; ok && i < static_cast<long>(n); ++i) {
    // A stop leaves no file: the temporary one is dropped uncommitted.
    if (host && !host->ProgressContinue()) {
      ok = false;
      break;
    }
    if (source->SetCurrent(i) < 0) continue;
    const unsigned long size = source->Size();
    if (size > 0) {
      // Buffers follow each spectrum's count, so every spectrum is written whole.
      if (x.size() < size && SizeFileBuffers(size, x, y) != FileBuffers::kSized) {
        ok = false;
        break;
      }
      const unsigned long read = source->Read(x.data(), y.data(), size);
      if (read == 0) continue;
      // Cut to the points actually read, as the buffers may still be longer from an earlier
      // spectrum.
      const std::span<const double> xs(x.data(), read), ys(y.data(), read);
      // The ASCII number is the position in the source counted from 1, so a skipped spectrum
      // leaves a gap, while `pages` counts only what was written.
      if (jcamp)
        AppendJCAMPPage(text, xs, ys, source->Time());
      else
        AppendASCIISpectrum(text, i + 1, xs, ys, source->Time());
      ++pages;
      flush(false);
    }
    if (host && (interval == 0 || i % interval == 0)) host->ProgressStep();
  }
  if (host) host->ProgressEnd();
  // Reached after a stop or an error too, so the caller finds its current spectrum selected again.
  source->SetCurrent(remembered);
  if (jcamp) text += "##END NTUPLES=\t\tMASS SPECTRUM\n##END=\n";
  flush(true);
  if (ok && jcamp) {
    // With 120 spectra and 7 pages written, the count becomes "7" and two blanks, which covers the
    // three reserved bytes exactly. This has to follow the forced flush, which puts the
    // placeholder in the file, and it must not change the file's length.
    std::string count = std::to_string(pages);
    count.resize(pagesWidth, ' ');
    ok = ::pwrite(file.Fd(), count.data(), count.size(), static_cast<off_t>(pagesAt)) ==
         static_cast<ssize_t>(count.size());
  }
  return ok && file.Commit().Ok();
}
