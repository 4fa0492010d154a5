// mantole-shell's work: its settings read, an archive made into a
// self-extracting executable and an executable turned back, every failure
// told in the wizard's language.

#include "ShellHandler.h"

#include "ArchiverHost.h"
#include "EngineMessages.h"
#include "FilePaths.h"
#include "FonctionsUtiles.h"
#include "LanguageFilePath.h"
#include "LocaleLanguage.h"
#include "PrivateProfile.h"
#include "RegistryStore.h"
#include "SfxConversion.h"
#include "ShellRegister.h"
#include "ZipArchiver.h"
#include "ZipMessages.h"
#include "ZipToExeOptions.h"

#include <QFileInfo>

namespace {

// The engine's messages, kept to be told with the failure they explain.
class CollectingHost final : public ArchiverHost {
public:
    void showMessage(const QString &text) override { said << text; }
    bool askForDisk(const QString &, bool) override { return false; }
    std::optional<QString> askPassword(const QString &, const QString &) override { return std::nullopt; }
    void setBusy(bool) override {}
    void processEvents() override {}
    QStringList said;
};

// Tells the user how the conversion went: the file written, or what went
// wrong with the engine's words. True when it went well.
bool told(const SfxConversion::Result &result, const SfxConversion::Request &request, const CollectingHost &host,
          const ShellTexts &texts, ShellHandlerUser &user)
{
    if (result.succeeded()) {
        user.written(texts.text("Shell/Written").arg(request.output), request.output);
        return true;
    }
    user.error(SfxConversion::failureText(result, request, host.said, result.reason));
    return false;
}

} // namespace

ShellHandlerSettings ShellHandlerSettings::load(const QString &ownFolder)
{
    ShellHandlerSettings s;
    RegistryStore store;
    const bool known = store.openKey(ShellKeys::ProgKey, false);
    const auto value = [&](const char *name) {
        return known ? store.readString(QLatin1String(name)) : std::nullopt;
    };
    const QString path = value("pathorlume").value_or(QString());
    s.programFolder = FilePaths::withSeparator(path.isEmpty() || !QFileInfo(path).isDir() ? ownFolder : path);
    s.datePrefix = value("date").value_or(QStringLiteral("1")) != QLatin1String("0");
    s.dayFirst = value("jjmm").value_or(QStringLiteral("1")) != QLatin1String("0");
    s.lastFolder = value("last").value_or(QString()).trimmed();
    return s;
}

QString ShellHandlerSettings::wizardLanguageFile() const
{
    const QString name =
        PrivateProfile(iniFileName).readString(QStringLiteral("general"), QStringLiteral("lang"), FirstStartLanguageName());
    return LanguageFilePath(name, programFolder);
}

ShellHandler::ShellHandler(const ShellHandlerSettings &settings, ShellHandlerUser &user)
    : m_settings(settings)
    , m_user(user)
    , m_texts(settings.languageFile)
{
    // The engine's words, and the conversion's, in the wizard's language.
    ZipMessages::setTranslation(EngineMessagesOf(settings.languageFile));
}

QString ShellHandler::executableFor(const QString &archive) const
{
    const QFileInfo source(archive);
    const QString folder = m_settings.lastFolder.isEmpty() ? source.absolutePath() : m_settings.lastFolder;
    return FilePaths::withSeparator(folder) + DatePrefixText(m_settings.dayFirst, m_settings.datePrefix)
        + FilePaths::withExtension(source.fileName(), QStringLiteral(".exe"));
}

bool ShellHandler::zipToExe(const QString &archive)
{
    const QString destination = executableFor(archive);
    const QString folder = QFileInfo(destination).absolutePath();
    if (!QFileInfo(archive).isFile()) {
        m_user.error(m_texts.text("Shell/CannotRead").arg(archive));
        return false;
    }
    if (!QFileInfo(folder).isDir()) {
        m_user.error(m_texts.text("Shell/NoFolder").arg(folder));
        return false;
    }
    const auto mayReplace = [&] {
        return m_user.confirm(QStringLiteral("[ ") + destination + QStringLiteral(" ]")
                              + m_texts.text("Messages/Msg_ZiporExeExist"));
    };
    const bool existed = QFileInfo::exists(destination);
    if (existed && !mayReplace())
        return false;

    CollectingHost host;
    TZipArchiver za(&host);
    // An entry the stub cannot extract makes an executable that fails on
    // the user's machine: refused before anything is written, as the wizard
    // and the command line refuse it.
    za.setZipFileName(archive);
    if (const auto refused = za.EntriesTheStubCannotExtract(); !refused.empty()) {
        m_user.error(m_texts.text("Messages/Msg_StubCannotExtract") + TZipArchiver::StubRefusalLines(refused));
        return false;
    }
    za.setSFXPath(m_settings.programFolder + QStringLiteral("SfxStub.bin"));
    const ZipToExeOptions options = ZipToExeOptions::fromSettings(
        PrivateProfile(m_settings.iniFileName), m_settings.programFolder,
        LanguageCode(QFileInfo(m_settings.languageFile).completeBaseName()));
    if (!options.problem.isEmpty()) {
        m_user.error(ZipMessages::filled(ZipMessages::ConversionCannotMake, {destination}) + QLatin1Char('\n')
                     + options.problem);
        return false;
    }
    options.applyTo(za);
    SfxConversion::Request request;
    request.direction = SfxConversion::Direction::ZipToExe;
    request.source = archive;
    request.output = destination;
    // Only what the user agreed to replace is replaced: an executable that
    // another run (a second click in the menu) put there meanwhile is
    // asked about, as one that was there before.
    request.replaceOutput = existed;
    SfxConversion::Result result = SfxConversion(za).run(request);
    if (result.outcome == SfxConversion::Outcome::OutputExists) {
        if (!mayReplace())
            return false;
        request.replaceOutput = true;
        host.said.clear(); // what the first run's engine said is told no more
        result = SfxConversion(za).run(request);
    }
    return told(result, request, host, m_texts, m_user);
}

bool ShellHandler::exeToZip(const QString &executable)
{
    const QString archive = FilePaths::withExtension(executable, QStringLiteral(".zip"));
    if (QFileInfo::exists(archive)
        && !m_user.confirm(QStringLiteral("[ ") + archive + QStringLiteral(" ]") + m_texts.text("Messages/Msg_ZiporExeExist")))
        return false;

    CollectingHost host;
    TZipArchiver za(&host);
    SfxConversion::Request request;
    request.direction = SfxConversion::Direction::ExeToZip;
    request.source = executable;
    request.output = archive;
    return told(SfxConversion(za).run(request), request, host, m_texts, m_user);
}
