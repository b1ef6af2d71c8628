#include "platform/ui/Application.h"

#include "platform/ui/MainFrame.h"
#include "platform/ui/core/Messages.h"

#include <QAbstractEventDispatcher>
#include <QTimer>
#include <clocale>
#include <cstdlib>

namespace korvane::ui {

namespace {
Application* g_app = nullptr;
}

Application::Application(int& argc, char** argv, std::string company, std::string application)
    : qt_(QCoreApplication::instance() ? nullptr : std::make_unique<QApplication>(argc, argv)),
      profile_(std::move(company), std::move(application)) {
  // Qt sets the user's locale; stored numbers are C-locale text.
  std::setlocale(LC_NUMERIC, "C");
  g_app = this;
  SetCurrentAppProfile(&profile_);
  SetBoxPresenter(&boxes_);
  InstallQtMessagePump();
  context_ = std::make_unique<QObject>();
  if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance()) {
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, context_.get(), [this] { idle(); });
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, context_.get(), [this] {
      if (!idleScheduled_) idleCount_ = 0;
    });
  }
}

Application::~Application() {
  context_.reset();
  if (qt_) setPostWakeup(nullptr);  // a borrowed QApplication keeps its pump
  if (CurrentBoxPresenter() == &boxes_) SetBoxPresenter(nullptr);
  if (CurrentAppProfile() == &profile_) SetCurrentAppProfile(nullptr);
  g_app = nullptr;
}

Application* Application::instance() { return g_app; }

bool Application::DisplayAvailable() {
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

bool Application::claimSingleInstance(const std::string& key, const std::vector<std::string>& files) {
  instance_ = std::make_unique<SingleInstance>(key);
  instance_->onRaise([this] { RaiseWithPopup(mainFrame_); });
  instance_->onOpen([this](const std::vector<std::string>& paths) {
    for (const std::string& path : paths) OpenDocumentFile(path);
  });
  return instance_->claim(files);
}

RecentFileList& Application::LoadStdProfileSettings(int maxFiles, int maxDisplayLength) {
  recent_ =
      std::make_unique<RecentFileList>(ID_FILE_MRU_FILE1, "Recent File List", "File%d", maxFiles, maxDisplayLength);
  recent_->ReadList(profile_);
  return *recent_;
}

void Application::AddToRecentFileList(const std::string& path) {
  if (!recent_) return;
  recent_->Add(path);
  recent_->WriteList(profile_);
}

void Application::setMainFrame(MainFrame* frame) {
  mainFrame_ = frame;
  boxes_.setMainWindow(frame);
}

bool Application::OnIdle(LONG count) {
  if (mainFrame_) mainFrame_->updateToolbars();
  return false;
}

void Application::setLoopObserver(std::function<bool()> mayContinue, std::function<void()> aboutToWait) {
  mayContinue_ = std::move(mayContinue);
  aboutToWait_ = std::move(aboutToWait);
}

void Application::idle() {
  if (mayContinue_ && !mayContinue_()) {
    QCoreApplication::quit();
    return;
  }
  idleScheduled_ = false;
  if (OnIdle(idleCount_++)) {
    // More idle work: come back once pending events had their turn.
    idleScheduled_ = true;
    QTimer::singleShot(0, context_.get(), [] {});
    return;
  }
  if (aboutToWait_) aboutToWait_();
}

int Application::Run() {
  QApplication::exec();
  drain();
  return ExitInstance();
}

}  // namespace korvane::ui
