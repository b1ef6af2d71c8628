// The program's help window: an HTML help file shown in a text browser of our own, at the topic asked for. A topic
// is a named anchor of the file ("<a name="20083">"), so help needs no viewer of the desktop's.
#pragma once

#include <QPointer>
#include <QWidget>
#include <string>

class QTextBrowser;

namespace korvane::ui {

class HelpWindow : public QWidget {
 public:
  explicit HelpWindow(QWidget* parent = nullptr);
  QTextBrowser* browser() const { return browser_; }
  // Puts the window over `over` (the modal dialog in front, else the main window). Over a modal dialog it moves
  // back to `home` when that dialog goes, so the help stays open for the window below.
  void PlaceOver(QWidget* over, QWidget* home);
  // Moves the window beside `served` (the dialog asking for help), right of it or else left of it, narrowed to the
  // room there when it is wider, so the dialog stays in sight; on the screen whatever room there is.
  void PlaceBeside(QWidget* served);
  // The dialog the window was last placed beside.
  QWidget* served() const { return served_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QTextBrowser* browser_ = nullptr;
  QPointer<QWidget> home_;
  QPointer<QWidget> served_;
};

// Shows `topic` (an anchor name; empty: the top of the file) of the HTML help file `file` in the one help window,
// over `owner`'s window or over the modal dialog in front, which would otherwise keep the person out of it. Asked
// from a dialog, the window opens beside it. Returns false, with the reason in `error` and the window left as it
// was, when the file cannot be read, is not HTML or holds no such topic.
bool ShowHelpTopic(const std::string& file, const std::string& topic, QWidget* owner, std::string* error);

}  // namespace korvane::ui
