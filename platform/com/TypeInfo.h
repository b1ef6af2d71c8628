// ITypeInfo, reduced to what automation clients and the macro runtime ask of a dual interface: its kind and
// member count, each member's DISPID, invoke kind, parameter and result types and names, and Invoke.
// DispatchObject::GetTypeInfo hands out one built from the class's dispatch table.
//   ComPtr<ITypeInfo> ti; disp->GetTypeInfo(0, 0, &ti);
//   TYPEATTR* attr; ti->GetTypeAttr(&attr); for (UINT i = 0; i < attr->cFuncs; ++i) { FUNCDESC* f; ti->GetFuncDesc(i, &f); ... }
#pragma once

#include "platform/com/OleAuto.h"

enum TYPEKIND : int32_t {
  TKIND_ENUM = 0,
  TKIND_RECORD,
  TKIND_MODULE,
  TKIND_INTERFACE,
  TKIND_DISPATCH,
  TKIND_COCLASS,
  TKIND_ALIAS,
  TKIND_UNION
};
inline constexpr WORD TYPEFLAG_FHIDDEN = 0x10;
inline constexpr WORD TYPEFLAG_FDUAL = 0x40;
inline constexpr WORD TYPEFLAG_FDISPATCHABLE = 0x1000;
inline constexpr WORD FUNCFLAG_FHIDDEN = 0x40;
inline constexpr MEMBERID MEMBERID_NIL = DISPID_UNKNOWN;

struct TYPEATTR {
  GUID guid;
  LCID lcid;
  TYPEKIND typekind;
  WORD cFuncs;
  WORD cVars;
  WORD wTypeFlags;
  WORD wMajorVerNum;
  WORD wMinorVerNum;
};

struct FUNCDESC {
  MEMBERID memid;
  INVOKEKIND invkind;
  SHORT cParams;     // parameters without the retval
  SHORT cParamsOpt;  // how many of them are optional
  VARTYPE* lprgvt;   // cParams parameter types (VT_VARIANT for VARIANT, | VT_BYREF for pointers)
  VARTYPE vtReturn;  // VT_EMPTY when the member has no retval
  WORD wFuncFlags;
};

struct ITypeInfo : IUnknown {
  static constexpr IID iid = IID_ITypeInfo;
  virtual HRESULT GetTypeAttr(TYPEATTR** ppTypeAttr) = 0;
  virtual HRESULT GetFuncDesc(UINT index, FUNCDESC** ppFuncDesc) = 0;
  // The member's name, then its parameter names.
  virtual HRESULT GetNames(MEMBERID memid, BSTR* rgBstrNames, UINT cMaxNames, UINT* pcNames) = 0;
  virtual HRESULT GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, MEMBERID* pMemId) = 0;
  // pvInstance: the dual interface pointer of the object.
  virtual HRESULT Invoke(void* pvInstance, MEMBERID memid, WORD wFlags, DISPPARAMS* pDispParams, VARIANT* pVarResult,
                         EXCEPINFO* pExcepInfo, UINT* puArgErr) = 0;
  virtual HRESULT GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString, DWORD* pdwHelpContext,
                                   BSTR* pBstrHelpFile) = 0;
  virtual void ReleaseTypeAttr(TYPEATTR* pTypeAttr) = 0;
  virtual void ReleaseFuncDesc(FUNCDESC* pFuncDesc) = 0;
};
