// Page paRunFile: the command run after extraction, typed or picked from
// the archive's entries.

#include "PaRunFile.h"

#include "Dialogs.h"
#include "PageSettings.h"
#include "PageWidgets.h"
#include "TextRoomLabel.h"
#include "WizardState.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace PageWidgets;

PaRunFile::PaRunFile(WizardContext &context) : WizardPage("paRunFile", "Cap_paRunAfile", context)
{
    layout()->addWidget(LbRunTop = titleLabel(this, "LbRunTop"));
    layout()->addWidget(LbRun1 = textLabel(this, "LbRun1"));
    layout()->addWidget(LbRun2 = textLabel(this, "LbRun2"));
    layout()->addWidget(CbRunAFile = checkBox(this, "CbRunAFile"));
    EDCmdLn = named(new QLineEdit(this), "EDCmdLn");
    BrowseRunFile = browseButton(this, "BrowseRunFile");
    LbCmdRoom = named(new TextRoomLabel(this, lg(), [this] { return EDCmdLn->text(); }), "LbCmdRoom");
    layout()->addLayout(row({EDCmdLn, BrowseRunFile, LbCmdRoom}));
    // Each label's member is filled through its address, so all five exist after the loop.
    for (auto [label, name] : {std::pair{&LbRun3, "LbRun3"}, {&LbRun4, "LbRun4"}, {&LbRun5, "LbRun5"},
                               {&LbRun6, "LbRun6"}, {&LbRun7, "LbRun7"}})
        layout()->addWidget(*label = textLabel(this, name));
    layout()->addStretch(1);
    connect(EDCmdLn, &QLineEdit::textChanged, this, &PaRunFile::EDCmdLnChange);
    connect(CbRunAFile, &QCheckBox::toggled, this, &PaRunFile::CbRunAFileClick);
    connect(BrowseRunFile, &QPushButton::clicked, this, &PaRunFile::BrowseRunFileClick);
}

void PaRunFile::checkNext(int &showPage)
{
    // The command is checked in order. If it is on and too long, the page stays. If it is off or
    // filled, Next goes to paEnd. If it is on but empty, the user is asked: yes goes to paView, no
    // stays here.
    if (CbRunAFile->isChecked() && !fitsHeader(LbCmdRoom, EDCmdLn->text(), EDCmdLn))
        showPage = paRunFile;
    else if (!CbRunAFile->isChecked() || !EDCmdLn->text().isEmpty())
        showPage = paEnd;
    else
        showPage = dialogs().errorQuestion(window(), languageMessage("Msg_TypeALine")) ? paView : paRunFile;
}

void PaRunFile::readSettings(const PageSettings &settings)
{
    CbRunAFile->setChecked(settings.flag("runfile", false));
    // Exactly as typed: "><" is the extraction folder's mark, for the
    // executable to replace.
    state().CommandToRun = settings.text("scmd");
    EDCmdLn->setText(state().CommandToRun);
}

void PaRunFile::writeSettings(PageSettings &settings) const
{
    settings.setFlag("runfile", CbRunAFile->isChecked());
    // The state's copy is written; EDCmdLnChange keeps it equal to the field.
    settings.setText("scmd", state().CommandToRun);
}

bool PaRunFile::runsFile() const
{
    return CbRunAFile->isChecked();
}

void PaRunFile::setCommand(const QString &command)
{
    EDCmdLn->setText(command);
}

void PaRunFile::CbRunAFileClick()
{
    // The field and its browse button follow the checkbox; the room label stays enabled.
    EDCmdLn->setEnabled(CbRunAFile->isChecked());
    BrowseRunFile->setEnabled(CbRunAFile->isChecked());
}

void PaRunFile::BrowseRunFileClick()
{
    // The picking is done by whoever receives this signal; the choice comes back through
    // setCommand.
    emit pickerWanted();
}

void PaRunFile::EDCmdLnChange()
{
    // Each edit, typed or set, copies the text into the state and recounts the room left in the
    // header.
    state().CommandToRun = EDCmdLn->text();
    LbCmdRoom->refresh();
}
