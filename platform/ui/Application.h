// The application object over QApplication: C-locale numbers, the program's profile, the message pump, boxes,
// idle processing, documents and the main window's command route.
#pragma once

#include "platform/core/Profile.h"
#include "platform/ui/QtBoxes.h"
#include "platform/ui/SingleInstance.h"
#include "platform/ui/core/Document.h"
#include "platform/ui/core/RecentFiles.h"

#include <QApplication>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvane::ui {

class MainFrame;

class Application : public CmdTarget {
 public:
  // Starts Qt (or takes the running QApplication, as in tests) and sets LC_NUMERIC to "C" right after; makes the profile (company, application) current.
  Application(int& argc, char** argv, std::string company = "Dunmere", std::string application = "Korvane");
  ~Application() override;
  static Application* instance();
  // True when Qt can show windows: a platform is named (QT_QPA_PLATFORM) or a display is set.
  static bool DisplayAvailable();

  QApplication& qt() { return *static_cast<QApplication*>(QCoreApplication::instance()); }
  AppProfile& profile() { return profile_; }
  DocManager& docManager() { return docs_; }
  void AddDocTemplate(std::unique_ptr<DocTemplate> t) { docs_.AddDocTemplate(std::move(t)); }
  virtual Document* OpenDocumentFile(const std::string& path) { return docs_.OpenDocumentFile(path); }
  BOOL SaveAllModified() { return docs_.SaveAllModified(); }
  void CloseAllDocuments() { docs_.CloseAllDocuments(); }

  // One running copy: false when a running copy exists; it was handed `files` (absolute paths), raises its main
  // window and last active popup and opens them in order (this start should then end).
  bool claimSingleInstance(const std::string& key = "Korvane", const std::vector<std::string>& files = {});
  SingleInstance* singleInstance() const { return instance_.get(); }
  // The recent-file list ("Recent File List", entries "File1"...), read from the profile.
  RecentFileList& LoadStdProfileSettings(int maxFiles = 4, int maxDisplayLength = 30);
  RecentFileList* recentFiles() { return recent_.get(); }
  void AddToRecentFileList(const std::string& path);

  void setMainFrame(MainFrame* frame);
  MainFrame* mainFrame() const { return mainFrame_; }

  // Idle work while the loop has nothing to do: called with a counter from 0 until it returns false.
  virtual bool OnIdle(LONG count);
  // The macro host's view of the loop: asked whether to go on, told when the loop is about to wait.
  void setLoopObserver(std::function<bool()> mayContinue, std::function<void()> aboutToWait);
  // Runs the event loop until the last window closes or quit; returns the exit code of ExitInstance.
  virtual int Run();
  virtual int ExitInstance() { return 0; }

  // Commands the application handles after the frames and documents, and the last stage after it.
  void setLastStage(std::function<bool(UINT id, CmdUI* ui)> stage) { lastStage_ = std::move(stage); }
  const std::function<bool(UINT, CmdUI*)>& lastStage() const { return lastStage_; }
  // Whether the last stage has a command handler for an id: items it would not take are disabled.
  void setLastStageProbe(std::function<bool(UINT id)> probe) { lastStageProbe_ = std::move(probe); }
  const std::function<bool(UINT)>& lastStageProbe() const { return lastStageProbe_; }

 private:
  void idle();
  std::unique_ptr<QApplication> qt_;
  std::unique_ptr<QObject> context_;
  std::unique_ptr<SingleInstance> instance_;
  std::unique_ptr<RecentFileList> recent_;  // ends the loop connections with this object
  AppProfile profile_;
  DocManager docs_;
  QtBoxPresenter boxes_;
  MainFrame* mainFrame_ = nullptr;
  std::function<bool()> mayContinue_;
  std::function<void()> aboutToWait_;
  std::function<bool(UINT, CmdUI*)> lastStage_;
  std::function<bool(UINT)> lastStageProbe_;
  LONG idleCount_ = 0;
  bool idleScheduled_ = false;
};

}  // namespace korvane::ui
