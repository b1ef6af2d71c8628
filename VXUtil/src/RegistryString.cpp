/*
 * Reads text into buffer_ and writes text cut to regStringMaxLength characters. GetByPtr hands out
 * a pointer into that buffer, valid until the next read through this object. Get makes a copy that
 * lasts.
 */
#include "VXUtil/src/RegistryString.h"

#include <cstring>

#include "VXUtil/src/DiagDumpContext.h"

BOOLTYPE RegistryString::GetByPtr(const char** text) {
  if (text) *text = nullptr;
  const size_t room = static_cast<size_t>(regStringMaxLength) + 1;
  buffer_.assign(room, '\0');
  DWORD type = 0;
  DWORD size = static_cast<DWORD>(room);
  if (Query(&type, reinterpret_cast<BYTE*>(buffer_.data()), &size) != ERROR_SUCCESS) return FALSE;
  // Forces an end on text that fills the whole buffer without a zero.
  buffer_[room - 1] = '\0';
  if (text) *text = buffer_.data();
  return TRUE;
}

BOOLTYPE RegistryString::Get(std::string* text) {
  const char* value = nullptr;
  const BOOLTYPE ok = GetByPtr(&value);
  if (text) *text = ok ? value : "";
  return ok;
}

BOOLTYPE RegistryString::Set(const char* text) {
  std::string value = text ? text : "";
  // With the limit at 255, a text of 300 characters is cut to 255 and stored as 256 bytes.
  if (value.size() > static_cast<size_t>(regStringMaxLength)) value.resize(static_cast<size_t>(regStringMaxLength));
  return Store(valueType_, reinterpret_cast<const BYTE*>(value.c_str()), static_cast<DWORD>(value.size() + 1)) ==
                 ERROR_SUCCESS
             ? TRUE
             : FALSE;
}

void RegistryString::Dump(DiagDumpContext& dc) {
  RegistryEntry::Dump(dc);
  const char* value = nullptr;
  GetByPtr(&value);
  dc << " = \n  " << value;
}
