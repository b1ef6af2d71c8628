// Publishes a folder under a share name for one account, removes such a share, and tests whether a share of a
// given name exists for a given folder. Shares are kept in the registry store under
// HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\LanmanServer\Shares\<name> (folder, remark, the account
// given full rights, permissions 127, unlimited uses); a file server that exports them is configured apart.
// Only the local computer (empty server name or this host's name) holds shares.
#pragma once

#include "platform/core/WinTypes.h"

class NetShare {
 public:
  static constexpr DWORD NERR_Success = 0;
  static constexpr DWORD NERR_UnknownDevDir = 2116;
  static constexpr DWORD NERR_DuplicateShare = 2118;
  static constexpr DWORD NERR_NetNameNotFound = 2310;
  static constexpr DWORD ERROR_BAD_NETPATH = 53;
  static constexpr DWORD ERROR_NONE_MAPPED = 1332;

  explicit NetShare(const char* server = "", const char* remark = "Osprey Data Share Directory")
      : server_(server), remark_(remark) {}
  NetShare(const NetShare&) = default;
  NetShare& operator=(const NetShare&) = default;
  virtual ~NetShare() = default;

  // TRUE only when the share was added (any other result of the share call is a failure).
  int Add(const char* path, const char* shareName, const char* account);
  // Works on the local computer whatever server is set.
  int Delete(const char* shareName, const char* account);
  // TRUE when the share exists and its name and folder equal the arguments byte for byte.
  int IsShared(const char* path, const char* shareName);

  // The result of the last share call (NERR_Success or an error code).
  DWORD GetLastShareResult() const { return lastResult_; }

 private:
  bool LookUpAccount(const char* account);

  const char* server_;
  const char* remark_;
  DWORD lastResult_ = NERR_Success;
};
