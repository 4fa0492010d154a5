#pragma once
// One conversion between a ZIP archive and a self-extracting executable, the
// same for every front end. The engine turns a working copy of the source
// into a new file in a locked work folder beside the output; that file takes
// the output's name by a rename only when it is complete and checked, and
// the source, when it is not kept, goes only after that (its data on the
// disk first), and only while its name still leads to the file converted.
// Until then every file is where it was, whatever stops the run. The source
// is held under the lock an add or a delete takes, so they take turns. Nothing is shown or printed here: the engine speaks through its
// ArchiverHost, and the outcome comes back named for the front end to tell.

#include "SfxResult.h"

#include <QString>

#include <functional>

class TZipArchiver;

class SfxConversion {
public:
    enum class Direction { ZipToExe, ExeToZip };

    struct Request {
        Direction direction = Direction::ZipToExe;
        QString source;  // the file converted
        QString output;  // the file made; its folder exists
        // Whether the output may replace a file of its name; when not, a
        // file that took the name meanwhile (another run's) is kept and the
        // run ends with OutputExists.
        bool replaceOutput = true;
        bool keepSource = true;
        // A source that goes is moved to the Trash rather than erased.
        bool sourceToTrash = false;
        // Called with the working copy listed in the engine, just before the
        // engine's step.
        std::function<void()> beforeStep;
        // Asked once the engine's output is complete: a text refuses the
        // output and says why.
        std::function<QString()> check;
        // Asked between the steps: true stops the run, every file as it was.
        std::function<bool()> stopRequested;
    };

    enum class Outcome {
        Done,
        NoWorkFolder,    // no folder could be made beside the output
        NoWorkingCopy,   // the source could be neither linked nor copied (engineResult)
        NotAnArchive,    // the working copy holds nothing the engine can list
        EngineFailed,    // WriteSFX or StripSFX failed (engineResult)
        Refused,         // the request's check refused the output (reason: its text)
        NotPlaced,       // the output could not be synced or renamed into place
        OutputExists,    // replaceOutput was false and a file has the output's name
        SourceNotErased, // the output is in place, the source is still there
        Stopped,         // stopRequested said so; every file as it was
    };

    struct Result {
        Outcome outcome = Outcome::Done;
        int engineResult = SfxResult::Ok; // an SfxResult::Code
        QString reason;                   // the system's words, or the check's; may be empty
        int systemCode = 0;               // the errno behind reason, 0 when none is known
        bool succeeded() const { return outcome == Outcome::Done; }
        // The SfxResult code the run amounts to for a front end that counts
        // in them: Ok when the output is in place (a source that could not
        // go aside), OutputNotCreated when it stopped or found no folder.
        int code() const;
    };

    // What the user is told when a run ends without its output in place (or
    // its source not gone), in the language the engine's texts are lent in;
    // empty for Done and Stopped. What failed comes first, naming the file;
    // then, when the engine's step failed, what the engine said while it
    // ran (engineSaid: what it found in the archive), else the system's
    // reason as the front end words it.
    static QString failureText(const Result &result, const Request &request, const QStringList &engineSaid,
                               const QString &systemReason);

    // The engine to run, its SFX properties and host set by the caller; the
    // working copies it erases go for good whatever its HowToDelete. Afterwards it lists the converted file under its working name.
    explicit SfxConversion(TZipArchiver &za);

    Result run(const Request &request);

    // A second name for source: a hard link where possible (instant, and the
    // original untouched when the engine erases its input), else a copy with
    // its date. An SfxResult::Code.
    static int linkOrCopy(TZipArchiver &za, const QString &source, const QString &copy);

private:
    TZipArchiver &m_za;
};
