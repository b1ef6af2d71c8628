/*
 * Presents a run held by COM reader components as the headers, segments and arrays the
 * VXAnalysisData layer works with. OpenSpecData has to succeed first, since it obtains the run
 * object; OpenChroData then walks samples, periods, experiments and cycles to build the total-ion
 * trace and one subheader per scan. Each subheader carries the position of its scan, and
 * ReadSpectrum uses the current one to fetch the points again on demand. These three methods turn
 * a ComError into stored text and a result of 0. Settings, labels and calibration bypass the
 * components and go through ordinary files.
 */
#include "data/analysis/VXAnalysisDral.h"

#include "data/analysis/AnalysisComponents.h"
#include "data/analysis/AnalysisFiles.h"
#include "data/analysis/VXAnalysisData.h"
#include "data/calibration/VXOspreyCalEngine.h"
#include "data/records/VXRDataMessages.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComApi.h"
#include "platform/com/ComError.h"
#include "platform/core/File.h"

#include <cfloat>
#include <vector>

using analysiscom::Check;
using analysiscom::Use;
using korvane::com::Bstr;
using korvane::com::ComError;
using korvane::com::ComPtr;

namespace {

// The start and stop mass of one mass range of an experiment.
void RangeMasses(IDralExperiment* experiment, long k, double& start, double& stop) {
  ComPtr<IUnknown> object;
  // Range numbers k start at 0, unlike sample, cycle and point numbers, which start at 1.
  Check(experiment->GetMassRange(k, &object));
  ComPtr<IDralMassRange> range;
  Use(object.Get())->QueryInterface(IID_IDralMassRange, reinterpret_cast<void**>(&range));
  double step = 0.0;
  Check(Use(range.Get())->GetMasses(&start, &stop, &step));
}

// A count the components report, refused when negative or above `limit`.
long Count(LONG value, long limit) {
  // The limit itself is accepted. Callers size vectors and bound loops with the result, so a bad
  // count has to stop here, before it is cast to an unsigned size.
  if (value < 0 || value > limit) throw ComError(E_UNEXPECTED);
  return value;
}

}  // namespace

VXAnalysisDral::~VXAnalysisDral() {
  // INVALID_HANDLE_VALUE marks a handle that was not opened; the others are owned by this object
  // and closed here.
  for (HANDLE h : {m_flatFile, m_unusedFileA, m_unusedFileB})
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
}

void VXAnalysisDral::KeepError(const std::exception& e) { m_componentError = e.what(); }

int VXAnalysisDral::OpenSpecData(const char* path, int) {
  if (!path) return 0;
  // Dropping the old components before creating new ones means a failed open cannot leave readers
  // of the previous file in use. A null path returns earlier and leaves the open run as it was.
  m_spectrumReader = nullptr;
  m_chroReader = nullptr;
  m_run = nullptr;
  m_spectrumReader = analysiscom::CreateRunningComponent<IDralSpectrumReader>(CLSID_DralSpectrumReader);
  m_chroReader = analysiscom::CreateRunningComponent<IDralChroReader>(CLSID_DralChroReader);
  if (!m_spectrumReader || !m_chroReader) return 0;
  try {
    Check(m_spectrumReader->OpenFile(Bstr(path)));
    Check(m_chroReader->OpenFile(Bstr(path)));
    ComPtr<IUnknown> run;
    Check(m_spectrumReader->GetRun(&run));
    Check(Use(run.Get())->QueryInterface(IID_IDralRun, reinterpret_cast<void**>(&m_run)));
  } catch (const ComError& e) {
    KeepError(e);
    // Later methods reach the run through Use, so a null m_run makes them fail with a ComError
    // instead of working on a half-opened file.
    m_run = nullptr;
    return 0;
  }
  m_mainHeader.version = 1;
  return 1;
}

// Samples count from 1, periods and experiments from 0. The returned info holds its own reference
// to the experiment, together with a range count already bounded by kMaxPoints.
VXAnalysisDral::ExperimentInfo VXAnalysisDral::OpenExperiment(long sample, long period, long experiment) {
  ComPtr<IUnknown> object;
  Check(Use(m_run.Get())->GetExperiment(sample, period, experiment, &object));
  ExperimentInfo info;
  // A failed query leaves the pointer null; its first use reports E_POINTER.
  Use(object.Get())->QueryInterface(IID_IDralExperiment, reinterpret_cast<void**>(&info.object));
  LONG ranges = 0;
  Check(Use(info.object.Get())->GetMassRangeCount(&ranges));
  Check(info.object->GetScanType(&info.scanType));
  info.ranges = Count(ranges, kMaxPoints);
  return info;
}

// Passing the same time as start and end asks for the spectrum at that time alone. The selection
// stays in the shared reader, so ReadSpectrum must call this before it asks for points, and
// another call in between would change what those points belong to.
long VXAnalysisDral::SelectSpectrum(long sample, long period, long experiment, float time) {
  IDralSpectrumReader* reader = Use(m_spectrumReader.Get());
  Check(reader->SelectSpectrum(sample, period, experiment, time, time));
  LONG n = 0;
  Check(reader->GetPointCount(&n));
  return Count(n, kMaxPoints);
}

// Everything is collected in local buffers of kMaxScans entries, and the segments, index and
// header are stored only once the loops have finished. A run without samples gives 0 with no error
// text. Both parameters are ignored because the run was chosen in OpenSpecData.
int VXAnalysisDral::OpenChroData(const char*, int) {
  try {
    // The mass limits start reversed, low above high, so that the first range read can replace
    // both. offset accumulates the run time of the samples already handled.
    double low = 100000.0, high = 0.0, offset = 0.0;
    long scans = 0;
    ClearChroData();
    std::vector<double> times(kMaxScans, 0.0), tic(kMaxScans, 0.0);
    std::vector<unsigned long> events(kMaxScans, 0);
    std::vector<_tagSUBHDR> index(kMaxScans);
    LONG sampleCount = 0;
    Check(Use(m_run.Get())->GetSampleCount(&sampleCount));
    if (sampleCount <= 0) return 0;
    const long samples = Count(sampleCount, kMaxScans);
    std::vector<SEGMENTRECORD_V40> segments(static_cast<size_t>(samples));
    for (long s = 1; s <= samples; ++s) {
      const long scansBefore = scans;
      LONG unused = 0;
      m_run->GetSampleValue(s, &unused);  // tolerated when it fails
      Bstr id, name, vial, rack;
      LONG a = 0, b = 0, c = 0;
      Check(m_run->GetSampleDescription(s, id.Out(), name.Out(), vial.Out(), rack.Out(), &a, &b, &c));
      {
        ComPtr<IUnknown> sampleObject;
        Check(m_run->GetSampleObject(s, &sampleObject));
      }
      LONG periodCount = 0;
      Check(m_run->GetPeriodCount(s, &periodCount));
      const long periods = Count(periodCount, kMaxScans);
      // base is the slot of the period's first scan. It stays fixed while scans grows with each
      // experiment, because all experiments of the period compute their slots from it.
      long base = scans;
      for (long p = 0; p < periods; ++p) {
        LONG value = 0;
        Check(m_run->GetPeriodValue(s, p, &value));
        LONG experimentCount = 0;
        Check(m_run->GetExperimentCount(s, p, &experimentCount));
        const long experimentsInPeriod = Count(experimentCount, kMaxScans);
        for (long e = 0; e < experimentsInPeriod; ++e) {
          const ExperimentInfo experiment = OpenExperiment(s, p, e);
          const short scanType = experiment.scanType;
          for (long k = 0; k < experiment.ranges; ++k) {
            double start = 0.0, stop = 0.0;
            RangeMasses(experiment.object.Get(), k, start, stop);
            // For scan type 4 only the start mass counts, and a new limit is set 10 beyond it. A
            // first mass of 500 gives 490 to 510; a later 600 then raises the top to 610. Other
            // scan types use the range's own start and stop.
            if (scanType == 4) {
              if (start < low) low = start - 10.0;
              if (start > high) high = start + 10.0;
            } else {
              if (start < low) low = start;
              if (stop > high) high = stop;
            }
          }
          IDralChroReader* chro = Use(m_chroReader.Get());
          Check(chro->SelectExperiment(s, p, e));
          LONG cycleCount = 0;
          Check(chro->GetPointCount(&cycleCount));
          const long cycles = Count(cycleCount, kMaxScans);
          for (long cycle = 1; cycle <= cycles; ++cycle) {
            // Experiments are interleaved by cycle, so scans follow acquisition order although the
            // loop finishes one experiment at a time. With base 10 and 3 experiments, cycle 2 of
            // experiment 1 goes to slot 10 + 1 * 3 + 1 = 14. Equal cycle counts across the period
            // fill the slots without gaps.
            const long i = base + (cycle - 1) * experimentsInPeriod + e;
            // The slot can run ahead of scans, so it needs its own check before the fixed-size
            // buffers are written.
            if (i >= kMaxScans) throw ComError(E_UNEXPECTED);
            double x = 0.0, y = 0.0;
            Check(chro->GetPoint(cycle, &x, &y));
            float time = 0.0f;
            Check(m_run->GetCycleTime(s, p, e, cycle, &time));
            tic[i] = y;
            times[i] = time + offset;
            events[i] = static_cast<unsigned long>(e + 1);
            // The reader is given the time within the sample, without offset; only the stored time
            // axis is continuous across samples.
            const long n = SelectSpectrum(s, p, e, time);
            _tagSUBHDR& r = index[i];
            r = _tagSUBHDR{};
            r.sub.subexp = 0x20;
            r.sub.subindx = static_cast<uint16_t>(i);
            r.sub.subtime = static_cast<float>(times[i]);
            r.sub.subnpts = static_cast<uint32_t>(n);
            // subscan, subsegment, subevent and subresv[0] together form the address ReadSpectrum
            // decodes. Cycle is stored from 1, period and event from 0, and the sample is reduced
            // by 1 here and raised by 1 there, so both places must change together.
            r.sub.subscan = static_cast<uint32_t>(cycle);
            r.sub.subflag = static_cast<uint8_t>(SUB_NO_SATURATION | (scanType == 4 ? SUB_CENTROID : 0));
            r.sub.subsegment = static_cast<uint8_t>(p);
            r.sub.subevent = static_cast<uint8_t>(e);
            r.sub.subresv[0] = static_cast<uint8_t>(s - 1);
          }
          scans += cycles;
          if (scans > kMaxScans) throw ComError(E_UNEXPECTED);
        }
        base = scans;
      }
      SEGMENTRECORD_V40& segment = segments[static_cast<size_t>(s - 1)];
      // Segment bounds are inclusive and count from 1: a sample adding 120 scans after the first
      // 100 covers 101 to 220. A sample without scans ends up with its first number one above its
      // last.
      segment.firstSpectrum = static_cast<uint32_t>(scansBefore + 1);
      segment.lastSpectrum = static_cast<uint32_t>(scans);
      SetFieldText(segment.sampleId, id.ToAnsi(), 20);
      SetFieldText(segment.vialPos, vial.ToAnsi(), 10);
      SetFieldText(segment.rackPos, rack.ToAnsi(), 10);
      // The next sample continues the time axis after this one's last scan.
      if (scans > 0) offset = times[static_cast<size_t>(scans - 1)];
    }
    m_segmentHeader = SegmentSectionHeader{};
    m_segmentHeader.count = static_cast<uint32_t>(samples);
    m_segments = std::move(segments);
    const size_t total = static_cast<size_t>(scans);
    CreateChroArrays(total);
    m_scanCount = total;
    m_channelPoints.fill(0);
    m_channelPoints[0] = total;
    SetChroChData(0, tic.data(), times.data(), events.data());
    double lo = DBL_MAX, hi = -DBL_MAX;
    for (size_t i = 0; i < total; ++i) lo = std::min(lo, tic[i]), hi = std::max(hi, tic[i]);
    m_channelMin[0] = lo;
    m_channelMax[0] = hi;
    // Cuts the index from its working size of kMaxScans down to the scans counted, matching fnsub
    // and the channel arrays.
    index.resize(total);
    m_index = std::move(index);
    m_specHeader = _tagSPCHDR{};
    m_specHeader.ffirst = low;
    m_specHeader.flast = high;
    m_specHeader.fnsub = static_cast<uint32_t>(total);
    static const char* const kNames[9] = {"TIC",      "BPM",      "BPI",      "UV",      "Analog 2",
                                          "Analog 3", "Analog 4", "Analog 5", "Analog 6"};
    for (int c = 0; c < 9; ++c) m_channelNames[c] = kNames[c];
  } catch (const ComError& e) {
    KeepError(e);
    return 0;
  }
  SetCurSpectrum(0);
  return 1;
}

// Fills x and y for the scan described by m_curSpec, which must come from the index built by
// OpenChroData. Both arrays need room for subnpts values, while count may be null. After a failure
// count is 0, though the arrays may already be partly overwritten. The engine argument is left
// untouched.
int VXAnalysisDral::ReadSpectrum(double* x, double* y, unsigned long* count, VXAnalysisCalEngine*&) {
  if (count) *count = 0;
  if (!x || !y) return 0;
  try {
    const long sample = m_curSpec.sub.subresv[0] + 1;
    const long period = m_curSpec.sub.subsegment;
    const long experimentNo = m_curSpec.sub.subevent;
    const long cycle = static_cast<long>(m_curSpec.sub.subscan);
    const ExperimentInfo experiment = OpenExperiment(sample, period, experimentNo);
    float time = 0.0f;
    // The time is fetched again because subtime includes the offset of earlier samples, which the
    // reader does not know about.
    Check(Use(m_run.Get())->GetCycleTime(sample, period, experimentNo, cycle, &time));
    // The caller's arrays hold the count stored at open; a reader that now reports more gives no more.
    long n = std::min<long>(SelectSpectrum(sample, period, experimentNo, time), m_curSpec.sub.subnpts);
    IDralSpectrumReader* reader = m_spectrumReader.Get();
    if (experiment.scanType == 4) {
      // One point per mass range, at the range's start mass.
      n = std::min<long>(n, experiment.ranges);
      // Limiting n to the range count keeps k - 1 a valid range number. The x value the reader
      // returns for the point is discarded in favour of the range's start mass.
      for (long k = 1; k <= n; ++k) {
        double px = 0.0, py = 0.0;
        Check(reader->GetPoint(k, &px, &py));
        y[k - 1] = py;
        double start = 0.0, stop = 0.0;
        RangeMasses(experiment.object.Get(), k - 1, start, stop);
        x[k - 1] = start;
      }
    } else {
      double low = 0.0, high = 0.0;
      // The reader is asked which points are lowest and highest over its full x range, and their y
      // values are then fetched by number. This spares a scan of the copied points, and the x
      // values of these two are not kept.
      Check(reader->GetXRange(&low, &high));
      LONG minPoint = 0, maxPoint = 0;
      Check(reader->GetMinMaxPoints(low, high, &minPoint, &maxPoint));
      double px = 0.0;
      Check(reader->GetPoint(minPoint, &px, &m_minY));
      Check(reader->GetPoint(maxPoint, &px, &m_basePeakY));
      for (long k = 1; k <= n; ++k) Check(reader->GetPoint(k, &x[k - 1], &y[k - 1]));
    }
    m_spectrumRead = 1;
    // An empty spectrum still counts as read, but has no x[n - 1], so the stored end points keep
    // their previous values.
    if (n > 0) {
      m_firstStoredX = x[0];
      m_lastStoredX = x[n - 1];
    }
    if (count) *count = static_cast<unsigned long>(n);
  } catch (const ComError& e) {
    KeepError(e);
    return 0;
  }
  return 1;
}

int VXAnalysisDral::ReadTimeSpectrum(double*, double*, unsigned long* count) {
  // Spectra are read through the components only; there is no data file to read them from by position.
  if (count) *count = 0;
  return 0;
}

unsigned long VXAnalysisDral::GetChroChData(int channel, double* times, double* scans, double* values,
                                            unsigned long* events) {
  return CopyChroChannel(channel, times, scans, values, events);
}

// Reads one subheader at the handle's current position and advances it. A short read counts as
// failure and leaves out unchanged. The handle remains the caller's to close.
int VXAnalysisDral::ReadSubHdr(void* file, tagSUBHDR& out) {
  uint8_t bytes[tagSUBHDR::kSize];
  DWORD got = 0;
  if (!file || !ReadFile(static_cast<HANDLE>(file), bytes, sizeof bytes, &got, nullptr) || got != sizeof bytes)
    return 0;
  serial::ByteReader r(bytes, sizeof bytes);
  ReadLayout(r, out);
  // A new header has been loaded but its points have not; ReadSpectrum sets this flag again.
  m_spectrumRead = 0;
  return 1;
}

// ---- side files ----

std::string VXAnalysisDral::SidePath(const char* extension) const {
  // The path is taken from m_fileInfo on each call, so side files follow the analysis file
  // currently named there.
  return ReplaceExtension(m_fileInfo.m_path, extension);
}

// SidePath has already put the extension in place, which is why the extension argument here and in
// the similar methods below is empty.
int VXAnalysisDral::GetSettingsData(std::string& text) {
  return ReadTextFileWithExt(SidePath(".set").c_str(), "", "\r\n", text);
}
int VXAnalysisDral::SaveSettingsData(const std::string& text) {
  return WriteTextFileWithExt(SidePath(".set").c_str(), "", text);
}
// Spectrum labels use .lbs and chromatogram labels .lbc, so saving one kind does not overwrite the
// other.
int VXAnalysisDral::GetSpecPeakLabel(std::string& text) {
  return ReadTextFileWithExt(SidePath(".lbs").c_str(), "", "\r\n", text);
}
int VXAnalysisDral::SaveSpecPeakLabel(const std::string& text) {
  return WriteTextFileWithExt(SidePath(".lbs").c_str(), "", text);
}
int VXAnalysisDral::GetChroPeakLabel(std::string& text) {
  return ReadTextFileWithExt(SidePath(".lbc").c_str(), "", "\r\n", text);
}
int VXAnalysisDral::SaveChroPeakLabel(const std::string& text) {
  return WriteTextFileWithExt(SidePath(".lbc").c_str(), "", text);
}

int VXAnalysisDral::SaveNewCalibConst(const char* path) {
  return VXAnalysisData::WriteCalibrationFile(path, m_calEngine.get());
}

// This overload returns the file's text as it stands; the one below delivers numeric constants.
// Both ignore the two integers.
int VXAnalysisDral::ReadNewCalibConst(const char* path, std::string& text, int, int) {
  return ReadTextFile(path, text);
}

int VXAnalysisDral::ReadNewCalibConst(const char* path, double* constants, int, int) {
  return ReadCalibrationConstants(path, constants);
}

// The constant count passed on is fixed at 2, so a non-null constants array must hold at least two
// values. Null is replaced by two zeros.
int VXAnalysisDral::SaveSpecDataFile(const char* path, const double* x, const double* y, int n, const char* title,
                                     double first, double last, const double* constants, int, int centroid) {
  const double none[2] = {0.0, 0.0};
  return VXAnalysisData::WriteResultSpectrum(path, x, y, n, title, first, last, constants ? constants : none, 2,
                                             centroid, static_cast<uint8_t>(GetStorageVersion()), false);
}

// Here the number of constants comes from the engine instead of being fixed. The local vector
// keeps them alive until the write has finished.
int VXAnalysisDral::SaveSpecDataFile(const char* path, const double* x, const double* y, int n, const char* title,
                                     double first, double last, VXAnalysisCalEngine* engine, int centroid) {
  int32_t count = 0;
  const std::vector<double> constants = VXAnalysisData::ConstantsOf(engine, count);
  return VXAnalysisData::WriteResultSpectrum(path, x, y, n, title, first, last, constants.data(), count, centroid,
                                             static_cast<uint8_t>(GetStorageVersion()), false);
}

int VXAnalysisDral::SaveChroDataFile(const char* path, const double* x, const double* y, int n, const char* title) {
  // This back-end reads no chromatogram file, so the flat writer starts from an empty header as here.
  VXAnalysisData writer;
  return writer.SaveChroDataFile(path, x, y, n, title);
}

// Both engines are replaced before anything is read, so a return of 0 still leaves new engines in
// place of the old ones.
int VXAnalysisDral::CreateCalEngine(const char* path) {
  m_acqEngine = std::make_unique<VXOspreyCalEngine>();
  m_calEngine = std::make_unique<VXOspreyCalEngine>();
  if (!ReadAcquisitionCalibrationFromLog()) return 0;
  std::string text;
  // Recalibration is optional: with a null path or an unreadable file, the method still succeeds
  // on the acquisition calibration alone.
  if (path && ReadTextFile(CalibrationFilePath(path).c_str(), text)) ImportRecalibration(text);
  return 1;
}
