/*
 * Writes the header and rows of its TValueCsv through a raw file descriptor, one dated part file
 * at a time. Begin or Write calls Open, which creates the next free part and writes the header.
 * Append writes a row in full, syncs it to disk and checks that the file still exists. FSize,
 * FHeaderSize, FDate and FPart carry the state of the current part between calls. The first
 * failure goes through Fail, which closes the file and keeps the errno, and every later Begin or
 * Write then returns false.
 */
#include "devices/ValueLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace devices {

TValueLog::TValueLog(QString chosenPath, std::vector<TValueInfo> infos, qint64 limitBytes)
    : FChosen(std::move(chosenPath)), FCsv(std::move(infos)), FLimit(limitBytes)
{
}

TValueLog::~TValueLog() { Close(); }

// A chosen "log" with no suffix gives "log_", the ISO date and "_01.csv". "a.b.csv" keeps "a.b" as
// its base. Part numbers are padded to two digits but may grow longer, so part 123 gives "123".
QString TValueLog::PartPath(const QString& chosenPath, const QDate& date, int part)
{
    const QFileInfo chosen(chosenPath);
    const QString suffix = chosen.suffix().isEmpty() ? QStringLiteral("csv") : chosen.suffix();
    const QString base = chosen.suffix().isEmpty() ? chosen.fileName() : chosen.completeBaseName();
    return chosen.dir().filePath(QStringLiteral("%1_%2_%3.%4")
                                     .arg(base, date.toString(Qt::ISODate))
                                     .arg(part, 2, 10, QLatin1Char('0'))
                                     .arg(suffix));
}

// Close can be called again safely, because FFd is reset to -1 here.
void TValueLog::Close()
{
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
}

// An error of 0 is stored as EIO, so Failed() becomes true on every failure path.
bool TValueLog::Fail(int error)
{
    Close();
    FError = error != 0 ? error : EIO;
    return false;
}

bool TValueLog::Open(const QDate& date)
{
    Close();
    // Part numbers restart only on a new date. When the last part is full, the next one continues
    // the count.
    if (date != FDate) {
        FDate = date;
        FPart = 0;
    }
    // A file of that name from an earlier run is kept: the next free part is taken.
    for (;;) {
        ++FPart;
        FFile = PartPath(FChosen, FDate, FPart);
        FFd = ::open(QFile::encodeName(FFile).constData(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
        if (FFd >= 0)
            break;
        if (errno != EEXIST)
            return Fail(errno);
    }
    FSize = 0;
    if (!Append(FCsv.Header()))
        return false;
    // FSize equals FHeaderSize while the file holds only its header; Write uses this to recognise
    // a part that has no rows yet.
    FHeaderSize = FSize;
    return true;
}

bool TValueLog::Append(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(FFd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // A write that returns 0 without setting errno is reported as ENOSPC.
        const int error = n < 0 ? errno : ENOSPC;
        // What part of the row got there is taken back: the file ends with whole rows.
        if (done > 0) {
            [[maybe_unused]] const int kept = ::ftruncate(FFd, FSize);
        }
        return Fail(error);
    }
    if (::fdatasync(FFd) != 0)
        return Fail(errno);
    // A file whose folder was removed takes rows that nobody will ever read.
    struct stat st {};
    if (::fstat(FFd, &st) != 0)
        return Fail(errno);
    if (st.st_nlink == 0)
        return Fail(ENOENT);
    FSize += bytes.size();
    return true;
}

bool TValueLog::Begin(const QDate& today) { return FError == 0 && (FFd >= 0 || Open(today)); }

bool TValueLog::Write(const QDateTime& localTime, const std::vector<TValue>& values)
{
    if (FError != 0)
        return false;
    const QByteArray row = FCsv.Row(localTime, values);
    const QDate date = localTime.date();
    // A part that holds only its header takes the next row whatever its size, so a row longer than
    // the limit cannot open part after part. With a limit of 1000, a 50-byte header and 980 bytes
    // written, a 40-byte row brings the total to 1020, so the next part is opened.
    const bool full = FSize > FHeaderSize && FSize + row.size() > FLimit;
    if (FFd < 0 || date != FDate || full) {
        if (!Open(date))
            return false;
    }
    return Append(row);
}

} // namespace devices
