/*
 * Turns .ico bytes into a program's icon resources. Each image becomes an RT_ICON numbered from 1,
 * and the group is rebuilt from the .ico directory: each entry keeps its first 12 bytes, and its
 * 4-byte file offset is replaced by the 2-byte id of its RT_ICON. The input is checked first, so
 * the tree is touched only after it passes; then old icons and groups are removed and the new ones
 * are put.
 */
#include "IconGroupResource.h"

#include "ByteCursor.h"
#include "IconExtractor.h"
#include "LittleEndianBytes.h"
#include "PeResourceTree.h"

#include <vector>

using zipformat::ByteCursor;
using LittleEndianBytes::append16;

namespace {

constexpr int kIconFileHeader = 6;
constexpr int kGroupEntry = 14;

} // namespace

bool IconGroupResource::put(PeResourceTree &tree, const QByteArray &iconFile, quint32 groupId, quint16 language, PeResourceFault *why)
{
    if (!IconExtractor::isIconFile(iconFile)) {
        *why = PeResourceFault::IconImageOutside;
        return false;
    }
    ByteCursor c(iconFile.constData(), size_t(iconFile.size()));
    c.skip(4);
    const quint16 count = c.u16();
    QByteArray group;
    append16(group, 0);
    append16(group, 1);
    append16(group, count);
    std::vector<QByteArray> images;
    for (quint16 i = 0; i < count; ++i) {
        // Each 16-byte .ico entry becomes 14 bytes, so 3 images give a group of 6 + 3 * 14 = 48
        // bytes, which the assertion checks.
        const uint8_t *fields = c.take(12); // width .. bit count, then the size
        const quint32 size = ByteCursor::loadU32(fields + 8);
        const quint32 offset = c.u32();
        group.append(reinterpret_cast<const char *>(fields), 12);
        append16(group, quint16(i + 1));
        images.push_back(iconFile.mid(offset, size));
    }
    Q_ASSERT(group.size() == kIconFileHeader + kGroupEntry * count);

    tree.removeType(PeResourceTree::Key::number(PeResourceTree::kIcon));
    tree.removeType(PeResourceTree::Key::number(PeResourceTree::kIconGroup));
    for (size_t i = 0; i < images.size(); ++i)
        tree.put({PeResourceTree::Key::number(PeResourceTree::kIcon), PeResourceTree::Key::number(quint32(i + 1)), language, 0,
                  images[i]});
    tree.put({PeResourceTree::Key::number(PeResourceTree::kIconGroup), PeResourceTree::Key::number(groupId), language, 0, group});
    return true;
}
