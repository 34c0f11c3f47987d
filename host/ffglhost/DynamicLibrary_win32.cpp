#include <windows.h>

#include <vector>

#include "ffglhost/DynamicLibrary.h"

namespace host {

namespace {

std::wstring Widen(const std::string& text) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  if (n <= 0) return std::wstring();
  std::vector<wchar_t> wide(static_cast<std::size_t>(n));
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), n);
  return std::wstring(wide.data());
}

std::string LastErrorText() {
  const DWORD code = GetLastError();
  char* text = nullptr;
  FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = text ? text : "";
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  return "error " + std::to_string(code) + (message.empty() ? "" : ": " + message);
}

// The full path of a file, so that a bare name is the file in the current folder (LoadLibrary
// would search the system's folders for it) and the altered search below is defined.
std::wstring FullPath(const std::wstring& path) {
  const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::vector<wchar_t> full(n);
  const DWORD written = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
  return written > 0 && written < n ? std::wstring(full.data(), written) : path;
}

}  // namespace

void* OpenLibrary(const std::string& path, std::string& error) {
  const std::wstring wide = Widen(path);
  // The plugin's own dependencies load from beside it, as hosts do.
  HMODULE module =
      wide.empty() ? nullptr : LoadLibraryExW(FullPath(wide).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) error = LastErrorText();
  return reinterpret_cast<void*>(module);
}

// A DLL's imports name the DLL they come from: a program's exports never stand in for them.
void LetProgramSymbolsComeFirst() {}

void* LibrarySymbol(void* library, const char* name) {
  return library ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name)) : nullptr;
}

void CloseLibrary(void* library) {
  if (library != nullptr) FreeLibrary(static_cast<HMODULE>(library));
}

}  // namespace host
