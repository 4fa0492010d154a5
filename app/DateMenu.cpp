// The order of the date prefix: day first or month first.

#include "TWzdForm.h"

#include "FonctionsUtiles.h"
#include "PrivateProfile.h"
#include "TLanguage.h"

#include <QAction>
#include <QCheckBox>
#include <QDate>
#include <QLabel>

// Builds the captions of the two date-order items from today's date, with day and month padded to
// two digits. For 5 March, day is "05" and month is "03", so JJMM shows "0503" and MMJJ shows
// "0305" between the same closing text.
void TWzdForm::FormatDateClick()
{
    const QDate today = QDate::currentDate();
    const QString day = QStringLiteral("%1").arg(today.day(), 2, 10, QLatin1Char('0'));
    const QString month = QStringLiteral("%1").arg(today.month(), 2, 10, QLatin1Char('0'));
    JJMM->setText(languageMessage(QStringLiteral("Mnu_JMArchive1")) + day + month
                  + languageMessage(QStringLiteral("Mnu_JMArchive2")));
    MMJJ->setText(languageMessage(QStringLiteral("Mnu_JMArchive3")) + month + day
                  + languageMessage(QStringLiteral("Mnu_JMArchive2")));
}

// Both items swap the order, the one already checked too.
void TWzdForm::JJMMClick()
{
    // This flips the stored order rather than reading which item was clicked, which is why
    // MMJJClick can simply call it. Both checks come from one value, so exactly one item stays
    // checked.
    const bool dayFirst = !State.DayFirst;
    State.DayFirst = dayFirst;
    JJMM->setChecked(dayFirst);
    MMJJ->setChecked(!dayFirst);
    m_iniFile->writeBool(QStringLiteral("wzd"), QStringLiteral("dm"), dayFirst);
    // The date-prefix label is rebuilt from the new order and the prefix box's state before
    // UpdateTop runs.
    LbDateZip->setText(DatePrefixText(dayFirst, CBDatePrefix->isChecked()));
    UpdateTop();
}

void TWzdForm::MMJJClick()
{
    JJMMClick();
}
