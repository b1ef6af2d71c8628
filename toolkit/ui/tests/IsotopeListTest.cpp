#include "platform/com/ComApi.h"
#include "platform/ui/control/ControlWindow.h"
#include "toolkit/server/ZTClassTable.h"
#include "toolkit/server/ZTElementIO.h"
#include "toolkit/server/ZTElementIniFile.h"
#include "toolkit/ui/ZTIsotopeList.h"

#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using korvane::com::Bstr;
using korvane::com::ComPtr;
using korvane::com::Variant;
using namespace zt::ui;
using korvane::ui::ControlWindow;

namespace {

// An element table that forwards to a real one but cannot give one isotope.
class GappedTable : public korvane::com::ComObject<GappedTable, IZTElementIO> {
 public:
  GappedTable(IZTElementIO* inner, LONG missing) : inner_(inner), missing_(missing) {}
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
  HRESULT Clear() override { return E_NOTIMPL; }
  HRESULT ClearElements() override { return E_NOTIMPL; }
  HRESULT ClearSuperatoms() override { return E_NOTIMPL; }
  HRESULT SetElement(BSTR, BSTR, LONG, LONG, VARIANT, VARIANT) override { return E_NOTIMPL; }
  HRESULT get_ElementCount(LONG* v) override { return inner_->get_ElementCount(v); }
  HRESULT GetElement(LONG z, IDispatch* d) override { return inner_->GetElement(z, d); }
  HRESULT GetElementBySymbol(BSTR s, IDispatch* d) override { return inner_->GetElementBySymbol(s, d); }
  HRESULT get_IsotopeCount(LONG z, LONG* v) override { return inner_->get_IsotopeCount(z, v); }
  HRESULT GetIsotope(LONG z, LONG i, IDispatch* d) override {
    return i == missing_ ? E_FAIL : inner_->GetIsotope(z, i, d);
  }
  HRESULT get_SuperatomCount(LONG* v) override { return inner_->get_SuperatomCount(v); }
  HRESULT GetSuperatom(BSTR n, IDispatch* d) override { return inner_->GetSuperatom(n, d); }
  HRESULT GetSuperatomByIndex(LONG i, IDispatch* d) override { return inner_->GetSuperatomByIndex(i, d); }
  HRESULT SetSuperatom(BSTR, BSTR, BSTR, LONG) override { return E_NOTIMPL; }

 private:
  ComPtr<IZTElementIO> inner_;
  LONG missing_;
};

class IsotopeListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ComPtr<IUnknown> data, list;
    ASSERT_EQ(korvane::com::ServerGetClassObject(ZTServerInfo(), CLSID_ZTElementData, IID_IClassFactory,
                                                 reinterpret_cast<void**>(data.GetAddressOf()), locks_),
              S_OK);
    ASSERT_EQ(korvane::com::ServerGetClassObject(kServer, CLSID_ZTIsotopeList, IID_IClassFactory,
                                                 reinterpret_cast<void**>(list.GetAddressOf()), locks_),
              S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(CLSID_ZTElementData, data.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    cookies_.push_back(cookie);
    ASSERT_EQ(CoRegisterClassObject(CLSID_ZTIsotopeList, list.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    cookies_.push_back(cookie);

    ZTElementIO::CreateInstance(elements_.GetAddressOf());
    ComPtr<IZTElementIniFile> ini;
    ZTElementIniFile::CreateInstance(ini.GetAddressOf());
    ASSERT_EQ(ini->Read(Bstr(ZT_ELEMENTS_INI), Bstr("Element Table"), elements_.Get()), S_OK);
    ASSERT_EQ(elements_->get_IsotopeCount(6, &carbonIsotopes_), S_OK);
    ASSERT_GE(carbonIsotopes_, 2);

    ASSERT_EQ(host_.Create(CLSID_ZTIsotopeList, "isotopes", WS_VISIBLE, QRect(0, 0, 360, 200), nullptr, 1), S_OK);
    host_.ControlUnknown()->QueryInterface(list_.GetAddressOf());
    const char* names[] = {"",
                           "SelectElement",
                           "DeselectElement",
                           "SelectIsotope",
                           "DeselectIsotope",
                           "ElementRangeChanged",
                           "IsotopeRangeChanged"};
    for (DISPID id = 1; id <= 6; ++id)
      host_.OnEvent(id, [this, names, id](const std::vector<Variant>& args) {
        std::string line = names[id];
        for (const Variant& a : args) line += " " + a.ToString();
        log_.push_back(line);
      });
  }
  void TearDown() override {
    host_.Destroy();
    for (DWORD c : cookies_) CoRevokeClassObject(c);
  }
  void SetTable(IZTElementIO* table) {
    ComPtr<IDispatch> d;
    table->QueryInterface(d.GetAddressOf());
    list_->put_ElementIO(d.Get());
  }
  CZTIsotopeList* Object() { return static_cast<CZTIsotopeList*>(list_.Get()); }
  std::string Cell(int row, int column) { return Object()->list()->topLevelItem(row)->text(column).toStdString(); }

  static inline const korvane::com::ClassEntry kClasses[] = {
      {CLSID_ZTIsotopeList, &korvane::com::CreateObject<CZTIsotopeList>, "I.1", "I", "I"}};
  static inline const korvane::com::ServerInfo kServer{LIBID_ZTCONTROLSLib, "1.0", nullptr, kClasses};
  std::atomic<LONG> locks_{0};
  std::vector<DWORD> cookies_;
  ComPtr<IZTElementIO> elements_;
  LONG carbonIsotopes_ = 0;
  ControlWindow host_;
  ComPtr<IZTIsotopeList> list_;
  std::vector<std::string> log_;
};

TEST_F(IsotopeListTest, CarbonFillsOneRowPerIsotopeAndTheMethodsCheckTheirArguments) {
  EXPECT_EQ(list_->put_AtomicNumber(0), E_INVALIDARG);
  EXPECT_EQ(list_->put_AtomicNumber(6), S_OK);  // without a table: nothing
  EXPECT_EQ(Object()->rowCount(), 0);
  EXPECT_EQ(list_->SelectElement(), E_INVALIDARG);
  EXPECT_EQ(list_->SetElementRange(1, 2), E_INVALIDARG);

  SetTable(elements_.Get());
  EXPECT_EQ(Object()->rowCount(), 0);  // a table alone does not fill
  ASSERT_EQ(list_->put_AtomicNumber(6), S_OK);
  ASSERT_EQ(Object()->rowCount(), carbonIsotopes_ + 1);
  EXPECT_EQ(Cell(0, 1), "C");
  EXPECT_EQ(Cell(0, 2), "");
  EXPECT_EQ(Cell(1, 2).size() - Cell(1, 2).find('.') - 1, 5u);
  EXPECT_EQ(Cell(1, 3).size() - Cell(1, 3).find('.') - 1, 4u);
  EXPECT_EQ(Cell(1, 4), "0");
  EXPECT_EQ(Cell(carbonIsotopes_, 5), "0");
  ASSERT_EQ(log_.size(), static_cast<size_t>(carbonIsotopes_ + 1));  // each new row's cleared box
  EXPECT_EQ(log_[0], "DeselectElement 6");
  EXPECT_EQ(log_[1], "DeselectIsotope 6 0");

  log_.clear();
  const LONG last = carbonIsotopes_ - 1;
  EXPECT_EQ(list_->SelectIsotope(last), S_OK);
  EXPECT_EQ(Object()->list()->topLevelItem(last + 1)->checkState(0), Qt::Checked);
  EXPECT_EQ(list_->SelectIsotope(last), S_OK);  // already ticked: no second report
  EXPECT_EQ(list_->SelectIsotope(last + 1), E_INVALIDARG);
  EXPECT_EQ(list_->SelectIsotope(-1), E_INVALIDARG);
  EXPECT_EQ(list_->SetElementRange(1, 20), S_OK);
  EXPECT_EQ(Cell(0, 4), "1");
  EXPECT_EQ(Cell(0, 5), "20");
  EXPECT_EQ(list_->SetElementRange(5, 2), E_INVALIDARG);
  EXPECT_EQ(list_->SetIsotopeRange(0, -1, 2), E_INVALIDARG);
  EXPECT_EQ(log_, (std::vector<std::string>{"SelectIsotope 6 " + std::to_string(last)}));

  // A tick by mouse reports the row's new state once.
  log_.clear();
  Object()->list()->topLevelItem(0)->setCheckState(0, Qt::Checked);
  EXPECT_EQ(log_, (std::vector<std::string>{"SelectElement 6"}));
}

TEST_F(IsotopeListTest, TabAndEnterEndTheEditAndMoveAsTheListSays) {
  SetTable(elements_.Get());
  list_->put_AtomicNumber(6);
  log_.clear();
  QLineEdit* edit = Object()->editBox();
  Object()->BeginEdit(1, CZTIsotopeList::kMinimumColumn);
  ASSERT_TRUE(edit->isVisibleTo(host_.ControlWidget()));
  QTest::keyClicks(edit, "2");
  QTest::keyClick(edit, Qt::Key_Tab);
  QTest::keyClicks(edit, "4");
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(log_, (std::vector<std::string>{"IsotopeRangeChanged 6 0 2 0", "IsotopeRangeChanged 6 0 2 4"}));
  EXPECT_FALSE(edit->isVisibleTo(host_.ControlWidget()));
  EXPECT_EQ(Cell(1, 5), "4");

  // Shift+Tab in row 0's Minimum moves to the last row's Maximum; an unchanged edit writes nothing.
  log_.clear();
  Object()->BeginEdit(0, CZTIsotopeList::kMinimumColumn);
  QTest::keyClick(edit, Qt::Key_Tab, Qt::ShiftModifier);
  ASSERT_TRUE(edit->isVisibleTo(host_.ControlWidget()));
  QTest::keyClicks(edit, "7");
  QTest::keyClick(edit, Qt::Key_Enter);
  EXPECT_EQ(log_, (std::vector<std::string>{"IsotopeRangeChanged 6 " + std::to_string(carbonIsotopes_ - 1) + " 0 7"}));
  EXPECT_EQ(Cell(carbonIsotopes_, 5), "7");

  // Only digits reach the edit.
  log_.clear();
  Object()->BeginEdit(0, CZTIsotopeList::kMaximumColumn);
  QTest::keyClicks(edit, "x9");
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(log_, (std::vector<std::string>{"ElementRangeChanged 6 0 9"}));

  // Digits past what a count holds are refused as typed, and a text beyond it never reaches an event.
  log_.clear();
  Object()->BeginEdit(0, CZTIsotopeList::kMinimumColumn);
  QTest::keyClicks(edit, "3000000000");
  QTest::keyClick(edit, Qt::Key_Tab);
  QTest::keyClicks(edit, "02147483647");
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(log_, (std::vector<std::string>{"ElementRangeChanged 6 300000000 9",
                                            "ElementRangeChanged 6 300000000 2147483647"}));
  log_.clear();
  Object()->BeginEdit(0, CZTIsotopeList::kMaximumColumn);
  QTest::keyClicks(edit, "1");
  edit->setText("2147483648");  // past the validator
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(Cell(0, 5), "02147483647");
}

TEST_F(IsotopeListTest, ARowTheTableCannotGiveLeavesTheOthersTheirIsotopeIndex) {
  ComPtr<IZTElementIO> gapped(new GappedTable(elements_.Get(), 0));
  SetTable(gapped.Get());
  list_->put_AtomicNumber(6);
  ASSERT_EQ(Object()->rowCount(), carbonIsotopes_);  // the rows present
  log_.clear();
  EXPECT_EQ(list_->SelectIsotope(0), E_INVALIDARG);  // the missing isotope
  EXPECT_EQ(list_->SelectIsotope(1), S_OK);
  EXPECT_EQ(Object()->list()->topLevelItem(1)->checkState(0), Qt::Checked);
  EXPECT_EQ(log_, (std::vector<std::string>{"SelectIsotope 6 1"}));
  log_.clear();
  Object()->BeginEdit(1, CZTIsotopeList::kMaximumColumn);
  QTest::keyClicks(Object()->editBox(), "3");
  QTest::keyClick(Object()->editBox(), Qt::Key_Return);
  EXPECT_EQ(log_, (std::vector<std::string>{"IsotopeRangeChanged 6 1 0 3"}));
}

}  // namespace
