#pragma once
// Page paEnd: the Finish sequence's four progress lines, the bytes written
// with a Cancel button while it runs, the executable written once it is
// done, and whether that executable is started.

#include "WizardPage.h"

#include <QElapsedTimer>

#include <functional>

class ProgressLabel;
class QCheckBox;
class QEventLoop;
class QLabel;
class QProgressBar;
class QPushButton;

class PaEnd : public WizardPage {
    Q_OBJECT

public:
    enum class Outcome { Done, Failed, Cancelled };

    // The work behind the lines, done by the form.
    struct Work {
        // The source read and found convertible; false when it is not.
        std::function<bool()> readArchive;
        // Writes the executable; calls extractorWritten() once the engine
        // has put the extractor into the new file.
        std::function<Outcome()> convert;
    };

    explicit PaEnd(WizardContext &context);

    // Back undoes Finish (the form does that) and goes to paRunFile.
    void checkBack(int &showPage) override;
    void readSettings(const PageSettings &settings) override;
    // Whether the executable made is started at once.
    bool startsExecutable() const;
    // Puts the four progress labels back into their idle state and takes
    // away the progress, Cancel and the file written.
    void resetProgressLabels();
    // The sequence: each line lights when its work is done (the pause a
    // minimum for the sounds), shows its failure or the cancel and stops
    // there otherwise.
    Outcome runSteps(const Work &work);
    // The second line is done: the third runs with the bytes written.
    void extractorWritten();
    void showCopyProgress(qint64 done, qint64 total);
    // Cancel pressed (or the program asked to stop): the sequence ends as
    // soon as the work in hand allows, every file as it was.
    void cancel();
    bool cancelRequested() const { return m_cancelRequested; }
    // The executable written, named on the page with a button that shows it.
    void showWritten(const QString &path);

signals:
    void showWrittenWanted(const QString &path);

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Lets events through for at least `milliseconds` from `since`, or
    // until Cancel.
    void waitUntil(const QElapsedTimer &since, int milliseconds);
    Outcome stopped(ProgressLabel *line, const QString &failure);
    void sound(const char *name) const;

    QLabel *LbEndTop, *LbEnd2, *LbReplacesArchive;
    ProgressLabel *DRLabel1, *DRLabel2, *DRLabel3, *DRLabel4;
    QProgressBar *PbWritten;
    QPushButton *BtStop;
    QLabel *LbWritten;
    QPushButton *BtShowExe;
    QCheckBox *CbTest;
    QString Step1Text, Step1EndText, Step2Text, Step2EndText;
    QString m_written;
    bool m_cancelRequested = false;
    bool m_extractorPending = false;
    QEventLoop *m_wait = nullptr; // the pause under way
};
