// Text conversions between the ANSI code page (Windows-1252, what stored files and settings hold), UTF-8 and
// UTF-16. The five bytes that cp1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to U+0081 etc., so every
// byte string survives a round trip. Characters cp1252 cannot hold become '?'.
#pragma once

#include "platform/core/WinTypes.h"

#include <string>
#include <string_view>

std::string Cp1252ToUtf8(std::string_view text);
// Appends the UTF-8 form of cp1252 text to `out` (no temporary string).
void AppendCp1252AsUtf8(std::string& out, std::string_view text);
// Malformed UTF-8 bytes are taken as cp1252 bytes (hand-edited files); unmappable characters become '?'.
std::string Utf8ToCp1252(std::string_view text);
std::u16string Cp1252ToUtf16(std::string_view text);
std::string Utf16ToCp1252(std::u16string_view text);
// Unpaired surrogates become U+FFFD; malformed UTF-8 becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
// Decodes one UTF-8 sequence at text[i]; returns its length, 0 when malformed (overlong, surrogate, truncated).
size_t DecodeUtf8(std::string_view text, size_t i, char32_t* cp);

// Case folding of cp1252 letters (including the accented ones), as the platform's upper/lower case tables do.
char Cp1252ToUpper(char c);
char Cp1252ToLower(char c);
std::string Cp1252Upper(std::string_view text);
std::string Cp1252Lower(std::string_view text);
// <0, 0, >0: compare after folding every cp1252 letter to upper case.
int CompareNoCase(std::string_view a, std::string_view b);
bool EqualsNoCase(std::string_view a, std::string_view b);

// The C runtime's ASCII-only, C-locale case-insensitive compares (results as strcmp: <0, 0, >0).
int _stricmp(const char* a, const char* b);
int _strnicmp(const char* a, const char* b, size_t count);
// The platform's locale-aware compare: cp1252 letters fold, including accented ones.
int lstrcmpiA(LPCSTR a, LPCSTR b);

inline constexpr DWORD MB_ERR_INVALID_CHARS = 0x8;
inline constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x400;
// CP_ACP (= cp1252), CP_1252 and CP_UTF8. srcLength -1 converts through the terminating NUL (and counts it).
// dstLength 0 returns the size needed. Returns 0 with ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_PARAMETER or
// ERROR_NO_UNICODE_TRANSLATION (MB_ERR_INVALID_CHARS with malformed UTF-8).
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLength, LPWSTR dst, int dstLength);
// defaultChar (nullptr: '?') replaces what the code page cannot hold; *usedDefaultChar tells whether it did.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcLength, LPSTR dst, int dstLength,
                        LPCSTR defaultChar, BOOL* usedDefaultChar);
