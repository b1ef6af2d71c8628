// The small modal dialogs of the MS Method Editor: contact outputs, the references that block a deletion, event
// tags, and the mass-pair table.
#pragma once

#include "data/records/VXMsMethod.h"
#include "data/records/ui/logic/GridModel.h"
#include "platform/ui/core/Dialog.h"

#include <array>
#include <string>
#include <vector>

// "I/O ContactOut Settings": the states of contact outputs 1..6 of one table.
class MsContactOutDlg : public korvane::ui::DialogBase {
 public:
  static constexpr int kRows = 6;
  enum { IDD = 25010 };
  // The first radio ("Open") of each row; "Close" and "Ignore" follow it.
  static constexpr std::array<int, kRows> kRowIds{25345, 25351, 25357, 25363, 25369, 25375};

  MsContactOutDlg();

  // Set before the dialog runs; the table is written on OK.
  void SetContactTable(IOContactTable* table) { m_table = table; }
  void SetTitleText(const std::string& title) { m_title = title; }
  BOOL IsModified() const { return m_modified; }
  int RadioIndex(int row) const { return m_radio[row]; }

  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(korvane::ui::DataExchange* dx) override;

 private:
  int Rows() const;  // the rows the table has entries for

  std::array<int, kRows> m_radio;  // 0 open, 1 close, 2 ignore
  BOOL m_modified = FALSE;
  IOContactTable* m_table = nullptr;
  std::string m_title;
};

// "MS Method Edit Error": a message above the list of (segment, event) references.
class MsMethodEditErrorDlg : public korvane::ui::DialogBase {
 public:
  enum { IDD = 25012, IDC_LIST = 25350, IDC_TEXT = 25353 };

  MsMethodEditErrorDlg() : DialogBase(IDD) {}
  void SetReferences(const UINT& count, const _MsMethodErrorTable* table);
  void SetMessageText(const std::string& text) { m_text = text; }
  const std::string& GetMessageText() const { return m_text; }
  const std::vector<_MsMethodErrorTable>& References() const { return m_refs; }

  BOOL OnInitDialog() override;

 private:
  std::string m_text;
  std::vector<_MsMethodErrorTable> m_refs;
};

// "Event Tag Selection": polarity, in-source CID and eight tag bits of an event's mask.
class MsMethodEvntTypeDlg : public korvane::ui::DialogBase {
 public:
  enum { IDD = 25003, IDC_NEGATIVE = 25196, IDC_CID = 25197, IDC_TAG1 = 25188 };
  struct Box {
    int id;
    uint32_t bit;
    const char* text;
  };
  static const std::array<Box, 10> kBoxes;

  MsMethodEvntTypeDlg() : DialogBase(IDD) {}
  void SetEventMask(uint32_t mask) { m_mask = mask; }
  uint32_t GetEventMask() const { return m_mask; }

  BOOL OnInitDialog() override;
  void OnOK() override;  // bits 2..23 are never kept

 private:
  uint32_t m_mask = 0;
};

// The mass-pair table: reference masses in columns 2 and 3, results in 4 and 5.
class MassPairTableDlg : public korvane::ui::DialogBase {
 public:
  enum { IDD = 25008, IDC_CLEAR = 25299, IDC_CALCULATE = 25300 };

  MassPairTableDlg();
  GridModel& Grid() { return m_grid; }

  void OnClear();
  void OnCalculate();

 private:
  GridModel m_grid;
};
