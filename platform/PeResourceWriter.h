#pragma once
// Gives a Windows PE image (PE32 or PE32+) a new resource table. The table
// becomes the image's last section, so it may have any size: sections that
// lay after the old one move down in its place when the loader finds them
// only through the data directory (the base relocations), the data
// directory, the image's size and the checksum follow. An image laid out
// otherwise is refused, never written half understood.

#include "PeResourceFault.h"

#include <QByteArray>
#include <QString>

#include <optional>

class PeResourceTree;

class PeResourceWriter {
public:
    // The new image, or nullopt with the reason.
    static std::optional<QByteArray> withResources(const QByteArray &image, const PeResourceTree &tree,
                                                   PeResourceFault *why);

    // The checksum of the optional header as the image-help library
    // computes it: 16-bit sums with end-around carry, the field itself
    // taken as zero, plus the length.
    static quint32 checksum(const QByteArray &image, qsizetype checksumAt);
};
