// The rule for the receiver pass phrase: 15 printable ASCII characters,
// letters, digits and punctuation (0x21 to 0x7E; no blank, no control
// character). The config file and the environment are read against it.
#pragma once

#include <QString>

namespace settings {

constexpr int kPassPhraseLength = 15;
bool isValidPassPhrase(const QString& passPhrase);

}  // namespace settings
