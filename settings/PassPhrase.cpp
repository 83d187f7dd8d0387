/*
 * Checks the length, then each UTF-16 unit, so a blank or any non-ASCII character fails.
 */
#include "settings/PassPhrase.h"

namespace settings {

bool isValidPassPhrase(const QString& passPhrase)
{
    if (passPhrase.size() != kPassPhraseLength) {
        return false;
    }
    for (const QChar c : passPhrase) {
        if (c.unicode() < 0x21 || c.unicode() > 0x7E) {
            return false;
        }
    }
    return true;
}

}  // namespace settings
