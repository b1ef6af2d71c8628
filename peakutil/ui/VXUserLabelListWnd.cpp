/*
 * Builds the windows of the user label list and of a single label entry, and connects the list's
 * dialog logic to the platform. The list window installs two hooks in its dialog: one turns a file
 * request into a platform file dialog, the other creates a window whenever the logic creates an
 * entry dialog. Both hooks capture the window, so its destructor takes them out again.
 */
#include "peakutil/ui/VXUserLabelListWnd.h"

#include "peakutil/ui/VXDlgForm.h"
#include "platform/ui/Services.h"

#include <QHeaderView>
#include <QTreeWidget>

using namespace korvane::ui;
using vxdlgui::Form;

VXUserLabelEntryWnd::VXUserLabelEntryWnd(VXUserLabelEntryDlg& dialog, QWidget* parent) : DialogWindow(dialog, parent) {
  setWindowTitle("User Label Entry");
  Form f(*this);
  f.Static(0, "Label Parameters");
  f.Edit("Label", VXUserLabelEntryDlg::IDC_LABEL);
  f.Edit("Peak Mass (m/z)", VXUserLabelEntryDlg::IDC_X, 0, VXUserLabelEntryDlg::IDC_X_LABEL);
  f.Edit("Mass Tolerance (m/z)", VXUserLabelEntryDlg::IDC_TOLERANCE, 0, VXUserLabelEntryDlg::IDC_TOLERANCE_LABEL);
  f.Edit("Charge", VXUserLabelEntryDlg::IDC_CHARGE, 0, VXUserLabelEntryDlg::IDC_CHARGE_LABEL);
  f.Buttons();
}

VXUserLabelListWnd::VXUserLabelListWnd(VXUserLabelListDlg& dialog, QWidget* parent) : DialogWindow(dialog, parent) {
  setWindowTitle("User Label Setup");
  Form f(*this);
  f.Static(0, "User label settings");
  f.Edit("&Originated from file:", VXUserLabelListDlg::IDC_FILE);
  f.Button(VXUserLabelListDlg::IDC_LOAD, "...");
  f.Button(VXUserLabelListDlg::IDC_SAVE_AS, "Save &As");
  f.Group("Label type");
  f.Radio(VXUserLabelListDlg::IDC_MASS, "&Mass");
  f.Radio(VXUserLabelListDlg::IDC_MASS_DIFF, "Mass di&fference from adjacent peak");
  f.EndGroup();
  f.Static(0, "&Label list");
  korvane::ui::ReportList* list = f.List(VXUserLabelListDlg::IDC_LIST, true, 4);
  // The label takes the client width the fixed columns leave.
  list->setColumnStretch(0, 1);
  list->setColumnAlignment(0, Qt::AlignHCenter);
  f.RangeButton(VXUserLabelListDlg::IDC_NEW, '+', "New");
  f.RangeButton(VXUserLabelListDlg::IDC_DELETE, 'x', "Delete");
  f.Check(VXUserLabelListDlg::IDC_MATCH_CHARGE, "Match &charge state");
  f.Buttons();
  // Translates the logic's request for the platform dialog: opening demands an existing file,
  // saving asks before overwriting. An empty string tells the logic that no file was chosen.
  dialog.m_fileDialog = [this](const VXUserLabelListDlg::FileRequest& r) {
    FileDialogRequest request;
    request.open = r.open;
    request.filter = r.filter;
    request.defaultExtension = r.defaultExtension;
    request.fileName = r.fileName;
    request.folder = r.folder;
    request.mustExist = r.open;
    request.overwritePrompt = !r.open;
    const std::vector<std::string> paths = RunFileDialog(request, this);
    return paths.empty() ? std::string() : paths.front();
  };
  // The window of an earlier entry is deleted first, so at most one exists at a time.
  dialog.m_onEntryCreated = [this](VXUserLabelEntryDlg& entry) {
    DeleteEntryWindow();
    m_entry = new VXUserLabelEntryWnd(entry, parentWidget() ? parentWidget() : this);
  };
}

// Harmless when no entry window exists: the QPointer is null then, also after Qt has deleted the
// window through its parent.
void VXUserLabelListWnd::DeleteEntryWindow() {
  delete m_entry.data();
  m_entry = nullptr;
}

// The dialog outlives this window, so hooks left in place would call into a destroyed object.
VXUserLabelListWnd::~VXUserLabelListWnd() {
  DeleteEntryWindow();
  auto& d = static_cast<VXUserLabelListDlg&>(dialog());
  d.m_fileDialog = nullptr;
  d.m_onEntryCreated = nullptr;
}
