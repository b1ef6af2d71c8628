// The Application object: the root of the object model. Clients make one each through the class factory; the
// program keeps one more for its macros (GetAutoApp). All Application objects answer alike: they read and change
// application state and the two process-wide parameters.
#pragma once

#include "app/automation/AutoObject.h"

namespace korvane::automation {

class CAutoApp : public AutoObject<CAutoApp, IDualAutoApp> {
 public:
  // internal: the program's own object (no application lock, not counted, main window untouched).
  explicit CAutoApp(bool internal = false);
  ~CAutoApp() override;

  static const com::DispatchTable& Dispatch();
  static std::span<const char* const> DualOrder();

  bool IsInternal() const { return m_bInternal; }
  // Live factory-made objects.
  static LONG ClientObjects() { return s_nClientObjects; }

  HRESULT get_Application(IDualAutoApp** retval) override;
  HRESULT get_Parent(IDualAutoApp** retval) override;
  HRESULT get_Name(BSTR* retval) override;
  HRESULT get__Name(BSTR* retval) override;
  HRESULT get_FullName(BSTR* retval) override;
  HRESULT put_Visible(LONG value) override;
  HRESULT get_Visible(LONG* retval) override;
  HRESULT get_Documents(IDualAutoColl** retval) override;
  HRESULT get_ActiveDocument(IDualAutoDoc** retval) override;
  HRESULT put_DefaultFilePath(BSTR value) override;
  HRESULT get_DefaultFilePath(BSTR* retval) override;
  HRESULT get_Path(BSTR* retval) override;
  HRESULT put_IsIconic(LONG value) override;
  HRESULT get_IsIconic(LONG* retval) override;
  HRESULT get_OutputWindowVisible(LONG* retval) override;
  HRESULT put_OutputWindowVisible(LONG value) override;
  HRESULT get_RestoreSettingsFromFile(LONG* retval) override;
  HRESULT put_RestoreSettingsFromFile(LONG value) override;
  HRESULT get_OutputWindowAutoVisibility(LONG* retval) override;
  HRESULT put_OutputWindowAutoVisibility(LONG value) override;
  HRESULT put_EnableProcessingHistory(LONG value) override;
  HRESULT get_EnableProcessingHistory(LONG* retval) override;
  HRESULT put_FileOpenMacroEnabled(LONG value) override;
  HRESULT get_FileOpenMacroEnabled(LONG* retval) override;
  HRESULT put_FileCloseMacroEnabled(LONG value) override;
  HRESULT get_FileCloseMacroEnabled(LONG* retval) override;
  HRESULT put_FileOpenMacro(BSTR value) override;
  HRESULT get_FileOpenMacro(BSTR* retval) override;
  HRESULT put_FileCloseMacro(BSTR value) override;
  HRESULT get_FileCloseMacro(BSTR* retval) override;
  HRESULT put_AppParam1(VARIANT value) override;
  HRESULT get_AppParam1(VARIANT* retval) override;
  HRESULT put_AppParam2(VARIANT value) override;
  HRESULT get_AppParam2(VARIANT* retval) override;
  HRESULT put_AutomatedProcessing(LONG value) override;
  HRESULT get_AutomatedProcessing(LONG* retval) override;
  HRESULT Quit() override;
  HRESULT OutputWindowDisplay(SHORT tab) override;
  HRESULT OutputWindowPrint(SHORT tab) override;
  HRESULT OutputWindowCopy(SHORT tab) override;
  HRESULT OutputWindowSort(SHORT tab, SHORT column) override;
  HRESULT OutputWindowClear(SHORT tab) override;
  HRESULT OutputWindowWrite(SHORT tab, BSTR text) override;
  HRESULT PrintAllViews() override;
  HRESULT GetAllMacroNames(VARIANT* names, LONG* retval) override;
  HRESULT GetAssignedMacroNames(VARIANT* names, LONG* retval) override;
  HRESULT RunMacroByName(BSTR name, LONG* retval) override;

  // The output-bar pane of an output-window tab (0..6), or -1.
  static int PaneOfTab(int tab);

 private:
  bool m_bInternal;
  static LONG s_nClientObjects;
  friend class CAutoColl;
};

// The program's own Application object, made on first use and kept until ReleaseAutoApp.
CAutoApp* GetAutoApp();
// Its IDispatch (with a reference for the caller when addRef), null when there is none and none can be made.
IDispatch* GetAppDispatch(bool addRef);
void ReleaseAutoApp();

// The two values macros keep in the program (AppParam1, AppParam2).
VARIANT& AppParam(int n);

// Program end: gives up the Documents collection's objects, releases the program's Application object and clears
// the two parameters.
void ShutdownAutomation();

}  // namespace korvane::automation
