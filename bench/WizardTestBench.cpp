// Tests a big archive with the wizard's Test button, its progress box and
// all, and prints how long the click took and the peak memory. Run by
// bench/wizard-test-100k.sh beside `mantole-cli test` on the same archive.

#include "Dialogs.h"
#include "ProgramFolder.h"
#include "TWzdForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

namespace {

// The real progress box and engine host; only the closing boxes are
// printed instead of waiting for a click.
class PrintingDialogs final : public Dialogs {
public:
    void error(QWidget *, const QString &text) override { std::fprintf(stderr, "error: %s\n", qPrintable(text)); }
    void information(QWidget *, const QString &text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
};

long peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PROGRAM_FOLDER ARCHIVE\n", argv[0]);
        return 2;
    }
    QTemporaryDir user;
    const ProgramFolder paths = ProgramFolder::forFolder(QString::fromLocal8Bit(argv[1]), user.filePath(QStringLiteral("config")),
                                                         user.filePath(QStringLiteral("cache")));
    PrintingDialogs dialogs;
    TWzdForm form(paths, &dialogs);
    form.show();
    form.findChild<QLineEdit *>(QStringLiteral("EdZipFn"))->setText(QString::fromLocal8Bit(argv[2]));
    QElapsedTimer clock;
    clock.start();
    form.findChild<QPushButton *>(QStringLiteral("BtnTest"))->click();
    const qint64 tested = clock.elapsed();
    std::printf("wizard Test %lld ms\npeak memory %ld KiB\n", static_cast<long long>(tested), peakKiB());
    return 0;
}
