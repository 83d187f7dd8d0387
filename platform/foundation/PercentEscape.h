#pragma once

#include <QString>

namespace foundation {

// Escapes, as %XX of the UTF-8 bytes, every character that may not stand in an
// address: control characters, space, '"', '<', '>', '\\', '^', '`', '{', '|',
// '}', '%' and every non-ASCII character. Characters with a meaning in
// addresses (/ ? & = : # ; , + $ @ ! ' ( ) * ~ [ ]) and the unreserved ones stay.
QString addPercentEscapes(const QString& text);

}  // namespace foundation
