#pragma once

#include <QString>

#include <ostream>

// GoogleTest prints a QString as its text, not as a list of UTF-16 units.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
