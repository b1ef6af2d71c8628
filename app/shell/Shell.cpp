#include "app/shell/Shell.h"

#include "data/calculators/ui/logic/CalculatorStrings.h"
#include "data/calibration/ui/logic/CalDlgSupport.h"
#include "data/records/ui/logic/RecordDialogStrings.h"
#include "data/records/VXRDataMessages.h"
#include "peakutil/VXUserPkLabels.h"
#include "peakutil/ui/logic/VXDlgExchange.h"
#include "platform/core/Crt.h"
#include "platform/ui/DialogWindow.h"
#include "platform/ui/Services.h"
#include "platform/ui/core/MessageBox.h"
#include "platform/ui/core/StringTable.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <ctime>
#include <sys/stat.h>

namespace korvane::shell {

using namespace korvane::ui;

AboutDialog::AboutDialog(bool newFeaturesEnabled) : DialogBase(IDD_ABOUTBOX), newFeatures_(newFeaturesEnabled) {}

BOOL AboutDialog::OnInitDialog() {
  setTitle("About Korvane");
  exeName = QCoreApplication::instance() ? QCoreApplication::applicationFilePath().toStdString() : std::string();
  buildDate = FileTimeText(exeName);
  SetDlgItemText(IDC_EXE_NAME, exeName);
  SetDlgItemText(IDC_BUILD_DATE, buildDate);
  SetDlgItemText(IDC_ABOUT_NOTE, LoadString(IDS_ABOUT_NOTE));
  ShowControl(IDC_UNRELEASED, newFeatures_);
  return TRUE;
}

std::string FileTimeText(const std::string& path) {
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0) return {};
  std::tm local{};
  if (!localtime_r(&st.st_mtime, &local)) return {};
  return StringPrintf("%d/%02d/%d %2d:%02d:%02d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900, local.tm_hour,
                      local.tm_min, local.tm_sec);
}

std::string OpenFilter(const DocManager& docs) {
  std::string filter;
  for (const auto& t : docs.templates()) {
    const std::string name = t->GetDocString(filterName);
    const std::string exts = t->GetDocString(filterExt);
    if (name.empty() || exts.empty()) continue;
    std::string patterns;
    size_t start = 0;
    while (start < exts.size()) {
      size_t semi = exts.find(';', start);
      if (semi == std::string::npos) semi = exts.size();
      if (semi > start) patterns += "*" + exts.substr(start, semi - start) + ";";
      start = semi + 1;
    }
    filter += name + "|" + patterns + "|";
  }
  if (filter.empty()) filter = "Korvane Files (*.dat;*.spc;*.ms;*.t2d; *.rs*)|*.dat;*.spc;*.ms;*.rs*;*.t2d;|";
  return filter;
}

std::string FileOpenDataFilter(const DocManager& docs, bool newFeatures) {
  std::string filter = OpenFilter(docs);
  filter += "Result Spectrum Files (*.rs*)|*.rs*|Result Chromatogram Files (*.rc*)|*.rc*|";
  if (newFeatures) filter += "Tessel File (*.dral)|*.dral|";
  return filter + "All Files (*.*)|*.*||";
}

int ShowAbout(QWidget* parent, bool newFeatures) {
  AboutDialog about(newFeatures);
  DialogWindow window(about, parent);
  auto* grid = new QGridLayout(&window);
  grid->addWidget(new QLabel("Korvane Version 4.5", &window), 0, 0, 1, 2);
  grid->addWidget(new QLabel("Exe Name:", &window), 1, 0);
  grid->addWidget(window.add(IDC_EXE_NAME, new QLabel(&window)), 1, 1);
  grid->addWidget(new QLabel("Build Date:", &window), 2, 0);
  grid->addWidget(window.add(IDC_BUILD_DATE, new QLabel(&window)), 2, 1);
  grid->addWidget(window.add(IDC_ABOUT_NOTE, new QLabel(&window)), 3, 0, 1, 2);
  grid->addWidget(window.add(IDC_UNRELEASED, new QLabel("Warning: UNRELEASED FEATURES ARE ENABLED.", &window)), 4, 0, 1,
                  2);
  grid->addWidget(window.add(IDOK, new QPushButton("OK", &window)), 5, 1, Qt::AlignRight);
  return about.DoModal();
}

void RegisterShellServices() {
  // The peak library reports label-file problems through a sink; the program shows them as boxes.
  VXUserPkLabels::SetMessageHandler([](int, const std::string& text) { ask(text); });
  VXRDataMessages::SetMessageHandler([](int, const std::string& text) { ask(text); });
  VXRDataMessages::SetQuestionHandler(
      [](int, const std::string& text) { return ask(text, MB_YESNO | MB_ICONEXCLAMATION) == IDYES; });
  // Every library's dialog texts: the windows read them from the string table.
  vxdlg::RegisterPeakDialogStrings();
  vxcalc::RegisterCalculatorStrings();
  vxcaldlg::RegisterCalibrationDialogStrings();
  vxrecdlg::RegisterRecordDialogStrings();
  RegisterString(IDS_ABOUT_NOTE, " ");
  RegisterCommand({ID_FILE_OPEN_DATA, "&Open...\tCtrl+O", 0, "Ctrl+O", ""});
  RegisterCommand({ID_APP_EXIT, "E&xit", 0, "", ""});
  RegisterCommand({ID_APP_ABOUT, "&About Korvane...", 0, "", ""});
}

}  // namespace korvane::shell
