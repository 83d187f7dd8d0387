// Pictures of the app looked up by name ("条纹背景.png"), drawn at scale 2.
#pragma once

#include <QPixmap>
#include <QString>

namespace foundation {

// The picture, with a device pixel ratio of 2 so it is sharp at 2x; a null
// pixmap when there is none of that name.
QPixmap imageNamed(const QString& name);

// A file of the app's resources (e.g. "help/index.html") as a local path a
// browser can open (copied out of the compiled-in resources on first use).
QString resourceFilePath(const QString& name);

}  // namespace foundation
