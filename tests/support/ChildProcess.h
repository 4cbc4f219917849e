#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// A program the test starts with fork and exec: its output read through a
// pipe, its errors on the test's own. Qt's process class starts a child in a
// way that ThreadSanitizer cannot follow, which leaves its picture of the
// test's own threads wrong; this keeps the thread checks of the port honest.
class TChildProcess {
public:
    TChildProcess() = default;
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;
    ~TChildProcess()
    {
        Kill();
        WaitForFinished(10000);
        if (FOut >= 0)
            ::close(FOut);
    }

    bool Start(const QString& program, const QStringList& args)
    {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return false;
        std::vector<QByteArray> bytes{QFile::encodeName(program)};
        for (const QString& arg : args)
            bytes.push_back(arg.toLocal8Bit());
        std::vector<char*> argv;
        for (QByteArray& b : bytes)
            argv.push_back(b.data());
        argv.push_back(nullptr);
        FPid = ::fork();
        if (FPid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        FOut = out[0];
        ::fcntl(FOut, F_SETFL, O_NONBLOCK);
        return FPid > 0;
    }

    qint64 ProcessId() const { return FPid; }
    bool Running()
    {
        if (FPid <= 0)
            return false;
        if (::waitpid(FPid, nullptr, WNOHANG) == FPid)
            FPid = -1;
        return FPid > 0;
    }
    void Signal(int signal) const
    {
        if (FPid > 0)
            ::kill(FPid, signal);
    }
    void Terminate() const { Signal(SIGTERM); }
    void Kill() const { Signal(SIGKILL); }
    bool WaitForFinished(int ms)
    {
        for (int waited = 0; Running(); waited += 10) {
            if (waited >= ms)
                return false;
            ::usleep(10000);
        }
        return true;
    }

    // A line of its output without the line end, waiting up to ms for it;
    // empty when none came.
    QByteArray ReadLine(int ms)
    {
        for (int waited = 0;; waited += 10) {
            Drain();
            if (const qsizetype end = FBuffer.indexOf('\n'); end >= 0) {
                const QByteArray line = FBuffer.left(end);
                FBuffer.remove(0, end + 1);
                return line;
            }
            if (waited >= ms)
                return {};
            pollfd p{FOut, POLLIN, 0};
            ::poll(&p, 1, 10);
        }
    }
    // Everything it printed and nobody read yet.
    QByteArray ReadAll()
    {
        Drain();
        return std::exchange(FBuffer, QByteArray());
    }

private:
    void Drain()
    {
        char chunk[4096];
        for (ssize_t n; FOut >= 0 && (n = ::read(FOut, chunk, sizeof chunk)) > 0;)
            FBuffer.append(chunk, n);
    }

    pid_t FPid = -1;
    int FOut = -1;
    QByteArray FBuffer;
};
