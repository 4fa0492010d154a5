#pragma once
// A small label beside a text the executable's options header carries:
// the bytes still free for it as the user types, in red once the text is
// too long for the header.

#include <QLabel>

#include <functional>

class TLanguage;

class TextRoomLabel : public QLabel {
    Q_OBJECT

public:
    // headerText gives the text as the header will hold it.
    TextRoomLabel(QWidget *parent, const TLanguage &lg, std::function<QString()> headerText);

    // The bytes left; negative when the text is that many bytes too long.
    int bytesLeft() const;
    static int bytesLeft(const QString &headerText);
    // Shows the room of the current text.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    const TLanguage &m_lg;
    std::function<QString()> m_headerText;
};
