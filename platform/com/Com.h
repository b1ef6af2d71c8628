// The component runtime in one include, for servers and clients:
//   HResult.h      codes, MAKE_COMPONENT_HRESULT (0xE004xxxx / 0x2004xxxx)
//   Unknown.h      IUnknown, IClassFactory, uuidof<I>()
//   OleAuto.h      BSTR, VARIANT, SAFEARRAY, DECIMAL, CY, IDispatch, IRecordInfo, error information, their C API
//   ComObject.h    ComObject<Derived, Interfaces...>: reference counting and QueryInterface from an interface map
//   ComPtr.h       ComPtr<T>
//   ComError.h     ComError, ComCheck, ReportError, MessageText
//   MessageTable.h a component's code texts
//   Bstr.h Variant.h SafeArray.h   owning wrappers
//   RecordInfo.h   record descriptions for VT_RECORD
//   Dispatch.h     DispatchObject and per-class dispatch tables (IDispatch for dual interfaces); TypeInfo.h
//   DispatchDriver.h late-bound calls by name
//   VariantEnumerator.h IEnumVARIANT for collections;  ConnectionPoints.h outgoing events
//   ComApi.h       CoCreateInstance, CLSIDFromProgID, ...;  ServerModule.h server libraries and registration
// Not provided, on purpose: apartments and marshaling between them (every object may be called from any thread;
// CoInitialize only counts and the free-threaded marshaler answers IMarshal without marshaling), out-of-process
// and remote servers, unloading of server libraries (DllCanUnloadNow answers, nothing calls it), type library
// files (type information comes from the dispatch tables, records from RecordInfo registrations), monikers,
// running object table, IDispatchEx, and VARIANT arithmetic beyond VarCmp.
//
// The wrappers and helpers live in namespace korvane::com; the platform names (VARIANT, SafeArrayCreate, ...) are
// global, as on the platform they stand in for.
#pragma once

#include "platform/com/Bstr.h"
#include "platform/com/ComApi.h"
#include "platform/com/ComError.h"
#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ConnectionPoints.h"
#include "platform/com/Dispatch.h"
#include "platform/com/DispatchDriver.h"
#include "platform/com/HResult.h"
#include "platform/com/MessageTable.h"
#include "platform/com/OleAuto.h"
#include "platform/com/RecordInfo.h"
#include "platform/com/SafeArray.h"
#include "platform/com/ServerModule.h"
#include "platform/com/TypeInfo.h"
#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"
#include "platform/com/VariantEnumerator.h"
