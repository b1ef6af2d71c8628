// One-call registry access: create a key and write one value, or read one value. Results: TRUE on success.
#pragma once

#include <string>

#include "platform/core/Registry.h"

// type must be 1 (text) or 2 (expandable text).
int SetRegDB(std::string& keyPath, std::string& valueName, ULONG type, std::string& value, HKEY root);
// type must be 4 (word).
int SetRegDB(std::string& keyPath, std::string& valueName, ULONG type, ULONG& value, HKEY root);
// Text of at most 1024 bytes. A read failure stores the platform's error in size; another type empties value.
int qryRegDB(std::string& keyPath, std::string& valueName, std::string& value, ULONG* type, ULONG* size, HKEY root);
int qryRegDB(std::string& keyPath, std::string& valueName, ULONG* value, ULONG* type, ULONG* size, HKEY root);
// size gives the room in data; a type other than binary zeroes the bytes read.
int qryRegDB(std::string& keyPath, std::string& valueName, unsigned char* data, ULONG* type, ULONG* size, HKEY root);
