#include "data/records/ui/MsMethodWnds.h"

#include "data/records/ui/QtPrintSurface.h"
#include "data/records/ui/VXGridWnd.h"
#include "peakutil/ui/VXPeakSetupWnds.h"
#include "platform/ui/Services.h"
#include "platform/ui/core/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace korvane::ui;

namespace {

class EnhancedEditHook : public QObject {
 public:
  EnhancedEditHook(DialogWindow& window, int id, QObject* parent) : QObject(parent), window_(window), id_(id) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyRelease) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (auto* owner = dynamic_cast<EnhancedEditOwner*>(&window_.dialog())) owner->ReadEditValue(id_);
        post(window_.dialog().handle(), WM_ENHANCED_EDIT_ENTER, 13, id_);
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  DialogWindow& window_;
  int id_;
};

QString Latin(const char* text) { return QString::fromLatin1(text); }

QPixmap Glyph(bool plus, QColor colour, bool sunken) {
  QPixmap p(16, 12);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setPen(QPen(colour, 2));
  const int o = sunken ? 1 : 0;
  if (plus) {
    g.drawLine(8 + o, 2 + o, 8 + o, 10 + o);
    g.drawLine(4 + o, 6 + o, 12 + o, 6 + o);
  } else {
    g.drawLine(5 + o, 2 + o, 11 + o, 10 + o);
    g.drawLine(11 + o, 2 + o, 5 + o, 10 + o);
  }
  return p;
}

BitmapButton* GlyphButton(DialogWindow& w, int id, bool plus, const char* tip) {
  auto* b = w.add(id, new BitmapButton(&w));
  b->setAutoDefault(false);
  b->setImages(Glyph(plus, Qt::black, false), Glyph(plus, Qt::black, true), Glyph(plus, Qt::gray, false));
  w.setToolTip(id, tip);
  return b;
}

QLineEdit* Edit(DialogWindow& w, int id, bool enhanced = false) {
  auto* e = w.add(id, new QLineEdit(&w));
  if (enhanced) MakeEnhancedEdit(w, e, id);
  return e;
}

QPushButton* Button(DialogWindow& w, int id, const char* text) { return w.add(id, new QPushButton(Latin(text), &w)); }

// A row of radios that exclude only each other.
QWidget* RadioRow(DialogWindow& w, std::initializer_list<std::pair<int, const char*>> radios) {
  auto* box = new QWidget(&w);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  for (const auto& [id, text] : radios) row->addWidget(w.add(id, new QRadioButton(Latin(text), box)));
  return box;
}

QHBoxLayout* OkCancel(DialogWindow& w, int okId = IDOK, const char* okText = "OK") {
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(Button(w, okId, okText));
  row->addWidget(Button(w, IDCANCEL, "Cancel"));
  return row;
}

}  // namespace

void MakeEnhancedEdit(DialogWindow& window, QLineEdit* edit, int id) {
  edit->installEventFilter(new EnhancedEditHook(window, id, edit));
}

MsInstrumentSettingsWnd::MsInstrumentSettingsWnd(MsInstrumentSettingsDlg& dialog, QWidget* parent)
    : DialogWindow(dialog, parent) {
  using D = MsInstrumentSettingsDlg;
  setWindowTitle("Instrument Settings");
  auto* top = new QVBoxLayout(this);
  auto* columns = new QHBoxLayout;
  top->addLayout(columns);
  QGridLayout* grid = nullptr;
  int row = 0;
  for (const D::Field& f : D::kFields) {
    if (f.group) {
      auto* box = new QGroupBox(Latin(f.group), this);
      grid = new QGridLayout(box);
      row = 0;
      columns->addWidget(box, 0, Qt::AlignTop);
    }
    grid->addWidget(new QLabel(Latin(f.label), this), row, 0);
    grid->addWidget(Edit(*this, f.id, true), row++, 1);
  }
  grid->addWidget(add(D::IDC_ACCUMULATE, new QCheckBox("Acc&umulate spectra", this)), row++, 0, 1, 2);
  grid->addWidget(add(D::IDC_CENTROID, new QCheckBox("Centr&oid spectra", this)), row++, 0, 1, 2);
  auto* polarity = new QGroupBox("Polarity", this);
  auto* pl = new QVBoxLayout(polarity);
  pl->addWidget(RadioRow(*this, {{D::IDC_POSITIVE, "&Positive"}, {D::IDC_NEGATIVE, "&Negative"}}));
  grid->addWidget(polarity, row++, 0, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Button(*this, D::IDC_PEAK_DETECTION, "Inst Peak &Detection"));
  buttons->addStretch();
  buttons->addWidget(Button(*this, D::IDC_SAVE, "&Save to MSM"));
  buttons->addWidget(Button(*this, IDCANCEL, "Cancel"));
  top->addLayout(buttons);
  dialog.m_runPeakSetup = [this](VXSegmentedPeakSetupDlg& setup) {
    VXSegmentedPeakSetupWnd window(setup, this);
    return setup.DoModal();
  };
}

MsContactOutWnd::MsContactOutWnd(MsContactOutDlg& dialog, QWidget* parent) : DialogWindow(dialog, parent) {
  setWindowTitle("I/O ContactOut Settings");
  auto* grid = new QGridLayout(this);
  const char* titles[3] = {"Open", "Close", "Ignore"};
  for (int c = 0; c < 3; ++c) grid->addWidget(new QLabel(Latin(titles[c]), this), 0, c + 1);
  for (int r = 0; r < MsContactOutDlg::kRows; ++r) {
    grid->addWidget(new QLabel(QString("ContactOut #%1").arg(r + 1), this), r + 1, 0);
    auto* box = new QWidget(this);  // the row's radios exclude each other only
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    for (int c = 0; c < 3; ++c) layout->addWidget(add(MsContactOutDlg::kRowIds[r] + c, new QRadioButton(box)));
    grid->addWidget(box, r + 1, 1, 1, 3);
  }
  grid->addLayout(OkCancel(*this), MsContactOutDlg::kRows + 1, 0, 1, 4);
}

MsMethodEditErrorWnd::MsMethodEditErrorWnd(MsMethodEditErrorDlg& dialog, QWidget* parent)
    : DialogWindow(dialog, parent) {
  setWindowTitle("MS Method Edit Error");
  auto* top = new QVBoxLayout(this);
  auto* text = add(MsMethodEditErrorDlg::IDC_TEXT, new QLabel(this));
  text->setWordWrap(true);
  top->addWidget(text);
  top->addWidget(add(MsMethodEditErrorDlg::IDC_LIST, new ReportList(this)));
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(Button(*this, IDCANCEL, "Close"));
  top->addLayout(row);
}

MsMethodEvntTypeWnd::MsMethodEvntTypeWnd(MsMethodEvntTypeDlg& dialog, QWidget* parent) : DialogWindow(dialog, parent) {
  setWindowTitle("Event Tag Selection");
  auto* top = new QVBoxLayout(this);
  for (const auto& b : MsMethodEvntTypeDlg::kBoxes) top->addWidget(add(b.id, new QCheckBox(Latin(b.text), this)));
  top->addLayout(OkCancel(*this));
}

MsMethodEvntSwitchWnd::MsMethodEvntSwitchWnd(MsMethodEvntSwitchDlg& dialog, QWidget* parent)
    : DialogWindow(dialog, parent) {
  using D = MsMethodEvntSwitchDlg;
  setWindowTitle("Event Switch Conditions");
  auto* top = new QVBoxLayout(this);
  auto* criterion = new QGroupBox("Event switch criterion", this);
  auto* g = new QGridLayout(criterion);
  auto* radios = new QWidget(criterion);  // the four radios are one group
  auto* rl = new QGridLayout(radios);
  rl->setContentsMargins(0, 0, 0, 0);
  rl->addWidget(add(D::IDC_CONTACT, new QRadioButton("Contact in", radios)), 0, 0);
  rl->addWidget(add(D::IDC_CONTACT_LIST, new QComboBox(radios)), 0, 1);
  rl->addWidget(add(D::IDC_TIC, new QRadioButton("TIC", radios)), 1, 0);
  rl->addWidget(Edit(*this, D::IDC_TIC_VALUE, true), 1, 1);
  rl->addWidget(add(D::IDC_TIC_UNITS, new QLabel("count", radios)), 1, 2);
  rl->addWidget(add(D::IDC_BPI, new QRadioButton("BPI", radios)), 2, 0);
  rl->addWidget(Edit(*this, D::IDC_BPI_VALUE, true), 2, 1);
  rl->addWidget(add(D::IDC_BPI_UNITS, new QLabel("count", radios)), 2, 2);
  rl->addWidget(add(D::IDC_MASS, new QRadioButton("Mass", radios)), 3, 0);
  rl->addWidget(Button(*this, D::IDC_PEAK_DETECTION, "Inst Peak Detection"), 3, 1);
  g->addWidget(radios, 0, 0);
  top->addWidget(criterion);
  auto* table = new QGroupBox("Mass table", this);
  auto* tl = new QVBoxLayout(table);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(GlyphButton(*this, D::IDC_ADD_ROW, true, "Add a row"));
  buttons->addWidget(GlyphButton(*this, D::IDC_REMOVE_ROWS, false, "Remove the selected rows"));
  tl->addLayout(buttons);
  tl->addWidget(add(D::IDC_GRID, new VXGridWnd(dialog.Grid(), dialog, table)));
  top->addWidget(table);
  top->addLayout(OkCancel(*this, D::IDC_OK));
  dialog.m_runPeakSetup = [this](VXSegmentedPeakSetupDlg& setup) {
    VXSegmentedPeakSetupWnd window(setup, this);
    return setup.DoModal();
  };
}

MassPairTableWnd::MassPairTableWnd(MassPairTableDlg& dialog, QWidget* parent) : DialogWindow(dialog, parent) {
  setWindowTitle("Mass Pair Table");
  auto* top = new QVBoxLayout(this);
  top->addWidget(new QLabel("Select Calibration Reference File", this));
  top->addWidget(new QLineEdit(this));
  top->addWidget(new VXGridWnd(dialog.Grid(), dialog, this));
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(new QPushButton("Apply", this));
  row->addWidget(Button(*this, MassPairTableDlg::IDC_CALCULATE, "Calculate"));
  row->addWidget(Button(*this, MassPairTableDlg::IDC_CLEAR, "Clear"));
  row->addWidget(Button(*this, IDCANCEL, "Close"));
  top->addLayout(row);
}

MsMethodEditWnd::MsMethodEditWnd(MsMethodEditDlg& dialog, QWidget* parent)
    : DialogWindow(dialog, parent), editor_(dialog) {
  using D = MsMethodEditDlg;
  setWindowTitle("Mass Spec Method Editor");
  auto* top = new QVBoxLayout(this);
  auto time = [this](int id) {
    QLineEdit* e = Edit(*this, id, true);
    e->setInputMask("99:99:99");
    return e;
  };
  auto count = [this](QGridLayout* g, int row, const char* label, int id, int spin) {
    g->addWidget(new QLabel(Latin(label), this), row, 0);
    g->addWidget(Edit(*this, id, true), row, 1);
    g->addWidget(add(spin, new VXSpinButtonCtrl(this)), row, 2);
  };

  auto* method = new QGroupBox("Method Setting", this);
  auto* mg = new QGridLayout(method);
  mg->addWidget(new QLabel("Total Run Time (HH:MM:SS)", this), 0, 0);
  mg->addWidget(time(D::IDC_RUNTIME), 0, 1);
  count(mg, 1, "Total Number of Segments", D::IDC_SEGMENTS, D::IDC_SEGMENTS_SPIN);
  auto* segmentRow = new VXMsMethodGridWnd(dialog, true, method);
  // Dragging a segment cell's edge sets that segment's duration.
  segmentRow->SetColumnResizeReport([this](int column, int width) {
    editor_.SetRowClientWidth(segmentRow_->viewport()->width());
    editor_.AdjustSegmentTime(static_cast<UINT>(column), width);
  });
  segmentRow_ = add(D::IDC_SEGMENT_GRID, segmentRow);
  mg->addWidget(segmentRow_, 2, 0, 1, 3);
  mg->addWidget(add(D::IDC_RESET_CONTACTS, new QCheckBox("Set all Contact Outs to Open at end", this)), 3, 0, 1, 3);
  top->addWidget(method);

  auto* segment = new QGroupBox("Segment Setting", this);
  auto* sg = new QGridLayout(segment);
  sg->addWidget(new QLabel("Duration (HH:MM:SS)", this), 0, 0);
  sg->addWidget(time(D::IDC_DURATION), 0, 1);
  count(sg, 1, "Event Count", D::IDC_EVENTS, D::IDC_EVENTS_SPIN);
  sg->addWidget(add(D::IDC_EVENT_GRID, new VXMsMethodGridWnd(dialog, false, segment)), 2, 0, 1, 3);
  sg->addWidget(add(D::IDC_SEGMENT_CONTACT, new QCheckBox("Contact Out", this)), 3, 0);
  sg->addWidget(Button(*this, D::IDC_SEGMENT_CONTACT_SET, "Set ..."), 3, 1);
  top->addWidget(segment);

  auto* event = new QGroupBox("Event Setting", this);
  auto* eg = new QGridLayout(event);
  eg->addWidget(add(D::IDC_ACQUISITION, new QCheckBox("Data Acquisition", this)), 0, 0);
  eg->addWidget(add(D::IDC_EVENT_CONTACT, new QCheckBox("Contact Out", this)), 1, 0);
  eg->addWidget(Button(*this, D::IDC_EVENT_CONTACT_SET, "Set ..."), 1, 1);
  eg->addWidget(RadioRow(*this, {{D::IDC_REPEAT, "Repeat"}, {D::IDC_ONCE, "Only Once"}}), 1, 2, 1, 2);
  eg->addWidget(add(D::IDC_INSTRUMENT, new QCheckBox("Instrument Setting", this)), 2, 0);
  eg->addWidget(Button(*this, D::IDC_IMPORT_BIC, "Import BIC File"), 2, 1);
  eg->addWidget(Button(*this, D::IDC_VIEW_BIC, "View/Edit Settings"), 2, 2);
  eg->addWidget(Button(*this, D::IDC_EXPORT_BIC, "Export BIC File"), 2, 3);
  eg->addWidget(new QLabel("Event Tag  Types", this), 3, 0);
  eg->addWidget(Button(*this, D::IDC_TAGS, "Set ..."), 3, 1);
  eg->addWidget(RadioRow(*this, {{D::IDC_ALWAYS, "Always Go To"}, {D::IDC_CONDITIONAL, "Conditional"}}), 4, 0, 1, 2);
  const struct {
    const char* label;
    int seg, evt;
  } targets[] = {{"", D::IDC_ALWAYS_SEG, D::IDC_ALWAYS_EVENT},
                 {"When True:", D::IDC_TRUE_SEG, D::IDC_TRUE_EVENT},
                 {"When False:", D::IDC_FALSE_SEG, D::IDC_FALSE_EVENT}};
  int row = 5;
  for (const auto& t : targets) {
    eg->addWidget(new QLabel(Latin(t.label), this), row, 0);
    eg->addWidget(new QLabel("Seg. #", this), row, 1);
    eg->addWidget(add(t.seg, new QComboBox(this)), row, 2);
    eg->addWidget(new QLabel("Event #", this), row, 3);
    eg->addWidget(add(t.evt, new QComboBox(this)), row, 4);
    if (t.seg == D::IDC_ALWAYS_SEG) eg->addWidget(Button(*this, D::IDC_CONDITION, "Condition ..."), row, 5);
    ++row;
  }
  top->addWidget(event);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Button(*this, D::IDC_SAVE, "Save"));
  buttons->addWidget(Button(*this, D::IDC_SAVE_AS, "Save As ..."));
  buttons->addWidget(Button(*this, D::IDC_PRINT, "Print ..."));
  buttons->addStretch();
  buttons->addWidget(Button(*this, D::IDC_CLOSE, "Close"));
  top->addLayout(buttons);

  dialog.m_runContactOut = [this](MsContactOutDlg& d) {
    MsContactOutWnd w(d, this);
    return d.DoModal();
  };
  dialog.m_runEditError = [this](MsMethodEditErrorDlg& d) {
    MsMethodEditErrorWnd w(d, this);
    return d.DoModal();
  };
  dialog.m_runEventType = [this](MsMethodEvntTypeDlg& d) {
    MsMethodEvntTypeWnd w(d, this);
    return d.DoModal();
  };
  dialog.m_runSwitch = [this](MsMethodEvntSwitchDlg& d) {
    MsMethodEvntSwitchWnd w(d, this);
    return d.DoModal();
  };
  dialog.m_makeSettingsWindow = [this](MsInstrumentSettingsDlg& d) -> std::shared_ptr<void> {
    return std::make_shared<MsInstrumentSettingsWnd>(d, this);
  };
  dialog.m_fileDialog = [this](const MsMethodEditDlg::FileRequest& r) {
    FileDialogRequest request;
    request.open = r.open;
    request.filter = r.filter;
    request.defaultExtension = r.defaultExtension;
    request.fileName = r.fileName;
    request.mustExist = r.open;
    const std::vector<std::string> chosen = RunFileDialog(request, this);
    return chosen.empty() ? std::string() : chosen.front();
  };
  dialog.m_choosePrinter = [this]() -> std::unique_ptr<VXPrintSurface> {
    return QtPrintSurface::Choose(editor_.GetPath(), this, {}, false);
  };
}

void MsMethodEditWnd::resizeEvent(QResizeEvent* event) {
  DialogWindow::resizeEvent(event);
  editor_.SetRowClientWidth(segmentRow_->viewport()->width());
}

int RunMsMethodEditor(const std::string& path, QWidget* parent) {
  MsMethodEditDlg editor;
  MsMethodEditWnd window(editor, parent);
  if (!path.empty()) editor.LoadMsMethod(path);
  return editor.DoModal();
}
