/*
 * Gives one process per user the role of listener, settled by a lock file, and turns later starts
 * into senders that pass on their file list and stop. claim() picks the role. A sender frames its
 * list with EncodeHandOver(), writes it to the local socket and disconnects; the listener gathers
 * the bytes in receive() until that disconnect, and deliver() then raises the window and opens the
 * decoded files. One connection carries one message, because its end marks the end of the message.
 * Hand-overs arrive through Qt signals, so the listening copy must run an event loop.
 */
#include "platform/ui/SingleInstance.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QWidget>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace korvane::ui {

namespace {

constexpr char kMagic[] = "KVOPEN ";
// How long a later start waits for the first copy to listen: the first may hold the lock while still starting.
constexpr int kConnectWaitMs = 10000;

// An unset, empty or unwritable XDG_RUNTIME_DIR leads to /tmp, where the user id in the file name
// keeps the locks of different users apart.
std::string RuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime && ::access(runtime, W_OK) == 0) return runtime;
  return "/tmp";
}

}  // namespace

// lockPath_ reads name_, so name_ must stay declared before it in the class. Key "app" and user id
// 1000 give the name "app-1000" and the lock file "app-1000.lock".
SingleInstance::SingleInstance(std::string key)
    : name_(key + "-" + std::to_string(::getuid())), lockPath_(RuntimeFolder() + "/" + name_ + ".lock") {}

SingleInstance::~SingleInstance() {
  // The server goes before the lock; in the other order a new start could take the lock and set up
  // its socket while this one still holds the same name.
  server_.reset();
  if (lockFd_ >= 0) ::close(lockFd_);  // releases the lock
}

// The files "/a" and "/bc" give "KVOPEN 7", a newline and 7 bytes, each path ending in its NUL. No
// files give "KVOPEN 0" and a newline, so an empty result can only mean too many bytes.
std::string SingleInstance::EncodeHandOver(const std::vector<std::string>& files) {
  std::string body;
  for (const std::string& f : files) {
    body += f;
    body += '\0';
  }
  if (body.size() > kMaxHandOverBytes) return {};
  return kMagic + std::to_string(body.size()) + "\n" + body;
}

bool SingleInstance::DecodeHandOver(const std::string& message, std::vector<std::string>& files) {
  files.clear();
  const size_t magicLen = sizeof(kMagic) - 1;
  if (message.compare(0, magicLen, kMagic) != 0) return false;
  const size_t eol = message.find('\n', magicLen);
  // One to six digits are accepted, enough for the limit of 65536 and too few for the sum below to
  // overflow.
  if (eol == std::string::npos || eol == magicLen || eol - magicLen > 6) return false;
  size_t length = 0;
  for (size_t i = magicLen; i < eol; ++i) {
    if (message[i] < '0' || message[i] > '9') return false;
    length = length * 10 + static_cast<size_t>(message[i] - '0');
  }
  // The stated length must match the rest exactly, so a message cut short or with bytes added is
  // refused.
  if (length > kMaxHandOverBytes || message.size() - eol - 1 != length) return false;
  const std::string body = message.substr(eol + 1);
  // The final NUL guarantees that each find() below succeeds. Without it, npos + 1 would wrap to 0
  // and the loop would start over for ever.
  if (!body.empty() && body.back() != '\0') return false;
  std::vector<std::string> out;
  size_t start = 0;
  while (start < body.size()) {
    const size_t nul = body.find('\0', start);
    std::string path = body.substr(start, nul - start);
    if (path.empty() || path.front() != '/') return false;
    out.push_back(std::move(path));
    start = nul + 1;
  }
  // The caller's list is filled only here, so a bad path late in the message leaves it empty, not
  // half filled.
  files = std::move(out);
  return true;
}

bool SingleInstance::claim(const std::vector<std::string>& files) {
  error_.clear();
  // The lock decides which copy runs: two starts at the same moment cannot both take it, and a copy that died
  // released it with its descriptor.
  lockFd_ = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  const QString name = QString::fromStdString(name_);
  // LOCK_NB makes a refused lock return at once. On success the descriptor stays open in lockFd_,
  // as closing it would give up the lock.
  if (lockFd_ >= 0 && ::flock(lockFd_, LOCK_EX | LOCK_NB) == 0) {
    // A socket left by a copy that crashed is taken over.
    QLocalServer::removeServer(name);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name)) {
      server_.reset();
      return true;  // cannot take hand-overs; the lock still keeps this the only copy
    }
    QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
      while (QLocalSocket* c = server_->nextPendingConnection()) receive(c);
    });
    return true;
  }
  if (lockFd_ < 0) {
    // No lock file can be made: fall back on the socket alone.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (!probe.waitForConnected(500)) {
      server_ = std::make_unique<QLocalServer>();
      server_->setSocketOptions(QLocalServer::UserAccessOption);
      if (server_->listen(name))
        QObject::connect(server_.get(), &QLocalServer::newConnection, server_.get(), [this] {
          while (QLocalSocket* c = server_->nextPendingConnection()) receive(c);
        });
      return true;
    }
  } else {
    ::close(lockFd_);
    lockFd_ = -1;
  }

  const std::string message = EncodeHandOver(files);
  if (message.empty()) error_ = "The files named are too many to hand to the running copy of the program.";
  QLocalSocket socket;
  QElapsedTimer timer;
  timer.start();
  // The time limit is checked only after a failed attempt, so at least one is made. A refused
  // connection can fail at once, and the pause keeps the loop from spinning.
  for (;;) {
    socket.connectToServer(name);
    if (socket.waitForConnected(500)) break;
    if (timer.elapsed() > kConnectWaitMs) {
      if (error_.empty()) error_ = "The running copy of the program does not answer.";
      return false;
    }
    QThread::msleep(50);
  }
  // An oversized list still brings the running copy forward, with an empty hand-over.
  const std::string sent = message.empty() ? EncodeHandOver({}) : message;
  socket.write(sent.data(), static_cast<qint64>(sent.size()));
  // write() may only buffer, and no event loop runs here to send the bytes, so they are pushed out
  // before the disconnect.
  while (socket.bytesToWrite() > 0)
    if (!socket.waitForBytesWritten(2000)) {
      error_ = "The files could not be handed to the running copy of the program.";
      break;
    }
  socket.disconnectFromServer();
  return false;
}

void SingleInstance::receive(QLocalSocket* socket) {
  auto buffer = std::make_shared<std::string>();
  auto done = std::make_shared<bool>(false);
  // This is 8 + 8 + 65536 = 65552 bytes, a little above the longest valid message: 7 for the
  // magic, 5 digits, a newline and 65536 of body.
  static constexpr size_t limit = sizeof(kMagic) + 8 + kMaxHandOverBytes;
  auto finish = [this, buffer, done] {
    if (*done) return;
    *done = true;
    deliver(*buffer);
  };
  auto take = [socket, buffer] {
    const QByteArray chunk = socket->readAll();
    if (buffer->size() > limit) return;
    if (buffer->size() + static_cast<size_t>(chunk.size()) > limit)
      buffer->assign(limit + 1, '\0');  // marks it oversized; the rest is not kept
    else
      buffer->append(chunk.constData(), static_cast<size_t>(chunk.size()));
  };
  QObject::connect(socket, &QLocalSocket::readyRead, socket, take);
  // Bytes that came with the disconnect are read before the message is delivered.
  QObject::connect(socket, &QLocalSocket::disconnected, socket, [socket, take, finish] {
    take();
    finish();
    socket->deleteLater();
  });
  // A sender may be gone before the signals were connected, and then no disconnected signal would
  // follow. `done` keeps the message from being delivered twice.
  if (socket->state() != QLocalSocket::ConnectedState) {
    take();
    finish();
    socket->deleteLater();
  }
}

// Raising comes before decoding, so an empty or malformed message still brings the window forward.
void SingleInstance::deliver(const std::string& message) {
  if (raise_) raise_();
  std::vector<std::string> files;
  if (DecodeHandOver(message, files) && !files.empty() && open_) open_(files);
}

void RaiseWithPopup(QWidget* mainWindow) {
  if (!mainWindow) return;
  // showNormal() is kept for minimized windows because it would also undo a maximized state.
  if (mainWindow->isMinimized()) mainWindow->showNormal();
  mainWindow->raise();
  mainWindow->activateWindow();
  // The popup is raised after the main window, which would otherwise cover it; a modal dialog is
  // preferred to a popup.
  QWidget* popup = QApplication::activeModalWidget();
  if (!popup) popup = QApplication::activePopupWidget();
  if (popup && popup != mainWindow) {
    popup->raise();
    popup->activateWindow();
  }
}

}  // namespace korvane::ui
