// The quit signals through a socket pair into the event loop.

#include "QuitSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// At file scope so the static handler can reach it; -1 leaves the handler writing nothing.
int writeEnd = -1;
// Never reset, so any second signal ends the program.
volatile sig_atomic_t alreadySignalled = 0;

} // namespace

QuitSignals::QuitSignals(QObject *parent) : QObject(parent)
{
    // Non-blocking, so the handler's write cannot stall and readPending's loop ends once the pair
    // is empty. Close-on-exec keeps both ends out of programs started later.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, m_pair) != 0) {
        qWarning("the quit signals cannot be caught: %s", std::strerror(errno));
        // No handlers are installed then, and the signals keep their default actions.
        return;
    }
    writeEnd = m_pair[0];
    m_notifier = new QSocketNotifier(m_pair[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::readPending);
    struct sigaction action {};
    action.sa_handler = &QuitSignals::handler;
    sigemptyset(&action.sa_mask);
    // System calls the signal interrupts are restarted instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int number : kSignals)
        ::sigaction(number, &action, nullptr);
}

QuitSignals::~QuitSignals()
{
    for (int number : kSignals)
        ::signal(number, SIG_DFL);
    writeEnd = -1;
    for (int fd : m_pair)
        if (fd >= 0)
            ::close(fd);
}

void QuitSignals::handler(int signalNumber)
{
    if (alreadySignalled) { // the first one is not through: the user insists
        ::signal(signalNumber, SIG_DFL);
        ::raise(signalNumber);
        return;
    }
    alreadySignalled = 1;
    // errno is saved and restored because write may change it under the interrupted code.
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    if (writeEnd >= 0)
        [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
    errno = savedErrno;
}

void QuitSignals::readPending()
{
    unsigned char byte = 0;
    // Drains every byte waiting, one received signal for each.
    while (::read(m_pair[1], &byte, 1) == 1)
        emit received(byte);
}
