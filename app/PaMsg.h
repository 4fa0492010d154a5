#pragma once
// Page paMsg: the executable's title, its icon and the message it shows
// before extracting.

#include "WizardPage.h"

#include <QImage>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class PaMsg : public WizardPage {
    Q_OBJECT

public:
    explicit PaMsg(WizardContext &context);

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

    void CbSFXMsgClick();
    void IconIndexChanged();

private:
    void CbOkEscClick();
    void CbYesNoClick();
    void BtnMsgClick();
    void BrowseIcoClick();
    // Loads the icon at index of file into Image2; a file with no icon
    // there leaves the picture as it was.
    void LoadIconFromFile(const QString &file, int index);

    QLabel *LbMsgTop, *LbMsg1, *LbMsg2, *LbMsg3, *Image2;
    QLineEdit *EdTitre, *IconEdit, *IconIndexEdit, *EdMsgSfx, *edTypeboiteInt;
    QSpinBox *IconIndexUD;
    QPushButton *BrowseIco, *BtnMsg;
    QCheckBox *CbSFXMsg, *CbOkEsc, *CbYesNo;
    QImage m_iconPicture;
};
