#pragma once
// The resources of a Windows PE image as a flat list of (type, name,
// language, bytes), read from the image's resource table and laid out again
// as a new table. Reading checks every offset against the section and
// refuses loops, a depth other than three and data outside the section:
// what cannot be read exactly is not rewritten.

#include "PeResourceFault.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

class PeImage;

class PeResourceTree {
public:
    // A resource type or name: a number, or a text when `text` is not empty.
    struct Key {
        quint32 id = 0;
        QString text;

        static Key number(quint32 id) { return Key{id, QString()}; }
        static Key named(const QString &text) { return Key{0, text}; }
        bool isNamed() const { return !text.isEmpty(); }
        bool operator==(const Key &other) const { return id == other.id && text == other.text; }
    };
    struct Resource {
        Key type;
        Key name;
        quint16 language = 0;
        quint32 codePage = 0;
        QByteArray data;
    };

    static constexpr quint32 kIcon = 3;
    static constexpr quint32 kRawData = 10;
    static constexpr quint32 kIconGroup = 14;
    static constexpr quint32 kVersion = 16;
    static constexpr quint32 kManifest = 24;

    // The image's resources; nullopt with the reason when the
    // table is missing, broken or laid out in a way not understood.
    static std::optional<PeResourceTree> read(const PeImage &image, PeResourceFault *why);

    const std::vector<Resource> &resources() const { return m_resources; }
    // The first resource of that type and name, whatever its language.
    const Resource *find(const Key &type, const Key &name) const;
    // Every resource of the type goes.
    void removeType(const Key &type);
    // Puts the resource in place of any of the same type and name.
    void put(Resource resource);

    // The table as it lies in a section loaded at sectionRva: directories,
    // then data entries, then names, then the data, each aligned as the
    // loader expects; entries sorted, names before numbers.
    QByteArray layOut(quint32 sectionRva) const;

private:
    std::vector<Resource> m_resources;
};
