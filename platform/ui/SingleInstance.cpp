#include "platform/ui/SingleInstance.h"

#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>
#include <unistd.h>

namespace korvane::ui {

SingleInstance::SingleInstance(std::string key) : name_(key + "-" + std::to_string(::getuid())) {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim() {
  const QString name = QString::fromStdString(name_);
  {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (socket.waitForConnected(500)) {
      socket.write("raise\n");
      socket.waitForBytesWritten(500);
      socket.disconnectFromServer();
      return false;
    }
  }
  // Nobody answers: a socket left by a copy that crashed is taken over.
  QLocalServer::removeServer(name);
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(name)) {
    server_.reset();
    return true;  // cannot guard; run anyway rather than refuse to start
  }
  QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
    while (QLocalSocket* c = server_->nextPendingConnection()) {
      QObject::connect(c, &QLocalSocket::disconnected, c, &QObject::deleteLater);
      if (raise_) raise_();
    }
  });
  return true;
}

void RaiseWithPopup(QWidget* mainWindow) {
  if (!mainWindow) return;
  if (mainWindow->isMinimized()) mainWindow->showNormal();
  mainWindow->raise();
  mainWindow->activateWindow();
  QWidget* popup = QApplication::activeModalWidget();
  if (!popup) popup = QApplication::activePopupWidget();
  if (popup && popup != mainWindow) {
    popup->raise();
    popup->activateWindow();
  }
}

}  // namespace korvane::ui
