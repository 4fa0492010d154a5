#pragma once
// SIGTERM, SIGINT and SIGHUP turned into a Qt signal, so the wizard can
// stop as Close stops it (Finish cancelled, working copies cleared,
// settings written) instead of dying on the spot. The handler only writes a
// byte into a socket pair; a socket notifier reads it in the event loop,
// where Qt may be called. A second signal while the first is handled ends
// the program at once, as if no handler were there.

#include <QObject>

class QSocketNotifier;

class QuitSignals : public QObject {
    Q_OBJECT

public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override; // the signals' default actions back

signals:
    void received(int signalNumber);

private:
    static void handler(int signalNumber);
    void readPending();

    int m_pair[2] = {-1, -1};
    QSocketNotifier *m_notifier = nullptr;
};
