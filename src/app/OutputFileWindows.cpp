// The output write on Windows, with the promise of the POSIX one: the old file is
// left as it was unless the new text is complete. The text goes into a new file
// beside the target and then takes the target's place with ReplaceFileW, which
// keeps the replaced file's attributes and access rights, or with MoveFileExW
// for a new file. Devices (CON, NUL, COM1, \\.\ names) are written in place.
// Names reach the program in the ANSI code page, as the inputs are opened with
// it; they are widened from it so that the whole name survives. WriteFile stores
// the text byte for byte, LF line ends as on Linux; standard output and standard
// error keep the C runtime's text mode and show a line end as CR LF, as Windows
// programs do. A console interrupt during the write ends the process without
// removing the temporary file; the old output is intact all the same.
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cwctype>
#include <string>

#include "app/OutputFile.hpp"

namespace pelorine {
namespace {

// The errno value that words a Windows error as the POSIX build words it.
int errnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY:
    case ERROR_NO_UNICODE_TRANSLATION:
      return EINVAL;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    default:
      return EIO;
  }
}

WriteOutcome notOpened(DWORD error) { return {WriteOutcome::Failure::Open, errnoOf(error)}; }
WriteOutcome notWritten(DWORD error) { return {WriteOutcome::Failure::Write, errnoOf(error)}; }

bool isNameError(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME ||
         error == ERROR_FILENAME_EXCED_RANGE || error == ERROR_DIRECTORY;
}

// Empty when the name cannot be read in the ANSI code page.
std::wstring widened(const std::string& path) {
  if (path.empty()) return {};
  const int size = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()),
                                       nullptr, 0);
  if (size <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()), wide.data(), size);
  return wide;
}

// A device namespace path (\\.\pipe\x, \\.\COM10) or a reserved device name in
// any directory and with any extension (NUL, con.txt, C:\work\COM1), as Windows
// itself reads them.
bool isDevice(const std::wstring& path) {
  if (path.rfind(L"\\\\.\\", 0) == 0 || path.rfind(L"//./", 0) == 0) return true;
  const std::size_t slash = path.find_last_of(L"\\/:");
  std::wstring name = path.substr(slash == std::wstring::npos ? 0 : slash + 1);
  name = name.substr(0, name.find(L'.'));
  while (!name.empty() && name.back() == L' ') name.pop_back();
  for (wchar_t& c : name) c = static_cast<wchar_t>(std::towupper(c));
  if (name == L"CON" || name == L"PRN" || name == L"AUX" || name == L"NUL" || name == L"CONOUT$") return true;
  return name.size() == 4 && (name.rfind(L"COM", 0) == 0 || name.rfind(L"LPT", 0) == 0) && name[3] >= L'1' &&
         name[3] <= L'9';
}

bool writeAll(HANDLE file, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, text.data() + done, chunk, &written, nullptr)) return false;
    if (written == 0) {
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    done += written;
  }
  return true;
}

// A device (NUL, CON) is written where it is: it cannot be replaced.
WriteOutcome writeInPlace(const std::wstring& path, const std::string& text) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return notOpened(GetLastError());
  const bool written = writeAll(file, text);
  const DWORD error = GetLastError();
  if (!CloseHandle(file) && written) return notWritten(GetLastError());
  if (!written) return notWritten(error);
  return {};
}

bool moveTo(HANDLE file, std::size_t offset) {
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(file, position, nullptr, FILE_BEGIN) != 0;
}

// An existing file in a folder where no temporary file can be made is written
// over in place. The file is first lengthened to the new text's size, which
// allocates its clusters without touching a byte of the old text: a full disk
// refuses that and the file stays as it was. Only then is the new text written
// over the old one and the file cut to its length.
WriteOutcome writeOverReserved(const std::wstring& path, const std::string& text) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return notOpened(GetLastError());
  LARGE_INTEGER oldSize;
  bool done = GetFileSizeEx(file, &oldSize) != 0;
  if (done && static_cast<ULONGLONG>(oldSize.QuadPart) < text.size()) {
    done = moveTo(file, text.size()) && SetEndOfFile(file);
    if (!done) {
      const DWORD error = GetLastError();
      CloseHandle(file);
      return notWritten(error);
    }
  }
  done = done && moveTo(file, 0) && writeAll(file, text) && moveTo(file, text.size()) && SetEndOfFile(file);
  const DWORD error = GetLastError();
  if (!CloseHandle(file) && done) return notWritten(GetLastError());
  if (!done) return notWritten(error);
  return {};
}

// The temporary file's name beside the target: its folder, or the drive of a
// drive-relative name (C:out.fa), or the working directory.
std::wstring folderOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  if (slash != std::wstring::npos) return path.substr(0, slash + 1);
  if (path.size() >= 2 && path[1] == L':') return path.substr(0, 2);
  return {};
}

// A new file of our own, created exclusively so that no other file is taken over.
HANDLE createTemporary(const std::wstring& folder, std::wstring& name) {
  static unsigned counter = 0;
  const unsigned seed = static_cast<unsigned>(GetCurrentProcessId()) * 2654435761u ^ GetTickCount();
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned value = seed + 40503u * ++counter;
    std::wstring suffix;
    for (int i = 0; i < 6; ++i, value /= 36) suffix += L"0123456789abcdefghijklmnopqrstuvwxyz"[value % 36];
    name = folder + L".pelorine-" + suffix;
    const HANDLE file =
        CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)) {
      return file;
    }
  }
  return INVALID_HANDLE_VALUE;
}

}  // namespace

WriteOutcome writeFileAtomically(const std::string& path, const std::string& text) {
  const std::wstring target = widened(path);
  if (target.empty()) return notOpened(path.empty() ? ERROR_PATH_NOT_FOUND : ERROR_NO_UNICODE_TRANSLATION);
  if (isDevice(target)) return writeInPlace(target, text);

  const DWORD attributes = GetFileAttributesW(target.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (!exists && GetLastError() != ERROR_FILE_NOT_FOUND) return notOpened(GetLastError());
  if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return notOpened(ERROR_ACCESS_DENIED);
  // A file the user may not write (read-only, or refused by its access rights)
  // stays as it is, as if written in place. The attribute is read here, not left
  // to the open: an administrator could otherwise open it all the same.
  if (exists && (attributes & FILE_ATTRIBUTE_READONLY) != 0) return notOpened(ERROR_ACCESS_DENIED);
  if (exists) {
    const HANDLE probe = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return notOpened(GetLastError());
    CloseHandle(probe);
  }

  std::wstring temporary;
  const HANDLE file = createTemporary(folderOf(target), temporary);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) return notWritten(error);
    // A folder the user may not create files in can still hold a file the user
    // may write; it is then written in place, without the safety of the replace.
    if (exists) return writeOverReserved(target, text);
    return notOpened(error);
  }
  bool written = writeAll(file, text);
  DWORD error = GetLastError();
  if (!CloseHandle(file) && written) {
    written = false;
    error = GetLastError();
  }
  if (written) {
    // ReplaceFileW keeps what Windows records of the old file (attributes, access
    // rights); where it cannot work (some network drives) a plain move still
    // leaves either the old file or the complete new one.
    if (exists && ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                               nullptr)) {
      return {};
    }
    if (MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return {};
    error = GetLastError();
  }
  DeleteFileW(temporary.c_str());
  // A new file whose name the folder will not take (too long, reserved
  // characters) could never have been opened under it.
  if (written && !exists && isNameError(error)) return notOpened(error);
  return notWritten(error);
}

WriteOutcome checkOutputWritable(const std::string& path) {
  const std::wstring target = widened(path);
  if (target.empty()) return notOpened(path.empty() ? ERROR_PATH_NOT_FOUND : ERROR_NO_UNICODE_TRANSLATION);
  if (isDevice(target)) return {};
  const DWORD attributes = GetFileAttributesW(target.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (!exists && GetLastError() != ERROR_FILE_NOT_FOUND) return notOpened(GetLastError());
  if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return {WriteOutcome::Failure::Open, EISDIR};
  if (exists && (attributes & FILE_ATTRIBUTE_READONLY) != 0) return notOpened(ERROR_ACCESS_DENIED);
  if (exists) {
    const HANDLE probe =
        CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return notOpened(GetLastError());
    CloseHandle(probe);
    // A folder that takes no new file leaves the write in place, which is safe.
    return {};
  }
  std::wstring temporary;
  const HANDLE file = createTemporary(folderOf(target), temporary);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) return {};
    return notOpened(error);
  }
  CloseHandle(file);
  DeleteFileW(temporary.c_str());
  return {};
}

}  // namespace pelorine
