// The resource rewrite over the shipped stubs: every byte of the program
// but its resources stays, the base relocations move with their
// directory, the tree reads back as written, and the image's checksum is
// the one the image-help library computes (pefile is the referee).

#include "Fixtures.h"
#include "PeImage.h"
#include "PeResourceTree.h"
#include "PeResourceWriter.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestPeResources : public QObject {
    Q_OBJECT

private slots:
    void rewriteKeepsTheProgram_data();
    void rewriteKeepsTheProgram();
};

void TestPeResources::rewriteKeepsTheProgram_data()
{
    QTest::addColumn<QString>("stub");
    QTest::newRow("PE32 (shipped)") << "SfxStub.bin";
    QTest::newRow("PE32+") << "SfxStub64.bin";
}

void TestPeResources::rewriteKeepsTheProgram()
{
    QFETCH(QString, stub);
    const QByteArray image = Fixtures::readFile(QStringLiteral(MANTOLE_BIN_DIR "/") + stub);
    const std::optional<PeImage> pe = PeImage::parse(image);
    QVERIFY(pe);
    PeResourceFault why = PeResourceFault::None;
    std::optional<PeResourceTree> tree = PeResourceTree::read(*pe, &why);
    QVERIFY2(tree, qPrintable(QString::number(int(why))));
    using Key = PeResourceTree::Key;
    QVERIFY(tree->find(Key::number(PeResourceTree::kManifest), Key::number(1)));

    // Larger than the old section and the relocations together: both move.
    PeResourceTree grown = *tree;
    QByteArray large(300 * 1024, '\0');
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char((i * 7919) % 251);
    grown.put({Key::number(PeResourceTree::kRawData), Key::named(QStringLiteral("LICENCE")), 0, 0, large});
    grown.put({Key::named(QStringLiteral("OURS")), Key::number(7), 0x040C, 1252, QByteArray("named type")});
    const std::optional<QByteArray> rewritten = PeResourceWriter::withResources(image, grown, &why);
    QVERIFY2(rewritten, qPrintable(QString::number(int(why))));

    const std::optional<PeImage> after = PeImage::parse(*rewritten);
    QVERIFY(after);
    const PeImage::Section *oldResources = pe->sectionAt(pe->resourceRva());
    QVERIFY(oldResources);
    // Everything in front of the old resources is the program, unchanged
    // but for the header fields the rewrite owns.
    for (const PeImage::Section &s : pe->sections())
        if (s.rawSize && s.virtualAddress < oldResources->virtualAddress)
            QCOMPARE(rewritten->mid(s.rawPointer, s.rawSize), image.mid(s.rawPointer, s.rawSize));
    const PeImage::Section &last = after->sections().back();
    QCOMPARE(last.name, QByteArray(".rsrc"));
    QCOMPARE(after->resourceRva(), last.virtualAddress);
    QCOMPARE(qint64(last.rawPointer) + last.rawSize, rewritten->size());

    const std::optional<PeResourceTree> back = PeResourceTree::read(*after, &why);
    QVERIFY2(back, qPrintable(QString::number(int(why))));
    QCOMPARE(back->resources().size(), grown.resources().size());
    for (const PeResourceTree::Resource &r : grown.resources()) {
        const PeResourceTree::Resource *found = back->find(r.type, r.name);
        QVERIFY(found);
        QCOMPARE(found->data, r.data);
        QCOMPARE(found->language, r.language);
        QCOMPARE(found->codePage, r.codePage);
    }

    // The relocations, moved, are the same blocks where their directory says.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rewritten.exe"));
    QVERIFY(Fixtures::write(path, *rewritten));
    const QString original = dir.filePath(QStringLiteral("original.exe"));
    QVERIFY(Fixtures::write(original, image));
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import pefile, sys
def relocations(path):
    pe = pefile.PE(path)
    d = pe.OPTIONAL_HEADER.DATA_DIRECTORY[5]
    blocks = [(b.struct.VirtualAddress, [(e.type, e.rva) for e in b.entries]) for b in pe.DIRECTORY_ENTRY_BASERELOC]
    return pe, d.Size, blocks
pe, size, blocks = relocations(sys.argv[1])
_, size0, blocks0 = relocations(sys.argv[2])
print(pe.verify_checksum(), size == size0, blocks == blocks0, pe.get_warnings())
)"), path, original});
    QVERIFY(python.waitForFinished(60000));
    QCOMPARE(python.readAllStandardError(), QByteArray());
    QCOMPARE(python.readAllStandardOutput().trimmed(), QByteArray("True True True []"));
}

QTEST_GUILESS_MAIN(TestPeResources)
#include "tst_peresources.moc"
