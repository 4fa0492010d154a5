// Page paMsg: title, icon and the message shown before extraction.

#include "PaMsg.h"

#include "Dialogs.h"
#include "IconExtractor.h"
#include "IconImage.h"
#include "PageSettings.h"
#include "PageWidgets.h"
#include "ProgramFolder.h"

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
    layout()->addWidget(EdTitre = named(new QLineEdit(this), "EdTitre"));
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
    layout()->addWidget(EdMsgSfx = named(new QLineEdit(this), "EdMsgSfx"));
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
    if (!chosen.isEmpty()) {
        // A single-icon file has no index to choose.
        const bool single = QFileInfo(chosen).suffix().toUpper() == QLatin1String("ICO");
        IconIndexUD->setEnabled(!single);
        IconEdit->setText(chosen);
        const QSignalBlocker quiet(IconIndexUD);
        IconIndexUD->setValue(0);
    }
    IconIndexChanged();
}

void PaMsg::IconIndexChanged()
{
    LoadIconFromFile(IconEdit->text(), IconIndexEdit->text().toInt());
}

void PaMsg::LoadIconFromFile(const QString &file, int index)
{
    const QString fallback = paths().defaultIconFile;
    QString source = file;
    if (!source.startsWith(QLatin1Char('/')))
        source = paths().folder + source; // relative names are the program's
    if (!QFileInfo(source).isFile())
        source = fallback;
    const QImage picture = IconImage::decode(IconExtractor::extract(source, index), 32);
    if (picture.isNull())
        return; // no icon there: the preview stays
    m_iconPicture = picture;
    Image2->setPixmap(QPixmap::fromImage(picture.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}
