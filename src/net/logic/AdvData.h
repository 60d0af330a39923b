#pragma once
// The advertising data of the more-games screen and its parser.
//
// The three texts start empty with the process and keep the last record parsed for the life of
// the program; only the main thread reads or writes them.

#include <string>
#include <string_view>

// Identifier of the advertised game in the other platform's store (read, never used).
extern std::string m_strIOS;
// Package-name suffix of the advertised game in the Android store.
extern std::string m_strAOS;
// Three text lines, each followed by a line feed.
extern std::string m_strText;

namespace net {

// Parses an advertising text into the three globals and prints its progress to standard output.
//
// Tokens are split at runs of tabs, line feeds and carriage returns (spaces belong to a token)
// and form records of five: other store's identifier, package suffix, three text lines. After a
// record the token "#" ends the data; any other token starts a record whose values replace the
// previous ones. A text that ends inside a record stops there, and the fields already assigned
// keep their new values. The text is read up to its first NUL byte.
void OnDownloadAdvData(std::string_view text);

}  // namespace net
