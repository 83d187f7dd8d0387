#include "platform/foundation/PercentEscape.h"

namespace foundation {

QString addPercentEscapes(const QString& text)
{
    // TODO(WEB)
    return text;
}

}  // namespace foundation
