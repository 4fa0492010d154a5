#pragma once
// An icon file (the bytes of a .ico) as a program's resources: one RT_ICON
// per image, numbered from 1, and the RT_GROUP_ICON that lists them, which
// is what the desktop shows for the program.

#include "PeResourceFault.h"

#include <QByteArray>
#include <QString>

class PeResourceTree;

namespace IconGroupResource {

// Replaces every icon and icon group of the tree with the icon file's
// images as group `groupId`, in `language`. False, with the reason and
// the tree unchanged, when the bytes are no sound icon file.
bool put(PeResourceTree &tree, const QByteArray &iconFile, quint32 groupId, quint16 language, PeResourceFault *why);

} // namespace IconGroupResource
