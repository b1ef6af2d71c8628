// Shared helpers of the parameter-set tests: names as BSTR*, new sets, arrays and reading a trace log back.
#pragma once

#include "NQParamLib/CNQParameterSet.h"
#include "NQParamLib/RTLog.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/SafeArray.h"
#include "platform/com/Variant.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using korvane::com::ComPtr;
using korvane::com::SafeArray;
using korvane::com::Variant;

// A parameter name the way callers pass it: a BSTR* that the set only reads.
class Name {
 public:
  explicit Name(const char* text) : b_(korvane::com::Bstr(text).Detach()) {}
  ~Name() { SysFreeString(b_); }
  Name(const Name&) = delete;
  Name& operator=(const Name&) = delete;
  operator BSTR*() { return &b_; }

 private:
  BSTR b_;
};

inline ComPtr<INQParameterSet> NewSet() {
  ComPtr<INQParameterSet> set;
  EXPECT_EQ(CNQParameterSet::CreateInstance(&set), S_OK);
  return set;
}

inline std::vector<std::string> NamesOf(INQParameterSet* set) {
  ComPtr<IUnknown> unknown;
  EXPECT_EQ(set->get__NewEnum(&unknown), S_OK);
  ComPtr<IEnumVARIANT> e = unknown.As<IEnumVARIANT>();
  std::vector<std::string> names;
  Variant item;
  ULONG fetched = 0;
  while (e->Next(1, item.Out(), &fetched) == S_OK) names.push_back(item.ToString());
  return names;
}

template <class T>
Variant ArrayOf(VARTYPE vt, std::initializer_list<T> values, LONG lower = 0) {
  SAFEARRAY* psa = SafeArrayCreateVector(vt, lower, static_cast<ULONG>(values.size()));
  long long next = lower;  // the last element may sit at the largest 32-bit index
  for (T value : values) {
    LONG i = static_cast<LONG>(next++);
    SafeArrayPutElement(psa, &i, &value);
  }
  return Variant::FromArray(psa);
}

inline Variant StringArray(std::initializer_list<const char*> values, LONG lower = 0) {
  SAFEARRAY* psa = SafeArrayCreateVector(VT_BSTR, lower, static_cast<ULONG>(values.size()));
  LONG i = lower;
  for (const char* value : values) {
    korvane::com::Bstr b(value);
    SafeArrayPutElement(psa, &i, b.Get());
    ++i;
  }
  return Variant::FromArray(psa);
}

inline Variant BstrValue(const char* text) { return Variant(text); }

// A trace log in a temporary folder for the tests to hand to a set; Text() closes it and reads it back without
// the CRs of its line ends.
class TraceLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/paramtraceXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    log = std::make_unique<RTLog>();
    ASSERT_TRUE(log->Open("trace.log", false, dir.string(), 10000000, false));
  }
  void TearDown() override {
    log.reset();
    std::filesystem::remove_all(dir);
  }
  std::string Text() {
    log.reset();  // the writer drains and closes the file
    std::ifstream in(dir / "trace.log", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string raw = ss.str(), text;
    for (char c : raw)
      if (c != '\r') text += c;
    return text;
  }
  std::filesystem::path dir;
  std::unique_ptr<RTLog> log;
};
