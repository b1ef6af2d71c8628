#include "platform/ui/HelpWindow.h"

#include "platform/core/WholeFile.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace korvane::ui {

namespace {

// A help file is text for a person to read; anything larger is not one.
constexpr size_t kMaxHelpBytes = size_t{16} << 20;

// The narrowest the help window is made to fit beside a dialog; with less room it stands partly over the dialog.
constexpr int kNarrowestBeside = 320;

// The window manager's frame around a top-level window's client area.
QMargins FrameMargins(const QWidget* window) {
  const QRect frame = window->frameGeometry(), client = window->geometry();
  return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
          frame.bottom() - client.bottom()};
}

bool HoldsAnchor(const QTextDocument& document, const QString& name) {
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().anchorNames().contains(name)) return true;
  return false;
}

QPointer<HelpWindow>& TheWindow() {
  static QPointer<HelpWindow> window;
  return window;
}

}  // namespace

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle("Help");
  browser_ = new QTextBrowser(this);
  browser_->setOpenExternalLinks(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(browser_);
  connect(browser_, &QTextBrowser::sourceChanged, this, [this] {
    const QString title = browser_->documentTitle();
    setWindowTitle(title.isEmpty() ? QStringLiteral("Help") : title);
  });
  resize(560, 640);
}

void HelpWindow::PlaceOver(QWidget* over, QWidget* home) {
  home_ = home;
  if (parentWidget() != over) {
    if (parentWidget()) parentWidget()->removeEventFilter(this);
    // A new parent would put the window back at its default place.
    const QPoint at = pos();
    const bool placed = isVisible();
    setParent(over, Qt::Window);
    if (placed) move(at);
  }
  if (over && over != home) over->installEventFilter(this);
}

void HelpWindow::PlaceBeside(QWidget* served) {
  served_ = served;
  const QRect dialog = served->frameGeometry();
  const QScreen* screen = served->screen();
  const QRect room = screen ? screen->availableGeometry() : dialog;
  // Not shown yet, the window has no frame of its own: the dialog's tells how large it will be.
  const QMargins frame = FrameMargins(isVisible() ? this : served);
  const int frameWidth = frame.left() + frame.right(), frameHeight = frame.top() + frame.bottom();
  QSize whole = size().grownBy(frame);
  const int rightRoom = room.right() - dialog.right(), leftRoom = dialog.left() - room.left();
  int x = 0;
  if (whole.width() <= rightRoom) {
    x = dialog.right() + 1;
  } else if (whole.width() <= leftRoom) {
    x = dialog.left() - whole.width();
  } else if (std::max(rightRoom, leftRoom) >= kNarrowestBeside) {
    whole.setWidth(std::max(rightRoom, leftRoom));
    x = rightRoom >= leftRoom ? dialog.right() + 1 : room.left();
  } else {
    // No room beside: on the side with more, within the screen.
    x = rightRoom >= leftRoom ? room.right() + 1 - whole.width() : room.left();
  }
  whole = whole.boundedTo(room.size());
  resize(whole.width() - frameWidth, whole.height() - frameHeight);
  x = std::clamp(x, room.left(), room.right() + 1 - whole.width());
  const int y = std::clamp(dialog.top(), room.top(), room.bottom() + 1 - whole.height());
  move(x, y);
}

bool HelpWindow::eventFilter(QObject* watched, QEvent* event) {
  // The dialog it was opened over is closing: its child windows would go with it.
  if (watched == parentWidget() && event->type() == QEvent::Hide) {
    const bool shown = isVisible();
    const QPoint at = pos();
    parentWidget()->removeEventFilter(this);
    setParent(home_, Qt::Window);
    move(at);
    if (shown) show();
  }
  return QWidget::eventFilter(watched, event);
}

bool ShowHelpTopic(const std::string& file, const std::string& topic, QWidget* owner, std::string* error) {
  const auto fail = [error](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  std::string bytes;
  if (const FileResult read = ReadRegularFile(file, kMaxHelpBytes, bytes); !read.Ok()) return fail(read.Message(file));
  const QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  if (!Qt::mightBeRichText(text)) return fail("'" + file + "' is not an HTML help file");
  const QString anchor = QString::fromStdString(topic);
  if (!anchor.isEmpty()) {
    QTextDocument document;
    document.setHtml(text);
    if (!HoldsAnchor(document, anchor)) return fail("the help file '" + file + "' has no topic " + topic);
  }

  // A window under a modal dialog takes no input, so the help goes over the dialog in front.
  QWidget* home = owner ? owner->window() : nullptr;
  QWidget* over = QApplication::activeModalWidget();
  QPointer<HelpWindow>& window = TheWindow();
  if (!window) window = new HelpWindow(over ? over : home);
  // The dialog asking: the modal one in front, else the active window when that is not the main window.
  QWidget* active = QApplication::activeWindow();
  QWidget* served = over ? over : (active && active != home && active != window ? active : nullptr);
  const bool shown = window->isVisible();
  window->PlaceOver(over ? over : home, home);
  // Help opened, or asked by another dialog, goes beside the dialog; a place the person gave it since stays.
  if (served && (!shown || window->served() != served)) window->PlaceBeside(served);
  QUrl url = QUrl::fromLocalFile(QString::fromStdString(file));
  if (!anchor.isEmpty()) url.setFragment(anchor);
  // Shown before the move, so the browser lays the page out at its width and the topic lands at the top.
  window->show();
  window->raise();
  window->activateWindow();
  QTextBrowser* browser = window->browser();
  // Keys page through the help at once.
  browser->setFocus();
  browser->setSource(url, QTextDocument::HtmlResource);
  if (anchor.isEmpty())
    browser->verticalScrollBar()->setValue(0);
  else
    browser->scrollToAnchor(anchor);
  return true;
}

}  // namespace korvane::ui
