// UTF-8 and UTF-16 for the Windows host: the program's names and the environment are UTF-8
// byte strings, the Win32 calls take wide characters.
#ifndef ACTREP_HOST_WINDOWS_TEXT_H_
#define ACTREP_HOST_WINDOWS_TEXT_H_

#include <string>
#include <string_view>

namespace actrep {

// Invalid UTF-8 becomes U+FFFD, as MultiByteToWideChar gives it.
std::wstring widen(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string narrow(std::wstring_view utf16);

}  // namespace actrep

#endif  // ACTREP_HOST_WINDOWS_TEXT_H_
