// mantole-cli to-exe, to-zip and info, as a script would use them.

#include "Fixtures.h"
#include "IconExtractor.h"
#include "Referees.h"
#include "TestCertificate.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Outcome of one CLI run. exitCode is -1 when the process did not end normally (crashed or
// killed), else its exit code; out and err hold stdout and stderr.
struct Run {
    int exitCode;
    QByteArray out;
    QByteArray err;
};

// Without a prefix the CLI is started directly. With one, sh -c runs the prefix (variable
// assignments, ulimit, trap), then exec replaces the shell with the CLI, so the exit code and any
// signal are the CLI's own.
Run cli(const QStringList &args, const QString &shellPrefix = QString())
{
    QProcess p;
    if (shellPrefix.isEmpty()) {
        p.start(QStringLiteral(MANTOLE_CLI), args);
    } else {
        QStringList quoted;
        for (const QString &a : args)
            quoted << QStringLiteral("'%1'").arg(QString(a).replace(QLatin1Char('\''), QStringLiteral("'\\''")));
        // Variable assignments at the end of the prefix stand before exec, so they reach the CLI's
        // environment.
        p.start(QStringLiteral("sh"), {QStringLiteral("-c"), shellPrefix + QStringLiteral(" exec '" MANTOLE_CLI "' ")
                                                                 + quoted.join(' ')});
    }
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

// Runs an outside tool; its exit code, or -1 when it cannot be started.
int tool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    // waitForFinished returns false both when the program cannot start and when it runs past 60 s,
    // so either case gives -1.
    if (!p.waitForFinished(60000))
        return -1;
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

class TestCliSfx : public QObject {
    Q_OBJECT

private slots:
    void init();
    void thereAndBack();
    void errorsExitNonZero_data();
    void errorsExitNonZero();
    void fullDiskLosesNothing_data();
    void fullDiskLosesNothing();
    void checkSizeOption_data();
    void checkSizeOption();
    void toZipWithoutHeaderSaysSo();
    void linkLeadsToItsFile_data();
    void linkLeadsToItsFile();
    void fullDiskSaysWhy();
    void resourcesForOutsideReaders_data();
    void resourcesForOutsideReaders();
    void entriesTheStubCannotExtract_data();
    void entriesTheStubCannotExtract();
    void signatureAfterTheArchiveIsExpected_data();
    void signatureAfterTheArchiveIsExpected();
    void signedExecutable();
    void signingFailureLeavesEveryFile_data();
    void signingFailureLeavesEveryFile();
    void bytesInFrontComeBack_data();
    void bytesInFrontComeBack();
    void outputThatIsTheSourceIsRefused_data();
    void outputThatIsTheSourceIsRefused();
    void rewrappedExecutableShowsItsOwnOptions();
    void certificateTableMustHoldASignature_data();
    void certificateTableMustHoldASignature();
    void archiveInsideTheSignatureIsNotRead();

private:
    // Made once, outside the folder the tests check; null when openssl
    // could not.
    const TestCertificate *certificate();

    // Fresh for each test function and data row and holding photos.zip. Most tests end by checking
    // that this folder holds only the files they expect.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Path of photos.zip, a copy of comment.zip. Several tests compare it with comment.zip
    // afterwards to show it untouched.
    QString m_zip;
    std::unique_ptr<QTemporaryDir> m_certificateDir;
    // Not reset by init(), so the certificate and its folder outlive each test and are made at
    // most once per run of the suite.
    std::unique_ptr<TestCertificate> m_certificate;
};

const TestCertificate *TestCliSfx::certificate()
{
    // Built on the first call only. An invalid certificate is kept too, so later calls return null
    // without running openssl again.
    if (!m_certificate) {
        m_certificateDir = std::make_unique<QTemporaryDir>();
        m_certificate = std::make_unique<TestCertificate>(m_certificateDir->path());
    }
    return m_certificate->isValid() ? m_certificate.get() : nullptr;
}

void TestCliSfx::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_zip = m_dir->filePath(QStringLiteral("photos.zip"));
    QVERIFY(QFile::copy(Fixtures::path(QStringLiteral("comment.zip")), m_zip));
}

void TestCliSfx::thereAndBack()
{
    // The output goes to a subfolder, so the check below can show that the run wrote nothing but
    // Setup.exe there.
    const QString exe = m_dir->filePath(QStringLiteral("out/Setup.exe"));
    QDir().mkpath(m_dir->filePath(QStringLiteral("out")));
    // --icon takes a program, stub32.bin, with ":0" naming the icon at index 0.
    Run r = cli({QStringLiteral("to-exe"), m_zip, QStringLiteral("--stub"), Fixtures::path(QStringLiteral("stub64.bin")),
                 QStringLiteral("--title"), QStringLiteral("Photos"), QStringLiteral("--temp-folder"),
                 QStringLiteral("--message"), QStringLiteral("Continue?"), QStringLiteral("--buttons"),
                 QStringLiteral("yesno"), QStringLiteral("--command"), QStringLiteral("><view.exe"),
                 QStringLiteral("--ask-command"), QStringLiteral("--overwrite"), QStringLiteral("always"),
                 QStringLiteral("--hide-overwrite"), QStringLiteral("--no-success"), QStringLiteral("--pick-files"),
                 QStringLiteral("--no-check-size"),
                 QStringLiteral("--icon"), Fixtures::path(QStringLiteral("stub32.bin")) + QStringLiteral(":0"),
                 QStringLiteral("--output"), exe});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QCOMPARE(Fixtures::readFile(m_zip), Fixtures::read(QStringLiteral("comment.zip"))); // kept
    QCOMPARE(QDir(m_dir->filePath(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("Setup.exe")});

    // The JSON is compared byte for byte, so key order, the two-space indentation and the options
    // array must stay exactly as they are. The seven IconSizes are those that
    // resourcesForOutsideReaders also expects for every icon.
    r = cli({QStringLiteral("info"), exe, QStringLiteral("--json")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QByteArray("{\n  \"SFXCaption\": \"Photos\",\n  \"SFXDefaultDir\": \"><\",\n"
                               "  \"SFXCommandLine\": \"><view.exe\",\n  \"SFXMessage\": \"\\u0002Continue?\",\n"
                               "  \"SFXOptions\": [\"SFXAskCmdLine\", \"SFXAskFiles\", \"SFXHideOverWriteBox\", "
                               "\"SFXNoSuccessMsg\"],\n  \"SFXOverWriteMode\": \"OvrAlways\",\n  \"Version\": {},\n"
                               "  \"IconSizes\": [16, 24, 32, 48, 64, 256, 32],\n  \"Licence\": false,\n"
                               "  \"Signed\": false\n}\n"));

    const QString back = m_dir->filePath(QStringLiteral("back.zip"));
    // --keep leaves the executable in place. stdout also shows the options read from its header,
    // checked below through the Message line.
    r = cli({QStringLiteral("to-zip"), exe, QStringLiteral("--keep"), QStringLiteral("--output"), back});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QCOMPARE(Fixtures::readFile(back), Fixtures::read(QStringLiteral("comment.zip")));
    QVERIFY(QFile::exists(exe));
    QVERIFY(r.out.contains("Message:        Continue? (Yes/No)"));

    // Without --keep or --output, to-zip writes Setup.zip beside the executable and removes the
    // executable.
    r = cli({QStringLiteral("to-zip"), exe});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(!QFile::exists(exe));
    QCOMPARE(Fixtures::readFile(m_dir->filePath(QStringLiteral("out/Setup.zip"))), Fixtures::read(QStringLiteral("comment.zip")));
}

void TestCliSfx::errorsExitNonZero_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("said");
    const QString stub = Fixtures::path(QStringLiteral("stub64.bin"));
    QTest::newRow("no such archive") << QStringList{"to-exe", "missing.zip", "--stub", stub} << "no such file";
    QTest::newRow("not an archive") << QStringList{"to-exe", stub, "--stub", stub} << "not a valid ZIP archive";
    // "@zip" stands for photos.zip and is replaced in the test; given as the icon, it is a file
    // holding no icon.
    QTest::newRow("no icon in the file")
        << QStringList{"to-exe", "@zip", "--stub", stub, "--icon", "@zip"} << "is no icon, program or picture";
    QTest::newRow("bad overwrite mode") << QStringList{"to-exe", "@zip", "--overwrite", "sometimes"} << "--overwrite";
    QTest::newRow("plain archive is no executable") << QStringList{"to-zip", "@zip"} << "cannot be determined";
    QTest::newRow("info without header") << QStringList{"info", "@zip"} << "no self-extracting options header";
    QTest::newRow("stub that does not exist") << QStringList{"to-exe", "@zip", "--stub", "/no/such/stub.bin"}
                                             << "no such file /no/such/stub.bin";
    QTest::newRow("stub that is a folder") << QStringList{"to-exe", "@zip", "--stub", "/tmp"} << "is a folder";
    QTest::newRow("both size options")
        << QStringList{"to-exe", "@zip", "--stub", stub, "--check-size", "--no-check-size"} << "contradict";
    // "@stub-cut-N" becomes a copy of stub64.bin cut to its first N bytes: 10 ends inside the
    // headers, 8000 inside the sections.
    QTest::newRow("stub cut in its headers") << QStringList{"to-exe", "@zip", "--stub", "@stub-cut-10"}
                                             << "is not a whole Windows executable";
    QTest::newRow("stub cut in its sections") << QStringList{"to-exe", "@zip", "--stub", "@stub-cut-8000"}
                                              << "is not a whole Windows executable";
    QTest::newRow("icon with a lying size") << QStringList{"to-exe", "@zip", "--stub", stub, "--icon", "@lying.ico"}
                                            << "is no icon, program or picture";
    QTest::newRow("licence missing") << QStringList{"to-exe", "@zip", "--stub", stub, "--licence", "/no/licence.txt"}
                                     << "cannot read the licence /no/licence.txt";
    QTest::newRow("licence not UTF-8") << QStringList{"to-exe", "@zip", "--stub", stub, "--licence", "@latin1.txt"}
                                       << "is not UTF-8 text";
    QTest::newRow("version not numbers") << QStringList{"to-exe", "@zip", "--stub", stub, "--product-version", "1.x"}
                                         << "--product-version takes";
    // Read for ever, or blocking the open: only regular files are read.
    QTest::newRow("licence that is a device") << QStringList{"to-exe", "@zip", "--stub", stub, "--licence", "/dev/zero"}
                                              << "not a regular file";
    QTest::newRow("licence that is a pipe") << QStringList{"to-exe", "@zip", "--stub", stub, "--licence", "@pipe"}
                                            << "not a regular file";
    QTest::newRow("icon that is a device") << QStringList{"to-exe", "@zip", "--stub", stub, "--icon", "/dev/zero"}
                                           << "not a regular file";
    QTest::newRow("licence empty") << QStringList{"to-exe", "@zip", "--stub", stub, "--licence", "@empty.txt"}
                                   << "is empty";
    // 70,000 characters, beyond the 65,535 the expected message names.
    QTest::newRow("version details past 16-bit lengths")
        << QStringList{"to-exe", "@zip", "--stub", stub, "--product", QString(70000, QLatin1Char('p'))}
        << "more than the 65,535 a version resource holds";
}

void TestCliSfx::errorsExitNonZero()
{
    QFETCH(QStringList, args);
    QFETCH(QString, said);
    args.replaceInStrings(QStringLiteral("@zip"), m_zip);
    // A stub cut after its first N bytes, kept out of the folder checked.
    QTemporaryDir stubs;
    // Each "@stub-cut-N" argument is replaced by a cut stub. mid(10) skips the ten characters of
    // "@stub-cut-", so "@stub-cut-8000" gives 8000 bytes.
    for (QString &arg : args) {
        if (!arg.startsWith(QLatin1String("@stub-cut-")))
            continue;
        const QString cut = stubs.filePath(QStringLiteral("cut.bin"));
        QVERIFY(Fixtures::write(cut, Fixtures::read(QStringLiteral("stub64.bin")).left(arg.mid(10).toInt())));
        arg = cut;
    }
    // An icon whose image is said to be larger than the file; a licence in
    // Latin-1.
    QByteArray lying = Fixtures::read(QStringLiteral("icon16.ico"));
    lying[15] = char(0x12); // 744 becomes 4,840 bytes
    QVERIFY(Fixtures::write(stubs.filePath(QStringLiteral("lying.ico")), lying));
    // Bytes 0xE9, é in Latin-1, do not form valid UTF-8 here, so this licence fails the UTF-8
    // check.
    QVERIFY(Fixtures::write(stubs.filePath(QStringLiteral("latin1.txt")), "Licence \xe9t\xe9\n"));
    args.replaceInStrings(QStringLiteral("@lying.ico"), stubs.filePath(QStringLiteral("lying.ico")));
    args.replaceInStrings(QStringLiteral("@latin1.txt"), stubs.filePath(QStringLiteral("latin1.txt")));
    // Holds only a space and a newline, yet the row expects "is empty": blank text counts as
    // empty.
    QVERIFY(Fixtures::write(stubs.filePath(QStringLiteral("empty.txt")), " \n"));
    args.replaceInStrings(QStringLiteral("@empty.txt"), stubs.filePath(QStringLiteral("empty.txt")));
    // A named pipe, whose opening for reading blocks until a writer appears. mkfifo must return 0
    // for the pipe row to mean anything. Every helper file is made for every row, in the separate
    // folder, so the checked folder is unaffected.
    QCOMPARE(::mkfifo(QFile::encodeName(stubs.filePath(QStringLiteral("pipe"))).constData(), 0600), 0);
    args.replaceInStrings(QStringLiteral("@pipe"), stubs.filePath(QStringLiteral("pipe")));
    // LANG=C.UTF-8 fixes the wording the rows search for.
    const Run r = cli(args, QStringLiteral("LANG=C.UTF-8"));
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(QString::fromUtf8(r.err).contains(said), r.err.constData());
    // Result codes are for --json and the engine's tests, not for people.
    QVERIFY2(!r.err.contains("(result"), r.err.constData());
    // Whatever the error, photos.zip keeps its bytes and is the only entry in the folder: no
    // partial output and no temporary.
    QCOMPARE(Fixtures::readFile(m_zip), Fixtures::read(QStringLiteral("comment.zip")));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("photos.zip")});
}

void TestCliSfx::fullDiskLosesNothing_data()
{
    QTest::addColumn<bool>("replace");
    QTest::newRow("archive kept") << false;
    QTest::newRow("archive replaced") << true;
}

void TestCliSfx::fullDiskLosesNothing()
{
    // A file-size limit stands in for a full disk: writes past 40 KiB fail.
    QFETCH(bool, replace);
    // With this archive the output is expected to exceed the limit, so the failure comes from a
    // write, not from the options.
    const QString big = m_dir->filePath(QStringLiteral("big.zip"));
    QVERIFY(QFile::copy(Fixtures::path(QStringLiteral("set-joined-reference.zip")), big));
    QStringList args{QStringLiteral("to-exe"), big, QStringLiteral("--stub"), Fixtures::path(QStringLiteral("stub64.bin"))};
    if (replace)
        args << QStringLiteral("--replace");
    // Ignoring SIGXFSZ makes a write past the file-size limit fail with an error instead of
    // killing the process, so the CLI sees the failure and can clean up. The ignored disposition
    // carries through exec to the CLI.
    const Run r = cli(args, QStringLiteral("trap '' XFSZ; ulimit -f 80;"));
    QCOMPARE(r.exitCode, 1);
    // In both rows, with or without --replace, the archive keeps its bytes and no partial
    // executable or temporary remains.
    QCOMPARE(Fixtures::readFile(big), Fixtures::read(QStringLiteral("set-joined-reference.zip")));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{QStringLiteral("big.zip"), QStringLiteral("photos.zip")}));
}

void TestCliSfx::checkSizeOption_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("checks");
    QTest::newRow("default, as the engine and the wizard") << QStringList{} << true;
    QTest::newRow("--check-size") << QStringList{"--check-size"} << true;
    QTest::newRow("--no-check-size") << QStringList{"--no-check-size"} << false;
}

void TestCliSfx::checkSizeOption()
{
    QFETCH(QStringList, options);
    QFETCH(bool, checks);
    // No --output is given, so the executable is expected beside the archive as photos.exe.
    const QString exe = m_dir->filePath(QStringLiteral("photos.exe"));
    Run r = cli(QStringList{QStringLiteral("to-exe"), m_zip, QStringLiteral("--stub"),
                            Fixtures::path(QStringLiteral("stub64.bin"))} + options);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    r = cli({QStringLiteral("info"), exe, QStringLiteral("--json")});
    // info's JSON holds the SFXCheckSize key only when the size check is on.
    QCOMPARE(r.out.contains("\"SFXCheckSize\""), checks);
}

void TestCliSfx::toZipWithoutHeaderSaysSo()
{
    // A program with an archive appended holds no options to read back.
    const QString exe = m_dir->filePath(QStringLiteral("app.exe"));
    QVERIFY(QFile::copy(Fixtures::path(QStringLiteral("appended.exe")), exe));
    // The conversion still succeeds; the note about the missing header goes to stdout, and no
    // Title line is printed.
    const Run r = cli({QStringLiteral("to-zip"), exe, QStringLiteral("--keep")});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY2(r.out.contains("No self-extracting options header"), r.out.constData());
    QVERIFY2(!r.out.contains("Title:"), r.out.constData());
}

void TestCliSfx::linkLeadsToItsFile_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("output");   // beside the file the link leads to
    QTest::addColumn<bool>("targetKept");
    const QString stub = Fixtures::path(QStringLiteral("stub64.bin"));
    // to-exe keeps the file the link leads to, while --replace and to-zip remove it; in every row
    // the link itself stays.
    QTest::newRow("to-exe") << QStringList{"to-exe", "link.zip", "--stub", stub} << "photos.exe" << true;
    QTest::newRow("to-exe --replace") << QStringList{"to-exe", "link.zip", "--stub", stub, "--replace"}
                                      << "photos.exe" << false;
    QTest::newRow("to-zip") << QStringList{"to-zip", "link.exe"} << "photos.zip" << false;
}

void TestCliSfx::linkLeadsToItsFile()
{
    // A relative link in another folder, as a user makes with ln -s.
    QFETCH(QStringList, args);
    QFETCH(QString, output);
    QFETCH(bool, targetKept);
    const bool fromExe = args.first() == QLatin1String("to-zip");
    QString target = m_zip;
    if (fromExe) {
        // For the to-zip row, the archive is first turned into photos.exe, which replaces
        // photos.zip; the link then leads to that executable.
        QVERIFY(cli({QStringLiteral("to-exe"), m_zip, QStringLiteral("--replace"), QStringLiteral("--stub"),
                     Fixtures::path(QStringLiteral("stub64.bin"))}).exitCode == 0);
        target = m_dir->filePath(QStringLiteral("photos.exe"));
    }
    const QByteArray targetBytes = Fixtures::readFile(target);
    const QString links = m_dir->filePath(QStringLiteral("links"));
    QVERIFY(QDir().mkpath(links));
    const QString link = links + (fromExe ? QStringLiteral("/link.exe") : QStringLiteral("/link.zip"));
    // The link's target is "../photos.zip" or "../photos.exe", relative to the links folder.
    QVERIFY(QFile::link(QStringLiteral("../") + QFileInfo(target).fileName(), link));

    QProcess p;
    // Run inside links with the link's bare name, so the CLI has to follow the relative target
    // itself.
    p.setWorkingDirectory(links);
    p.start(QStringLiteral(MANTOLE_CLI), args);
    QVERIFY(p.waitForFinished(120000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    // The link must still be a link, even when its target was removed. QDir::System is in the
    // listing so that a dangling link is still listed, and the folder must hold only it.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QDir(links).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{QFileInfo(link).fileName()});
    QCOMPARE(QFile::exists(target), targetKept);
    if (targetKept)
        QCOMPARE(Fixtures::readFile(target), targetBytes);
    // The output lands beside the target in the test folder, not beside the link.
    QVERIFY(QFile::exists(m_dir->filePath(output)));
}

void TestCliSfx::fullDiskSaysWhy()
{
    if (::geteuid() != 0)
        QSKIP("mounting a small tmpfs needs root");
    const QString disk = m_dir->filePath(QStringLiteral("disk"));
    QVERIFY(QDir().mkpath(disk));
    // A 64 KiB tmpfs gives a real "No space left on device" error, unlike the file-size limit in
    // fullDiskLosesNothing.
    if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                    QStringLiteral("size=64k"), QStringLiteral("tmpfs"), disk})
        != 0)
        QSKIP("cannot mount a tmpfs here (a container without the right to)");
    const QString big = m_dir->filePath(QStringLiteral("big.zip"));
    QVERIFY(QFile::copy(Fixtures::path(QStringLiteral("set-joined-reference.zip")), big));
    const Run r = cli({QStringLiteral("to-exe"), big, QStringLiteral("--stub"), Fixtures::path(QStringLiteral("stub64.bin")),
                       QStringLiteral("--output"), disk + QStringLiteral("/big.exe")});
    // Listed before unmounting, since unmounting hides what was written. umount runs before any
    // check, so a failing check does not leave the tmpfs mounted.
    const QStringList left = QDir(disk).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QProcess::execute(QStringLiteral("umount"), {disk});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains("No space left on device"), r.err.constData());
    QVERIFY2(left.isEmpty(), qPrintable(left.join(' ')));
    QCOMPARE(Fixtures::readFile(big), Fixtures::read(QStringLiteral("set-joined-reference.zip")));
}

void TestCliSfx::resourcesForOutsideReaders_data()
{
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("stub");
    const QString stub32 = Fixtures::path(QStringLiteral("stub32.bin"));
    // Each row pairs an icon source with one of two stubs from the build's bin folder.
    QTest::newRow("256 colours") << Fixtures::path(QStringLiteral("icon256.ico")) << QStringLiteral(MANTOLE_BIN_DIR "/SfxStub.bin");
    QTest::newRow("16 colours") << Fixtures::path(QStringLiteral("icon16.ico")) << QStringLiteral(MANTOLE_BIN_DIR "/SfxStub64.bin");
    QTest::newRow("from a program") << stub32 + QStringLiteral(":0") << QStringLiteral(MANTOLE_BIN_DIR "/SfxStub.bin");
    // "@png" is replaced below by a 300 × 120 PNG made with ImageMagick's convert, wider than it
    // is tall.
    QTest::newRow("a wide PNG") << QStringLiteral("@png") << QStringLiteral(MANTOLE_BIN_DIR "/SfxStub.bin");
}

void TestCliSfx::resourcesForOutsideReaders()
{
    // Whatever icon the user picks, the desktop gets every size it shows,
    // and the details and licence asked for: read back by icoutils and
    // pefile, with the archive still sound and still coming back whole.
    QFETCH(QString, icon);
    QFETCH(QString, stub);
    if (icon == QLatin1String("@png")) {
        icon = m_dir->filePath(QStringLiteral("wide.png"));
        QCOMPARE(tool(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("300x120"),
                                                  QStringLiteral("gradient:red-blue"), icon}), 0);
    }
    const QString licence = m_dir->filePath(QStringLiteral("licence.txt"));
    // The licence and several details below hold non-ASCII characters, so their encoding is
    // checked through the strings read back.
    QVERIFY(Fixtures::write(licence, "Conditions d'utilisation\nÀ lire avant tout.\n"));
    const QString exe = m_dir->filePath(QStringLiteral("icon.exe"));
    // Runs under LANG=de_DE.UTF-8. The first line the script prints, the string table's LangID, is
    // then compared as an exact value below.
    Run r = cli({QStringLiteral("to-exe"), m_zip, QStringLiteral("--stub"), stub, QStringLiteral("--icon"), icon,
                 QStringLiteral("--title"), QStringLiteral("Photos d'été"), QStringLiteral("--product"), QStringLiteral("Photos"),
                 QStringLiteral("--product-version"), QStringLiteral("3.1.4"), QStringLiteral("--company"), QStringLiteral("Élan SA"),
                 QStringLiteral("--copyright"), QStringLiteral("© 2026 Élan"), QStringLiteral("--licence"), licence,
                 QStringLiteral("--output"), exe},
                QStringLiteral("LANG=de_DE.UTF-8"));
    QVERIFY2(r.exitCode == 0, r.err.constData());

    QProcess wrestool;
    wrestool.start(QStringLiteral("wrestool"), {QStringLiteral("-l"), exe});
    QVERIFY(wrestool.waitForFinished(60000));
    const QByteArray listed = wrestool.readAllStandardOutput();
    // Seven icon images in one group, whatever the row. The licence is a type-10 resource named
    // LICENCE, and there is a version resource.
    QCOMPARE(listed.count("[type=icon "), 7);
    QCOMPARE(listed.count("[type=group_icon "), 1);
    QVERIFY2(listed.contains("--type=10 --name='LICENCE'"), listed.constData());
    QVERIFY2(listed.contains("[type=version "), listed.constData());

    QProcess python;
    // The script prints each string table's LangID, then the sorted version strings. It then reads
    // the group icon resource (type 14): the count sits at bytes 4–6, and each 14-byte entry after
    // the 6-byte header gives the width at offset 0 (0 meaning 256) and the bit count at offsets
    // 6–8.
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import pefile, sys
pe = pefile.PE(sys.argv[1])
strings = {}
for info in pe.FileInfo[0]:
    for table in getattr(info, 'StringTable', []):
        strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
        print(table.LangID.decode())
print(sorted(strings.items()))
group = [e for e in pe.DIRECTORY_ENTRY_RESOURCE.entries if e.id == 14][0]
data = group.directory.entries[0].directory.entries[0].data.struct
raw = pe.get_data(data.OffsetToData, data.Size)
count = int.from_bytes(raw[4:6], 'little')
print([(raw[6 + 14 * i] or 256, int.from_bytes(raw[6 + 14 * i + 6:6 + 14 * i + 8], 'little')) for i in range(count)])
)"), exe});
    QVERIFY(python.waitForFinished(60000));
    // Any Python error, such as pefile not being installed or no group icon being found, shows
    // here as non-empty stderr.
    QCOMPARE(python.readAllStandardError(), QByteArray());
    // Every row must give sizes 16, 24, 32, 48, 64 and 256 at 32 bits, plus a 32 at 4 bits.
    QCOMPARE(QString::fromUtf8(python.readAllStandardOutput()),
             QStringLiteral("040704B0\n[('CompanyName', 'Élan SA'), ('FileDescription', \"Photos d'été\"), "
                            "('FileVersion', '3.1.4'), ('LegalCopyright', '© 2026 Élan'), ('ProductName', 'Photos'), "
                            "('ProductVersion', '3.1.4')]\n"
                            "[(16, 32), (24, 32), (32, 32), (48, 32), (64, 32), (256, 32), (32, 4)]\n"));

    // unzip -tqq and 7z t must both accept the executable as a sound archive (exit 0).
    QCOMPARE(tool(QStringLiteral("unzip"), {QStringLiteral("-tqq"), exe}), 0);
    QCOMPARE(tool(QStringLiteral("7z"), {QStringLiteral("t"), exe}), 0);
    r = cli({QStringLiteral("info"), exe, QStringLiteral("--json")});
    QVERIFY(r.out.contains("\"ProductName\": \"Photos\""));
    QVERIFY(r.out.contains("\"Licence\": true"));
    const QString back = m_dir->filePath(QStringLiteral("back.zip"));
    r = cli({QStringLiteral("to-zip"), exe, QStringLiteral("--keep"), QStringLiteral("--output"), back});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // The archive taken back out must equal comment.zip byte for byte.
    QCOMPARE(Fixtures::readFile(back), Fixtures::read(QStringLiteral("comment.zip")));
}

void TestCliSfx::entriesTheStubCannotExtract_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("force");
    QTest::addColumn<QStringList>("refused"); // the lines naming them; none when written
    QTest::addColumn<QStringList>("spared");  // entries the message must not name
    const QStringList both{QStringLiteral("docs/notes.txt"), QStringLiteral("readme.txt")};
    // Formats each refused entry as its line in the error: two spaces, the name, a colon and the
    // reason, e.g. "  readme.txt: bzip2 compression".
    const auto lines = [](const QStringList &names, const QString &reason) {
        QStringList out;
        for (const QString &n : names)
            out << QStringLiteral("  %1: %2").arg(n, reason);
        return out;
    };
    // docs/deep/empty.txt is listed as spared: the error must not name it, while it names the two
    // entries the stub refuses.
    QTest::newRow("bzip2") << "bzip2.zip" << false << lines(both, "bzip2 compression")
                           << QStringList{"docs/deep/empty.txt"};
    QTest::newRow("LZMA") << "lzma.zip" << false << lines(both, "LZMA compression")
                          << QStringList{"docs/deep/empty.txt"};
    QTest::newRow("Deflate64") << "deflate64.zip" << false << lines(both, "Deflate64 compression")
                               << QStringList{"docs/deep/empty.txt"};
    // WinZip AES over deflate or stored data is the stub's; over bzip2 it
    // is refused for the bzip2, naming only those entries.
    QTest::newRow("AES") << "aes.zip" << false << QStringList() << QStringList();
    QTest::newRow("bzip2 under AES") << "aes-bzip2.zip" << false << lines(both, "bzip2 compression")
                                     << QStringList{"docs/deep/empty.txt", "data.bin"};
    QTest::newRow("one bzip2 among deflated") << "one-bzip2.zip" << false
                                              << lines({"docs/notes.txt"}, "bzip2 compression")
                                              << QStringList{"readme.txt", "data.bin", "empty.txt"};
    QTest::newRow("deflated and stored") << "plain.zip" << false << QStringList() << QStringList();
    QTest::newRow("traditional password") << "encrypted.zip" << false << QStringList() << QStringList();
    // The --force rows must succeed on archives that are refused without it.
    QTest::newRow("bzip2 forced") << "bzip2.zip" << true << QStringList() << QStringList();
    QTest::newRow("AES forced") << "aes.zip" << true << QStringList() << QStringList();
}

void TestCliSfx::entriesTheStubCannotExtract()
{
    QFETCH(QString, fixture);
    QFETCH(bool, force);
    QFETCH(QStringList, refused);
    QFETCH(QStringList, spared);
    const QString zip = m_dir->filePath(QStringLiteral("setup.zip"));
    const QString exe = m_dir->filePath(QStringLiteral("setup.exe"));
    QVERIFY(QFile::copy(Fixtures::path(fixture), zip));
    QStringList args{QStringLiteral("to-exe"), zip, QStringLiteral("--stub"), Fixtures::path(QStringLiteral("stub64.bin"))};
    if (force)
        args << QStringLiteral("--force");
    const Run r = cli(args);
    const QString err = QString::fromUtf8(r.err);
    QCOMPARE(Fixtures::readFile(zip), Fixtures::read(fixture));
    // An empty refused list means the conversion must succeed. stdout is then exactly the
    // executable's path and a newline, and the archive comes back out of it byte for byte.
    if (refused.isEmpty()) {
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QCOMPARE(r.out, (exe + QLatin1Char('\n')).toUtf8());
        // The executable holds the archive as it was.
        const QString back = m_dir->filePath(QStringLiteral("back.zip"));
        const Run b = cli({QStringLiteral("to-zip"), exe, QStringLiteral("--keep"), QStringLiteral("--output"), back});
        QVERIFY2(b.exitCode == 0, b.err.constData());
        QCOMPARE(Fixtures::readFile(back), Fixtures::read(fixture));
        return;
    }
    // Refused: exit 1, with an error that starts with the command and names both the archive and
    // --force.
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(err.startsWith(QStringLiteral("mantole-cli to-exe: ")), r.err.constData());
    QVERIFY2(err.contains(zip) && err.contains(QStringLiteral("--force")), r.err.constData());
    // What the stub does take, AES included, so the user knows what to convert to.
    QVERIFY2(err.contains(QStringLiteral("traditional ZIP password or WinZip AES")), r.err.constData());
    // Each refused line must be a whole line of the error; each spared name must appear nowhere in
    // it.
    const QStringList said = err.split(QLatin1Char('\n'));
    for (const QString &line : refused)
        QVERIFY2(said.contains(line), qPrintable(line + QStringLiteral(" missing from:\n") + err));
    for (const QString &name : spared)
        QVERIFY2(!err.contains(name), qPrintable(name + QStringLiteral(" named in:\n") + err));
    // Only the two archives remain: no setup.exe and no temporary.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{QStringLiteral("photos.zip"), QStringLiteral("setup.zip")}));
}


void TestCliSfx::signatureAfterTheArchiveIsExpected_data()
{
    QTest::addColumn<bool>("signedByTool");
    QTest::addColumn<QByteArray>("damage"); // "signature": its content type changed, else bytes appended
    QTest::addColumn<int>("message");
    QTest::addColumn<QString>("signer"); // the line naming the signer, or empty for none
    // 10205 and 10204 are the message ids list --json must give. The check below pairs 10205 with
    // "Authenticode signature" and 10204 with "data after the end".
    QTest::newRow("signed") << true << QByteArray() << 10205 << QStringLiteral("Note: signed by Mantole Test Signer");
    QTest::newRow("signed, its certificates unreadable")
        << true << QByteArray("signature") << 10205
        << QStringLiteral("Note: the signer's name cannot be read from the signature");
    // Bytes after a signature get the same id as bytes after an unsigned archive, and no signer
    // line.
    QTest::newRow("signed, then bytes added") << true << QByteArray("trailing") << 10204 << QString();
    QTest::newRow("not signed, bytes added") << false << QByteArray(64, 'x') << 10204 << QString();
}

// A signature appended by a signing tool is said to be one, in plain words,
// with who signed it, and the archive comes back byte for byte; other bytes
// after the archive still get the warning.
void TestCliSfx::signatureAfterTheArchiveIsExpected()
{
    QFETCH(bool, signedByTool);
    QFETCH(QByteArray, damage);
    QFETCH(int, message);
    QFETCH(QString, signer);
    const QString exe = m_dir->filePath(QStringLiteral("plain.exe"));
    Run r = cli({QStringLiteral("to-exe"), m_zip, QStringLiteral("--stub"), Fixtures::path(QStringLiteral("stub64.bin")),
                 QStringLiteral("--output"), exe});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // finished is the file examined: the unsigned executable, or signed.exe written from it by
    // osslsigncode.
    QString finished = exe;
    if (signedByTool) {
        if (!TestCertificate::toolsInstalled())
            QSKIP("osslsigncode or openssl is not installed");
        const TestCertificate *c = certificate();
        QVERIFY(c);
        finished = m_dir->filePath(QStringLiteral("signed.exe"));
        QCOMPARE(tool(QStringLiteral("osslsigncode"),
                      {QStringLiteral("sign"), QStringLiteral("-pkcs12"), c->pkcs12, QStringLiteral("-readpass"),
                       c->passwordFile, QStringLiteral("-in"), exe, QStringLiteral("-out"), finished}),
                 0);
    }
    QByteArray bytes = Fixtures::readFile(finished);
    if (damage == "signature") {
        // The signedData content type (1.2.840.113549.1.7.2) made envelopedData (…7.3).
        const qsizetype at = bytes.indexOf(QByteArray::fromHex("2a864886f70d010702"));
        QVERIFY(at > 0);
        // at points at the first of the matched 9 bytes, so at + 8 is the last one, changed from 2
        // to 3.
        bytes[at + 8] = 3;
    } else {
        // For the other rows, damage is the bytes appended: none for "signed", the 8 bytes
        // "trailing", or 64 'x'.
        bytes += damage;
    }
    QVERIFY(Fixtures::write(finished, bytes));

    r = cli({QStringLiteral("list"), finished, QStringLiteral("--json")});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.contains(QByteArray("{\"id\": ") + QByteArray::number(message) + ','), r.out.constData());
    // The plain listing runs under C.UTF-8, so the English wording can be matched in stderr.
    r = cli({QStringLiteral("list"), finished}, QStringLiteral("LANG=C.UTF-8"));
    QVERIFY2(r.err.contains(message == 10205 ? "Authenticode signature" : "data after the end"), r.err.constData());
    const QStringList lines = QString::fromUtf8(r.err).split(QLatin1Char('\n'));
    // When no signer is expected, neither "signer" nor "signed by" may appear anywhere in stderr.
    if (signer.isEmpty())
        QVERIFY2(!r.err.contains("signer") && !r.err.contains("signed by"), r.err.constData());
    else
        QVERIFY2(lines.contains(signer), r.err.constData());
    const QString back = m_dir->filePath(QStringLiteral("back.zip"));
    // The archive given back must equal comment.zip byte for byte, even with a signature or other
    // bytes after it.
    r = cli({QStringLiteral("to-zip"), finished, QStringLiteral("--keep"), QStringLiteral("--output"), back},
            QStringLiteral("LANG=C.UTF-8"));
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QCOMPARE(Fixtures::readFile(back), Fixtures::read(QStringLiteral("comment.zip")));
    // Said once, by the listing; the copy reads it again quietly.
    const QByteArray said = message == 10205 ? "Authenticode signature" : "data after the end";
    QVERIFY2(r.err.count(said) == 1, r.err.constData());
}

// to-exe --sign: an executable whose signature Windows' rules accept (the
// tool's own verify, trusting the test root), whose signer list names (the
// signer's certificate, not the root's before it), which the archive tools
// still read, and which gives the archive back byte for byte.
void TestCliSfx::signedExecutable()
{
    if (!TestCertificate::toolsInstalled())
        QSKIP("osslsigncode or openssl is not installed");
    const TestCertificate *c = certificate();
    QVERIFY(c);
    const QString exe = m_dir->filePath(QStringLiteral("setup.exe"));
    Run r = cli({QStringLiteral("to-exe"), m_zip, QStringLiteral("--stub"), Fixtures::path(QStringLiteral("stub64.bin")),
                 QStringLiteral("--title"), QStringLiteral("Photos"), QStringLiteral("--sign"), c->pkcs12,
                 QStringLiteral("--sign-password-file"), c->passwordFile, QStringLiteral("--output"), exe});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QCOMPARE(r.out, (exe + QLatin1Char('\n')).toUtf8());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{QStringLiteral("photos.zip"), QStringLiteral("setup.exe")}));

    // An empty verdict is taken as acceptance; any other text is printed as the reason for the
    // failure.
    const QString verdict = c->verify(exe);
    QVERIFY2(verdict.isEmpty(), qPrintable(verdict));

    r = cli({QStringLiteral("list"), exe, QStringLiteral("--json")});
    QCOMPARE(r.exitCode, 0);
    // The message with id 10206 carries the signer's name; its text, wording included, is compared
    // exactly.
    QVERIFY2(r.out.contains("{\"id\": 10206, \"text\": \"Information - signataire : Mantole Test Signer\"}"),
             r.out.constData());
    r = cli({QStringLiteral("info"), exe});
    QVERIFY2(r.out.contains("Title:          Photos\n") && r.out.contains("\nSigned by:      Mantole Test Signer\n"),
             r.out.constData());
    r = cli({QStringLiteral("info"), exe, QStringLiteral("--json")});
    // The JSON must end with Signed true and the signer's name as the last key.
    QVERIFY2(r.out.endsWith(",\n  \"Signed\": true,\n  \"Signer\": \"Mantole Test Signer\"\n}\n"), r.out.constData());
    Referees::verifyArchive(exe);
    const QString back = m_dir->filePath(QStringLiteral("back.zip"));
    r = cli({QStringLiteral("to-zip"), exe, QStringLiteral("--keep"), QStringLiteral("--output"), back});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QCOMPARE(Fixtures::readFile(back), Fixtures::read(QStringLiteral("comment.zip")));
}

void TestCliSfx::signingFailureLeavesEveryFile_data()
{
    // "@pfx", "@password", "@wrong" and "@zip" stand for the test
    // certificate, its password file, a file with another password and the
    // archive converted.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("shellPrefix");
    QTest::addColumn<QString>("said");
    // Every row that reaches osslsigncode must contain this message; osslsigncode's own output
    // follows it.
    const QString notSigned = QStringLiteral("Error: the executable could not be signed; no executable was written. "
                                             "osslsigncode said:");
    QTest::newRow("wrong password") << QStringList{"--sign", "@pfx", "--sign-password-file", "@wrong"} << QString()
                                    << notSigned;
    QTest::newRow("wrong password, archive to be replaced")
        << QStringList{"--sign", "@pfx", "--sign-password-file", "@wrong", "--replace"} << QString() << notSigned;
    QTest::newRow("certificate that is no PKCS #12 file")
        << QStringList{"--sign", "@zip", "--sign-password-file", "@password"} << QString() << notSigned;
    // Port 1 on the local machine stands for a time-stamping service that cannot be reached.
    QTest::newRow("time-stamping service unreachable")
        << QStringList{"--sign", "@pfx", "--sign-password-file", "@password", "--timestamp", "http://127.0.0.1:1/"}
        << QString() << notSigned;
    // No password file is given, and the expected error is the missing certificate.
    QTest::newRow("certificate missing") << QStringList{"--sign", "/no/such/signer.pfx"} << QString()
                                         << "mantole-cli to-exe --sign: no such file /no/such/signer.pfx";
    QTest::newRow("password file missing")
        << QStringList{"--sign", "@pfx", "--sign-password-file", "/no/such/password.txt"} << QString()
        << "mantole-cli to-exe --sign-password-file: no such file /no/such/password.txt";
    // PATH points to a folder that does not exist, so osslsigncode cannot be found.
    QTest::newRow("osslsigncode not installed")
        << QStringList{"--sign", "@pfx", "--sign-password-file", "@password"} << QStringLiteral("PATH=/nonexistent")
        << "Error: osslsigncode is not installed (Debian package osslsigncode)";
    // --timestamp without --sign must be refused.
    QTest::newRow("time stamp without a certificate") << QStringList{"--timestamp", "http://127.0.0.1:1/"} << QString()
                                                      << "mantole-cli to-exe: --timestamp goes with --sign";
}

// A signature that cannot be made leaves the archive and a previous file of
// the output's name as they were, and nothing else behind.
void TestCliSfx::signingFailureLeavesEveryFile()
{
    QFETCH(QStringList, options);
    QFETCH(QString, shellPrefix);
    QFETCH(QString, said);
    if (!TestCertificate::toolsInstalled())
        QSKIP("osslsigncode or openssl is not installed");
    const TestCertificate *c = certificate();
    QVERIFY(c);
    options.replaceInStrings(QStringLiteral("@pfx"), c->pkcs12);
    options.replaceInStrings(QStringLiteral("@password"), c->passwordFile);
    options.replaceInStrings(QStringLiteral("@wrong"), c->wrongPasswordFile);
    options.replaceInStrings(QStringLiteral("@zip"), m_zip);
    const QString exe = m_dir->filePath(QStringLiteral("photos.exe"));
    // A file already at the output's name. It must keep exactly these bytes after every failure,
    // the --replace row included.
    QVERIFY(Fixtures::write(exe, "the previous executable"));
    // shellPrefix follows "LANG=C.UTF-8 ", giving e.g. "LANG=C.UTF-8 PATH=/nonexistent" before
    // exec.
    const Run r = cli(QStringList{QStringLiteral("to-exe"), m_zip, QStringLiteral("--stub"),
                                  Fixtures::path(QStringLiteral("stub64.bin"))}
                          + options,
                      QStringLiteral("LANG=C.UTF-8 ") + shellPrefix);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(QString::fromUtf8(r.err).contains(said), r.err.constData());
    QCOMPARE(Fixtures::readFile(exe), QByteArray("the previous executable"));
    QCOMPARE(Fixtures::readFile(m_zip), Fixtures::read(QStringLiteral("comment.zip")));
    // Only the old executable and the archive remain: no signed or unsigned temporary.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{QStringLiteral("photos.exe"), QStringLiteral("photos.zip")}));
}

// The functions defined below are still members of the class declared above; the macro and the moc
// include need only that declaration.
QTEST_GUILESS_MAIN(TestCliSfx)
#include "tst_cli_sfx.moc"

void TestCliSfx::bytesInFrontComeBack_data()
{
    QTest::addColumn<bool>("movedByZipA"); // offsets counted from the file's start
    QTest::newRow("offsets moved by zip -A") << true;
    QTest::newRow("offsets as the archive wrote them") << false;
}

// A launcher in front of an archive is part of the file the user made the
// executable from: it comes back with the archive, byte for byte.
void TestCliSfx::bytesInFrontComeBack()
{
    QFETCH(bool, movedByZipA);
    const QString zip = m_dir->filePath(QStringLiteral("launch.zip"));
    // A three-line shell script goes in front of comment.zip's bytes, so the archive's offsets no
    // longer count from the file's start until zip -A adjusts them.
    QVERIFY(Fixtures::write(zip, "#!/bin/sh\necho launcher\nexit 0\n" + Fixtures::read(QStringLiteral("comment.zip"))));
    if (movedByZipA)
        QCOMPARE(tool(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-A"), zip}), 0);
    // Read after any zip -A, so the comparison is with the file as it stood just before the
    // conversion.
    const QByteArray original = Fixtures::readFile(zip);
    // --replace removes launch.zip. The to-zip below must recreate it byte for byte, launcher
    // included.
    Run r = cli({QStringLiteral("to-exe"), zip, QStringLiteral("--stub"), Fixtures::path(QStringLiteral("stub64.bin")),
                 QStringLiteral("--replace")});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const QString exe = m_dir->filePath(QStringLiteral("launch.exe"));
    // Without --keep, to-zip recreates launch.zip and removes launch.exe.
    r = cli({QStringLiteral("to-zip"), exe});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QCOMPARE(Fixtures::readFile(zip), original);
    QVERIFY(!QFile::exists(exe));
}

void TestCliSfx::outputThatIsTheSourceIsRefused_data()
{
    QTest::addColumn<QString>("name");     // of the file converted
    QTest::addColumn<QStringList>("args"); // @ is the file
    // pkg.zip is an executable whose default to-zip output would take its own name, the file
    // --keep is to keep.
    QTest::newRow("to-zip --keep of an executable named .zip") << "pkg.zip" << QStringList{"to-zip", "@", "--keep"};
    QTest::newRow("to-zip --keep --output itself") << "k.exe" << QStringList{"to-zip", "@", "--keep", "--output", "@"};
    // a.exe is an archive, so to-exe's default output, a.exe, would be the source itself.
    QTest::newRow("to-exe of an archive named .exe") << "a.exe" << QStringList{"to-exe", "@"};
}

void TestCliSfx::outputThatIsTheSourceIsRefused()
{
    QFETCH(QString, name);
    QFETCH(QStringList, args);
    const QString file = m_dir->filePath(name);
    const bool convertsToZip = args.first() == QLatin1String("to-zip");
    // For to-zip rows, an executable is made from photos.zip and renamed to the row's name; for
    // to-exe rows, photos.zip is copied to it.
    if (convertsToZip) {
        const QString exe = m_dir->filePath(QStringLiteral("made.exe"));
        const Run made = cli({QStringLiteral("to-exe"), m_zip, QStringLiteral("--stub"),
                              Fixtures::path(QStringLiteral("stub64.bin")), QStringLiteral("--output"), exe});
        QVERIFY2(made.exitCode == 0, made.err.constData());
        QVERIFY(QFile::rename(exe, file));
    } else {
        QVERIFY(QFile::copy(m_zip, file));
    }
    const QByteArray before = Fixtures::readFile(file);
    // Every "@" becomes the file's path: the source and, in the --output row, the output too.
    args.replaceInStrings(QStringLiteral("@"), file);
    const Run r = cli(args);
    // Exit 1 with the message about the file to be kept. The file keeps its bytes, and nothing is
    // added to the folder.
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains("which is to be kept"), r.err.constData());
    QCOMPARE(Fixtures::readFile(file), before);
    QStringList expected{name, QStringLiteral("photos.zip")};
    expected.sort();
    // Sorted by name, to match the sorted expected list.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
             expected);
}

// An executable made from another executable (saved as .zip) carries two
// headers: its own, where its stub reads it, is the one that counts.
void TestCliSfx::rewrappedExecutableShowsItsOwnOptions()
{
    const QString stub = Fixtures::path(QStringLiteral("stub64.bin"));
    const QString inner = m_dir->filePath(QStringLiteral("inner.exe"));
    Run r = cli({QStringLiteral("to-exe"), m_zip, QStringLiteral("--stub"), stub, QStringLiteral("--title"),
                 QStringLiteral("Old title"), QStringLiteral("--output"), inner});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const QString rewrapped = m_dir->filePath(QStringLiteral("again.zip"));
    // inner.exe, copied as again.zip, becomes the archive of the next conversion, so again.exe
    // holds two headers: its own and inner.exe's.
    QVERIFY(QFile::copy(inner, rewrapped));
    r = cli({QStringLiteral("to-exe"), rewrapped, QStringLiteral("--stub"), stub, QStringLiteral("--title"),
             QStringLiteral("New title")});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const QString outer = m_dir->filePath(QStringLiteral("again.exe"));
    r = cli({QStringLiteral("info"), outer, QStringLiteral("--json")});
    QVERIFY2(r.out.contains("\"SFXCaption\": \"New title\""), r.out.constData());
    const QString back = m_dir->filePath(QStringLiteral("back.zip"));
    // to-zip must print the outer header's title and give back again.zip's content, which is
    // inner.exe byte for byte.
    r = cli({QStringLiteral("to-zip"), outer, QStringLiteral("--output"), back});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY2(r.out.contains("Title:          New title"), r.out.constData());
    QCOMPARE(Fixtures::readFile(back), Fixtures::readFile(inner));
}

void TestCliSfx::certificateTableMustHoldASignature_data()
{
    QTest::addColumn<int>("offsetFromEnd"); // where the table is said to start; 0: past the end
    QTest::addColumn<int>("tableSize");
    QTest::addColumn<QByteArray>("appended");
    // Row 1 points 4096 bytes past the end. Row 2 points at the 64 appended 'x' bytes. Row 3 puts
    // a 100-byte table 200 bytes before the end, so it ends 100 bytes short of the end, inside the
    // archive.
    QTest::newRow("table out of the file") << 0 << 64 << QByteArray();
    QTest::newRow("table of garbage at the end") << 64 << 64 << QByteArray(64, 'x');
    QTest::newRow("table inside the archive, not at the end") << 200 << 100 << QByteArray();
}

void TestCliSfx::certificateTableMustHoldASignature()
{
    QFETCH(int, offsetFromEnd);
    QFETCH(int, tableSize);
    QFETCH(QByteArray, appended);
    const QString exe = m_dir->filePath(QStringLiteral("plain.exe"));
    Run r = cli({QStringLiteral("to-exe"), m_zip, QStringLiteral("--stub"), Fixtures::path(QStringLiteral("stub64.bin")),
                 QStringLiteral("--output"), exe});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // The appended bytes come first, so the size and the offsets below include them.
    QByteArray bytes = Fixtures::readFile(exe) + appended;
    // Offset 60 holds the offset of the PE header.
    const quint32 pe = Fixtures::getU32(bytes, 60);
    // 24 skips the 4-byte PE signature and the 20-byte COFF header. 112 is the part of the PE32+
    // optional header before its data directories. 4 * 8 picks directory index 4, the certificate
    // table, since each directory is an 8-byte offset and size.
    const qsizetype securityDirectory = pe + 24 + 112 + 4 * 8; // PE32+
    const auto size = static_cast<quint32>(bytes.size());
    // For a 100,000-byte file, row 1 writes 104,096, row 2 writes 99,936 and row 3 writes 99,800.
    Fixtures::putU32(bytes, securityDirectory, offsetFromEnd == 0 ? size + 4096 : size - quint32(offsetFromEnd));
    Fixtures::putU32(bytes, securityDirectory + 4, quint32(tableSize));
    QVERIFY(Fixtures::write(exe, bytes));
    r = cli({QStringLiteral("info"), exe, QStringLiteral("--json")});
    QCOMPARE(r.exitCode, 0);
    // In every row info must succeed and report Signed false.
    QVERIFY2(r.out.contains("\"Signed\": false"), r.out.constData());
}

// A signed executable's archive ends where its signature starts, for every
// reader: an archive hidden in the certificate table is not the one listed,
// tested or given back (the stub reads its own the same way).
void TestCliSfx::archiveInsideTheSignatureIsNotRead()
{
    const QString exe = m_dir->filePath(QStringLiteral("signed.exe"));
    Run r = cli({QStringLiteral("to-exe"), m_zip, QStringLiteral("--stub"), Fixtures::path(QStringLiteral("stub64.bin")),
                 QStringLiteral("--output"), exe});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const QString hidden = m_dir->filePath(QStringLiteral("hidden.zip"));
    QVERIFY(Fixtures::write(m_dir->filePath(QStringLiteral("evil.txt")), "not this one\n"));
    // -j stores evil.txt without its folder; -q keeps zip quiet.
    QCOMPARE(tool(QStringLiteral("zip"), {QStringLiteral("-qj"), hidden, m_dir->filePath(QStringLiteral("evil.txt"))}), 0);
    QByteArray bytes = Fixtures::readFile(exe);
    // A 1,003-byte file gets (8 − 3) % 8 = 5 zero bytes and reaches 1,008. A multiple of 8 gets (8
    // − 0) % 8 = 0.
    bytes += QByteArray((8 - bytes.size() % 8) % 8, '\0'); // the table starts on 8 bytes
    // The table starts with its 8-byte header: the length, then the revision and type set below.
    // The hidden zip follows, also padded to a multiple of 8.
    QByteArray table(8, '\0');
    table += Fixtures::readFile(hidden);
    table += QByteArray((8 - table.size() % 8) % 8, '\0');
    // The length covers the header, the zip and the padding.
    Fixtures::putU32(table, 0, quint32(table.size()));
    table[4] = 0x00;
    table[5] = 0x02; // revision 2.0
    table[6] = 0x02; // PKCS #7 signed data
    const quint32 pe = Fixtures::getU32(bytes, 60);
    const qsizetype securityDirectory = pe + 24 + 112 + 4 * 8; // PE32+
    // The directory points at the table right after the padded executable, so the table is the
    // last thing in the file, where a signature would be.
    Fixtures::putU32(bytes, securityDirectory, quint32(bytes.size()));
    Fixtures::putU32(bytes, securityDirectory + 4, quint32(table.size()));
    QVERIFY(Fixtures::write(exe, bytes + table));

    r = cli({QStringLiteral("list"), exe});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(!r.out.contains("evil.txt"), r.out.constData());
    // test on the executable must print the same as test on photos.zip itself, so only the real
    // archive is tested.
    const Run original = cli({QStringLiteral("test"), m_zip});
    r = cli({QStringLiteral("test"), exe});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, original.out);
    const QString back = m_dir->filePath(QStringLiteral("back.zip"));
    r = cli({QStringLiteral("to-zip"), exe, QStringLiteral("--keep"), QStringLiteral("--output"), back});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QCOMPARE(Fixtures::readFile(back), Fixtures::read(QStringLiteral("comment.zip")));
}
