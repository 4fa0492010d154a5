// Page paEnd: four progress lines with sounds around the conversion, each
// lit by the work it names; the bytes written with Cancel; the file written.

#include "PaEnd.h"

#include "FonctionsUtiles.h"
#include "PageSettings.h"
#include "PageWidgets.h"
#include "PaName.h"
#include "ProgramFolder.h"
#include "ProgressLabel.h"
#include "WizardState.h"
#include "ZipArchiver.h"

#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

using namespace PageWidgets;

namespace {

QString megabytes(qint64 bytes)
{
    // Converts bytes to mebibytes with one decimal: 1572864 bytes gives "1.5".
    return QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 1);
}

} // namespace

PaEnd::PaEnd(WizardContext &context) : WizardPage("paEnd", "Cap_paFinish", context)
{
    layout()->addWidget(LbEndTop = titleLabel(this, "LbEndTop"));
    layout()->addWidget(LbEnd2 = textLabel(this, "LbEnd2"));
    layout()->addWidget(LbReplacesArchive = textLabel(this, "LbEndReplacesArchive"));
    // Stays hidden until showEvent decides whether an archive is replaced.
    LbReplacesArchive->hide();
    for (auto [label, name] : {std::pair{&DRLabel1, "DRLabel1"}, {&DRLabel2, "DRLabel2"}, {&DRLabel3, "DRLabel3"},
                               {&DRLabel4, "DRLabel4"}}) {
        *label = named(new ProgressLabel(this), name);
        layout()->addWidget(*label);
    }
    PbWritten = named(new QProgressBar(this), "PbWritten");
    // A range of 1000 gives the bar steps of a tenth of a percent.
    PbWritten->setRange(0, 1000);
    PbWritten->setTextVisible(true);
    BtStop = button(this, "BtStop");
    connect(BtStop, &QPushButton::clicked, this, &PaEnd::cancel);
    layout()->addLayout(row({PbWritten, BtStop}));
    LbWritten = textLabel(this, "LbWritten");
    LbWritten->setTextInteractionFlags(Qt::TextSelectableByMouse);
    BtShowExe = button(this, "BtShowExe");
    // The lambda reads m_written at click time, so it emits the path named last by showWritten.
    connect(BtShowExe, &QPushButton::clicked, this, [this] { emit showWrittenWanted(m_written); });
    layout()->addLayout(row({LbWritten, BtShowExe}));
    layout()->addStretch(1);
    layout()->addWidget(CbTest = checkBox(this, "CbTest"));
}

void PaEnd::checkBack(int &showPage)
{
    showPage = paRunFile;
}

void PaEnd::readSettings(const PageSettings &settings)
{
    Step1Text = settings.text("1debut", languageMessage("Cap_3dHot"));
    Step1EndText = settings.text("1fin", languageMessage("Cap_3dHotEnd"));
    Step2Text = settings.text("2debut", languageMessage("Cap_3dWind"));
    Step2EndText = settings.text("2fin", languageMessage("Cap_3dWindEnd"));
    // The minimum length of the first two steps, 2000 ms unless the settings' "wait12" says
    // otherwise.
    state().StepDelay = settings.number("wait12", 2000);
}

bool PaEnd::startsExecutable() const
{
    return CbTest->isChecked();
}

void PaEnd::resetProgressLabels()
{
    DRLabel1->setIdle(Step1Text);
    DRLabel2->setIdle(Step2Text);
    DRLabel3->setIdle(languageMessage("Cap_3dCreate"));
    DRLabel4->setIdle(languageMessage("Cap_3dQuit"));
    for (QWidget *w : std::initializer_list<QWidget *>{PbWritten, BtStop, LbWritten, BtShowExe})
        w->hide();
    BtStop->setText(languageMessage("Cap_3dStop"));
    BtShowExe->setText(languageMessage("Cap_3dShowExe"));
    // Clearing the path means a Show click after a reset emits an empty path.
    m_written.clear();
}

void PaEnd::sound(const char *name) const
{
    PlayWave(paths().folder + QLatin1String(name));
}

void PaEnd::waitUntil(const QElapsedTimer &since, int milliseconds)
{
    // The pause counts from the step's start. With a 2000 ms delay and work that took 1500 ms, it
    // waits 500 ms; after 2500 ms of work it returns at once. m_wait lets cancel end the nested
    // loop early.
    const qint64 left = milliseconds - since.elapsed();
    if (left <= 0 || m_cancelRequested)
        return;
    QEventLoop loop;
    QTimer::singleShot(std::chrono::milliseconds(left), &loop, &QEventLoop::quit);
    m_wait = &loop;
    loop.exec();
    m_wait = nullptr;
}

void PaEnd::cancel()
{
    m_cancelRequested = true;
    za().setCancelRequested(true); // the engine stops at its next piece
    BtStop->setEnabled(false);
    if (m_wait)
        m_wait->quit();
}

PaEnd::Outcome PaEnd::stopped(ProgressLabel *line, const QString &failure)
{
    BtStop->hide();
    PbWritten->hide();
    // A cancel marks the line as done with the cancelled text and plays no sound. Anything else
    // marks it failed and plays the error sound.
    if (m_cancelRequested) {
        line->setDone(languageMessage("Cap_3dCancelled"));
        return Outcome::Cancelled;
    }
    line->setFailed(failure);
    sound("error.wav");
    return Outcome::Failed;
}

PaEnd::Outcome PaEnd::runSteps(const Work &work)
{
    resetProgressLabels();
    // Both cancel flags are cleared at the start because a previous run may have left them set.
    m_cancelRequested = false;
    za().setCancelRequested(false);
    m_extractorPending = false;
    BtStop->setEnabled(true);
    BtStop->show();
    QElapsedTimer step;

    sound("11.wav");
    DRLabel1->setRunning(Step1Text);
    step.start();
    // The archive is read before the pause, so the pause only tops the step up to StepDelay.
    const bool readable = work.readArchive();
    waitUntil(step, state().StepDelay);
    if (!readable || m_cancelRequested)
        return stopped(DRLabel1, languageMessage("Cap_3dHotErr"));
    DRLabel1->setDone(Step1EndText);
    sound("12.wav");

    sound("21.wav");
    DRLabel2->setRunning(Step2Text);
    step.start();
    waitUntil(step, state().StepDelay);
    if (m_cancelRequested)
        return stopped(DRLabel2, QString());
    m_extractorPending = true;
    const Outcome outcome = work.convert();
    ProgressLabel *running = m_extractorPending ? DRLabel2 : DRLabel3;
    if (outcome != Outcome::Done) {
        // An engine that reports Cancelled sets the flag, so stopped shows the cancel rather than
        // a failure.
        if (outcome == Outcome::Cancelled)
            m_cancelRequested = true;
        return stopped(running, languageMessage(m_extractorPending ? "Cap_3dWindErr" : "Cap_3dCreateErr"));
    }
    if (m_extractorPending) // nothing to copy: the engine wrote the extractor all the same
        extractorWritten();
    BtStop->hide();
    // The bar is filled even when no copy progress ever arrived.
    PbWritten->setValue(PbWritten->maximum());
    DRLabel3->setDone(languageMessage("Cap_3dCreateEnd"));
    sound("3.wav");
    DRLabel4->setDone(languageMessage("Cap_3dQuit"));
    sound("4.wav");
    return Outcome::Done;
}

void PaEnd::extractorWritten()
{
    if (!m_extractorPending)
        return;
    m_extractorPending = false;
    DRLabel2->setDone(Step2EndText);
    sound("22.wav");
    DRLabel3->setRunning(languageMessage("Cap_3dCreate"));
}

void PaEnd::showCopyProgress(qint64 done, qint64 total)
{
    // A zero or negative total is ignored, which also avoids dividing by zero. done is capped at
    // total. For 5 MiB of 20 MiB the bar gets 5 × 1000 / 20 = 250, and the product stays in qint64
    // before the cast.
    if (total <= 0)
        return;
    PbWritten->setValue(static_cast<int>(std::min<qint64>(done, total) * PbWritten->maximum() / total));
    PbWritten->setFormat(languageMessage("Cap_3dBytes").arg(megabytes(done), megabytes(total)));
    PbWritten->show();
}

void PaEnd::showWritten(const QString &path)
{
    m_written = path;
    PbWritten->hide();
    // The path is shown with the platform's separators; the stored path keeps its own.
    LbWritten->setText(languageMessage("Cap_3dWritten").arg(QDir::toNativeSeparators(path)));
    LbWritten->show();
    BtShowExe->show();
}

void PaEnd::showEvent(QShowEvent *event)
{
    // The last word before Finish: an archive that Finish replaces is named.
    LbReplacesArchive->setText(PaName::archiveReplacedText(languageMessage("Msg_ArchiveReplaced"), state()));
    // The text is set on every show, but the label is visible only when the state says Finish
    // replaces an archive.
    LbReplacesArchive->setVisible(state().ReplacesArchive);
    WizardPage::showEvent(event);
}
