#pragma once
// Page paMsg: the executable's title, its icon and the message it shows
// before extracting.

#include "WizardPage.h"

#include <QImage>

class TextRoomLabel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class PaMsg : public WizardPage {
    Q_OBJECT

public:
    explicit PaMsg(WizardContext &context);

    void checkNext(int &showPage) override;
    void readSettings(const PageSettings &settings) override;
    void writeSettings(PageSettings &settings) const override;

    // What the executable gets from this page.
    QString caption() const;
    bool messageShown() const;
    bool okCancel() const;
    bool yesNo() const;
    QString messageText() const;
    // The picture the executable gets as its icon, as shown by Image2.
    const QImage &iconPicture() const { return m_iconPicture; }
    // That icon whole, every image of it, as an icon file.
    const QByteArray &iconFile() const { return m_iconBytes; }

    void CbSFXMsgClick();
    void IconIndexChanged();

private:
    void CbOkEscClick();
    void CbYesNoClick();
    void BtnMsgClick();
    void BrowseIcoClick();
    // Loads the icon at index of file into Image2. A file with no icon
    // there is said, and the icon shown before stays chosen: false then.
    bool LoadIconFromFile(const QString &file, int index);
    // Whether the icon the field names is the one chosen: a name typed
    // there is loaded now, or said why not (false).
    bool typedIconTaken();
    // Why the icon at index of source cannot be the executable's (empty
    // when it can), and its picture when it can.
    QString iconProblem(const QString &source, int index, QByteArray &icon, QImage &picture) const;
    // The message as the executable's header holds it.
    QString headerMessage() const;

    QLabel *LbMsgTop, *LbMsg1, *LbMsg2, *LbMsg3, *Image2;
    QLineEdit *EdTitre, *IconEdit, *IconIndexEdit, *EdMsgSfx, *edTypeboiteInt;
    QSpinBox *IconIndexUD;
    QPushButton *BrowseIco, *BtnMsg;
    QCheckBox *CbSFXMsg, *CbOkEsc, *CbYesNo;
    TextRoomLabel *LbTitleRoom, *LbMsgRoom;
    QImage m_iconPicture;
    QByteArray m_iconBytes;
    // The icon Image2 shows: where a refused choice goes back to.
    QString m_iconFile;
    int m_iconIndex = 0;
};
