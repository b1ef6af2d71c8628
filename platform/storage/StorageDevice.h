// The byte store under a compound file. Files use FileStorageDevice; tests put failing or in-memory devices
// under the same engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/storage/StorageTypes.h"

class StorageDevice {
 public:
  virtual ~StorageDevice() = default;
  // Reads up to n bytes at off; got receives the count (short only at the end of the data). False on error.
  virtual bool readAt(uint64_t off, void* buf, size_t n, size_t& got) = 0;
  // Writes all n bytes at off, growing the store as needed. False when not everything was written.
  virtual bool writeAt(uint64_t off, const void* buf, size_t n) = 0;
  virtual uint64_t size() = 0;
  virtual bool resize(uint64_t size) = 0;
  // Makes everything written so far durable (survives a power loss). False when the store could not. Stores
  // without a disk under them have nothing to do.
  virtual bool sync() { return true; }
  // The path to remove for delete-on-release; empty when the device has none.
  virtual std::string path() const { return {}; }
  // A new, empty store to rewrite the whole file into, or null when this store cannot be replaced.
  virtual std::unique_ptr<StorageDevice> createReplacement() { return nullptr; }
  // Puts a store made by createReplacement in this one's place.
  virtual bool installReplacement(StorageDevice&) { return false; }
  // Makes a store opened for reading writable, under the lock a writable open takes. Stores in memory are
  // writable already.
  virtual HRESULT reopenForWriting() { return STG_OK; }
};
