// Page paMsg: title, icon and the message shown before extraction.

#include "PaMsg.h"

#include "Dialogs.h"
#include "IconExtractor.h"
#include "IconImage.h"
#include "IconLibrary.h"
#include "PageSettings.h"
#include "PageWidgets.h"
#include "ProgramFolder.h"
#include "TextRoomLabel.h"
#include "ZipToExeOptions.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace PageWidgets;

namespace {

// A spin box whose text field the language files reach by its own name.
class IconIndexBox : public QSpinBox {
public:
    explicit IconIndexBox(QWidget *parent) : QSpinBox(parent) {}
    QLineEdit *edit() const { return lineEdit(); }
};

} // namespace

PaMsg::PaMsg(WizardContext &context) : WizardPage("paMsg", "Cap_paMsg", context)
{
    layout()->addWidget(LbMsgTop = titleLabel(this, "LbMsgTop"));
    layout()->addWidget(LbMsg1 = textLabel(this, "LbMsg1"));
    EdTitre = named(new QLineEdit(this), "EdTitre");
    LbTitleRoom = named(new TextRoomLabel(this, lg(), [this] { return EdTitre->text(); }), "LbTitleRoom");
    layout()->addLayout(row({EdTitre, LbTitleRoom}));
    layout()->addWidget(LbMsg2 = textLabel(this, "LbMsg2"));
    IconEdit = named(new QLineEdit(this), "IconEdit");
    BrowseIco = browseButton(this, "BrowseIco");
    auto *index = new IconIndexBox(this);
    IconIndexUD = named(static_cast<QSpinBox *>(index), "IconIndexUD");
    IconIndexUD->setRange(0, 32767);
    IconIndexUD->setWrapping(true);
    IconIndexUD->setGroupSeparatorShown(false);
    IconIndexEdit = named(index->edit(), "IconIndexEdit");
    Image2 = named(new QLabel(this), "Image2");
    Image2->setFixedSize(32, 32);
    layout()->addLayout(row({IconEdit, BrowseIco, IconIndexUD, Image2}));
    layout()->addWidget(LbMsg3 = textLabel(this, "LbMsg3"));
    CbSFXMsg = checkBox(this, "CbSFXMsg");
    BtnMsg = button(this, "BtnMsg");
    auto *messageRow = row({CbSFXMsg, BtnMsg}, 0);
    layout()->addLayout(messageRow);
    EdMsgSfx = named(new QLineEdit(this), "EdMsgSfx");
    LbMsgRoom = named(new TextRoomLabel(this, lg(), [this] { return headerMessage(); }), "LbMsgRoom");
    layout()->addLayout(row({EdMsgSfx, LbMsgRoom}));
    CbOkEsc = checkBox(this, "CbOkEsc");
    CbOkEsc->setChecked(true);
    CbYesNo = checkBox(this, "CbYesNo");
    auto *pair = row({CbOkEsc, CbYesNo}, -1);
    pair->addStretch(1);
    layout()->addLayout(pair);
    edTypeboiteInt = named(new QLineEdit(QStringLiteral("2"), this), "edTypeboiteInt");
    edTypeboiteInt->hide();
    layout()->addStretch(1);
    connect(CbSFXMsg, &QCheckBox::toggled, this, &PaMsg::CbSFXMsgClick);
    connect(CbOkEsc, &QCheckBox::toggled, this, &PaMsg::CbOkEscClick);
    connect(CbYesNo, &QCheckBox::toggled, this, &PaMsg::CbYesNoClick);
    connect(BtnMsg, &QPushButton::clicked, this, &PaMsg::BtnMsgClick);
    connect(BrowseIco, &QPushButton::clicked, this, &PaMsg::BrowseIcoClick);
    connect(IconIndexUD, &QSpinBox::valueChanged, this, &PaMsg::IconIndexChanged);
    connect(EdTitre, &QLineEdit::textChanged, LbTitleRoom, &TextRoomLabel::refresh);
    connect(EdMsgSfx, &QLineEdit::textChanged, LbMsgRoom, &TextRoomLabel::refresh);
}

void PaMsg::checkNext(int &showPage)
{
    if (!fitsHeader(LbTitleRoom, EdTitre->text(), EdTitre)
        || (CbSFXMsg->isChecked() && !fitsHeader(LbMsgRoom, EdMsgSfx->text(), EdMsgSfx)) || !typedIconTaken()) {
        showPage = paMsg;
    }
}

bool PaMsg::typedIconTaken()
{
    // What the field says is what the executable gets: a name typed there
    // is loaded (and shown), or refused with why before the page is left.
    QString typed = IconEdit->text().trimmed();
    if (!typed.startsWith(QLatin1Char('/')))
        typed = paths().folder + typed;
    if (typed == m_iconFile)
        return true;
    // Another file: its first icon, as when it is browsed to.
    if (!LoadIconFromFile(IconEdit->text().trimmed(), 0)) {
        IconEdit->setFocus();
        return false;
    }
    IconIndexUD->setEnabled(IconExtractor::iconCount(m_iconFile) > 1);
    const QSignalBlocker quietIndex(IconIndexUD);
    IconIndexUD->setValue(0);
    return true;
}

void PaMsg::readSettings(const PageSettings &settings)
{
    CbSFXMsg->setChecked(settings.flag("msgsfx", false));
    edTypeboiteInt->setText(settings.text("iboxmsg", QStringLiteral("2")));
    // The boxes follow the stored code; else a Yes/No chosen last time
    // would silently become OK/Cancel in the next executable.
    CbYesNo->setChecked(edTypeboiteInt->text() == QLatin1String("3"));
    EdMsgSfx->setText(settings.text("smsg"));
    EdTitre->setText(settings.text("stitre"));
    IconEdit->setText(settings.text("iconame", paths().defaultIconFile));
    IconIndexUD->setValue(settings.number("icoIndex", 0));
}

void PaMsg::writeSettings(PageSettings &settings) const
{
    settings.setFlag("msgsfx", CbSFXMsg->isChecked());
    settings.setText("smsg", EdMsgSfx->text());
    settings.setText("iboxmsg", edTypeboiteInt->text());
    settings.setText("stitre", EdTitre->text());
    settings.setText("iconame", IconEdit->text());
    settings.setNumber("icoIndex", IconIndexUD->value());
}

QString PaMsg::caption() const
{
    return EdTitre->text();
}

bool PaMsg::messageShown() const
{
    return CbSFXMsg->isChecked();
}

bool PaMsg::okCancel() const
{
    return CbOkEsc->isChecked();
}

bool PaMsg::yesNo() const
{
    return CbYesNo->isChecked();
}

QString PaMsg::messageText() const
{
    return EdMsgSfx->text();
}

QString PaMsg::headerMessage() const
{
    return ZipToExeOptions::headerMessage(EdMsgSfx->text(), CbOkEsc->isChecked(), CbYesNo->isChecked());
}

void PaMsg::CbSFXMsgClick()
{
    const bool on = CbSFXMsg->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{EdMsgSfx, BtnMsg, CbYesNo, CbOkEsc})
        w->setEnabled(on);
}

// The two button sets exclude each other: each box sets the other to its
// opposite, and the hidden code follows.
void PaMsg::CbOkEscClick()
{
    CbYesNo->setChecked(!CbOkEsc->isChecked());
    edTypeboiteInt->setText(CbOkEsc->isChecked() ? QStringLiteral("2") : QStringLiteral("3"));
}

void PaMsg::CbYesNoClick()
{
    CbOkEsc->setChecked(!CbYesNo->isChecked());
    edTypeboiteInt->setText(CbOkEsc->isChecked() ? QStringLiteral("2") : QStringLiteral("3"));
}

void PaMsg::BtnMsgClick()
{
    dialogs().preview(window(), EdMsgSfx->text(), CbOkEsc->isChecked());
}

void PaMsg::BrowseIcoClick()
{
    const QString chosen = openFileWith(languageMessage("Typ_ExeDllIcoDialog"), IconEdit->text());
    if (chosen.isEmpty() || !LoadIconFromFile(chosen, 0))
        return;
    // A single-icon file has no index to choose.
    IconIndexUD->setEnabled(IconExtractor::iconCount(chosen) > 1);
    const QSignalBlocker quietText(IconEdit);
    const QSignalBlocker quietIndex(IconIndexUD);
    IconEdit->setText(chosen);
    IconIndexUD->setValue(0);
}

void PaMsg::IconIndexChanged()
{
    const int index = IconIndexEdit->text().toInt();
    QString source = IconEdit->text();
    if (!source.startsWith(QLatin1Char('/')))
        source = paths().folder + source; // relative names are the program's
    // The arrows go round the file's icons: down from the first gives the
    // last, up from the last the first.
    const int count = IconExtractor::iconCount(source);
    if (count > 0 && source == m_iconFile) {
        const QSignalBlocker quiet(IconIndexUD);
        if (index == IconIndexUD->maximum() && m_iconIndex == 0)
            IconIndexUD->setValue(count - 1);
        else if (index == count && m_iconIndex == count - 1)
            IconIndexUD->setValue(0);
    }
    if (!LoadIconFromFile(IconEdit->text(), IconIndexUD->value())) {
        const QSignalBlocker quiet(IconIndexUD);
        IconIndexUD->setValue(m_iconIndex);
    }
}

QString PaMsg::iconProblem(const QString &source, int index, QByteArray &icon, QImage &picture) const
{
    icon = IconLibrary::iconOfFile(source, index, paths().folder);
    picture = IconImage::decode(icon, 32);
    if (!picture.isNull())
        return QString();
    const QString name = QFileInfo(source).fileName();
    const int count = IconExtractor::iconCount(source);
    if (icon.isEmpty() && count > 0)
        return languageMessage("Msg_IconIndexPast").arg(name, QString::number(count), QString::number(index));
    QFile file(source);
    const QByteArray start = file.open(QIODevice::ReadOnly) ? file.read(4) : QByteArray();
    // The four bytes every icon file starts with: the rest is cut or wrong.
    if (!icon.isEmpty() || start == QByteArray("\0\0\1\0", 4))
        return languageMessage("Msg_IconDamaged").arg(name);
    return languageMessage("Msg_NotAnIcon").arg(name);
}

bool PaMsg::LoadIconFromFile(const QString &file, int index)
{
    QString source = file;
    if (!source.startsWith(QLatin1Char('/')))
        source = paths().folder + source; // relative names are the program's
    // Unseen, the icon comes from the settings: one gone since gives the
    // program's own, as mantole-shell does.
    const bool chosenNow = isVisible();
    if (!QFileInfo(source).isFile() && !chosenNow)
        source = paths().defaultIconFile;
    QImage picture;
    QByteArray icon;
    if (const QString problem = iconProblem(source, index, icon, picture); !problem.isEmpty()) {
        if (chosenNow)
            dialogs().error(window(), problem);
        return false;
    }
    m_iconFile = source;
    m_iconIndex = index;
    m_iconPicture = picture;
    m_iconBytes = icon;
    Image2->setPixmap(QPixmap::fromImage(picture.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    return true;
}
