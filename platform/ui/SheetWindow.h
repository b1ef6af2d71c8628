// The Qt window of a property sheet: a tab per page, a page's own window made when first shown, and the OK,
// Cancel and Apply buttons.
#pragma once

#include "platform/ui/DialogWindow.h"
#include "platform/ui/core/PropertySheet.h"

#include <QDialog>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QTabWidget;
class QPushButton;

namespace korvane::ui {

class SheetWindow : public QDialog, public SheetHost {
 public:
  using PageBuilder = std::function<void(DialogWindow& window)>;

  explicit SheetWindow(PropertySheet& sheet, QWidget* parent = nullptr);
  ~SheetWindow() override;
  // Lays out a page's controls on its window the first time the page is shown. Call before the run.
  void setPageBuilder(PropertyPage* page, PageBuilder build);
  // The window of a page once the page was made (first shown).
  DialogWindow* pageWindow(PropertyPage* page) const;
  QTabWidget* tabs() const { return tabs_; }
  QPushButton* applyButton() const { return apply_; }
  QPushButton* cancelButton() const { return cancel_; }
  QPushButton* okButton() const { return ok_; }

  // SheetHost
  int runModal(PropertySheet& sheet) override;
  bool createModeless(PropertySheet& sheet) override;
  void end(PropertySheet& sheet, int code) override;
  void createPageWindow(PropertySheet& sheet, PropertyPage& page) override;
  void showPage(int index) override;
  void updateButtons() override;
  void setTitle(const std::string& caption) override;

  void accept() override;
  void reject() override;
  void setVisible(bool visible) override;
  // Shows the window with its frame's top-left corner at `corner` (kept on the screen); a shown window moves there.
  void placeAt(QPoint corner);
  // At least as wide as the title bar needs.
  QSize sizeHint() const override;

 protected:
  // A click on another tab switches pages through the sheet before the tab changes.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void switchTo(int index);
  void addTabs();
  // Lays out, in its tab, every page not yet made, so that the sheet takes the size of its largest page before it
  // is shown and keeps it on every tab. A page's own start (OnInitDialog) still waits until it is first shown.
  void layOutPages();
  PropertySheet& sheet_;
  QTabWidget* tabs_;
  QPushButton* ok_;
  QPushButton* cancel_;
  QPushButton* apply_;
  std::map<PropertyPage*, PageBuilder> builders_;
  std::map<PropertyPage*, std::unique_ptr<DialogWindow>> windows_;
  bool running_ = false;
  bool switching_ = false;
  std::optional<QPoint> corner_;
};

}  // namespace korvane::ui
