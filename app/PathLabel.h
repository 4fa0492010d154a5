#pragma once
// A label that shows a path shortened in its middle when it is too long for
// the label, with the whole path as its tool tip. While it holds no path it
// shows its placeholder, which the language files set as its property
// "filename": a new language changes that text, never the path.

#include <QLabel>

class PathLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString filename READ placeholder WRITE setPlaceholder)

public:
    explicit PathLabel(QWidget *parent = nullptr);
    const QString &fileName() const { return m_fileName; }
    void setFileName(const QString &path);
    const QString &placeholder() const { return m_placeholder; }
    void setPlaceholder(const QString &text);
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showElided();
    QString m_fileName;
    QString m_placeholder;
};
