// The app's data folder: what the app keeps for itself that is no settings
// file (the cookies of the web requests and the in-app page). It stands
// beside the documents folder and follows it (--documents, SCANPAD_DOCUMENTS):
// "Library" when the documents folder is called "Documents" (by default
// ~/.local/share/scanpad/Library), else "<its name>-Library", so that two
// documents folders never share one. Created when missing, readable by the
// owner only.
#pragma once

#include <QString>

namespace foundation {

QString dataFolder();

}  // namespace foundation
