// The program's description of its object model, kept in the program only: the library's identity, the `Kv`
// enumerations with their constants, and per class its identities, hidden flags, dispatch table and dual order.
// The macro runtime looks constants, enumerations and classes up here.
#pragma once

#include "app/automation/AutoInterfaces.h"
#include "platform/com/Dispatch.h"

#include <optional>
#include <span>
#include <string_view>

namespace korvane::automation {

struct KvConstant {
  const char* name;
  LONG value;
};

struct KvEnum {
  const char* name;
  std::span<const KvConstant> members;
};

struct CoclassInfo {
  const char* name;  // the coclass
  CLSID clsid;
  bool hidden = false;
  const char* dispatchName = nullptr;  // null: the coclass has no interfaces of its own here
  IID dispatchIid{};
  const char* dualName = nullptr;
  IID dualIid{};
  bool dualHidden = false;
  int dualCount = 0;  // methods after IDispatch's seven
  // The class's dispatch table and dual order (accessors after IDispatch, as "get_Name", "put_Visible",
  // "Quit"); null and empty until the class exists in the program.
  const com::DispatchTable* (*table)() = nullptr;
  std::span<const char* const> dualOrder;
};

class KorvaneTypeLibrary {
 public:
  static constexpr const char* kName = "Korvane";
  static constexpr GUID kLibid = LIBID_Korvane;
  static constexpr WORD kMajorVersion = 4;
  static constexpr WORD kMinorVersion = 2;
  static constexpr LCID kLcid = 1033;
  static constexpr const char* kHelpString = "Korvane 4.3 Type Library";

  static std::span<const KvEnum> Enums();
  // By name, in any case.
  static const KvEnum* FindEnum(std::string_view name);
  static std::optional<LONG> FindConstant(std::string_view name);
  // The constant's name in an enumeration (the first of that value), or null.
  static const char* ConstantName(std::string_view enumName, LONG value);

  static std::span<const CoclassInfo> Classes();
  // By coclass, dispatch or dual interface name, in any case.
  static const CoclassInfo* FindClass(std::string_view name);
  // By class id, dispatch or dual interface id.
  static const CoclassInfo* FindClass(REFIID id);

  // Lets a class that lives in another part of the program (the view objects) describe itself.
  static void Describe(REFCLSID clsid, const com::DispatchTable* (*table)(), std::span<const char* const> dualOrder);
};

}  // namespace korvane::automation
