/*
 * Shows property pages for a set of COM objects and writes the user's changes back to them.
 * PropertyFrame::Init creates each page, gives it a site and then the objects, and adds its dialog
 * to the sheet. A page's SetDirty goes out through Site, which calls SetModified on the same page.
 * StockColorPage reads colours from the first object only, holds changes in entries_ and puts them
 * to every object that has an IDispatch.
 */
#include "platform/ui/control/PropertyFrame.h"

#include "platform/com/ComApi.h"
#include "platform/com/DispatchDriver.h"

#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace korvane::ui {

// ---- ControlPageCore ----

void ControlPageCore::SetDirty(bool dirty) {
  // Only a real change reaches the site, so repeated edits of a dirty page send nothing more.
  if (dirty_ == dirty) return;
  dirty_ = dirty;
  if (site_) site_->OnStatusChange(dirty ? PROPPAGESTATUS_DIRTY : PROPPAGESTATUS_CLEAN);
}

BOOL ControlPageCore::OnKillActive() {
  // The focused edit gives up its value first, as if the focus had moved to the sheet's buttons.
  if (const int focus = controls().focusId(); focus != 0) notify(Notification{focus, Notify::killFocus});
  return TRUE;
}

BOOL ControlPageCore::OnApply() {
  if (dirty_) ApplyObjects();
  return PropertyPage::OnApply();
}

HRESULT ControlPageCore::DoSetSite(IControlPageSite* site) {
  site_ = site;
  return S_OK;
}

HRESULT ControlPageCore::DoSetObjects(ULONG count, IUnknown** objects) {
  // A count of 0 with a null array is valid and drops the held objects; a refused call keeps them.
  if (count && !objects) return E_POINTER;
  objects_.clear();
  for (ULONG i = 0; i < count; ++i) objects_.emplace_back(objects[i]);
  return S_OK;
}

// ---- StockColorPage ----

StockColorPage::StockColorPage() : ControlPageObject(0, "Color") {
  onNotify(kPropertyList, Notify::selChange, [this](const Notification&) { showSample(); });
  onNotify(kChoose, Notify::clicked, [this](const Notification&) {
    const int index = controls().curSel(kPropertyList);
    if (index < 0 || index >= propertyCount()) return;
    QWidget* parent = dynamic_cast<QWidget*>(host());
    const QColor chosen = QColorDialog::getColor(TranslateOleColor(color(index)), parent);
    // A cancelled dialog returns an invalid colour, and the page then stays as it was.
    if (chosen.isValid()) SetColor(index, OleColorFromQColor(chosen));
  });
}

HRESULT StockColorPage::GetPageInfo(ControlPageInfo* info) {
  if (!info) return E_POINTER;
  *info = ControlPageInfo{"Color", "Colors", QSize(250, 62), {}};
  return S_OK;
}

void StockColorPage::readObjects() {
  entries_.clear();
  if (objects().empty()) return;
  com::ComPtr<IWidgetControl> control;
  com::ComPtr<IDispatch> dispatch;
  if (FAILED(objects().front()->QueryInterface(control.GetAddressOf())) ||
      FAILED(objects().front()->QueryInterface(dispatch.GetAddressOf())))
    return;
  com::DispatchDriver driver(dispatch.Get());
  for (const PropertyMapEntry& e : control->PropertyMap()) {
    if (!e.page || *e.page != CLSID_StockColorPage) continue;
    try {
      // OLE_COLOR is unsigned while the value is read as a signed long; the cast keeps the bits,
      // so -2147483633 becomes 0x8000000F.
      entries_.push_back(Entry{e.name, e.dispid, static_cast<OLE_COLOR>(driver.Get(e.dispid).ToLong())});
    } catch (const std::exception&) {
      // A colour that cannot be read is not offered.
    }
  }
}

BOOL StockColorPage::OnInitDialog() {
  readObjects();
  controls().clearItems(kPropertyList);
  // The position in the list serves as the index into entries_, so both must keep the same order.
  for (const Entry& e : entries_) controls().insertItem(kPropertyList, -1, e.name);
  if (!entries_.empty()) controls().setCurSel(kPropertyList, 0);
  showSample();
  SetDirty(false);
  return TRUE;
}

void StockColorPage::showSample() {
  const int index = controls().curSel(kPropertyList);
  if (index < 0 || index >= propertyCount()) return;
  if (auto* window = dynamic_cast<DialogWindow*>(host())) {
    if (auto* sample = dynamic_cast<QLabel*>(window->control(kSample)))
      sample->setStyleSheet(QString("background-color: %1").arg(TranslateOleColor(color(index)).name()));
  }
}

void StockColorPage::SetColor(int index, OLE_COLOR value) {
  if (index < 0 || index >= propertyCount()) return;
  Entry& e = entries_[static_cast<size_t>(index)];
  e.color = value;
  // The entry counts as changed even when the value equals the old colour, so that objects which
  // had another colour receive it too.
  e.changed = true;
  showSample();
  SetDirty(true);
  SetModified(true);
}

HRESULT StockColorPage::ApplyObjects() {
  for (const auto& object : objects()) {
    com::ComPtr<IDispatch> dispatch;
    if (FAILED(object->QueryInterface(dispatch.GetAddressOf()))) continue;
    com::DispatchDriver driver(dispatch.Get());
    // Unchanged colours are skipped, so objects that differ keep their own: if only the text
    // colour was changed, a red and a blue background stay red and blue.
    for (const Entry& e : entries_) {
      if (!e.changed) continue;
      try {
        driver.Put(e.dispid, com::Variant(static_cast<int32_t>(e.color)));
      } catch (const std::exception&) {
        // Results of the puts are not examined; the next object still gets its colours.
      }
    }
  }
  // The flags are cleared after the loop over the objects; done inside it, the second object would
  // get nothing.
  for (Entry& e : entries_) e.changed = false;
  SetDirty(false);
  return S_OK;
}

void StockColorPage::BuildWindow(DialogWindow& window) {
  auto* grid = new QGridLayout(&window);
  grid->addWidget(new QLabel("Property name:", &window), 0, 0);
  grid->addWidget(window.add(kPropertyList, new QComboBox(&window)), 0, 1);
  grid->addWidget(window.add(kSample, new QLabel(&window)), 1, 0);
  grid->addWidget(window.add(kChoose, new QPushButton("Color...", &window)), 1, 1);
  grid->setRowStretch(2, 1);
}

// ---- PropertyFrame ----

class PropertyFrame::Site : public com::ComObject<Site, IControlPageSite> {
 public:
  // The pointer is not counted: the page holds this site, and a counted pointer back would make a
  // cycle. The frame's pages_ keeps the page alive.
  explicit Site(PropertyPage* page) : page_(page) {}
  HRESULT OnStatusChange(DWORD flags) override {
    // Dirty wins if both flags are set, and PROPPAGESTATUS_VALIDATE alone changes nothing.
    if (flags & PROPPAGESTATUS_DIRTY)
      page_->SetModified(true);
    else if (flags & PROPPAGESTATUS_CLEAN)
      page_->SetModified(false);
    return S_OK;
  }

 private:
  PropertyPage* page_;
};

PropertyFrame::PropertyFrame(QWidget* owner, std::string caption)
    : sheet_(std::move(caption)), window_(std::make_unique<SheetWindow>(sheet_, owner)) {}

PropertyFrame::~PropertyFrame() {
  window_.reset();
  for (auto& page : pages_) page->SetPageSite(nullptr);
}

HRESULT PropertyFrame::Init(std::span<IUnknown* const> objects, std::span<const CLSID> pageClsids) {
  // SetObjects takes a pointer to non-const elements, which the span cannot give, so the array is
  // copied.
  std::vector<IUnknown*> list(objects.begin(), objects.end());
  for (const CLSID& clsid : pageClsids) {
    com::ComPtr<IControlPage> page;
    HRESULT hr = clsid == CLSID_StockColorPage
                     ? StockColorPage::CreateInstance(page.GetAddressOf())
                     : CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IControlPage,
                                        reinterpret_cast<void**>(page.GetAddressOf()));
    if (FAILED(hr)) return hr;
    com::ComPtr<IControlPageSite> site(new Site(page->Dialog()));
    page->SetPageSite(site.Get());
    hr = page->SetObjects(static_cast<ULONG>(list.size()), list.data());
    if (FAILED(hr)) return hr;
    sheet_.AddPage(page->Dialog());
    // The builder may keep a plain pointer because pages_ holds the reference and the destructor
    // drops the window before the pages.
    IControlPage* raw = page.Get();
    window_->setPageBuilder(page->Dialog(), [raw](DialogWindow& w) { raw->BuildWindow(w); });
    pages_.push_back(page);
    sites_.push_back(site);
  }
  return S_OK;
}

HRESULT ShowPropertyFrame(QWidget* owner, std::string_view caption, std::span<IUnknown* const> objects,
                          std::span<const CLSID> pageClsids) {
  PropertyFrame frame(owner, std::string(caption));
  const HRESULT hr = frame.Init(objects, pageClsids);
  if (FAILED(hr)) return hr;
  frame.Run();
  // S_OK tells only that the pages were shown; the result of Run is dropped, so OK and Cancel look
  // alike to the caller.
  return S_OK;
}

}  // namespace korvane::ui
